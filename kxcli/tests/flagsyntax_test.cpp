#include <gtest/gtest.h>

#include "flagsyntax.h"

TEST(FlagSyntax, WordsReadAsGoReadsThem)
{
    struct Case
    {
        const char* word;
        bool flag;
        const char* name;
        std::optional<std::string> value;
        bool wellFormed;
    } cases[] = {
        {"-j", true, "j", std::nullopt, true},
        {"--json", true, "json", std::nullopt, true},
        {"-json=false", true, "json", "false", true},
        {"--f=a=b", true, "f", "a=b", true},
        {"--f=", true, "f", "", true},
        {"---x", true, "-x", std::nullopt, false},
        {"-=x", true, "", "x", false},
        {"--", false, "", std::nullopt, false},
        {"-", false, "", std::nullopt, false},
        {"", false, "", std::nullopt, false},
        {"word", false, "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto f = kxcli::readFlagWord(c.word);
        ASSERT_EQ(f.has_value(), c.flag) << c.word;
        if (!f)
            continue;
        EXPECT_EQ(f->name, c.name) << c.word;
        EXPECT_EQ(f->value, c.value) << c.word;
        EXPECT_EQ(f->wellFormed(), c.wellFormed) << c.word;
    }
}

TEST(FlagSyntax, SwitchValuesAndNames)
{
    for (const char* on : {"1", "t", "T", "true", "TRUE", "True"})
        EXPECT_EQ(kxcli::boolValue(on), true) << on;
    for (const char* off : {"0", "f", "F", "false", "FALSE", "False"})
        EXPECT_EQ(kxcli::boolValue(off), false) << off;
    for (const char* bad : {"", "yes", "tRUE", "2", " true"})
        EXPECT_EQ(kxcli::boolValue(bad), std::nullopt) << bad;
    EXPECT_EQ(kxcli::optionNames("json", {"j"}), "--json,-j");
    EXPECT_EQ(kxcli::optionNames("f", {}), "-f");
    EXPECT_TRUE(kxcli::isHelpWord("h"));
    EXPECT_FALSE(kxcli::isHelpWord("-h"));
}

TEST(FlagSyntax, ParseWordsInCommandLineOrder)
{
    kxcli::Parser app("t", "t");
    std::vector<std::string> values;
    app.addWords("-f", values);
    bool on = false;
    app.addSwitch("--on", on, "");
    EXPECT_EQ(app.parse({"-f", "one", "--on", "-f", "two"}), "");
    EXPECT_EQ(values, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(on);
    EXPECT_EQ(app.parse({"--bogus"}), "The following argument was not expected: --bogus");
}

TEST(FlagSyntax, ParserTextsAndWords)
{
    kxcli::Parser app("t", "t");
    std::string text;
    std::vector<std::string> words;
    app.addText("-t,--text", text, "a text");
    app.addWords("args", words);
    EXPECT_EQ(app.parse({"a", "--text", "x", "b"}), "");
    EXPECT_EQ(text, "x");
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(app.parse({"-h"}), "The following argument was not expected: -h");
}
