#include <gtest/gtest.h>

#include <QCoreApplication>

#include "fakegateway.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pushwupdatethread.h"
#include "rvmodel.h"
#include "workerkit.h"

namespace {

// A run page with some of the relay slots: the worker connects those it finds.
class RelayPage : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void printToLogBlack(QString text, bool fileOnly) { calls << QString("black %1 %2").arg(text).arg(fileOnly); }
    void qLabelSetText(QLabel*, QString text) { calls << "label " + text; }
    void slotUpdateThreadFinished() { calls << "finished"; }
};

}  // namespace

TEST(PushWUpdateThreadPage, ConnectsToThePagesRelaySlotsByName)
{
    fwtest::OffsetClock clock;
    RVModel model;
    fwpeer::FakeGateway gw(Gateway::TypeTCPEmber, "A01");
    RelayPage page;
    auto* w = new PushWUpdateThread("A01", &gw, nullptr, nullptr, &model, PushWizardOp::SYNC, {}, &page);
    w->setClock(&clock);
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return page.calls.contains("finished"); }));
    EXPECT_EQ(page.calls, (QStringList {"label A01 [0 remaining]", "black A01 Syncing complete 0", "finished"}));
    delete w;
}

#include "pushwupdatethread_page_test.moc"
