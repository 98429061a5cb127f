// The USB-cable page: a fixture plugged in is found by a 500 ms poll and its
// registers read on a worker (PressWork::startThen), then checked against the
// chosen image on this thread, and handed to the cable worker.

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <memory>
#include <utility>

#include "cablesearch.h"
#include "closework.h"
#include "firmwareupdatesteps.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "rvmodel.h"
#include "updatedlg.h"
#include "updatedlg_form.h"
#include "usbupdatethread.h"

namespace {

using FT = FirmwareUpdateSteps;

constexpr unsigned long s_regFirmwareVersion = 0x0000;
constexpr unsigned long s_regProductCode = 0x0001;
constexpr unsigned long s_regFirmwareCode = 0x0041;
constexpr unsigned long s_regModuleFirmwareCode = 0x0042;
constexpr int s_maxLightBars = 16;

QString versionText(quint32 v)
{
    return QStringLiteral("%1.%2.%3").arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

}  // namespace

struct UpdateDlg::UsbFixtureRead
{
    unsigned target = 0;
    std::unique_ptr<PMU_USB> pmu;  // null: nothing found
    QString stop;                  // the poll stops with this message
    QStringList logLines;          // logged in red before the checks
    quint64 code = 0;              // of the targeted part; 0: mixed or unknown
    quint32 version = 0;
};

void UpdateDlg::usbUpdate_page_setup()
{
    m_usbPollTimer = KXClock::current()->createTimer(this);
    m_usbPollTimer->setInterval(s_usbPollMs);
    connect(m_usbPollTimer, &KXClockTimer::timeout, this, &UpdateDlg::usbUpdate_page_pollForPlug);
    connect(m_form->usbUpdate_retry_pushButton, &QPushButton::clicked, this, &UpdateDlg::usbUpdate_page_start);
    connect(m_form->usbUpdate_done_pushButton, &QPushButton::clicked, this, &UpdateDlg::usbUpdate_page_start);
    if (m_model->m_pmus.isEmpty() && m_model->m_sensors.isEmpty()) {
        m_form->connectType_usbCable_radioButton->setChecked(true);
        m_form->connectType_usbWireless_checkbox->setEnabled(false);
        m_form->connectType_gateways_checkbox->setEnabled(false);
    }
    connectType_updateButtonStates();
}

void UpdateDlg::usbUpdate_page_start()
{
    Ui_UpdateDlg& f = *m_form;
    f.topLevel_stackedWidget->setCurrentWidget(f.usb_update_page);
    f.header_text_label->setText(tr("Updating Firmware via USB"));
    f.usbUpdate_cancel_pushButton->setEnabled(true);
    f.usbUpdate_retry_pushButton->setEnabled(false);
    f.usbUpdate_done_pushButton->setEnabled(false);
    f.usbUpdate_progressBar->reset();
    f.usbUpdate_label->setText(tr("Connect a fixture to this computer with a USB cable."));
    m_usbPollTimer->start(s_usbPollMs);
}

void UpdateDlg::usbUpdate_stopPoll(const QString& message)
{
    Ui_UpdateDlg& f = *m_form;
    delete m_usbPMU;
    m_usbPMU = nullptr;
    printToLogRed(f.usbUpdate_textEdit, message, false);
    f.usbUpdate_cancel_pushButton->setEnabled(false);
    f.usbUpdate_retry_pushButton->setEnabled(true);
    f.usbUpdate_done_pushButton->setEnabled(true);
}

void UpdateDlg::usbUpdate_page_pollForPlug()
{
    if (PressWork::isRunning(m_usbPress))
        return;
    // One search at a time: the next is paced from this one's end.
    m_usbPollTimer->stop();
    auto read = std::make_shared<UsbFixtureRead>();
    read->target = m_fwTarget;
    m_usbPress = PressWork::startThen(
        this, QStringLiteral("firmware cable search"),
        [read] {
            read->pmu = CableSearch::firstFixture(true);
            if (!read->pmu || KXWorker::currentCancelled())
                return;
            usbUpdate_readFixture(*read);
            read->pmu->moveToThread(QCoreApplication::instance()->thread());
        },
        [this, read] { usbUpdate_fixtureRead(*read); }, read);
}

void UpdateDlg::usbUpdate_fixtureRead(UsbFixtureRead& read)
{
    if (!read.pmu) {
        // Nothing on a cable: the next search a poll later.
        if (m_form->topLevel_stackedWidget->currentWidget() == m_form->usb_update_page)
            m_usbPollTimer->start(s_usbPollMs);
        return;
    }
    delete m_usbPMU;
    m_usbPMU = read.pmu.release();
    for (const QString& line : std::as_const(read.logLines))
        printToLogRed(m_form->usbUpdate_textEdit, line, false);
    if (!read.stop.isEmpty())
        return usbUpdate_stopPoll(read.stop);
    if (!usbUpdate_checkFixture(read.code, read.version))
        return;

    Ui_UpdateDlg& f = *m_form;
    m_usbCableThread = new USBUpdateThread(m_fwTarget, m_fwVersion, m_fwVersionStr, m_package, m_image,
                                           f.usbUpdate_progressBar, f.usbUpdate_textEdit, m_model, m_usbPMU, this);
    if (!m_usbCableThread) {
        usbUpdate_stopPoll(tr("ERROR: Can't allocate USB update thread."));
        return;
    }
    // The cable fixture is the worker's from here on (it frees it): the dialog keeps no pointer to
    // it, so that no end of the worker taken late or never leaves it freed twice.
    m_usbPMU = nullptr;
    m_usbCableThread->holdPackage(m_packageHold);
    watchWorker(m_usbCableThread);
    m_usbCableThread->start(QThread::InheritPriority);
    f.usbUpdate_cancel_pushButton->setEnabled(true);
    f.usbUpdate_retry_pushButton->setEnabled(false);
    f.usbUpdate_done_pushButton->setEnabled(false);
}

// The fixture's registers, on the worker: a stop message when the poll stops; what is logged
// meanwhile goes to the page at the end.
void UpdateDlg::usbUpdate_readFixture(UsbFixtureRead& read)
{
    PMU_USB* p = read.pmu.get();
    const unsigned target = read.target;
    QString& stop = read.stop;
    QStringList& log = read.logLines;
    quint64& c = read.code;
    quint32& v = read.version;
    QString text;
    if (!p->getRegister(s_regFirmwareVersion, text).isSuccess()) {
        stop = tr("Can't read firmware version over USB");
        return;
    }
    bool ok = false;
    const quint64 firmware = text.trimmed().toULongLong(&ok, 16);
    if (!ok) {
        stop = tr("Error reading firmware version over USB");
        return;
    }
    p->m_EEfwRevDate = firmware;
    if (((firmware >> 32) & 0xFFFF) <= 0x100) {
        stop = tr("The firmware on this fixture is too old to be updated");
        return;
    }
    unsigned long value = 0;
    if (!p->getRegister(s_regProductCode, value).isSuccess()) {
        stop = tr("Error reading power version over USB");
        return;
    }
    p->m_EEprodCode = value;
    p->prodCodeWasUpdated();
    p->readBatteryBackupInfo();

    switch (target) {
    case FT::FW_PIC_LIVE:
    case FT::FW_EMBER:
        if (!p->getRegister(s_regFirmwareCode, value).isSuccess()) {
            stop = tr("Error reading firmware code over USB");
            return;
        }
        c = value;
        p->m_EEpicFwCode = c;
        v = quint32((firmware >> 24) & 0xFFFFFF);
        break;
    case FT::FW_WIRELESS: {
        if (p->isEmber() || !p->hasWirelessFW()) {
            stop = tr("This fixture doesn't have wireless firmware");
            return;
        }
        if (!p->getRegister(s_regModuleFirmwareCode, value).isSuccess()) {
            stop = tr("Error reading wireless firmware code over USB");
            return;
        }
        c = value;
        p->m_EEwirelessFwCode = c;
        QString protocol;
        v = p->readProtocolVersion(protocol).isSuccess() ? parseVersion(protocol) : 0;
        p->m_EEwirelessFW = v ? protocol : QStringLiteral("unknown");
        break;
    }
    case FT::FW_POWER:
    case FT::HYV_NXP:
        if (!p->hasPowerFW()) {
            stop = tr("This fixture doesn't have power firmware");
            return;
        }
        if (!p->getPowerRegister(0, value).isSuccess()) {
            stop = tr("Error reading power firmware code over USB");
            return;
        }
        c = value;
        p->m_EEpowerFwCode = c;
        if (!p->getPowerRegister(1, value).isSuccess()) {
            stop = tr("Error reading power firmware version over USB");
            return;
        }
        p->m_EEpowerFW = value;
        v = quint32(value >> 8);
        break;
    case FT::FW_LIGHT_BAR: {
        if (!p->m_isGen3) {
            stop = tr("This fixture doesn't have light bar firmware");
            return;
        }
        const int bars = int(qMin<quint32>(p->m_numLightBars, s_maxLightBars));
        quint64 version0 = 0;
        if (bars > 0) {
            if (!p->getLightBarFirmwareCode(0, value).isSuccess()) {
                stop = tr("Error reading light bar firmware code over USB");
                return;
            }
            c = value;
            unsigned long hi = 0, lo = 0;
            if (p->getLightBarRegister(0, 3, hi).isSuccess() && p->getLightBarRegister(0, 4, lo).isSuccess()) {
                version0 = quint64(hi) * 65536 + lo;
            } else {
                log.append(tr("Error reading light bar firmware version over USB"));
                version0 = 0xFFFFFFFF;
            }
            p->m_EELightBarFwCode[0] = c;
            p->m_EELightBarFWVer[0] = version0;
        }
        quint64 code = c;
        quint64 version = version0;
        for (int bar = 1; bar < bars; ++bar) {
            unsigned long barCode = 0xFFFFFFFF;
            if (!p->getLightBarFirmwareCode(quint8(bar), barCode).isSuccess()) {
                log.append(tr("Error reading light bar %1 firmware code over USB").arg(bar));
                barCode = 0xFFFFFFFF;
            }
            unsigned long hi = 0, lo = 0;
            quint64 barVersion = 0xFFFFFFFF;
            if (p->getLightBarRegister(quint8(bar), 3, hi).isSuccess()
                && p->getLightBarRegister(quint8(bar), 4, lo).isSuccess())
                barVersion = quint64(hi) * 65536 + lo;
            else
                log.append(tr("Error reading light bar %1 firmware version over USB").arg(bar));
            p->m_EELightBarFwCode[bar] = barCode;
            p->m_EELightBarFWVer[bar] = barVersion;
            const bool codeDiffers = barCode != code;
            const bool versionDiffers = barVersion != version;
            if (codeDiffers)
                c = 0;
            if (versionDiffers)
                version0 = 0;
            if (codeDiffers || versionDiffers)
                break;
        }
        v = quint32(version0);
        break;
    }
    case FT::FW_BATTERY_BACKUP:
    case FT::FW_BB2_PIC: {
        if (p->m_numBatteries == 0) {
            stop = tr("This fixture doesn't have battery firmware");
            return;
        }
        if (!p->getBatteryFirmwareCode(0, value).isSuccess()) {
            stop = tr("Error reading battery firmware code over USB");
            return;
        }
        c = value;
        unsigned long hi = 0, lo = 0;
        bool read = false;
        if (target == FT::FW_BATTERY_BACKUP) {
            read = p->getBatteryRegister(0, 3, hi).isSuccess() && p->getBatteryRegister(0, 4, lo).isSuccess();
            v = read ? quint32(quint64(hi) * 65536 + lo) : 0;
        } else {
            read = p->getBatteryRegister(0, 1, lo).isSuccess();
            v = read ? quint32(lo) : 0;
        }
        if (!read)
            log.append(tr("Error reading battery firmware version over USB"));
        p->m_EEBatteryFWVer[0] = v;
        break;
    }
    case FT::NORDIC:
        if (!p->getPowerRegister(0x9A, value).isSuccess()) {
            stop = tr("Error reading beacon firmware code over USB");
            return;
        }
        c = value;
        if (!p->getPowerRegister(0x9B, value).isSuccess()) {
            stop = tr("Error reading beacon firmware version over USB");
            return;
        }
        v = quint32(value >> 8);
        break;
    default:
        break;
    }
    if (target == FT::FW_LIGHT_BAR || target == FT::FW_BATTERY_BACKUP || target == FT::FW_BB2_PIC)
        v >>= 8;
}

// The checks of the fixture read (code c, version v of the targeted part) against the chosen
// image: false when the poll stopped with a message.
bool UpdateDlg::usbUpdate_checkFixture(quint64 c, quint32 v)
{
    PMU_USB* p = m_usbPMU;
    QString fixtureType;
    unsigned fixtureTarget = 0;
    fwCodeToTypeAndTarget(quint32(c), fixtureType, fixtureTarget);

    if (c != 0 && c != m_fwCode) {
        usbUpdate_stopPoll(tr("This fixture has %1 firmware which is incompatible with the selected %2 firmware")
                               .arg(fixtureType, m_fwTypeStr));
        return false;
    }
    if (v != 0 && v == m_fwVersion) {
        const QMessageBox::StandardButton b = Prompts::warning(
            this, tr("Duplicate Firmware"),
            tr("This fixture already has %1 firmware version %2").arg(fixtureType, versionText(v))
                + QStringLiteral("\n\n") + tr("Are you sure you want to re-update it?"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (b != QMessageBox::Ok) {
            usbUpdate_stopPoll(tr("Canceled: Fixture already has %1 firmware version %2").arg(fixtureType, versionText(v)));
            return false;
        }
    }
    if (m_model->m_encryptionEnabled && (m_fwTarget == FT::FW_PIC_LIVE || m_fwTarget == FT::FW_EMBER)) {
        const bool higher = p->m_isKXA || p->m_isKXAV || p->m_isKXAV_S_01 || p->m_isDaliKind15 || p->m_isDaliKind16
                            || p->m_isQPM || p->m_isGen2Ember;
        if (m_fwVersion < (higher ? 0x020109u : 0x020100u)) {
            Prompts::warning(this, tr("Firmware Issue"),
                             tr("AES Encryption is enabled, and this firmware version does not support it for this "
                                "fixture.")
                                 + QStringLiteral("\n\n")
                                 + tr("To perform this upgrade, you must either disable AES Encryption, or select a "
                                      "firmware image that supports it."),
                             QMessageBox::Ok);
            usbUpdate_stopPoll(tr("ERROR: Can't update due to Encryption mismatch."));
            return false;
        }
    }
    m_form->usbUpdate_label->setText(tr("Updating %1 %2 firmware from %3 to %4")
                                         .arg(QStringLiteral("%1").arg(p->m_EEsn, 8, 16, QLatin1Char('0')).toUpper(),
                                              fixtureType, versionText(v), versionText(m_fwVersion)));
    return true;
}

void UpdateDlg::slotUSBUpdateThreadFinished()
{
    USBUpdateThread* w = m_usbCableThread;
    if (!w || sender() != w)
        return;
    Ui_UpdateDlg& f = *m_form;
    w->wait();
    f.usbUpdate_cancel_pushButton->setEnabled(false);
    f.usbUpdate_retry_pushButton->setEnabled(!w->m_updateSucceeded);
    f.usbUpdate_done_pushButton->setEnabled(true);
    m_usbCableThread = nullptr;
    w->deleteLater();
}

void UpdateDlg::on_usbUpdate_cancel_pushButton_clicked()
{
    Ui_UpdateDlg& f = *m_form;
    printToLogRed(f.usbUpdate_textEdit, tr("Canceled by user"), false);
    f.usbUpdate_cancel_pushButton->setEnabled(false);
    // No poll after Cancel: a fixture plugged in later is not updated unasked.
    m_usbPollTimer->stop();
    if (m_usbCableThread) {
        // Retry and Done wait for the worker's end, so that no poll opens the port it holds.
        m_usbCableThread->cancel();
        return;
    }
    if (PressWork::isRunning(m_usbPress)) {
        // The search ends at its stop flag; Retry and Done once it has let the port go.
        PressWork::drop(std::exchange(m_usbPress, nullptr));
        KXWorker::whenHandedOffEnded(this, [this] {
            if (m_usbCableThread || PressWork::isRunning(m_usbPress))
                return;
            m_form->usbUpdate_retry_pushButton->setEnabled(true);
            m_form->usbUpdate_done_pushButton->setEnabled(true);
        });
        return;
    }
    f.usbUpdate_retry_pushButton->setEnabled(true);
    f.usbUpdate_done_pushButton->setEnabled(true);
}

void UpdateDlg::on_usbUpdate_clipboard_pushButton_clicked()
{
    QTextEdit* pane = m_form->usbUpdate_textEdit;
    pane->selectAll();
    pane->copy();
    pane->moveCursor(QTextCursor::End);
}
