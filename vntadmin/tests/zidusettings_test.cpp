#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "backendsession.h"
#include "testhome.h"
#include "ziduSettings.h"

using fwpeer::BackendReply;

namespace {

// PNG and JPEG bytes: the signatures, then binary data with every byte value.
std::string pngBytes()
{
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

std::string jpegBytes()
{
    std::string s("\xff\xd8\xff\xe0\0\x10JFIF\0", 11);
    for (int i = 255; i >= 0; --i)
        s += static_cast<char>(i);
    return s;
}

// Base64 by the system's tool, not by the code under test.
std::string toolBase64(const std::filesystem::path& file)
{
    std::string out;
    if (FILE* p = ::popen(("base64 -w0 '" + file.string() + "'").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

struct Images
{
    std::filesystem::path dir = fwtest::freshDir("img");
    std::filesystem::path png = dir / "logo.png";
    std::filesystem::path jpeg = dir / "logo.jpg";
    Images()
    {
        writeFile(png, pngBytes());
        writeFile(jpeg, jpegBytes());
    }
};

std::string settingsAttributes(const std::string& original, const std::string& resized)
{
    return R"({"primaryColour":"#ff0000","secondaryColour":"<b>&","theme":"dark",)"
           R"("originalImageBase64":")" + original + R"(","resizedImageBase64":")" + resized + R"(",)"
           R"("language":"de","currency":"EUR","co2perKwhInKg":0.5,"costPerKwh":0.25,)"
           R"("energyOfPreviousInstallation":1000,"numberOfDevicesPreviousInstallation":40,"surfaceArea":1e-7,)"
           R"("lowLifetimeThreshold":0.2,"criticalLifetimeThreshold":12.75,"updatedAt":"2026-12-01T10:20:30.5Z"})";
}

const char* const kSettingsFile = "{\n"
                                  "    \"primaryColour\": \"#ff0000\",\n"
                                  "    \"secondaryColour\": \"\\u003cb\\u003e\\u0026\",\n"
                                  "    \"theme\": \"dark\",\n"
                                  "    \"originalImageBase64\": \"ORIGINAL\",\n"
                                  "    \"resizedImageBase64\": \"RESIZED\",\n"
                                  "    \"language\": \"de\",\n"
                                  "    \"currency\": \"EUR\",\n"
                                  "    \"co2perKwhInKg\": 0.5,\n"
                                  "    \"costPerKwh\": 0.25,\n"
                                  "    \"energyOfPreviousInstallation\": 1000,\n"
                                  "    \"numberOfDevicesPreviousInstallation\": 40,\n"
                                  "    \"surfaceArea\": 1e-7,\n"
                                  "    \"lowLifetimeThreshold\": 0.2,\n"
                                  "    \"criticalLifetimeThreshold\": 12.75,\n"
                                  "    \"updatedAt\": \"2026-12-01T10:20:30.5Z\"\n"
                                  "}";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

}  // namespace

TEST(VntadminZiduSettings, GetWritesTheFileAndLogosAndKeepsExistingFiles)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    Images images;
    const std::string original = "data:image/png;base64," + toolBase64(images.png);
    const std::string resized = "data:image/jpeg;base64," + toolBase64(images.jpeg);
    s.backend.on("GET", "/api/v1/zidu_settings",
                 BackendReply{200, jsonApiList("zidu_settings", {{"7", settingsAttributes(original, resized)}})});

    const auto dir = fwtest::freshDir("zidu");
    const std::string base = (dir / "acme").string();
    const mode_t old = ::umask(022);
    VntRun r = s.run({"zidu-settings", "get", base});
    ::umask(old);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(s.calls(), std::vector<std::string>{"GET /api/v1/zidu_settings"});
    const std::string expected = replaced(replaced(kSettingsFile, "ORIGINAL", original), "RESIZED", resized);
    EXPECT_EQ(readFileText(base + ".json"), expected);
    EXPECT_EQ(readFileText(base + "_original.png"), pngBytes());
    EXPECT_EQ(readFileText(base + "_resized.jpeg"), jpegBytes());
    EXPECT_EQ(std::filesystem::status(base + ".json").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));

    // Existing files stay without --force; each refusal is a warning and the run succeeds.
    writeFile(base + ".json", "mine");
    writeFile(base + "_original.png", "mine too");
    r = s.run({"zidu-settings", "g", base});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFileText(base + ".json"), "mine");
    EXPECT_EQ(readFileText(base + "_original.png"), "mine too");
    EXPECT_NE(r.out.find("File " + base + ".json exists, won't overwrite it. Use --force to overwrite\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("error writing original image: file " + base +
                         "_original.png exists, won't overwrite it. Use --force to overwrite\n"),
              std::string::npos);

    r = s.run({"zidu-settings", "get", "--force", base});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFileText(base + ".json"), expected);
    EXPECT_EQ(readFileText(base + "_original.png"), pngBytes());

    // The switch after the base name is a second argument.
    r = s.run({"zidu-settings", "get", base, "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(stripColours(r.err), "Error: You must specify a settings_name\n");
}

TEST(VntadminZiduSettings, GetFailuresAndLogoWarnings)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    const auto dir = fwtest::freshDir("zidu");
    const std::string base = (dir / "x").string();

    s.backend.on("GET", "/api/v1/zidu_settings", BackendReply{200, R"({"data":[]})"});
    VntRun r = s.run({"zidu-settings", "get", base});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(stripColours(r.err), "no settings available\n");

    s.backend.on("GET", "/api/v1/zidu_settings",
                 BackendReply{200, jsonApiList("zidu_settings", {{"1", "{}"}, {"2", "{}"}})});
    r = s.run({"zidu-settings", "get", base});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(stripColours(r.err), "Multiple settings for the same org\n");
    EXPECT_FALSE(std::filesystem::exists(base + ".json"));

    // An empty resized logo fails to decode; an unknown media type gets the fixed suffix.
    s.backend.on("GET", "/api/v1/zidu_settings",
                 BackendReply{200, jsonApiList("zidu_settings", {{"1", R"({"originalImageBase64":)"
                                                                       R"("data:application/x-foo;base64,AAEC"})"}})});
    r = s.run({"zidu-settings", "get", base});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFileText(base + "_originalunknown_content_type"), std::string("\0\1\2", 3));
    EXPECT_NE(r.out.find("resource has unknown content type: application/x-foo\n"), std::string::npos);
    EXPECT_NE(stripColours(r.out).find("Decoding data uri failed: "), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(base + ".json"));
}

TEST(VntadminZiduSettings, SetCreatesOrUpdatesWithTheLogosAsDataUris)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    Images images;
    const auto dir = fwtest::freshDir("zidu");
    const auto file = dir / "in.json";
    writeFile(file, R"({"primaryColour":"#00ff00","Currency":"CHF","numberOfDevicesPreviousInstallation":12.9,)"
                    R"("originalImageBase64":"data:image/gif;base64,R0lGODdh","unknownKey":[1],)"
                    R"("updatedAt":"not a time"})");
    const std::string reply = jsonApiOne("zidu_settings", "9", "{}");

    // No settings yet: a POST with the organisation of the argument and both logos.
    s.backend.on("GET", "/api/v1/zidu_settings", BackendReply{200, R"({"data":[]})"});
    s.backend.on("POST", "/api/v1/zidu_settings", BackendReply{201, reply});
    VntRun r = s.run({"zidu-settings", "set", "-f", file.string(), "-o", images.png.string(), "--resized_logo",
                      images.jpeg.string(), "5"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Creating new settings.\n"), std::string::npos);
    auto sent = nlohmann::json::parse(s.last("POST", "/api/v1/zidu_settings").body);
    const auto& a = sent["data"]["attributes"];
    EXPECT_EQ(a["originalImageBase64"], "data:image/png;base64," + toolBase64(images.png));
    EXPECT_EQ(a["resizedImageBase64"], "data:image/jpeg;base64," + toolBase64(images.jpeg));
    EXPECT_EQ(a["primaryColour"], "#00ff00");
    EXPECT_EQ(a["currency"], "CHF");
    EXPECT_EQ(a["numberOfDevicesPreviousInstallation"], 12);
    EXPECT_EQ(sent["data"]["relationships"]["organization"]["data"]["id"], "5");

    // One record: a PATCH under its own identifier and organisation; a missing logo keeps the file's.
    s.backend.clearLog();
    s.backend.on("GET", "/api/v1/zidu_settings",
                 BackendReply{200, jsonApiList("zidu_settings", {{"9", "{}"}},
                                               R"({"organization":{"data":{"type":"organizations","id":"3"}}})")});
    s.backend.on("PATCH", "/api/v1/zidu_settings/9", BackendReply{204, ""});
    r = s.run({"zidu-settings", "s", "-f", file.string(), "-o", (dir / "missing.png").string(), "null"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Updating existing settings.\n"), std::string::npos);
    sent = nlohmann::json::parse(s.last("PATCH", "/api/v1/zidu_settings/9").body);
    EXPECT_EQ(sent["data"]["attributes"]["originalImageBase64"], "data:image/gif;base64,R0lGODdh");
    EXPECT_EQ(sent["data"]["relationships"]["organization"]["data"]["id"], "3");
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"GET /api/v1/zidu_settings", "PATCH /api/v1/zidu_settings/9"}));
}

TEST(VntadminZiduSettings, SetRefusalsBeforeAnyRequest)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    const auto dir = fwtest::freshDir("zidu");
    const auto numberCurrency = dir / "bad.json";
    writeFile(numberCurrency, R"({"currency":12})");
    const auto good = dir / "good.json";
    writeFile(good, "{}");
    const auto notJson = dir / "bad2.json";
    writeFile(notJson, "[1,2]");
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err;  // start of the message
    };
    const std::vector<Case> cases = {
        {{"zidu-settings", "set"}, 0, ""},
        {{"zidu-settings", "set", "5"}, 1, "Error: You must specify at least a json settings file name"},
        {{"zidu-settings", "set", "-f", numberCurrency.string(), "0OIl"}, 1, "invalid orgID 0OIl: "},
        {{"zidu-settings", "set", "-f", numberCurrency.string(), "5"}, 1,
         "error decoding " + numberCurrency.string() + " as zidu settings: "},
        {{"zidu-settings", "set", "-f", notJson.string(), "5"}, 1, "error unmarshalling " + notJson.string() + ": "},
        {{"zidu-settings", "set", "-f", dir.string(), "5"}, 1, "error reading " + dir.string() + ": "},
        {{"zidu-settings", "set", "-f", good.string(), "-r", dir.string(), "5"}, 1,
         "error reading " + dir.string() + ": "},
    };
    for (const auto& c : cases) {
        const VntRun r = s.run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err << r.err;
        EXPECT_EQ(stripColours(r.err).substr(0, c.err.size()), c.err) << r.err;
    }
    EXPECT_TRUE(s.calls().empty());
}

TEST(VntadminZiduSettings, DataUrisAndSniffing)
{
    auto uri = vntadmin::decodeDataUri("data:text/plain;charset=utf-8,a%20b");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->data, "a b");
    EXPECT_EQ(uri->mediaType, "text/plain;charset=utf-8");
    for (const char* bad : {"", "data:image/png;base64,abc", "image/png;base64,AAAA", "data:image/png;base64AAAA"})
        EXPECT_FALSE(vntadmin::decodeDataUri(bad)) << bad;
    EXPECT_EQ(vntadmin::encodeDataUri("image/png", "ab"), "data:image/png;base64,YWI=");

    const std::vector<std::pair<std::string, std::string>> sniffed = {
        {pngBytes(), "image/png"},
        {jpegBytes(), "image/jpeg"},
        {"GIF89a....", "image/gif"},
        {"  <html><body>", "text/html;charset=utf-8"},
        {"hello", "text/plain;charset=utf-8"},
        {std::string("\0\1\2\3", 4), "application/octet-stream"},
    };
    for (const auto& [content, type] : sniffed)
        EXPECT_EQ(vntadmin::sniffMediaType(content), type) << type;
}

// A real field takes a JSON number as it is, whatever a blank record writes
// for it; the integer field takes a whole real as its integer.
TEST(VntadminZiduSettings, SetSendsRealFieldsAsGiven)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    const auto file = fwtest::freshDir("zidu") / "reals.json";
    writeFile(file, R"({"co2perKwhInKg":0.5,"costPerKwh":0.1,"energyOfPreviousInstallation":3,"surfaceArea":12.5,)"
                    R"("lowLifetimeThreshold":0.3,"criticalLifetimeThreshold":0.05,)"
                    R"("numberOfDevicesPreviousInstallation":7.0})");
    const std::pair<const char*, double> reals[] = {{"co2perKwhInKg", 0.5},       {"costPerKwh", 0.1},
                                                    {"surfaceArea", 12.5},        {"lowLifetimeThreshold", 0.3},
                                                    {"criticalLifetimeThreshold", 0.05}, {"energyOfPreviousInstallation", 3}};
    auto expectSent = [&](const std::string& body, const char* how) {
        const auto a = nlohmann::json::parse(body)["data"]["attributes"];
        for (const auto& [key, value] : reals) {
            ASSERT_TRUE(a[key].is_number()) << how << " " << key;
            EXPECT_EQ(a[key].get<double>(), value) << how << " " << key << " in " << body;
        }
        EXPECT_TRUE(a["numberOfDevicesPreviousInstallation"].is_number_integer()) << how;
        EXPECT_EQ(a["numberOfDevicesPreviousInstallation"], 7) << how;
        EXPECT_NE(body.find("\"costPerKwh\":0.1"), std::string::npos) << how << " " << body;
    };

    s.backend.on("GET", "/api/v1/zidu_settings", BackendReply{200, R"({"data":[]})"});
    s.backend.on("POST", "/api/v1/zidu_settings", BackendReply{201, jsonApiOne("zidu_settings", "9", "{}")});
    VntRun r = s.run({"zidu-settings", "set", "-f", file.string(), "5"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expectSent(s.last("POST", "/api/v1/zidu_settings").body, "POST");

    s.backend.on("GET", "/api/v1/zidu_settings", BackendReply{200, jsonApiList("zidu_settings", {{"9", "{}"}})});
    s.backend.on("PATCH", "/api/v1/zidu_settings/9", BackendReply{204, ""});
    r = s.run({"zidu-settings", "set", "-f", file.string(), "5"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expectSent(s.last("PATCH", "/api/v1/zidu_settings/9").body, "PATCH");
}
