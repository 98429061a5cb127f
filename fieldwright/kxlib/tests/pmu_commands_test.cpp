#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

#include <zlib.h>

#include "devicepauses.h"
#include "fakegateway.h"
#include "fixtureunitpty.h"
#include "hexmemory.h"
#include "logcapture.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "shortaddresscache.h"

namespace {

constexpr quint32 s_serial = 0x0A123456;
constexpr quint64 s_fw20 = 0x020000000000ull;
constexpr quint64 s_fw21 = 0x020100000000ull;
constexpr quint64 s_fw126 = 0x010206000000ull;

// A unit on its USB cable, past the unawaited first command.
struct Cable
{
    explicit Cable(quint32 serial = s_serial, quint64 firmware = s_fw21, int timeoutMs = 3000) : pty(serial)
    {
        pty.unit().setFirmwareVersion(firmware);
        usb = std::make_unique<PMU_USB>(pty.slavePath());
        usb->setTimeoutMs(timeoutMs);
        unsigned long sn = 0;
        usb->getRegister(2, sn);
        pty.waitForRequests(1, 5000);
        QThread::msleep(30);
        usb->m_EEsn = serial;
        usb->m_EEfwRevDate = firmware;
        seen = pty.unit().requests().size();
    }
    QStringList requests() { return pty.unit().requests().mid(seen); }
    void clear() { seen = pty.unit().requests().size(); }
    fwpeer::FixtureUnitPty pty;
    std::unique_ptr<PMU_USB> usb;
    qsizetype seen = 0;
};

// A unit behind the fake gateway.
struct Remote
{
    explicit Remote(quint32 serial = s_serial, quint64 firmware = s_fw21) : record(serial, 0x3456)
    {
        unit = &gw.addUnit(serial);
        unit->setFirmwareVersion(firmware);
        record.setGateway(&gw);
        record.m_EEfwRevDate = firmware;
    }
    QStringList requests() const { return gw.commandTexts(record.m_EEsn); }
    fwpeer::FakeGateway gw;
    fwpeer::FixtureUnit* unit = nullptr;
    PMU_Remote record;
};

struct TestKeys
{
    TestKeys() : saved(RVNetwork::s_EncryptionKeys)
    {
        QStringList keys {QString(32, QLatin1Char('0'))};
        for (int i = 1; i < 17; ++i)
            keys << QString("A1B2C3D4E5F60718293A4B5C6D7E8F%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        RVNetwork::s_EncryptionKeys = keys;
    }
    ~TestKeys() { RVNetwork::s_EncryptionKeys = saved; }
    QStringList saved;
};

QString reversedBytes(const QString& hexKey)
{
    QByteArray bytes = QByteArray::fromHex(hexKey.toLatin1());
    std::reverse(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// An Intel HEX text of the bytes from address 0, 16 data bytes a record.
QByteArray intelHex(const QByteArray& bytes)
{
    QByteArray text;
    for (qsizetype at = 0; at < bytes.size(); at += 16) {
        const QByteArray data = bytes.mid(at, 16);
        QByteArray record;
        record.append(char(data.size())).append(char((at >> 8) & 0xFF)).append(char(at & 0xFF)).append(char(0));
        record += data;
        quint8 sum = 0;
        for (char c : record)
            sum = quint8(sum + quint8(c));
        record.append(char(quint8(0x100 - sum)));
        text += ':' + record.toHex().toUpper() + "\n";
    }
    return text + ":00000001FF\n";
}

// The image bytes the program's HEX reader takes from a text.
QByteArray readHex(const QByteArray& text)
{
    memory_context* ctx = memoryAllocContext();
    const int64_t top = memoryMaxAddressForHex(ctx, text.constData(), uint32_t(text.size()));
    memoryClearContext(ctx);
    memory_block* block = memoryAllocBlock(uint32_t(top + 1));
    EXPECT_EQ(memoryParseHex(block, ctx, text.constData(), uint32_t(text.size())), 0);
    const QByteArray bytes(reinterpret_cast<const char*>(block->data), int(block->size));
    memoryDeallocBlock(block);
    memoryDeallocContext(ctx);
    return bytes;
}

// Page i of an image as 64 upper-case digits, the last page padded with FF.
QString pageText(const QByteArray& image, int i)
{
    QByteArray page = image.mid(qsizetype(i) * 32, 32);
    page.append(QByteArray(32 - page.size(), char(0xFF)));
    return QString::fromLatin1(page.toHex().toUpper());
}

}  // namespace

TEST(PMUCommands, LogsAndResetsOnBothRoads)
{
    for (bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "gateway");
        std::unique_ptr<Cable> c;
        std::unique_ptr<Remote> r;
        PMUCommandSet* p = nullptr;
        fwpeer::FixtureUnitScript* script = nullptr;
        fwpeer::FixtureUnit* unit = nullptr;
        if (cable) {
            c = std::make_unique<Cable>();
            p = c->usb.get();
            script = &c->pty.script();
            unit = &c->pty.unit();
        } else {
            r = std::make_unique<Remote>();
            p = &r->record;
            script = &r->gw.script();
            unit = r->unit;
        }
        const auto requests = [&] { return cable ? c->requests() : r->requests(); };
        const auto clear = [&] { cable ? c->clear() : r->gw.clearCommands(); };

        unit->addLogEntry({1, 1, 1});
        unit->addLogEntry({0, 0, 0});
        unit->addLogEntry({1, 1, 1});
        unit->addLogEntry({1, 1, 1});
        unit->addLogEntry({1, 1, 1});
        unit->addLogEntry({60, 2, 1});
        logEntry e;
        EXPECT_EQ(p->getLogEntry(5, e), KXResult::Success);
        EXPECT_EQ(e.timestamp, 60u);
        EXPECT_EQ(e.eventType, 2);
        EXPECT_EQ(e.eventState, 1);
        EXPECT_EQ(p->getLogEntry(-1, e), KXResult::Success);
        EXPECT_EQ(requests(), (QStringList {"L0005", "L"}));

        // Short and malformed entries: what was read is kept, the rest fails.
        struct Bad { QString value; quint64 timestamp; quint8 type; quint8 state; };
        const Bad bad[] = {{"00003C", 0x3C, 0, 9}, {"Q000003C0201", 0, 9, 9}, {"0000003C020", 0x3C, 2, 0}};
        for (const Bad& b : bad) {
            script->reply("L0001", {"L0001: " + b.value});
            logEntry f;
            f.eventType = 9;
            f.eventState = 9;
            const KXResult res = p->getLogEntry(1, f);
            EXPECT_EQ(f.timestamp, b.timestamp) << b.value.toStdString();
            EXPECT_EQ(f.eventType, b.type) << b.value.toStdString();
            if (b.value.size() == 11) {
                EXPECT_EQ(res, KXResult::Success);
                EXPECT_EQ(f.eventState, 0);
            } else {
                EXPECT_EQ(res, KXResult::Unexpected) << b.value.toStdString();
                EXPECT_EQ(f.eventState, b.state);
            }
        }

        unit->setEmberLog(QStringList(0x1235, "x") + QStringList {"E1"}, 1, 2, 3);
        clear();
        QString text;
        EXPECT_EQ(p->getEmberLogEntry(-1, text), KXResult::Success);
        EXPECT_EQ(text, "000100020003");
        EXPECT_EQ(p->getEmberLogEntry(0x1234, text), KXResult::Success);
        EXPECT_EQ(requests(), (QStringList {"K", "K123401"}));

        clear();
        p->m_EEfwRevDate = s_fw126;  // no EZSP radio
        EXPECT_EQ(p->resetLog(), KXResult::Success);
        p->m_EEfwRevDate = s_fw21;
        EXPECT_EQ(p->resetLog(), KXResult::Success);
        EXPECT_EQ(p->resetNewLog(), KXResult::Success);
        EXPECT_EQ(p->resetUsage(), KXResult::Success);
        EXPECT_EQ(requests(), (QStringList {"!L", "!K", "!K", "!U"}));
        EXPECT_EQ(unit->resets("!K"), 2);
    }
    Cable c;
    c.pty.unit().setEepromWord(0x20, 0x1234);
    QString word;
    EXPECT_EQ(c.usb->getEEPROM(0x20, word), KXResult::Success);
    EXPECT_EQ(word, "1234");
    EXPECT_EQ(c.usb->resetEEPROM(), KXResult::Success);
    EXPECT_EQ(c.requests(), (QStringList {"M0020", "!C"}));
    PMU_Remote none(s_serial, 1);
    logEntry e;
    EXPECT_EQ(none.getLogEntry(1, e), KXResult::Unexpected);
    EXPECT_EQ(none.resetUsage(), KXResult::Unexpected);
}

TEST(PMUCommands, ChangeNetworkForEachFirmwareBranch)
{
    TestKeys keys;
    fwtest::DevicePauses pauses;
    const quint64 plain = RVNetwork::panidFromNwid("B03");
    const quint64 secret = RVNetwork::panidFromNwid("B03E");
    const QString zeros(32, QLatin1Char('0'));
    const QString key = reversedBytes(RVNetwork::s_EncryptionKeys.at(3));
    const QString pan = QString("%1").arg(plain, 16, 16, QLatin1Char('0')).toUpper();
    const QString panE = QString("%1").arg(secret, 16, 16, QLatin1Char('0')).toUpper();
    struct Case
    {
        const char* what;
        bool cable;
        quint32 serial;
        quint64 firmware;
        bool encrypted;
        KXResult result;
        QStringList requests;
    };
    const Case cases[] = {
        {"2.1, open", true, s_serial, s_fw21, false, KXResult::Success,
         {"S003B " + pan, "S003C 00000010", "S0073 " + zeros, "!N1"}},
        {"2.1, encrypted", true, s_serial, s_fw21, true, KXResult::Success,
         {"S003B " + panE, "S003C 00000010", "S0073 " + key, "!N1"}},
        {"2.0, open", true, s_serial, s_fw20, false, KXResult::Success, {"S003B " + pan, "S003C 00000010", "!N1"}},
        {"2.0, encrypted", true, s_serial, s_fw20, true, KXResult::Failure, {"S003B " + panE, "S003C 00000010"}},
        {"radio module on the cable", true, 0x03000010, s_fw126, false, KXResult::Failure, {}},
        {"2.1, open", false, s_serial, s_fw21, false, KXResult::Success,
         {"S003B " + pan, "S003C 00000010", "S0073 " + zeros, "!N1"}},
        {"2.1, encrypted", false, s_serial, s_fw21, true, KXResult::Success,
         {"S003B " + panE, "S003C 00000010", "S0073 " + key, "!N1"}},
        {"2.0, encrypted", false, s_serial, s_fw20, true, KXResult::Failure, {"S003B " + panE, "S003C 00000010"}},
        {"radio module, open", false, 0x03000010, s_fw126, false, KXResult::Success,
         {"S003B " + pan, "S003C 00000010", "S003D 0010", "S003E 01", "!N1"}},
        {"radio module, encrypted", false, 0x03000010, s_fw126, true, KXResult::Failure,
         {"S003B " + panE, "S003C 00000010", "S003D 0010", "S003E 01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.cable ? " on the cable" : " through a gateway"));
        std::unique_ptr<Cable> cable;
        std::unique_ptr<Remote> remote;
        PMUCommandSet* p = nullptr;
        if (c.cable) {
            cable = std::make_unique<Cable>(c.serial, c.firmware);
            p = cable->usb.get();
        } else {
            remote = std::make_unique<Remote>(c.serial, c.firmware);
            p = &remote->record;
        }
        ShortAddressCache::Instance()->setSNAddress(c.serial, 0x1111, false);
        fwtest::DevicePauses::clear();
        fwtest::LogCapture log(1000);
        EXPECT_EQ(p->changeNetwork(1, c.encrypted ? secret : plain, 0x10, 0x10, false), c.result);
        EXPECT_EQ(c.cable ? cable->requests() : remote->requests(), c.requests);
        const bool sent = c.requests.contains("!N1");
        EXPECT_EQ(ShortAddressCache::Instance()->getAddressForSN(c.serial), sent ? 0 : 0x1111);
        EXPECT_EQ(fwtest::DevicePauses::taken().size(), sent ? 1 : 0);
        EXPECT_TRUE(!sent || fwtest::DevicePauses::taken().first() == 1000);
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains(key)) << line.toStdString();
        if (c.result == KXResult::Failure && !c.requests.isEmpty()) {
            EXPECT_EQ(log.matchingUnquoted("does not support encryption").size(), 1);
        }
        ShortAddressCache::Instance()->removeAddressForSN(c.serial);
    }

    // A failed change keeps the cached address and still waits.
    Remote r;
    r.gw.script().reply("!N1", {"ERROR: 09"});
    ShortAddressCache::Instance()->setSNAddress(s_serial, 0x2222, false);
    fwtest::DevicePauses::clear();
    EXPECT_EQ(r.record.changeNetwork(1, plain, 0x10, 0, false), KXResult::PmuError);
    EXPECT_EQ(ShortAddressCache::Instance()->getAddressForSN(s_serial), 0x2222);
    EXPECT_EQ(fwtest::DevicePauses::taken(), QList<int> {1000});
    ShortAddressCache::Instance()->removeAddressForSN(s_serial);
    // Frequency index 0 with the encryption bit is refused before the key register.
    Remote bad;
    fwtest::LogCapture log(1);
    EXPECT_EQ(bad.record.changeNetwork(1, 0x0050C2BDAF008000ull, 0x10, 0, false), KXResult::Failure);
    EXPECT_EQ(bad.requests().size(), 2);
    EXPECT_EQ(log.matchingUnquoted("Frequency index out of bounds - 0").size(), 1);
}

TEST(PMUCommands, ImageOfSeveralPagesLoadsByteIdentical)
{
    QByteArray source;
    for (int i = 0; i < 200; ++i)
        source.append(char((i * 37 + 11) & 0xFF));  // six full pages and a part
    const QByteArray image = readHex(intelHex(source));
    ASSERT_EQ(image, source);

    Cable c;
    fwtest::LogCapture log(100);
    const int pages = int((image.size() + 31) / 32);
    for (int i = 0; i < pages; ++i)
        ASSERT_EQ(c.usb->setBootloaderImagePage(quint16(i), pageText(image, i)), KXResult::Success) << i;
    EXPECT_EQ(c.pty.unit().image().left(image.size()), source);
    EXPECT_EQ(c.requests().first(), "B0000 " + pageText(image, 0));
    unsigned long checksum = 0;
    ASSERT_EQ(c.usb->getBootloaderImageChecksum(quint32(image.size()), checksum), KXResult::Success);
    EXPECT_EQ(checksum, crc32(0, reinterpret_cast<const Bytef*>(source.constData()), uInt(source.size())));
    EXPECT_EQ(c.requests().last(), "C000000C8");

    // A page answered with one digit changed, or another case, is reported.
    for (const QString& wrong : {QString(pageText(image, 1)).replace(5, 1, "0"), pageText(image, 1).toLower()}) {
        log.clear();
        c.pty.script().reply("B0001", {"B0001: " + wrong});
        EXPECT_EQ(c.usb->setBootloaderImagePage(1, pageText(image, 1)), KXResult::Unexpected);
        EXPECT_EQ(log.matching("return value didn't match:").size(), 1);
        EXPECT_EQ(log.matching("2:").size(), 1);
    }
    c.clear();
    EXPECT_EQ(c.usb->setBootloaderImagePage(2, pageText(image, 2).left(63)), KXResult::Unexpected);
    EXPECT_EQ(c.usb->setBootloaderImagePage(2, pageText(image, 2) + "0"), KXResult::Unexpected);
    EXPECT_TRUE(c.requests().isEmpty());
}

TEST(PMUCommands, LoaderCommandsRaiseTheTimeOutForTheirOwnRun)
{
    fwtest::DevicePauses pauses;
    {
        // Cable: a checksum answered later than the usual time-out still arrives.
        Cable c(s_serial, s_fw21, 150);
        c.pty.script().delay("C", 400);
        unsigned long sum = 0;
        EXPECT_EQ(c.usb->getBootloaderImageChecksum(4096, sum), KXResult::Failure);  // no image yet: its error reply
        c.pty.script().delay("!B", 400);
        EXPECT_EQ(c.usb->bootloadPIC(), KXResult::Success);
        EXPECT_EQ(c.usb->timeoutMs(), 150);
        EXPECT_EQ(c.requests(), (QStringList {"C00001000", "!B"}));
    }
    // Gateway: the raised time-out is this thread's, for these commands only.
    Remote r;
    r.unit->setPowerRegister(0, 1);
    unsigned long sum = 0;
    r.record.getBootloaderImageChecksum(4096, sum);
    r.record.bootloadPIC();
    r.record.bootloadPower();
    r.record.bootloadWireless();
    unsigned long v = 0;
    r.record.getPowerRegister(0, v);
    QList<int> timeouts;
    for (const auto& cmd : r.gw.commands())
        timeouts << cmd.timeoutMs;
    EXPECT_EQ(timeouts, (QList<int> {80000, 60000, 60000, 10000, 10000}));
    EXPECT_EQ(r.gw.deviceCommandTimeout(), 10000);
    EXPECT_EQ(r.gw.m_deviceCommandTimeout, 10000);

    // Ten failed attempts, 2 s apart; the default time-out comes back afterwards as well.
    r.gw.clearCommands();
    fwtest::DevicePauses::clear();
    r.gw.script().reply("!B", {"ERROR: 03"}, -1);
    fwtest::LogCapture log(800);
    EXPECT_EQ(r.record.bootloadPIC(), KXResult::PmuError);
    EXPECT_EQ(r.gw.commands().size(), 10);
    EXPECT_EQ(fwtest::DevicePauses::taken(), QList<int>(10, 2000));
    EXPECT_EQ(log.matchingUnquoted("Error, retry 10").size(), 1);
    EXPECT_EQ(r.gw.deviceCommandTimeout(), 10000);
    r.gw.script().clear();
    r.gw.script().reply("!M", {"ERROR: 03"}, 2);
    r.gw.clearCommands();
    fwtest::DevicePauses::clear();
    EXPECT_EQ(r.record.bootloadWireless(), KXResult::Success);
    EXPECT_EQ(r.gw.commands().size(), 3);
    EXPECT_EQ(fwtest::DevicePauses::taken(), (QList<int> {2000, 2000}));
}

TEST(PMUCommands, BootloadRequestsOnBothRoads)
{
    fwtest::DevicePauses pauses;
    struct Case
    {
        const char* what;
        bool gen3;
        bool gen2Ember;
        std::function<KXResult(PMUCommandSet&)> op;
        QString cable;
        QString gateway;
    };
    const Case cases[] = {
        {"driver board 11", false, false, [](PMUCommandSet& p) { return p.bootloadPGEDriverBoard(11); }, "!P0b", "!P0b"},
        {"light bar 11", false, false, [](PMUCommandSet& p) { return p.bootloadLightBar(11); }, "!P11", "!P11"},
        {"battery 1, Gen3", true, false, [](PMUCommandSet& p) { return p.bootloadBattery(1); }, "!PC2", "!PC2"},
        {"battery 0, Q form", false, false, [](PMUCommandSet& p) { return p.bootloadBattery(0); }, "!P10", "!P10"},
        {"battery 1, Gen2 Ember", false, true, [](PMUCommandSet& p) { return p.bootloadBattery(1); }, "!PC2", "!P10"},
        {"power, Gen2 Ember", false, true, [](PMUCommandSet& p) { return p.bootloadPower(); }, "!P", "!P00"},
        {"power, Q form", false, false, [](PMUCommandSet& p) { return p.bootloadPower(); }, "!P00", "!P00"},
        {"power, Gen3", true, false, [](PMUCommandSet& p) { return p.bootloadPower(); }, "!P", "!P"},
    };
    Cable cable;
    Remote remote;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (PMUCommandSet* p : {static_cast<PMUCommandSet*>(cable.usb.get()), static_cast<PMUCommandSet*>(&remote.record)}) {
            p->m_isGen3 = c.gen3;
            p->m_isGen2Ember = c.gen2Ember;
        }
        cable.clear();
        remote.gw.clearCommands();
        EXPECT_EQ(c.op(*cable.usb), KXResult::Success);
        EXPECT_EQ(c.op(remote.record), KXResult::Success);
        EXPECT_EQ(cable.requests(), QStringList {c.cable});
        EXPECT_EQ(remote.requests(), QStringList {c.gateway});
    }
    remote.record.m_isGen3 = true;
    remote.gw.clearCommands();
    EXPECT_EQ(remote.record.bootloadBattery(2), KXResult::Unexpected);
    EXPECT_TRUE(remote.requests().isEmpty());
    PMU_Remote none(s_serial, 1);
    EXPECT_EQ(none.bootloadPIC(), KXResult::Unexpected);
    EXPECT_EQ(none.setBootloaderImagePage(0, QString(64, '0')), KXResult::Unexpected);
}

TEST(PMUCommands, AdapterEnumerationAndPowerAnalysis)
{
    Remote r;
    r.record.m_isKXA = true;
    r.record.setDaliChildCount(3);
    r.record.m_powerAt0 = r.record.m_powerAt1 = r.record.m_powerAt100 = 5;
    r.unit->addDaliChild();
    r.unit->addDaliChild();
    r.gw.script().silence("!Y");
    EXPECT_EQ(r.record.enumerateKXA(), KXResult::Failure);
    EXPECT_EQ(r.record.m_daliChildCount, 0);
    EXPECT_EQ(r.record.enumerateKXA(), KXResult::Success);
    EXPECT_EQ(r.unit->registerValue(0x68), "02");
    EXPECT_EQ(r.record.analyzePowerForKXA(), KXResult::Success);
    EXPECT_EQ(r.record.m_powerAt0, 0xFFFFFFu);
    EXPECT_EQ(r.record.m_powerAt100, 0xFFFFFFu);
    EXPECT_EQ(r.unit->powerAnalyses(), 1);

    // On the cable a unit that drives no DALI bus gets no bank write.
    Cable c;
    QString reply;
    const quint8 data[] = {1};
    EXPECT_EQ(c.usb->writeDaliMemoryBank(0, 2, 3, 1, data, reply), KXResult::Unexpected);
    EXPECT_EQ(c.usb->analyzePowerForKXA(), KXResult::Unexpected);
    EXPECT_TRUE(c.requests().isEmpty());
}

TEST(PMUCommands, RadioModulePassThroughOnTheCable)
{
    fwtest::DevicePauses pauses;
    Cable c(0x03001234, s_fw126);
    PMU_USB& u = *c.usb;
    QString version;
    EXPECT_EQ(u.readProtocolVersion(version), KXResult::Success);
    EXPECT_EQ(version, "SerialNet v.2.4.1");
    EXPECT_EQ(u.checkConnection(), KXResult::Success);
    EXPECT_EQ(u.setRadioRegister("WJOIN", ""), KXResult::Success);
    EXPECT_EQ(u.setAutoNet(2), KXResult::Unexpected);
    QString value;
    EXPECT_EQ(u.getRadioRegister("WROLE", value), KXResult::Success);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(c.requests(), (QStringList {"WATI", "WAT", "WAT+WJOIN", "WAT+WROLE?"}));

    // Leaving succeeds on the first answer; the module may refuse the leave itself.
    fwpeer::SerialNetModule radio = c.pty.unit().radio();
    radio.setJoined(false);
    c.pty.unit().setRadio(radio);
    c.clear();
    EXPECT_EQ(u.leaveNetwork(), KXResult::Success);
    EXPECT_EQ(c.requests(), (QStringList {"WAT+WAUTONET=0", "WAT+WLEAVE"}));
    EXPECT_EQ(u.isJoined(), KXResult::Failure);
    EXPECT_EQ(u.joinNetwork(1, 0x0050C2BDAF000105ull, 0x00400000ul, 0xAB, false), KXResult::Success);
    EXPECT_EQ(u.m_networkId, "B05");
    EXPECT_EQ(c.pty.unit().radio().value("WPANID"), "0050C2BDAF000105");
    EXPECT_EQ(u.isJoined(), KXResult::Success);
    c.clear();
    EXPECT_EQ(u.joinNetwork(1, 0x1234, 0x1, 0, false), KXResult::Unexpected);
    EXPECT_TRUE(c.requests().isEmpty());

    // Writing the map's network: lower-case hexadecimal, the short address from the serial number.
    RVModel model;
    RVZone* zone = model.createNewZone();
    auto* rule = new RVRule();
    model.m_rules.append(rule);
    zone->m_ruleUuid = rule->m_uuid;
    zone->m_networkId = "C10";
    auto* network = new RVNetwork();
    network->m_groupNumber = 3;
    network->m_freqIndex = 10;
    model.m_networks.append(network);
    PMU_Remote map(0x03001234, 0);
    map.m_zoneId = zone->m_zoneId;
    u.m_EEminDim = 0x4000;
    ASSERT_EQ(u.toPhysicalFixture(&model, &map), KXResult::Success);
    const fwpeer::SerialNetModule after = c.pty.unit().radio();
    EXPECT_EQ(after.value("WPANID"), QString("%1").arg(network->panid(), 16, 16, QLatin1Char('0')));
    EXPECT_EQ(after.value("WCHMASK"), QString("%1").arg(network->chmask(), 8, 16, QLatin1Char('0')));
    EXPECT_EQ(after.value("WSRC"), "1234");
    EXPECT_EQ(after.value("WAUTONET"), "1");
    EXPECT_EQ(map.m_wsrc, 0x1234);
    EXPECT_EQ(map.m_networkId, "C10");
    EXPECT_EQ(map.m_networkRole, 1);

    // Reading it back.
    PMU_USB& again = u;
    again.m_networkId.clear();
    ASSERT_EQ(again.fromPhysicalFixture(), KXResult::Success);
    EXPECT_EQ(again.m_networkId, "C10");
    EXPECT_EQ(again.m_wsrc, 0x1234);
}

TEST(PMUCommands, EmberCableKeepsTheMapsNetworkWhenTheChangeFails)
{
    fwtest::DevicePauses pauses;
    RVModel model;
    RVZone* zone = model.createNewZone();
    auto* rule = new RVRule();
    model.m_rules.append(rule);
    zone->m_ruleUuid = rule->m_uuid;
    zone->m_networkId = "A05";
    auto* network = new RVNetwork();
    network->m_groupNumber = 1;
    network->m_freqIndex = 5;
    model.m_networks.append(network);
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "change refused" : "change taken");
        Cable c;
        c.usb->m_EEminDim = 0x4000;
        PMU_Remote map(s_serial, 0);
        map.m_zoneId = zone->m_zoneId;
        map.m_networkId = "A01";
        if (fails)
            c.pty.script().reply("!N1", {"ERROR: 09"});
        EXPECT_EQ(c.usb->toPhysicalFixture(&model, &map), fails ? KXResult::Failure : KXResult::Success);
        EXPECT_EQ(map.m_networkId, fails ? "A01" : "A05");
        EXPECT_EQ(c.pty.unit().lastNetworkChange().panid,
                  QString("%1").arg(network->panid(), 16, 16, QLatin1Char('0')).toUpper());
        c.clear();
        QString wsrc;
        c.pty.unit().setRegister(0x3D, "FFFF");
        EXPECT_EQ(c.usb->isJoined(), KXResult::Failure);
    }
}
