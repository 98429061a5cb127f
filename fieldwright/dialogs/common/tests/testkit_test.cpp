#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "dialogdriver.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "memorycredentialstore.h"
#include "recordingdesktop.h"
#include "recordinghost.h"

namespace {

// A small dialog with the kinds of widget the driver handles.
class SampleDialog : public QDialog
{
public:
    SampleDialog()
    {
        setObjectName(QStringLiteral("SampleDialog"));
        auto* layout = new QVBoxLayout(this);
        status = new QLabel(QStringLiteral("Ready"), this);
        status->setObjectName(QStringLiteral("status_label"));
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("name_lineEdit"));
        kind = new QComboBox(this);
        kind->setObjectName(QStringLiteral("kind_comboBox"));
        kind->addItems({QStringLiteral("Fixture"), QStringLiteral("Sensor")});
        later = new QCheckBox(QStringLiteral("Later"), this);
        later->setObjectName(QStringLiteral("later_checkBox"));
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("ok_pushButton"));
        hidden = new QPushButton(QStringLiteral("Hidden"), this);
        hidden->setObjectName(QStringLiteral("hidden_pushButton"));
        hidden->hide();
        for (QWidget* w : {static_cast<QWidget*>(status), static_cast<QWidget*>(name), static_cast<QWidget*>(kind),
                           static_cast<QWidget*>(later), static_cast<QWidget*>(ok), static_cast<QWidget*>(hidden)})
            layout->addWidget(w);
        connect(ok, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QLabel* status;
    QLineEdit* name;
    QComboBox* kind;
    QCheckBox* later;
    QPushButton* ok;
    QPushButton* hidden;
    int clicks = 0;
};

// Asks its dialog whether to wait, then waits 15 s on its clock.
class AskingWorker : public KXWorker
{
public:
    void run() override
    {
        answerGot = ask([] {}, {1, 2});
        if (answerGot == 1)
            waitedOut = waitMs(15000);
    }
    std::atomic<int> answerGot {-1};
    std::atomic<bool> waitedOut {false};
};

}  // namespace

TEST(DialogDriver, FindsTypesAndClicksAsAPersonCan)
{
    SampleDialog dialog;
    dialog.show();
    fwtest::DialogDriver d(&dialog);
    EXPECT_EQ(d.find<QDialog>(QStringLiteral("SampleDialog")), &dialog);
    EXPECT_EQ(d.findOptional(QStringLiteral("no_such_widget")), nullptr);
    EXPECT_TRUE(d.type(QStringLiteral("name_lineEdit"), QStringLiteral("Lobby")));
    EXPECT_EQ(dialog.name->text(), QStringLiteral("Lobby"));
    EXPECT_TRUE(d.choose(QStringLiteral("kind_comboBox"), QStringLiteral("Sensor")));
    EXPECT_EQ(dialog.kind->currentIndex(), 1);
    EXPECT_TRUE(d.setChecked(QStringLiteral("later_checkBox"), true));
    EXPECT_TRUE(dialog.later->isChecked());
    EXPECT_EQ(d.text(QStringLiteral("status_label")), QStringLiteral("Ready"));
    EXPECT_TRUE(d.click(QStringLiteral("ok_pushButton")));
    EXPECT_EQ(dialog.clicks, 1);

    // A disabled or hidden button cannot be clicked, and the test is told.
    dialog.ok->setEnabled(false);
    bool clicked = true;
    EXPECT_NONFATAL_FAILURE(clicked = d.click(QStringLiteral("ok_pushButton")), "disabled");
    EXPECT_FALSE(clicked);
    clicked = true;
    EXPECT_NONFATAL_FAILURE(clicked = d.click(QStringLiteral("hidden_pushButton")), "hidden");
    EXPECT_FALSE(clicked);
    EXPECT_NONFATAL_FAILURE(d.find(QStringLiteral("no_such_widget")), "no widget no_such_widget");
    EXPECT_EQ(dialog.clicks, 1);
}

TEST(DialogDriver, WaitsAreBoundedAndSeeSignalsThatComeLater)
{
    SampleDialog dialog;
    QElapsedTimer t;
    t.start();
    fwtest::SignalWait never(dialog.ok, &QPushButton::clicked);
    EXPECT_FALSE(never.wait(50));
    EXPECT_FALSE(fwtest::pumpUntil([] { return false; }, 50));
    EXPECT_LT(t.elapsed(), 2000);

    fwtest::SignalWait twice(dialog.ok, &QPushButton::clicked);
    QTimer::singleShot(0, dialog.ok, [&] { dialog.ok->click(); });
    QTimer::singleShot(5, dialog.ok, [&] { dialog.ok->click(); });
    EXPECT_TRUE(twice.wait(2000, 2));
    EXPECT_EQ(twice.count(), 2);
}

TEST(DialogDriver, AnswersAModalDialogWhileItRuns)
{
    SampleDialog dialog;
    QString seen;
    fwtest::whenModalShows([&](QWidget* modal) {
        seen = modal->objectName();
        fwtest::DialogDriver(modal).type(QStringLiteral("name_lineEdit"), QStringLiteral("typed"));
        static_cast<QDialog*>(modal)->accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(seen, QStringLiteral("SampleDialog"));
    EXPECT_EQ(dialog.name->text(), QStringLiteral("typed"));
}

TEST(DialogDriver, ScreenshotIsWrittenUnderTheBuildTree)
{
    SampleDialog dialog;
    const QString path = fwtest::DialogDriver(&dialog).screenshot(QStringLiteral("testkit-sample"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(fwtest::screenshotDir()));
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), dialog.sizeHint().width() / 2);
}

TEST(TestKit, StandInsRecordAndStepAsTold)
{
    fwtest::RecordingHost host;
    QPointF pos;
    host.getCrosshairPos(pos);
    EXPECT_EQ(pos, QPointF(16, 16));
    host.moveToNextCrosshairPos(pos, 3);
    EXPECT_EQ(pos, QPointF(22, 16));
    host.slotKXAsAdded({QUuid::createUuid(), QUuid::createUuid()});
    host.slotMapChanged();
    host.resetWindow();
    EXPECT_EQ(host.calls, QStringList({QStringLiteral("getCrosshairPos"), QStringLiteral("moveToNextCrosshairPos 3"),
                                       QStringLiteral("slotKXAsAdded 2"), QStringLiteral("slotMapChanged"),
                                       QStringLiteral("resetWindow")}));
    EXPECT_EQ(host.count(QStringLiteral("moveToNextCrosshairPos")), 1);
    ASSERT_EQ(host.kxasAdded.size(), 1);
    EXPECT_EQ(host.kxasAdded.first().size(), 2);

    {
        fwtest::MemoryCredentialStore store;
        EXPECT_EQ(&CredentialStore::instance(), &store);
        EXPECT_TRUE(CredentialStore::instance().write(QStringLiteral("k"), QStringLiteral("s")));
        EXPECT_EQ(CredentialStore::instance().read(QStringLiteral("k")), QStringLiteral("s"));
        store.failing = true;
        EXPECT_EQ(CredentialStore::instance().read(QStringLiteral("k")), std::nullopt);
        EXPECT_FALSE(CredentialStore::instance().write(QStringLiteral("k"), QStringLiteral("t")));
    }
    {
        fwtest::RecordingDesktop desktop;
        desktop.answer = false;
        EXPECT_FALSE(DesktopServices::instance().openUrl(QUrl(QStringLiteral("mailto:support@vantora.example"))));
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(desktop.opened.first().scheme(), QStringLiteral("mailto"));
    }
}

// A dialog over a worker, as the workflow tests drive one: the question
// answered, the worker's wait ended by the test clock or by Cancel.
TEST(DialogDriver, AnswersAWorkerAndEndsItsWaitByClockOrCancel)
{
    fwtest::OffsetClock clock;
    QDialog dialog;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    AskingWorker worker;
    worker.setClock(&clock);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] { worker.cancel(); });
    dialog.show();
    fwtest::DialogDriver d(&dialog);
    QElapsedTimer wall;
    wall.start();

    worker.start();
    ASSERT_TRUE(fwtest::answerWorker(worker, 1));
    EXPECT_TRUE(fwtest::moveClockUntil(clock, [&] { return worker.isFinished(); }, 1000));
    EXPECT_EQ(worker.answerGot.load(), 1);
    EXPECT_TRUE(worker.waitedOut.load());

    worker.clearCancel();
    worker.start();
    ASSERT_TRUE(fwtest::answerWorker(worker, 1));
    ASSERT_TRUE(d.click(QStringLiteral("cancel_pushButton")));
    EXPECT_TRUE(worker.stop(1000));
    EXPECT_FALSE(worker.waitedOut.load());
    EXPECT_LT(wall.elapsed(), 5000);
}
