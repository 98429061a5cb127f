#include <gtest/gtest.h>

#include <QDomDocument>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <memory>

#include "fixtureunitpty.h"
#include "logcapture.h"
#include "pmu_usb.h"
#include "testhome.h"

namespace {

constexpr int s_shortTimeoutMs = 150;

// A cable fixture on a simulated unit, past its unawaited first command.
struct Cable
{
    explicit Cable(bool warm = true, int timeoutMs = s_shortTimeoutMs)
        : pmu(std::make_unique<PMU_USB>(pty.slavePath()))
    {
        pmu->setTimeoutMs(timeoutMs);
        QObject::connect(pmu.get(), &PMU_USB::sigUsbDisconnected, pmu.get(), [this] { ++disconnects; },
                         Qt::DirectConnection);
        if (warm) {
            QString ignored;
            pmu->issueCommand("G0002", ignored, 5);
            pty.waitForRequests(1, 2000);
            QThread::msleep(40);  // its reply arrives and is stored
        }
    }
    fwpeer::FixtureUnitPty pty;
    std::unique_ptr<PMU_USB> pmu;
    std::atomic<int> disconnects {0};
};

}  // namespace

TEST(PMU_USB, ProbeFindsTheUnitAndItsSerial)
{
    fwtest::LogCapture log(200);
    // A time-out a loaded machine cannot miss; the answer comes at once.
    Cable cable(false, 2000);
    EXPECT_EQ(cable.pmu->m_transportKind, 1);
    EXPECT_EQ(cable.pmu->m_gateway, nullptr);
    ASSERT_TRUE(cable.pmu->isRealPMUAtPort());
    EXPECT_EQ(cable.pmu->m_EEsn, 0x0A123456u);
    EXPECT_TRUE(cable.pty.waitForRequests(2, 2000));
    EXPECT_EQ(cable.pty.unit().requests(), (QStringList {"G0002", "G0002"}));
    EXPECT_EQ(log.matching("Confirmed USB PMU at").size(), 1);
}

TEST(PMU_USB, ProbeRefusesSilentOrMissingDevice)
{
    {
        Cable cable(false);
        cable.pty.script().silence("G", -1);
        fwtest::LogCapture log(200);
        EXPECT_FALSE(cable.pmu->isRealPMUAtPort());
        EXPECT_EQ(cable.pmu->m_EEsn, 0u);
        EXPECT_EQ(log.matching("Not a  USB PMU at").size(), 1);
    }
    {
        // A port that does not open answers every line with an error at once.
        PMU_USB pmu(QString::fromLocal8Bit(fwtest::freshDir().c_str()) + "/gone");
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(pmu.isRealPMUAtPort());
        EXPECT_LT(t.elapsed(), 2000);
    }
}

TEST(PMU_USB, FirstCommandIsNotAwaited)
{
    Cable cable(false);
    QString reply = "old";
    EXPECT_EQ(cable.pmu->issueCommand("G0002", reply, 5), KXResult::Success);
    EXPECT_EQ(reply, "");
}

TEST(PMU_USB, RepliesAreMatchedToTheWaitingCommand)
{
    struct Case
    {
        const char* name;
        QString command;
        int prefixLength;
        QStringList lines;  // the unit's answer
        KXResult result;
        QString reply;
    };
    const Case cases[] = {
        {"echo then value", "G0009", 5, {"G0009", "G0009: 0000ABCD"}, KXResult::Success, "0000ABCD"},
        {"value keeps what follows its last colon", "T", 1, {"T: a:b: name"}, KXResult::Success, "name"},
        {"later OK changes nothing", "G0009", 5, {"G0009: 12345678", "OK"}, KXResult::Success, "12345678"},
        {"error code", "G0009", 5, {"ERROR: 05"}, KXResult::Failure, "ERROR: 05"},
        {"radio value waits for OK", "+WPANID", 7, {"+WPANID: 00C2", "OK"}, KXResult::Success, "00C2"},
        {"OK-only command", "##########", 10, {"OK"}, KXResult::Success, "OK"},
        {"OK keeps the last reply", "!W", 2, {"OK"}, KXResult::Success, "0A123456"},
        {"network change answer", "!N1", 3, {"!N: OK"}, KXResult::Success, "0A123456"},
        {"radio value without OK", "+WPANID", 7, {"+WPANID: 00C2"}, KXResult::Timeout, "unchanged"},
        {"unrelated line", "G0009", 5, {"hello"}, KXResult::Timeout, "unchanged"},
    };
    for (const Case& c : cases) {
        Cable cable;
        cable.pty.script().reply(c.command, c.lines);
        QString reply = "unchanged";
        EXPECT_EQ(cable.pmu->issueCommand(c.command, reply, c.prefixLength), c.result) << c.name;
        EXPECT_EQ(reply, c.reply) << c.name;
    }
}

TEST(PMU_USB, ReplySplitAcrossWritesFormsOneLine)
{
    Cable cable;
    cable.pmu->setTimeoutMs(2000);
    cable.pty.unit().setRegister(0x10, "CAFEF00D");
    cable.pty.script().split("G0010", 3, 25);
    unsigned long value = 0;
    EXPECT_EQ(cable.pmu->getRegister(0x10, value), KXResult::Success);
    EXPECT_EQ(value, 0xCAFEF00DUL);

    // A late reply within the time-out still ends the wait.
    cable.pmu->setTimeoutMs(s_shortTimeoutMs);
    cable.pty.script().delay("G0002", 60);
    value = 0;
    EXPECT_EQ(cable.pmu->getRegister(2, value), KXResult::Success);
    EXPECT_EQ(value, 0x0A123456UL);
}

TEST(PMU_USB, SilenceTimesOutAndIsCounted)
{
    fwtest::LogCapture log(800);
    {
        Cable cable;
        cable.pty.script().silence("G0009");
        cable.pty.script().reply("G000A", {"ERROR: 05"});
        QString reply = "unchanged";
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(cable.pmu->issueCommand("G0009", reply, 5), KXResult::Timeout);
        EXPECT_GE(t.elapsed(), s_shortTimeoutMs);
        EXPECT_LT(t.elapsed(), s_shortTimeoutMs + 1000);
        EXPECT_EQ(reply, "unchanged");
        // Answered commands get room, so a loaded machine does not turn them into time-outs.
        cable.pmu->setTimeoutMs(10000);
        EXPECT_EQ(cable.pmu->issueCommand("G000A", reply, 5), KXResult::Failure);
        EXPECT_EQ(cable.pmu->issueCommand("G0002", reply, 5), KXResult::Success);
        cable.pmu->setTimeoutMs(s_shortTimeoutMs);
        log.clear();
    }
    QStringList lines = log.lines();
    for (QString& l : lines)
        l.remove('"');
    const qsizetype first = lines.indexOf(QRegularExpression(".*Destroyed PMU_USB.*"));
    ASSERT_GE(first, 0);
    lines = lines.mid(first, 10);
    ASSERT_EQ(lines.size(), 10);
    const char* want[] = {"Destroyed PMU_USB", "    Total commands: 4 ", "        Successes: 2 ",
                          "        Failures: 2 ", "    Retries: 0 ", "        Timeouts: 1 @ 150 ms ",
                          "        Errors: 1 ", "    Min completion time: 0 ms ( 0 %) ",
                          "    Average completion time:", "    Max completion time:"};
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lines[i].contains(want[i])) << lines[i].toStdString();
}

TEST(PMU_USB, LostCableEndsTheWaitAtOnce)
{
    Cable cable(true, 8000);
    cable.pty.script().disconnect("G0009");
    QString reply = "unchanged";
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(cable.pmu->issueCommand("G0009", reply, 5), KXResult::UsbDisconnected);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(reply, "unchanged");
    EXPECT_TRUE(cable.pmu->usbDisconnected());

    // Later commands fail the same way; the loss is signalled once.
    EXPECT_EQ(cable.pmu->issueCommand("G0002", reply, 5), KXResult::UsbDisconnected);
    QThread::msleep(50);
    EXPECT_EQ(cable.disconnects.load(), 1);
}

TEST(PMU_USB, NetworkKeyNeverReachesTheLog)
{
    const QString key = "F0E1D2C3B4A5968778695A4B3C2D1E0F";
    fwtest::LogCapture log(1000);
    {
        Cable cable;
        cable.pmu->setTimeoutMs(2000);
        cable.pty.unit().setEcho(true);
        EXPECT_EQ(cable.pmu->setRegister(0x73, key), KXResult::Success);
        QString back;
        EXPECT_EQ(cable.pmu->getRegister(0x73, back), KXResult::Success);
        EXPECT_EQ(back, key);
        EXPECT_EQ(cable.pty.unit().registerValue(0x73), key);
    }
    const QStringList lines = log.lines();
    EXPECT_FALSE(log.matching("S0073").isEmpty());
    for (const QString& line : lines) {
        for (int at = 0; at + 6 <= key.size(); at += 3)
            ASSERT_FALSE(line.contains(key.mid(at, 6))) << line.toStdString();
        ASSERT_FALSE(line.contains(KXDebug::HexString(key.mid(8, 4).toLatin1()))) << line.toStdString();
    }
}

TEST(PMU_USB, RegisterReadsAndWritesUseTheirRequestForms)
{
    Cable cable;
    cable.pty.unit().setRegister(0x3B, "XYZ");
    unsigned long value = 77;
    EXPECT_EQ(cable.pmu->getRegister(0x3B, value), KXResult::Unexpected);
    EXPECT_EQ(value, 77UL);
    EXPECT_EQ(cable.pmu->setRegister(0x3C, 0x1A, false), KXResult::Success);
    EXPECT_EQ(cable.pmu->setRegister(0x3D, 0x1A, true), KXResult::Success);
    EXPECT_EQ(cable.pmu->setRegister(0x3E, 0x12345, false), KXResult::Success);
    EXPECT_EQ(cable.pmu->setRegister(0xab, QString("abC")), KXResult::Success);
    const QStringList requests = cable.pty.unit().requests();
    EXPECT_EQ(requests.mid(1), (QStringList {"G003B", "S003C 001A", "S003D 0000001A", "S003E 12345", "S00AB abC"}));
}

TEST(PMU_USB, MapElementCarriesItsType)
{
    Cable cable(false);
    QDomDocument doc;
    QDomElement e = doc.createElement("PMU");
    EXPECT_TRUE(cable.pmu->toDomElementWorker(e, 13));
    EXPECT_EQ(e.attribute("type"), "PMU_USB");
}
