#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "firmwaresite.h"
#include "fixtureunitpty.h"
#include "offsetclock.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "updatedlg.h"
#include "updatedlg_form.h"
#include "updatekit.h"
#include "usbports.h"
#include "usbupdatethread.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSn = 0x71000001;
constexpr quint32 kImageVersion = 0x020205;  // "Fixture controller" 2.2.5 of images.zip, code 0x10

using updatetest::firmware;

// The dialog over an empty map, so that it goes to the cable; one fixture on a simulated cable
// that the port listing shows while it is plugged in.
class UpdateCableTest : public fwtest::FirmwareSite
{
protected:
    void SetUp() override
    {
        FirmwareSite::SetUp();
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        link = dir.filePath(QStringLiteral("ttyUSB0"));
        ASSERT_TRUE(peer.linkAs(link));
        fwpeer::FixtureUnit& u = peer.unit();
        // The test clock is pumped while the worker runs on real time: on a loaded machine
        // it may pass 100 s during one reconnect, and the rebooted unit's uptime must still
        // read below the one before its bootload.
        u.setClock([this] { return clock.steadyMs(); }, 10'000'000);
        u.setFirmwareVersion(firmware(2, 1, 30));
        u.setRegister(0x01, QStringLiteral("00030107"));
        u.setRegister(0x41, QStringLiteral("00000010"));
        u.setVersionAfterBootload(kImageVersion);
        peer.setRestartOnProcessorBootload(true);
        DiscoveryAgent::setPortLister([this] {
            return plugged ? QList<DiscoveryAgent::UsbPort> {fwtest::cablePort(link)} : QList<DiscoveryAgent::UsbPort> {};
        });
    }
    void TearDown() override
    {
        dialog.reset();
        DiscoveryAgent::setPortLister({});
        FirmwareSite::TearDown();
    }
    // Through the package, its controller image and the connection page to the cable page.
    UpdateDlg& open()
    {
        QList<QUuid> none;
        dialog = std::make_unique<UpdateDlg>(&model, none);
        dialog->show();
        updatetest::chooseControllerImage(*dialog, prompts);
        EXPECT_TRUE(fwtest::DialogDriver(dialog.get()).click(QStringLiteral("connectType_next_pushButton")));
        EXPECT_EQ(dialog->ui()->topLevel_stackedWidget->currentWidget(), dialog->ui()->usb_update_page);
        return *dialog;
    }
    QString logText() const { return dialog->ui()->usbUpdate_textEdit->toPlainText(); }
    QString lastLine() const { return logText().split(QLatin1Char('\n')).last().mid(6); }
    bool enabled(const char* name) const { return fwtest::DialogDriver(dialog.get()).isEnabled(QLatin1String(name)); }
    // Moves the clock until the poll stopped or the worker finished (Retry or Done enabled).
    bool settle(int ms = 60000)
    {
        return fwtest::moveClockUntil(
            clock, [&] { return !dialog->m_usbCableThread && (enabled("usbUpdate_done_pushButton")); }, 100, ms);
    }
    bool pageWritten() { return !peer.unit().requests().filter(QRegularExpression(QStringLiteral("^B"))).isEmpty(); }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QString link;
    fwpeer::FixtureUnitPty peer {kSn};
    bool plugged = true;
    RVModel model;
    std::unique_ptr<UpdateDlg> dialog;
};

}  // namespace

TEST_F(UpdateCableTest, AFixtureOlderThan11IsRefusedAnd110Passes)
{
    peer.unit().setFirmwareVersion(firmware(1, 0, 9));
    open();
    EXPECT_EQ(dialog->ui()->header_text_label->text(), QStringLiteral("Updating Firmware via USB"));
    EXPECT_EQ(dialog->ui()->usbUpdate_label->text(), QStringLiteral("Connect a fixture to this computer with a USB cable."));
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastLine(), QStringLiteral("The firmware on this fixture is too old to be updated"));
    EXPECT_EQ(dialog->m_usbPMU, nullptr);
    EXPECT_FALSE(enabled("usbUpdate_cancel_pushButton"));
    EXPECT_TRUE(enabled("usbUpdate_retry_pushButton"));
    EXPECT_FALSE(pageWritten());
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("updatedlg_usb_too_old"));

    // 1.1.0 passes that check; the code read follows.
    peer.unit().setFirmwareVersion(firmware(1, 1, 0));
    peer.unit().setRegister(0x41, QStringLiteral("00009999"));
    ASSERT_TRUE(fwtest::DialogDriver(dialog.get()).click(QStringLiteral("usbUpdate_retry_pushButton")));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(lastLine().startsWith(QStringLiteral("This fixture has"))) << qPrintable(logText());
}

TEST_F(UpdateCableTest, TheSameVersionAsksAndCancelLeavesTheFixtureUntouched)
{
    peer.unit().setFirmwareVersion(firmware(2, 2, 5));
    prompts.answers << QMessageBox::Cancel;
    open();
    ASSERT_TRUE(settle());
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Duplicate Firmware")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("This fixture already has Fixture controller firmware version 2.2.5\n\n"
                                                    "Are you sure you want to re-update it?"));
    EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(lastLine(), QStringLiteral("Canceled: Fixture already has Fixture controller firmware version 2.2.5"));
    EXPECT_FALSE(pageWritten());
    EXPECT_TRUE(peer.unit().bootloadRequests().isEmpty());
}

TEST_F(UpdateCableTest, AnIncompatibleFixtureIsRefusedBeforeAnyWriteAndRetryUpdatesAMatchingOne)
{
    peer.unit().setRegister(0x41, QStringLiteral("00009999"));
    open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastLine(), QStringLiteral("This fixture has 0x00009999 firmware which is incompatible with the selected "
                                         "Fixture controller firmware"));
    EXPECT_FALSE(pageWritten());

    peer.unit().setRegister(0x41, QStringLiteral("00000010"));
    ASSERT_TRUE(fwtest::DialogDriver(dialog.get()).click(QStringLiteral("usbUpdate_retry_pushButton")));
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return dialog->m_usbCableThread != nullptr; }, 100, 10000));
    EXPECT_EQ(dialog->ui()->usbUpdate_label->text(), QStringLiteral("Updating 71000001 Fixture controller firmware from 2.1.30 to 2.2.5"));
    EXPECT_TRUE(enabled("usbUpdate_cancel_pushButton"));
    EXPECT_FALSE(enabled("usbUpdate_done_pushButton"));
    ASSERT_TRUE(settle()) << qPrintable(logText());
    EXPECT_TRUE(logText().contains(QStringLiteral("Firmware update complete"))) << qPrintable(logText());
    EXPECT_TRUE(pageWritten());
    EXPECT_EQ(peer.unit().bootloadRequests(), QStringList {QStringLiteral("!B")});
    EXPECT_FALSE(enabled("usbUpdate_retry_pushButton"));
    EXPECT_TRUE(enabled("usbUpdate_done_pushButton"));
    EXPECT_EQ(dialog->m_usbPMU, nullptr);
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("updatedlg_usb_updated"));
}

TEST_F(UpdateCableTest, AesRefusesAnImageTooOldForEncryptionBeforeAnyTransfer)
{
    model.m_encryptionEnabled = true;
    open();
    dialog->m_fwVersion = 0x020005;
    ASSERT_TRUE(settle());
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Firmware Issue")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("AES Encryption is enabled, and this firmware version does not "
                                                    "support it for this fixture.\n\nTo perform this upgrade, you must "
                                                    "either disable AES Encryption, or select a firmware image that "
                                                    "supports it."));
    EXPECT_EQ(lastLine(), QStringLiteral("ERROR: Can't update due to Encryption mismatch."));
    EXPECT_FALSE(pageWritten());
    EXPECT_TRUE(peer.unit().bootloadRequests().isEmpty());
}

TEST_F(UpdateCableTest, CancelWhileWaitingStopsThePoll)
{
    plugged = false;
    open();
    fwtest::moveClock(clock, 1500);
    ASSERT_TRUE(fwtest::DialogDriver(dialog.get()).click(QStringLiteral("usbUpdate_cancel_pushButton")));
    EXPECT_EQ(lastLine(), QStringLiteral("Canceled by user"));
    plugged = true;
    // Retry and Done come once the search in flight has let the port go, however long it takes.
    EXPECT_TRUE(fwtest::moveClockUntil(clock, [&] { return enabled("usbUpdate_retry_pushButton"); }, 100, 60000));
    EXPECT_TRUE(enabled("usbUpdate_done_pushButton"));
    fwtest::moveClock(clock, 3000);
    EXPECT_TRUE(peer.unit().requests().isEmpty());
    // Done waits for the next fixture again.
    ASSERT_TRUE(fwtest::DialogDriver(dialog.get()).click(QStringLiteral("usbUpdate_done_pushButton")));
    fwtest::moveClock(clock, 500);
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return dialog->m_usbCableThread != nullptr; }, 100, 10000));
    EXPECT_FALSE(peer.unit().requests().isEmpty());
    // Cancel during the transfer: Retry and Done come only with the worker's end.
    ASSERT_TRUE(fwtest::DialogDriver(dialog.get()).click(QStringLiteral("usbUpdate_cancel_pushButton")));
    EXPECT_FALSE(enabled("usbUpdate_done_pushButton"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(dialog->m_usbCableThread, nullptr);
    EXPECT_TRUE(enabled("usbUpdate_retry_pushButton"));
}

// Closing during a transfer waits for the cable worker; a dialog deleted meanwhile ends it and
// closes the fixture it held, also when the worker's thread had ended before its end was taken.
// The fixture is the worker's from its start: a dialog that kept it freed it a second time when
// its end was taken only in part before the dialog went.
TEST_F(UpdateCableTest, ClosingDuringATransferEndsTheWorkerFirst)
{
    enum class Way { Close, Delete, DeleteAfterTheWorkersEnd };
    for (const Way way : {Way::Close, Way::Delete, Way::DeleteAfterTheWorkersEnd}) {
        SCOPED_TRACE(int(way));
        open();
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return dialog->m_usbCableThread != nullptr; }, 100, 10000));
        QPointer<USBUpdateThread> worker = dialog->m_usbCableThread;
        EXPECT_EQ(dialog->m_usbPMU, nullptr);
        if (way == Way::DeleteAfterTheWorkersEnd) {
            // Its thread ends; its end, queued to the dialog, is never taken.
            worker->cancel();
            ASSERT_TRUE(worker->wait(30000));
        }
        if (way != Way::Close) {
            dialog.reset();
            EXPECT_TRUE(worker.isNull());
            continue;
        }
        dialog->reject();
        EXPECT_TRUE(worker->isCancelled());
        ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return !dialog->isVisible(); }, 100, 20000));
        EXPECT_EQ(dialog->m_usbCableThread, nullptr);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        dialog.reset();
    }
}
