#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

#include "diagnosefixturedialog.h"
#include "dialogdriver.h"
#include "downloadlogdialog.h"
#include "factoryresetdlg.h"
#include "fixtureregisters.h"
#include "kxworker.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "recordinghost.h"
#include "resethost.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

constexpr quint32 kSn = 0x0A5B1234;
constexpr quint64 kEmber210 = (2ull << 40) | (1ull << 32);

// The site of every flow: the shared adapter on a coprocessor that hears B07, the map's
// fixture on B07 as a radio node behind it, in a zone of the map.
class WorkflowClose : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        fwpeer::FixtureUnit& u = addFixture(kSn, kEmber210);
        u.setName(QStringLiteral("Radio 7"));
        for (quint32 r = 0x03; r <= 0x15; ++r)
            u.setRegister(r, QStringLiteral("0000"));
        u.setRegister(PMU_POWER_UP_TIME_IN_SECONDS, QStringLiteral("00000064"));
        QStringList log;
        for (int i = 0; i < 3000; ++i)
            log << QStringLiteral("0001");
        u.setEmberLog(log, 0x0000, 0x0BB8, 0xFFFF);  // long enough to be read while the test acts
        QUuid uuid;
        model.createRVZone(uuid);
        RVZone* zone = model.getRVZonebyUUID(uuid);
        zone->m_networkId = QStringLiteral("B07");
        pmu = new PMU_Remote(kSn, kSn & 0xFFFF);
        pmu->m_EEfwRevDate = kEmber210;
        pmu->m_networkId = QStringLiteral("B07");
        pmu->m_zoneId = zone->m_zoneId;
        model.m_pmus.append(pmu);
    }
    void TearDown() override
    {
        RadioSite::TearDown();
        model.purge();
    }
    fwpeer::FixtureUnit& unit() { return *peer->core().unitOf(kSn); }
    // The unit's requests since the case began.
    QStringList requests() { return unit().requests().mid(m_mark); }
    void mark() { m_mark = unit().requests().size(); }
    qsizetype m_mark = 0;

    RVModel model;
    PMU_Remote* pmu = nullptr;
    fwtest::RecordingHost host;
};

enum class Way { Escape, Cancel, Close };

const char* wayName(Way w)
{
    return w == Way::Escape ? "Escape" : w == Way::Cancel ? "Cancel" : "close";
}

struct Phase
{
    const char* name;
    // Brings the run to the phase (moving the dialog's clock as it needs); true when it is there.
    std::function<bool(QDialog&)> reach;
};

struct Flow
{
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* start;   // the button that starts the run
    const char* cancel;  // the run's Cancel (or Done)
    QList<Phase> phases;
    // Registers the run is for: what it wrote there may stay.
    QList<quint32> kept;
};

}  // namespace

// Escape, Cancel and a close in each phase of a run: the window goes within the worker base's
// bound, what the run changed for its own duration is back on the devices, the map's records
// keep their gateway, and the adapter leaves the network once the dialog is gone.
TEST_F(WorkflowClose, EveryWayOutInEveryPhaseRestores)
{
    const auto started = [](QDialog&) { return true; };
    const auto readingFrom = [this](const char* head) {
        return [this, head](QDialog&) {
            const QRegularExpression re(QString::fromLatin1(head));
            return fwtest::pumpUntil([&] { return requests().filter(re).size() >= 2; }, 30000);
        };
    };
    const QList<Flow> flows = {
        {"troubleshoot, wireless",
         [this] { return std::make_unique<DiagnoseFixtureDialog>(pmu, &model, false); },
         "connectWirelessly_pushButton",
         "done_pushButton",
         {{"before the run starts", started},
          {"reading the report", [this, readingFrom](QDialog& d) {
               fwtest::moveClock(dlgClock, 1);
               return readingFrom("^G00")(d);
           }}},
         {}},
        {"log download, wireless",
         [this] { return std::make_unique<DownloadLogDialog>(&model, pmu); },
         "download_pushButtonWireless",
         "cancel_pushButton",
         {{"before the run starts", started},
          {"reading the log", [this, readingFrom](QDialog& d) {
               fwtest::moveClock(dlgClock, DownloadLogDialog::s_startMs);
               return readingFrom("^K0...01")(d);
           }}},
         {}},
        {"factory reset, wireless",
         [this] {
             prompts.answers = {QMessageBox::Ok};
             return std::make_unique<FactoryResetDlg>(&model, QList<QUuid> {pmu->m_uuid}, host);
         },
         "reset_begin_wireless_pushButton",
         "progress_cancel_pushButton",
         {{"resetting the fixture", [this](QDialog&) {
               fwtest::moveClock(dlgClock, FactoryResetDlg::s_stepMs);
               return fwtest::pumpUntil([&] { return !requests().isEmpty(); }, 30000);
           }}},
         // The reset is for these: what it wrote by the stop stays.
         {0x03, 0x08, 0x09, 0x0B, 0x71, 0x72}},
    };
    for (const Flow& flow : flows) {
        for (const Phase& phase : flow.phases) {
            for (Way way : {Way::Escape, Way::Cancel, Way::Close}) {
                SCOPED_TRACE(std::string(flow.name) + ", " + phase.name + ", " + wayName(way));
                QMap<quint32, QString> before = unit().registers();
                mark();
                {
                    std::unique_ptr<QDialog> d = flow.make();
                    fwtest::DialogDriver drive(d.get());
                    d->show();
                    QCoreApplication::processEvents();
                    ASSERT_TRUE(drive.click(QString::fromLatin1(flow.start)));
                    ASSERT_TRUE(phase.reach(*d));
                    const qint64 t0 = dlgClock.steadyMs();
                    switch (way) {
                    case Way::Escape:
                        QTest::keyClick(d.get(), Qt::Key_Escape);
                        break;
                    case Way::Cancel:
                        ASSERT_TRUE(drive.click(QString::fromLatin1(flow.cancel)));
                        break;
                    case Way::Close:
                        d->close();
                        break;
                    }
                    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible(); }, 30000));
                    EXPECT_LE(dlgClock.steadyMs() - t0, KXWorker::s_stopMs + 100);
                    EXPECT_EQ(pmu->m_gateway, nullptr);
                }
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer->core().onNetwork(); }, 10000))
                    << "the adapter stayed on the network";
                QMap<quint32, QString> after = unit().registers();
                for (quint32 reg : flow.kept) {
                    before.remove(reg);
                    after.remove(reg);
                }
                EXPECT_EQ(after, before);
                EXPECT_EQ(pmu->m_gateway, nullptr);
                EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
            }
        }
    }
}
