#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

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
    CLI::App app("t", "t");
    std::vector<std::string> values;
    app.add_option("-f", values);
    bool on = false;
    app.add_flag("--on", on);
    EXPECT_EQ(kxcli::parseWords(app, {"-f", "one", "--on", "-f", "two"}), "");
    EXPECT_EQ(values, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(on);
    EXPECT_EQ(kxcli::parseWords(app, {"--bogus"}), "The following argument was not expected: --bogus");
}
