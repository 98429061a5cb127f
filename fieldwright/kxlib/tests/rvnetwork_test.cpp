/*
 * Pins down how RVNetwork converts between a network's text id, its group, frequency index and
 * encryption flag, and the PAN ids, channel mask and frequency derived from them. Several tests
 * turn the derived values back into an id to prove the round trip, and others check that bad input
 * is refused. The last tests load network keys from a file into a static table. Their fixture
 * swaps the Qt message handler and debug level and resets the table after each test, because all
 * three outlive a single test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <filesystem>

#include "kxdebug.h"
#include "rvnetwork.h"
#include "testhome.h"

namespace {

// Lacks the 0x0050C2BDAF00 prefix of the lettered networks, so it has to be recognised as a whole
// value and not taken apart into bytes.
constexpr quint64 kFactoryPanid = 0x00000000DECAFBADULL;

// Holds what derive() worked out for one id, so that the rule test and the table test can compare
// the same set of values.
struct Derived
{
    quint32 group;
    quint32 freq;
    bool enc;
    quint64 panid;
    quint16 shortPanid;
    quint32 channel;
    quint64 chmask;
    quint32 mHz;
};

// Parses and derives every value through the public operations.
Derived derive(const QString& id)
{
    // Zeroed first because a refused id leaves the outputs untouched: group and freq then stay 0
    // and freqInfo[0] is still a valid index. The checks are EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    Derived d{};
    EXPECT_TRUE(RVNetwork::groupAndFreqFromNwid(id, &d.group, &d.freq, &d.enc)) << id.toStdString();
    d.panid = RVNetwork::panidFromNwid(id);
    EXPECT_TRUE(RVNetwork::shortPanIDFromGroupAndFreq(d.group, d.freq, d.enc, &d.shortPanid));
    d.chmask = RVNetwork::chmaskFromNwid(id);
    d.mHz = RVNetwork::mHzFromGroupAndFreq(d.group, d.freq);
    d.channel = freqInfo[d.freq].channel;
    return d;
}

}  // namespace

TEST(RVNetworkIds, EveryIdFollowsTheChannelPageZeroRule)
{
    // A to H are groups 1 to 8 and Z is group 26; the letters between them name no group.
    const QString letters = QStringLiteral("ABCDEFGHZ");
    int seen = 0;
    for (QChar letter : letters) {
        const quint32 g = letter == u'Z' ? 26 : quint32(letter.unicode() - 'A' + 1);
        for (quint32 f = 1; f <= 16; ++f) {
            for (bool e : {false, true}) {
                // The index is padded to two digits and encryption adds a capital E: group 1,
                // index 5, encrypted gives "A05E".
                const QString id = QString(letter) + QString::number(f).rightJustified(2, u'0') + (e ? "E" : "");
                SCOPED_TRACE(id.toStdString());
                const Derived d = derive(id);
                EXPECT_EQ(d.group, g);
                EXPECT_EQ(d.freq, f);
                EXPECT_EQ(d.enc, e);
                EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(g, f, e), id);
                EXPECT_EQ(RVNetwork::isEncrypted(id), e);

                // Channels run opposite to the index: 1 is channel 26 and 16 is channel 11. Index
                // 5 gives channel 22, mask bit 22 and 2405 + 5 * 11 = 2460 MHz.
                const quint32 channel = 27 - f;
                EXPECT_GE(channel, 11u);
                EXPECT_LE(channel, 26u);
                EXPECT_EQ(d.channel, channel);
                EXPECT_EQ(d.chmask, quint64(1) << channel);
                EXPECT_EQ(d.mHz, 2405 + 5 * (channel - 11));

                // 00 50 C2 BD AF 00, then encryption bit | (g - 1), then f.
                EXPECT_EQ(d.panid >> 16, 0x0050C2BDAF00ULL);
                // The group is stored less one here. For H16E that is 0x80 | 7 = 0x87, followed by
                // 0x10 for index 16, so the PAN id ends in 8710.
                EXPECT_EQ((d.panid >> 8) & 0xFF, (e ? 0x80u : 0u) | (g - 1));
                EXPECT_EQ(d.panid & 0xFF, f);
                // The short id uses the group as it is, not less one: H16E gives 0x0810, and the
                // encryption bit makes it 0x8810.
                EXPECT_EQ(d.shortPanid, quint16(((g << 8) | f) ^ (e ? 0x8000 : 0)));
                EXPECT_EQ(RVNetwork::getPanVariantString(d.panid, d.shortPanid), QString());

                quint32 g2 = 0;
                quint32 f2 = 0;
                // Starts as the opposite of the expected flag, so the round trip fails if the call
                // does not write it.
                bool e2 = !e;
                ASSERT_TRUE(RVNetwork::groupAndFreqFromPanidAndChmask(d.panid, d.chmask, &g2, &f2, &e2));
                EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(g2, f2, e2), id);

                // validNwid() takes its argument by reference and may rewrite it, so a copy shows
                // that a canonical id comes back unchanged.
                QString copy = id;
                EXPECT_TRUE(RVNetwork::validNwid(copy));
                EXPECT_EQ(copy, id);
                ++seen;
            }
        }
    }
    // Guards against the loops silently covering fewer ids than the 288 intended.
    EXPECT_EQ(seen, 9 * 16 * 2);
}

TEST(RVNetworkIds, WorkedTable)
{
    struct Row
    {
        const char* id;
        quint32 group, freq;
        bool enc;
        quint64 panid;
        quint16 shortPanid;
        quint32 channel;
        quint64 chmask;
        quint32 mHz;
    };
    // Literal results, independent of the formulas in the test above. For C12 the PAN id ends in
    // 020C (group less one, then 12), the short id is 030C, and channel 27 - 12 = 15 gives mask
    // 0x8000 and 2425 MHz. The last row is special: its channel follows index 7 as usual, but its
    // two PAN ids are fixed, since the rule would give a short id of 0x0007 and not 0xE89D.
    const Row rows[] = {
        {"A01", 1, 1, false, 0x0050C2BDAF000001ULL, 0x0101, 26, 0x04000000, 2480},
        {"A05", 1, 5, false, 0x0050C2BDAF000005ULL, 0x0105, 22, 0x00400000, 2460},
        {"C12", 3, 12, false, 0x0050C2BDAF00020CULL, 0x030C, 15, 0x00008000, 2425},
        {"H16E", 8, 16, true, 0x0050C2BDAF008710ULL, 0x8810, 11, 0x00000800, 2405},
        {"Z05E", 26, 5, true, 0x0050C2BDAF009905ULL, 0x9A05, 22, 0x00400000, 2460},
        {"Factory Default Network", 0, 7, false, kFactoryPanid, 0xE89D, 20, 0x00100000, 2450},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const Derived d = derive(QString::fromLatin1(r.id));
        EXPECT_EQ(d.group, r.group);
        EXPECT_EQ(d.freq, r.freq);
        EXPECT_EQ(d.enc, r.enc);
        EXPECT_EQ(d.panid, r.panid);
        EXPECT_EQ(d.shortPanid, r.shortPanid);
        EXPECT_EQ(d.channel, r.channel);
        EXPECT_EQ(d.chmask, r.chmask);
        EXPECT_EQ(d.mHz, r.mHz);
        EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(r.group, r.freq, r.enc), QString::fromLatin1(r.id));
        EXPECT_FALSE(RVNetwork::isEncrypted(QString::fromLatin1(r.id)) != r.enc);
        // 99 is neither a valid group nor a valid index, so a value the call failed to write would
        // be noticed.
        quint32 g = 99;
        quint32 f = 99;
        bool e = !r.enc;
        ASSERT_TRUE(RVNetwork::groupAndFreqFromPanidAndChmask(r.panid, r.chmask, &g, &f, &e));
        EXPECT_EQ(g, r.group);
        EXPECT_EQ(f, r.freq);
        EXPECT_EQ(e, r.enc);
    }
    EXPECT_EQ(RVNetwork::s_FactoryDefaultNwidStr, QStringLiteral("Factory Default Network"));
}

TEST(RVNetworkIds, FreqInfoTable)
{
    // Entry 0 is an all-zero filler, which lets the table be indexed directly by the frequency
    // index 1 to 16.
    EXPECT_EQ(freqInfo[0].chmask, 0u);
    EXPECT_EQ(freqInfo[0].mHz, 0u);
    EXPECT_EQ(freqInfo[0].channel, 0u);
    EXPECT_EQ(freqInfo[1].chmask, 0x04000000u);
    EXPECT_EQ(freqInfo[7].chmask, 0x00100000u);
    EXPECT_EQ(freqInfo[16].channel, 11u);
    // The union of the masks must be exactly bits 11 to 26, so a missing channel or a stray bit
    // changes the result.
    quint64 all = 0;
    for (const RVFreqInfo& fi : freqInfo)
        all |= fi.chmask;
    EXPECT_EQ(all, 0x07FFF800u);  // channels 11 to 26
}

// Parsing accepts an index with too few or too many leading zeros, and validNwid() leaves such
// text as it is. The two-digit form comes back only when the id is printed from its numbers.
TEST(RVNetworkIds, NonCanonicalFormsParse)
{
    for (const char* id : {"A1", "A001"}) {
        quint32 g = 0;
        quint32 f = 0;
        EXPECT_TRUE(RVNetwork::groupAndFreqFromNwid(id, &g, &f)) << id;
        EXPECT_EQ(g, 1u);
        EXPECT_EQ(f, 1u);
        QString s = id;
        EXPECT_TRUE(RVNetwork::validNwid(s));
        EXPECT_EQ(s, QString::fromLatin1(id));
        EXPECT_EQ(RVNetwork::panidFromNwid(id), 0x0050C2BDAF000001ULL);
    }
    EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(1, 1, false), "A01");
}

TEST(RVNetworkIds, RefusedTexts)
{
    // Covers indexes outside 1 to 16, letters without a group, wrong case, missing parts, signs
    // and spaces, and a suffix on the factory name. 4294967297 is 2^32 + 1, which would pass as
    // index 1 if the number were cut to 32 bits.
    const char* refused[] = {"A00", "A17", "I05", "Y05", "a05", "A05e", "E", "AE", "", "A", "A+5", "A 5",
                             "A-1", "A4294967297", "Factory Default NetworkE", "factory default network",
                             "Z05EE"};
    for (const char* id : refused) {
        SCOPED_TRACE(id);
        // Marker values: a refused id must leave the caller's variables as they were, while the
        // functions that return a value report 0.
        quint32 g = 42;
        quint32 f = 43;
        bool e = false;
        EXPECT_FALSE(RVNetwork::groupAndFreqFromNwid(id, &g, &f, &e));
        EXPECT_EQ(g, 42u);
        EXPECT_EQ(f, 43u);
        EXPECT_EQ(RVNetwork::panidFromNwid(id), 0u);
        EXPECT_EQ(RVNetwork::chmaskFromNwid(id), 0u);
    }
    quint32 g = 0;
    quint32 f = 0;
    // Group and frequency outputs are both required; a null for either makes even a valid id fail.
    EXPECT_FALSE(RVNetwork::groupAndFreqFromNwid("A05", nullptr, &f));
    EXPECT_FALSE(RVNetwork::groupAndFreqFromNwid("A05", &g, nullptr));
}

TEST(RVNetworkIds, EncryptedNeedsTheFlagOutput)
{
    quint32 g = 0;
    quint32 f = 0;
    // Without somewhere to put the flag, an encrypted id is refused, so a caller cannot mistake
    // A05E for the plain A05.
    EXPECT_FALSE(RVNetwork::groupAndFreqFromNwid("A05E", &g, &f));
    bool e = false;
    EXPECT_TRUE(RVNetwork::groupAndFreqFromNwid("A05E", &g, &f, &e));
    EXPECT_TRUE(e);
    EXPECT_EQ(g, 1u);
    EXPECT_EQ(f, 5u);
    EXPECT_TRUE(RVNetwork::isEncrypted("Z12E"));
    EXPECT_FALSE(RVNetwork::isEncrypted("Z12e"));
    EXPECT_FALSE(RVNetwork::isEncrypted(RVNetwork::s_FactoryDefaultNwidStr));
    EXPECT_FALSE(RVNetwork::isEncrypted("UNKNOWN"));
}

TEST(RVNetworkIds, ValidNwidRewritesBareNumbers)
{
    // A bare number means group A, except that zero means the factory network. One or two digits
    // are accepted, and the caller's string is replaced with the full id.
    const std::pair<const char*, const char*> rewritten[] = {
        {"5", "A05"}, {"05", "A05"}, {"16", "A16"}, {"0", "Factory Default Network"}, {"00", "Factory Default Network"}};
    for (const auto& [in, out] : rewritten) {
        QString s = in;
        EXPECT_TRUE(RVNetwork::validNwid(s)) << in;
        EXPECT_EQ(s, QString::fromLatin1(out));
    }
    // Refused input must leave the string unchanged. The last entry is too large for 32 bits.
    for (const char* in : {"17", "123", "-1", "5E", "", " 5", "+5", "99999999999"}) {
        QString s = in;
        EXPECT_FALSE(RVNetwork::validNwid(s)) << in;
        EXPECT_EQ(s, QString::fromLatin1(in));
    }
}

TEST(RVNetworkIds, PrintingOutOfRange)
{
    // The factory pair 0 and 7 prints its name even with the encryption flag set; group 0 with
    // another index, such as 3, is unknown.
    EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(0, 7, true), "Factory Default Network");
    EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(26, 1, false), "Z01");
    EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(9, 5, false), "UNKNOWN");
    EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(0, 3, false), "UNKNOWN");
    EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(1, 0, false), "UNKNOWN");
    EXPECT_EQ(RVNetwork::nwidFromGroupAndFreq(1, 17, false), "UNKNOWN");
    EXPECT_EQ(RVNetwork::mHzFromGroupAndFreq(0, 3), 0u);
    EXPECT_EQ(RVNetwork::mHzFromGroupAndFreq(9, 3), 0u);
    EXPECT_EQ(RVNetwork::mHzFromGroupAndFreq(1, 17), 0u);
    // The placeholder printed for bad numbers does not parse back as a network.
    EXPECT_EQ(RVNetwork::panidFromNwid("UNKNOWN"), 0u);
}

TEST(RVNetworkIds, ShortPanId)
{
    quint16 s = 0;
    // The factory short id ignores the encryption flag; flipping the top bit would have given
    // 0x689D.
    EXPECT_TRUE(RVNetwork::shortPanIDFromGroupAndFreq(0, 7, true, &s));
    EXPECT_EQ(s, 0xE89D);
    EXPECT_TRUE(RVNetwork::shortPanIDFromGroupAndFreq(8, 16, true, &s));
    EXPECT_EQ(s, 0x8810);
    EXPECT_FALSE(RVNetwork::shortPanIDFromGroupAndFreq(8, 16, true, nullptr));
}

TEST(RVNetworkIds, NetworkFoundOnTheAir)
{
    const quint64 h16e = RVNetwork::panidFromNwid("H16E");
    quint32 g = 0;
    quint32 f = 0;
    bool e = false;
    // The mask must be the single channel that the PAN id's index implies: index 16 is channel 11,
    // which is 0x800. Below, 0x1000 is channel 12, and 0x1800 has two channels set, so both are
    // refused.
    EXPECT_TRUE(RVNetwork::groupAndFreqFromPanidAndChmask(h16e, 0x800, &g, &f, &e));
    EXPECT_EQ(g, 8u);
    EXPECT_EQ(f, 16u);
    EXPECT_TRUE(e);
    // As with parsing text, an encrypted network is refused when no flag output is given.
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(h16e, 0x800, &g, &f));
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(h16e, 0x1000, &g, &f, &e));
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(h16e, 0x1800, &g, &f, &e));
    EXPECT_TRUE(RVNetwork::groupAndFreqFromPanidAndChmask(kFactoryPanid, 0x00100000, &g, &f, &e));
    EXPECT_EQ(g, 0u);
    EXPECT_EQ(f, 7u);
    EXPECT_FALSE(e);
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(kFactoryPanid, 0x00200000, &g, &f, &e));
    // Groups 9 to 25, frequency index 0 and 17, and a foreign prefix.
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(0x0050C2BDAF000805ULL, 0x00400000, &g, &f, &e));
    // The mask 0 equals the one in freqInfo[0], so comparing masks alone would let index 0
    // through; the index range has to be checked as well.
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(0x0050C2BDAF000000ULL, 0, &g, &f, &e));
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(0x0050C2BDAF000011ULL, 0, &g, &f, &e));
    // Only the prefix is wrong here: index 5 and the mask for channel 22 agree with each other.
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(0x0051C2BDAF000005ULL, 0x00400000, &g, &f, &e));
    EXPECT_FALSE(RVNetwork::groupAndFreqFromPanidAndChmask(h16e, 0x800, nullptr, &f, &e));
}

TEST(RVNetworkIds, PanVariant)
{
    // The result is empty when the short id is the one derived from the PAN id, here 0x0205 for
    // group 2 and index 5. Otherwise it is the short id itself as four lower-case hex digits,
    // padded with zeros.
    const quint64 b05 = RVNetwork::panidFromNwid("B05");
    EXPECT_EQ(RVNetwork::getPanVariantString(b05, 0x0205), QString());
    EXPECT_EQ(RVNetwork::getPanVariantString(b05, 0x1234), "1234");
    EXPECT_EQ(RVNetwork::getPanVariantString(b05, 0x00ff), "00ff");
    EXPECT_EQ(RVNetwork::getPanVariantString(kFactoryPanid, 0xE89D), QString());
    EXPECT_EQ(RVNetwork::getPanVariantString(kFactoryPanid, 0x0101), "0101");
    EXPECT_EQ(RVNetwork::getPanVariantString(RVNetwork::panidFromNwid("Z05E"), 0x9A05), QString());
    EXPECT_EQ(RVNetwork::getPanVariantString(RVNetwork::panidFromNwid("Z05E"), 0x9a06), "9a06");
}

TEST(RVNetworkRecord, EmptyRecordHasNoNetwork)
{
    RVNetwork n;
    EXPECT_EQ(n.nwid(), "UNKNOWN");
    EXPECT_EQ(n.panid(), 0u);
    EXPECT_EQ(n.chmask(), 0u);
    EXPECT_EQ(n.mHz(), 0u);
    EXPECT_TRUE(n.m_gatewayUuid.isNull());
    // The record's values are worked out from these fields at the time of the call, so changing a
    // field is enough. The encryption flag stays set through the switch to the factory network
    // below and does not alter its PAN id.
    n.m_groupNumber = 8;
    n.m_freqIndex = 16;
    n.m_encrypted = true;
    EXPECT_EQ(n.nwid(), "H16E");
    EXPECT_EQ(n.mHz(), 2405u);
    n.m_groupNumber = 0;
    n.m_freqIndex = 7;
    EXPECT_EQ(n.mHz(), 2450u);
    EXPECT_EQ(n.panid(), kFactoryPanid);
    EXPECT_EQ(RVNetwork::getXmlTag(), "Network");
}

// Network keys from the per-user key file.
namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry a reference to
// the fixture.
QStringList g_logLines;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_logLines << msg;
}

// Gives each key test its own directory and an empty log. Anything changed in the process must be
// put back in TearDown, or it would leak into later tests.
class RVNetworkKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_logLines.clear();
        m_prev = qInstallMessageHandler(captureLog);
        m_level = g_kxlibDebugLevel;
        g_kxlibDebugLevel = 700;
        m_dir = QString::fromStdString(fwtest::freshDir("keys").string());
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_prev);
        g_kxlibDebugLevel = m_level;
        // The key table is static, so keys loaded by one test would otherwise still be there in
        // the next. It has 17 entries so that indexes 1 to 16 can be used directly.
        RVNetwork::s_EncryptionKeys = QStringList(17, QString(32, u'0'));
    }

    static QString key(int i)
    {
        // Made-up test keys: the index repeated.
        return QString(32, QChar(u"0123456789ABCDEFabcdef"[i % 22]));
    }

    QString writeKeys(const QStringList& lines, QFileDevice::Permissions perms)
    {
        // The same path is reused on each call, so a second call replaces the file. Setting
        // permissions replaces the whole set, so an extra read bit from an earlier round does not
        // remain.
        const QString path = m_dir + "/network_keys";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join('\n').toLatin1() + "\n");
        f.close();
        EXPECT_TRUE(f.setPermissions(perms));
        return path;
    }

    static QStringList sixteen()
    {
        // The keys are in file order, so list position 0 belongs to frequency index 1. The offset
        // of 5 makes the last six keys lower-case letters, which exercises the conversion to upper
        // case.
        QStringList k;
        for (int i = 1; i <= 16; ++i)
            k << key(i + 5);
        return k;
    }

    void expectAllZero()
    {
        // An ASSERT in a helper ends the helper only, not the calling test.
        ASSERT_EQ(RVNetwork::s_EncryptionKeys.size(), 17);
        for (const QString& k : RVNetwork::s_EncryptionKeys)
            EXPECT_EQ(k, QString(32, u'0'));
        // Runs one past the last table entry, so an index out of range must answer false too.
        for (quint32 f = 0; f <= 17; ++f)
            EXPECT_FALSE(RVNetwork::hasEncryptionKey(f));
    }

    void expectNoKeyLogged()
    {
        for (const QString& line : g_logLines) {
            // Compared without regard to case, because the loader stores keys in upper case and
            // either form in the log would be a leak.
            for (const QString& k : sixteen())
                EXPECT_FALSE(line.contains(k, Qt::CaseInsensitive)) << line.toStdString();
        }
    }

    static constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QtMessageHandler m_prev = nullptr;
    int m_level = 0;
    QString m_dir;
};

}  // namespace

TEST_F(RVNetworkKeys, DefaultTableHasSeventeenZeroEntries)
{
    expectAllZero();
    EXPECT_EQ(RVNetwork::defaultEncryptionKeysPath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + "/Vantora Software/network_keys");
}

TEST_F(RVNetworkKeys, LoadsOwnerOnlyFile)
{
    QStringList lines = sixteen();
    lines[3] = lines[3].toLower();
    // The blank line pushes the sixth key to the seventh line of the file, yet it must still load
    // as index 6.
    lines.insert(5, QString());  // blank lines are passed over
    const QString path = writeKeys(lines, kOwnerOnly);
    ASSERT_TRUE(RVNetwork::loadEncryptionKeys(path));
    ASSERT_EQ(RVNetwork::s_EncryptionKeys.size(), 17);
    EXPECT_EQ(RVNetwork::s_EncryptionKeys[0], QString(32, u'0'));
    const QStringList expected = sixteen();
    for (int f = 1; f <= 16; ++f) {
        // Key n of the file goes to entry n in upper case, while entry 0 is not filled from the
        // file.
        EXPECT_EQ(RVNetwork::s_EncryptionKeys[f], expected[f - 1].toUpper());
        EXPECT_TRUE(RVNetwork::hasEncryptionKey(quint32(f)));
    }
    EXPECT_FALSE(RVNetwork::hasEncryptionKey(0));
    EXPECT_FALSE(RVNetwork::hasEncryptionKey(17));
    expectNoKeyLogged();
}

TEST_F(RVNetworkKeys, RefusesFileOthersCanRead)
{
    for (QFileDevice::Permissions extra : {QFileDevice::Permissions(QFileDevice::ReadGroup),
                                           QFileDevice::Permissions(QFileDevice::ReadOther)}) {
        // Good keys are loaded first, so the refusal has to clear the table and not just leave it
        // alone. The log is then emptied, so that the one line expected below comes from the
        // refusal.
        ASSERT_TRUE(RVNetwork::loadEncryptionKeys(writeKeys(sixteen(), kOwnerOnly)));
        g_logLines.clear();
        EXPECT_FALSE(RVNetwork::loadEncryptionKeys(writeKeys(sixteen(), kOwnerOnly | extra)));
        expectAllZero();
        ASSERT_EQ(g_logLines.size(), 1);
        EXPECT_TRUE(g_logLines[0].contains("Refusing network key file")) << g_logLines[0].toStdString();
        EXPECT_TRUE(g_logLines[0].contains("chmod 600"));
    }
    expectNoKeyLogged();
}

TEST_F(RVNetworkKeys, MissingOrMalformedFileLeavesZeroKeys)
{
    EXPECT_FALSE(RVNetwork::loadEncryptionKeys(m_dir + "/absent"));
    expectAllZero();
    // ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(g_logLines.size(), 1);
    EXPECT_TRUE(g_logLines[0].contains("No network key file"));

    // Four ways to be malformed: 15 keys, 17 keys, a character that is not a hex digit, and a key
    // of 31 characters. One bad line rejects the whole file.
    QStringList tooFew = sixteen();
    tooFew.removeLast();
    QStringList tooMany = sixteen();
    tooMany << key(3);
    QStringList badDigit = sixteen();
    badDigit[7][4] = u'G';
    QStringList shortKey = sixteen();
    shortKey[2].chop(1);
    for (const QStringList& lines : {tooFew, tooMany, badDigit, shortKey}) {
        // Reloading valid keys in each round proves that the failed load after it wipes the table,
        // including any keys read before the bad line.
        ASSERT_TRUE(RVNetwork::loadEncryptionKeys(writeKeys(sixteen(), kOwnerOnly)));
        EXPECT_FALSE(RVNetwork::loadEncryptionKeys(writeKeys(lines, kOwnerOnly)));
        expectAllZero();
    }
    expectNoKeyLogged();
}
