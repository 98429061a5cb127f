#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "devicetables.h"
#include "kxnetwork.h"
#include "networkkeytable.h"
#include "testhome.h"

using namespace kxlibgo;

namespace {

NetworkKeyTable::Keys madeUpKeys()
{
    NetworkKeyTable::Keys k;
    k[0] = std::string(32, '0');
    for (int i = 1; i <= 16; ++i) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%02X%030d", i, i);
        k[static_cast<size_t>(i)] = buf;
    }
    return k;
}

std::filesystem::path writeKeyFile(const std::string& text, mode_t mode)
{
    auto path = fwtest::freshDir("keys") / "network_keys";
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

std::string keyFileText(const NetworkKeyTable::Keys& k)
{
    std::string s;
    for (int i = 1; i <= 16; ++i)
        s += k[static_cast<size_t>(i)] + "\n";
    return s;
}

}  // namespace

TEST(KXNetwork, DecodesNames)
{
    NetworkKeyTable::install(madeUpKeys());
    struct Case
    {
        const char* name;
        uint64_t ext;
        uint16_t pan;
        int channel;
        uint32_t mask;
        int mhz;
        bool encrypted;
        int keyEntry;
    };
    const Case cases[] = {
        {"A01", 0x0050C2BDAF000001ull, 0x0101, 26, 0x4000000, 2480, false, 0},
        {"H16E", 0x0050C2BDAF008710ull, 0x8810, 11, 0x800, 2405, true, 16},
        {"h16e", 0x0050C2BDAF008710ull, 0x8810, 11, 0x800, 2405, true, 16},
        {"C07F", 0x0050C2BDAF008207ull, 0x8307, 20, 0x100000, 2450, false, 0},
        {"A01F", 0x0050C2BDAF008001ull, 0x8101, 26, 0x4000000, 2480, false, 0},
        {"A+5", 0x0050C2BDAF000005ull, 0x0105, 22, 0x400000, 2460, false, 0},
        {"B03E", 0x0050C2BDAF008103ull, 0x8203, 24, 0x1000000, 2470, true, 3},
        {"0", 0xDECAFBAD, 0xE89D, 20, 0x100000, 2450, false, 0},
        {"A", 0xDECAFBAD, 0xE89D, 20, 0x100000, 2450, false, 0},
        {"a", 0xDECAFBAD, 0xE89D, 20, 0x100000, 2450, false, 0},
    };
    const auto keys = madeUpKeys();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = NewKXNetwork(c.name);
        ASSERT_TRUE(n.has_value()) << n.error();
        EXPECT_EQ(n->ExtendedPanID(), c.ext);
        EXPECT_EQ(n->ShortPanID(), c.pan);
        EXPECT_EQ(n->RadioChannel(), c.channel);
        EXPECT_EQ(n->ChannelMask(), c.mask);
        EXPECT_EQ(n->ChannelMask(), 1u << n->RadioChannel());
        EXPECT_EQ(n->Frequency(), c.mhz);
        EXPECT_EQ(n->IsEncrypted(), c.encrypted);
        EXPECT_EQ(n->EncryptionKey(), keys[static_cast<size_t>(c.keyEntry)]);
    }
    EXPECT_EQ(NewKXNetwork("h16e")->Name(), "H16E");
}

TEST(KXNetwork, RejectsNamesInCheckOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"I1", "Invalid network name - too short"},
        {"B", "Invalid network name - too short"},
        {"A1", "Invalid network name - too short"},
        {"", "Invalid network name - too short"},
        {"A01EE", "Invalid network name - too long"},
        {"Z01E", "Invalid network name - group ID out of range"},
        {" A01", "Invalid network name - group ID out of range"},
        {"I01", "Invalid network name - group ID out of range"},
        {"A1E", "Invalid network name - could not parse channel ID"},
        {"A 1", "Invalid network name - could not parse channel ID"},
        {"A+-", "Invalid network name - could not parse channel ID"},
        {"A00", "Invalid network name - channel ID out of range"},
        {"A17", "Invalid network name - channel ID out of range"},
        {"A-1", "Invalid network name - channel ID out of range"},
        {"A01G", "Invalid network name - unexpected character"},
    };
    for (auto [name, text] : cases) {
        auto n = NewKXNetwork(name);
        ASSERT_FALSE(n.has_value()) << name;
        EXPECT_EQ(n.error(), text) << name;
    }
}

TEST(KXNetwork, SetEncryptionKeyTakesHexOnly)
{
    auto n = NewKXNetwork("A01");
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->SetEncryptionKey("1234"));
    EXPECT_FALSE(n->SetEncryptionKey(std::string(31, 'a') + "g"));
    EXPECT_TRUE(n->SetEncryptionKey(std::string(32, 'a')));
    EXPECT_EQ(n->EncryptionKey(), std::string(32, 'a'));
    EXPECT_EQ(n->String().find(std::string(32, 'a')), std::string::npos);
}

TEST(NetworkKeyTable, ReadsOwnerOnlyKeyFile)
{
    const auto keys = madeUpKeys();
    auto path = writeKeyFile(keyFileText(keys), 0600);
    auto loaded = NetworkKeyTable::load(path);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, keys);

    setenv("VNTADMIN_NETWORK_KEYS", path.c_str(), 1);
    EXPECT_EQ(NetworkKeyTable::defaultPath(), path);
    unsetenv("VNTADMIN_NETWORK_KEYS");
    EXPECT_EQ(NetworkKeyTable::defaultPath().filename(), "network_keys");
    EXPECT_EQ(NetworkKeyTable::defaultPath().parent_path().filename(), "Vantora Software");
}

TEST(NetworkKeyTable, RefusesBadKeyFiles)
{
    const auto keys = madeUpKeys();
    std::string text = keyFileText(keys);
    EXPECT_FALSE(NetworkKeyTable::load(writeKeyFile(text, 0644)));
    EXPECT_FALSE(NetworkKeyTable::load(writeKeyFile(text, 0640)));
    EXPECT_FALSE(NetworkKeyTable::load(fwtest::freshDir("nokeys") / "network_keys"));
    std::string fifteen = text.substr(0, 15 * 33);
    EXPECT_FALSE(NetworkKeyTable::load(writeKeyFile(fifteen, 0600)));
    EXPECT_FALSE(NetworkKeyTable::load(writeKeyFile(text + keys[1] + "\n", 0600)));
    std::string bad = text;
    bad[5] = 'x';
    EXPECT_FALSE(NetworkKeyTable::load(writeKeyFile(bad, 0600)));
    // A named pipe is refused at once, not waited on for a writer.
    const auto fifo = fwtest::freshDir("fifokeys") / "network_keys";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto loaded = NetworkKeyTable::load(fifo);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find("is not a regular file"), std::string::npos) << loaded.error();
}

TEST(DeviceTables, HoldTheRegisterWidths)
{
    const auto& t = DeviceTables::instance();
    EXPECT_EQ(t.lightRegWidths.size(), 166u);
    EXPECT_EQ(t.lightRegWidths.at(148), 10);
    EXPECT_EQ(t.lightRegWidths.at(127), 2);
    EXPECT_EQ(t.kxLoadRegWidths.size(), 84u);
    EXPECT_EQ(t.kxLoadRegWidths.at(127), 1);
    EXPECT_EQ(t.kxLoadRegWidths.count(10), 0u);
    EXPECT_EQ(t.vibrationRegWidths.at(256), 8);
    EXPECT_EQ(t.kxaIoRegWidths.at(42), 1);
    EXPECT_EQ(t.ashReservedBytes.count(0x7E), 1u);
    EXPECT_EQ(String(KeypadLEDStates::KeypadLEDBlinkPattern3), "KeypadLEDBlinkPattern3");
}
