/*
 * Builds each combination of group letter, number and suffix, hands the id to both decoders and
 * compares the radio values of those that both accept. Ids that either side refuses are skipped,
 * and the total at the end proves how many were really compared. A last block checks the network
 * "0" against the factory default in the same way.
 */
#include <gtest/gtest.h>

#include <QString>

#include "kxnetwork.h"
#include "rvnetwork.h"

using kxlibgo::NewKXNetwork;

// Every network id that both the vntadmin decoder and Fieldwright's RVNetwork
// accept must give the same radio parameters.
TEST(KXNetwork, AgreesWithFieldwrightNetworkIds)
{
    const std::string groups = "0ABCDEFGHIZ";
    const char* suffixes[] = {"", "E", "F", "G"};
    int both = 0;
    for (char g : groups) {
        for (int f = -1; f <= 17; ++f) {
            char digits[8];
            // The number 3 becomes "03" and -1 stays "-1", so ids such as "A03E" and "A-1" are
            // both tried.
            std::snprintf(digits, sizeof digits, f < 0 ? "%d" : "%02d", f);
            for (const char* suffix : suffixes) {
                const std::string id = std::string(1, g) + digits + suffix;
                SCOPED_TRACE(id);
                auto ours = NewKXNetwork(id);
                quint32 group = 0, freq = 0;
                bool encrypted = false;
                const bool theirs =
                    RVNetwork::groupAndFreqFromNwid(QString::fromStdString(id), &group, &freq, &encrypted);
                // An id that only one side accepts is no failure by itself; it just does not
                // count.
                if (!ours || !theirs)
                    continue;
                ++both;
                const QString nwid = QString::fromStdString(id);
                EXPECT_EQ(ours->ExtendedPanID(), RVNetwork::panidFromNwid(nwid));
                EXPECT_EQ(ours->ChannelMask(), RVNetwork::chmaskFromNwid(nwid));
                EXPECT_EQ(static_cast<quint32>(ours->Frequency()), RVNetwork::mHzFromGroupAndFreq(group, freq));
                EXPECT_EQ(ours->IsEncrypted(), encrypted);
                quint16 shortPan = 0;
                ASSERT_TRUE(RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan));
                EXPECT_EQ(ours->ShortPanID(), shortPan);
                EXPECT_EQ(ours->RadioChannel(), freqInfo[freq].channel);
            }
        }
    }
    // Without this exact count of 256, the test would pass even if one decoder refused every id
    // and nothing was compared.
    EXPECT_EQ(both, 8 * 16 * 2);

    // The default network is Fieldwright's factory default network.
    auto def = NewKXNetwork("0");
    ASSERT_TRUE(def);
    const QString factory = RVNetwork::s_FactoryDefaultNwidStr;
    EXPECT_EQ(def->ExtendedPanID(), RVNetwork::panidFromNwid(factory));
    EXPECT_EQ(def->ChannelMask(), RVNetwork::chmaskFromNwid(factory));
    EXPECT_EQ(static_cast<quint32>(def->Frequency()), RVNetwork::mHzFromGroupAndFreq(0, 7));
    quint16 shortPan = 0;
    RVNetwork::shortPanIDFromGroupAndFreq(0, 7, false, &shortPan);
    EXPECT_EQ(def->ShortPanID(), shortPan);
}
