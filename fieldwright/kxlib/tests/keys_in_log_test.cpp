// No key reaches the log file at any level: the join, the key register writes
// and the cable's write of the map's settings, against the simulated radio and
// the fixture unit, at log level 1000.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <memory>

#include "devicepauses.h"
#include "embergateway.h"
#include "fixtureunit.h"
#include "fixtureunitpty.h"
#include "gateway_usb_ember.h"
#include "logfile.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "serialthread_ember.h"
#include "shortaddresscache.h"

namespace {

constexpr quint32 s_sn = 0x0A5E0C07;
constexpr quint16 s_address = 0x2C4D;
constexpr quint64 s_fw21 = 0x020100000000ull;
const QString s_networkKey = QStringLiteral("C3A95F17E2804BD6195E7A0C8F3D26B4");
const QByteArray s_preconfigured = QByteArray::fromHex("5A9C13E7B2046FD8A1733E09C6B5D24F");

QByteArray reversed(QByteArray b)
{
    std::reverse(b.begin(), b.end());
    return b;
}

// The test's keys in place of the real ones for the test's life.
struct TestKeys
{
    TestKeys() : savedKeys(RVNetwork::s_EncryptionKeys), savedPreconfigured(EmberGateway::preconfiguredKey())
    {
        QStringList keys {QString(32, QLatin1Char('0'))};
        for (int i = 1; i < 17; ++i)
            keys << (i == 5 ? s_networkKey : QString(32, QLatin1Char('0')));
        RVNetwork::s_EncryptionKeys = keys;
        EmberGateway::setPreconfiguredKey(s_preconfigured);
    }
    ~TestKeys()
    {
        RVNetwork::s_EncryptionKeys = savedKeys;
        EmberGateway::setPreconfiguredKey(savedPreconfigured);
    }
    QStringList savedKeys;
    QByteArray savedPreconfigured;
};

// Every 8-byte run of every form a key can take in a log: its bytes either way
// round, its text in either case, each plain and as ASH randomises it at any
// offset of a frame. Hex text in the log is decoded before the runs are compared.
class KeyForms
{
public:
    void add(const QByteArray& secret)
    {
        static const QByteArray sequence = [] {
            QByteArray zeros(512, '\0');
            SerialThread_Ember::dataRand(zeros);
            return zeros;
        }();
        for (int offset = -1; offset < 256; ++offset) {
            QByteArray form = secret;
            if (offset >= 0)
                for (qsizetype i = 0; i < form.size(); ++i)
                    form[i] = char(form[i] ^ sequence[offset + i]);
            for (qsizetype i = 0; i + 8 <= form.size(); ++i)
                m_runs.insert(qFromUnaligned<quint64>(form.constData() + i));
        }
    }
    // The first run of bytes that shows a key, empty when none does.
    QString findIn(const QByteArray& logText) const
    {
        static const QRegularExpression hexRun(QStringLiteral("(?:[0-9A-Fa-f]{2}[ :]?){8,}"));
        const QString text = QString::fromLatin1(logText);
        QByteArray byteLines;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("Read byte:")))
                byteLines += QByteArray::fromHex(line.section(QLatin1Char(' '), -1).remove(QLatin1Char('"')).toLatin1());
            for (auto m = hexRun.globalMatch(line); m.hasNext();) {
                QString digits = m.next().captured().remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
                for (int shift = 0; shift < 2; ++shift) {
                    if (holdsKey(QByteArray::fromHex(digits.mid(shift).toLatin1())))
                        return line;
                }
            }
        }
        return holdsKey(byteLines) ? QStringLiteral("(the received byte lines)") : QString();
    }

private:
    bool holdsKey(const QByteArray& bytes) const
    {
        for (qsizetype i = 0; i + 8 <= bytes.size(); ++i)
            if (m_runs.contains(qFromUnaligned<quint64>(bytes.constData() + i)))
                return true;
        return false;
    }
    QSet<quint64> m_runs;
};

RVNetwork* encryptedNetwork(RVModel& model)
{
    auto* network = new RVNetwork();
    network->m_groupNumber = 1;
    network->m_freqIndex = 5;
    network->m_encrypted = true;
    model.m_networks.append(network);
    return network;
}

TEST(KeysInLog, JoinKeyWritesAndSettingsWriteLeaveNoKeyInTheLogFile)
{
    TestKeys keys;
    fwtest::DevicePauses pauses;
    RVModel model;
    RVNetwork* network = encryptedNetwork(model);
    RVZone* zone = model.createNewZone();
    auto* rule = new RVRule();
    model.m_rules.append(rule);
    zone->m_ruleUuid = rule->m_uuid;
    zone->m_networkId = network->nwid();
    const QByteArray keyBytes = QByteArray::fromHex(s_networkKey.toLatin1());
    const QString registerKey = QString::fromLatin1(reversed(keyBytes).toHex().toUpper());

    fwtest::LogFile log(1000);
    ASSERT_TRUE(log.isOpen());
    {
        // The radio: the adapter joins the encrypted network, then a fixture
        // behind it gets the key through its key register and a network change.
        fwtest::OffsetClock clock;
        clock.setFastPause(true);
        fwpeer::RadioCoprocessorPty peer;
        peer.core().addNetwork({network->panid(), 0x0105, 22, -50});
        fwpeer::FixtureUnit& unit = peer.core().addFixture(s_sn, s_address);
        unit.setFirmwareVersion(s_fw21);
        ShortAddressCache::Instance()->setSNAddress(s_sn, s_address, false);
        Gateway_USB_Ember gw(peer.slavePath(), 115200, false);
        gw.setClock(&clock);
        gw.serialThread()->setClock(&clock);
        ASSERT_EQ(gw.joinNetwork(1, network->panid(), network->chmask(), 0), KXResult::Success);
        EXPECT_EQ(peer.core().securityState().mid(2, 16), s_preconfigured);
        EXPECT_EQ(peer.core().securityState().mid(18, 16), keyBytes);

        PMU_Remote remote(s_sn, s_address);
        remote.setGateway(&gw);
        remote.m_EEfwRevDate = s_fw21;
        EXPECT_EQ(remote.setRegister(0x73, QStringLiteral("00000000000000000000000000000000")), KXResult::Success);
        EXPECT_EQ(remote.changeNetwork(1, network->panid(), static_cast<unsigned long>(network->chmask()), 0, false),
                  KXResult::Success);
        EXPECT_EQ(unit.registerValue(0x73), registerKey);
        QString reply;
        EXPECT_EQ(gw.issuePMUCommand(s_sn, QStringLiteral("G0073"), reply, 5, false, true), KXResult::Success);
        EXPECT_EQ(reply, registerKey);
        ShortAddressCache::Instance()->removeAddressForSN(s_sn);
    }
    {
        // The cable: the key register written on its own and by the write of the map's settings.
        fwpeer::FixtureUnitPty pty(s_sn);
        pty.unit().setFirmwareVersion(s_fw21);
        PMU_USB cable(pty.slavePath());
        cable.setTimeoutMs(3000);
        ASSERT_TRUE(cable.isRealPMUAtPort());
        cable.m_EEfwRevDate = s_fw21;
        cable.m_EEminDim = 0x4000;
        EXPECT_EQ(cable.setRegister(0x73, s_networkKey), KXResult::Success);
        EXPECT_EQ(pty.unit().registerValue(0x73), s_networkKey);
        PMU_Remote map(s_sn, 0);
        map.m_zoneId = zone->m_zoneId;
        EXPECT_EQ(cable.toPhysicalFixture(&model, &map), KXResult::Success);
        EXPECT_EQ(pty.unit().registerValue(0x73), registerKey);
        QString reply;
        EXPECT_EQ(cable.issueCommand(QStringLiteral("G0073"), reply, 5), KXResult::Success);
        EXPECT_EQ(reply, registerKey);
    }

    const QByteArray text = log.contents();
    // The log did see the traffic: the key register, masked, on both roads.
    EXPECT_GE(text.count("S0073 ****"), 4);
    EXPECT_GT(text.count("Read byte:"), 500);
    KeyForms forms;
    for (const QByteArray& key : {keyBytes, s_preconfigured}) {
        forms.add(key);
        forms.add(reversed(key));
        for (const QByteArray& t : {key.toHex(), key.toHex().toUpper(), reversed(key).toHex(),
                                    reversed(key).toHex().toUpper()})
            forms.add(t);
    }
    const QString found = forms.findIn(text);
    EXPECT_TRUE(found.isEmpty()) << found.toStdString();
}

}  // namespace
