#include <gtest/gtest.h>

#include "messageformat.h"
#include "pt7pb.pb.h"

using pt7pb::MessageFormat;

TEST(Pt7pbWire, PresenceAndRequiredFields)
{
    pt7pb::USBFRAME f;
    f.set_requestmethod(pt7pb::USBFRAME::STATUS_GET);
    EXPECT_EQ(f.SerializeAsString(), std::string("\x08\x01", 2));

    pt7pb::FTP ftp;
    ftp.set_filename("x");
    EXPECT_EQ(ftp.SerializeAsString(), std::string("\x0a\x01x", 3));
    ftp.set_seqnum(0);
    EXPECT_EQ(ftp.SerializeAsString(), std::string("\x0a\x01x\x10\x00", 5));

    pt7pb::USBFRAME d;
    EXPECT_FALSE(d.ParseFromString(""));                            // no requestMethod
    EXPECT_FALSE(d.ParseFromString(std::string("\x08\x0b\x42\x00", 4)));  // rawcert without certData
    EXPECT_FALSE(d.ParseFromString(std::string("\x08\x05\x2a\x00", 4)));  // ftp without filename

    pt7pb::CONFIG c;
    c.mutable_factory()->set_serialnumber("S1");
    EXPECT_FALSE(c.IsInitialized());
}

TEST(Pt7pbText, NestedEscapedAndUnknownFields)
{
    pt7pb::USBFRAME f;
    ASSERT_TRUE(f.ParseFromString(std::string("\x08\x01\x10\x07", 4)));  // responseCode 7 has no name
    EXPECT_EQ(MessageFormat::textForm(f), "requestMethod: STATUS_GET\nresponseCode: 7\n");
    EXPECT_EQ(MessageFormat::enumValue(f, 2), 7);
    EXPECT_FALSE(MessageFormat::enumValue(pt7pb::USBFRAME(), 2));
    EXPECT_EQ(MessageFormat::jsonForm(f), "{\"requestMethod\":1,\"responseCode\":7}\n");

    pt7pb::CONFIG c;
    c.mutable_setup()->set_mode("a\"b\\c\n\t\x01\xc3\xa9");
    auto* eth = c.mutable_ethernet();
    eth->set_ipv4address("10.0.0.2");
    eth->add_nameservers("1.1.1.1");
    eth->add_nameservers("8.8.8.8");
    eth->set_strength(0);
    EXPECT_EQ(MessageFormat::textForm(c),
              "setup: <\n"
              "  mode: \"a\\\"b\\\\c\\n\\t\\001\\303\\251\"\n"
              ">\n"
              "ethernet: <\n"
              "  iPv4Address: \"10.0.0.2\"\n"
              "  nameservers: \"1.1.1.1\"\n"
              "  nameservers: \"8.8.8.8\"\n"
              "  strength: 0\n"
              ">\n");
    EXPECT_EQ(MessageFormat::textForm(pt7pb::STATUS()), "");

    pt7pb::STATUS s;
    s.set_version("1.0");
    s.set_isnetworkconnected(false);
    s.mutable_unknown_fields()->AddVarint(99, 5);
    s.mutable_unknown_fields()->AddLengthDelimited(100, "h\xc3\xa9\x01\xff\"");
    std::string raw;
    s.SerializeToString(&raw);
    pt7pb::STATUS back;
    ASSERT_TRUE(back.ParseFromString(raw));
    EXPECT_EQ(MessageFormat::textForm(back),
              "version: \"1.0\"\n"
              "isNetworkConnected: false\n"
              "/* 12 unknown bytes */\n"
              "99: 5\n"
              "100: \"h\xc3\xa9\\x01\\xff\\\"\"\n");
    EXPECT_EQ(MessageFormat::jsonForm(back), "{\"version\":\"1.0\",\"isNetworkConnected\":false}\n");
}

TEST(Pt7pbJson, WriterKeepsPresenceAndEscapes)
{
    pt7pb::CONFIG c;
    c.mutable_ethernet()->set_ipv4gateway("");
    c.mutable_usb()->set_name("<a&b>\xe2\x80\xa8\xff\x02");
    c.mutable_wifi();
    EXPECT_EQ(MessageFormat::jsonForm(c),
              "{\"ethernet\":{\"iPv4Gateway\":\"\"},\"wifi\":{},"
              "\"uSB\":{\"name\":\"\\u003ca\\u0026b\\u003e\\u2028\\ufffd\\u0002\"}}\n");
}

TEST(Pt7pbJson, ReaderCases)
{
    struct Case {
        const char* json;
        bool ok;
        const char* text;  // text form when ok
    } cases[] = {
        {R"({"ethernet":{"iPv4Address":"10.1.1.1","nameservers":["a","b"]}})", true,
         "ethernet: <\n  iPv4Address: \"10.1.1.1\"\n  nameservers: \"a\"\n  nameservers: \"b\"\n>\n"},
        {R"({"USB":{"IPV4METHOD":"dhcp"},"unknown":1})", true, "uSB: <\n  iPv4Method: \"dhcp\"\n>\n"},
        {R"({"factory":{"magicKey":4294967295},"cell":null})", true, "factory: <\n  magicKey: 4294967295\n>\n"},
        {R"({"setup":{"mode":"x"}} trailing {garbage)", true, "setup: <\n  mode: \"x\"\n>\n"},
        {"null", true, ""},
        {R"({"factory":{"magicKey":4294967296}})", false, nullptr},
        {R"({"factory":{"magicKey":-1}})", false, nullptr},
        {R"({"factory":{"magicKey":1.5}})", false, nullptr},
        {R"({"ethernet":{"iPv4Address":5}})", false, nullptr},
        {R"({"ethernet":{"nameservers":"a"}})", false, nullptr},
        {R"({"ethernet":"x"})", false, nullptr},
        {R"([1])", false, nullptr},
        {"", false, nullptr},
        {"{\"setup\":", false, nullptr},
    };
    for (const auto& c : cases) {
        pt7pb::CONFIG config;
        auto r = MessageFormat::fromJson(c.json, config);
        EXPECT_EQ(r.has_value(), c.ok) << c.json;
        if (r && c.ok) {
            EXPECT_EQ(MessageFormat::textForm(config), c.text) << c.json;
        }
        if (!r) {
            EXPECT_FALSE(r.error().empty());
        }
    }
}
