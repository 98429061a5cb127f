// The USB-cable road: wait for a fixture on a serial port, check that it may
// be added and read it, and after programming wait until it is unplugged.
// Everything runs on the GUI thread from the dialog's clock timers; the
// fixture's commands block until it answers or its time-out ends.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "appversion.h"
#include "dialogpatterns.h"
#include "discoveryagent.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "platform.h"
#include "platformmap.h"
#include "pmu_usb.h"
#include "prompts.h"

#include <memory>

namespace {

const QString kProgramIcon = QStringLiteral(":/Icons/Program.png");

// Register numbers of the fixture-unit command set read on this road.
constexpr unsigned long kFirmwareRegister = 0x0000;
constexpr unsigned long kProductCodeRegister = 0x0001;
constexpr unsigned long kSerialRegister = 0x0002;
constexpr unsigned long kSafeModeRegister = 0x001D;

constexpr int kSettleSeconds = 8;

const char* const kSafeModeDipText = QT_TRANSLATE_NOOP(
    "AddFixturesDialog",
    "This fixture is in Safe Mode due to the DIP switch settings. You cannot program a fixture while it is in Safe Mode");
const char* const kSafeModeEepromText = QT_TRANSLATE_NOOP(
    "AddFixturesDialog",
    "This fixture is in Safe Mode due to EEPROM failure. You cannot program a fixture while it is in Safe Mode");

}  // namespace

QString AddFixturesDialog::supportEmail()
{
    return QSettings().value(QStringLiteral("supportEmail"), QString::fromLatin1(kSupportEmail)).toString();
}

QString AddFixturesDialog::safeModeText(unsigned long state)
{
    return state == 2 ? tr(kSafeModeDipText) : tr(kSafeModeEepromText);
}

void AddFixturesDialog::releaseUsbPMU()
{
    delete m_pmu;
    m_pmu = nullptr;
}

void AddFixturesDialog::usbConnect_page_setup()
{
    connect(m_ui->usbConnect_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    m_usbConnectTimer->setInterval(1000);
    connect(m_usbConnectTimer, &KXClockTimer::timeout, this, &AddFixturesDialog::usbConnect_page_poll);
}

void AddFixturesDialog::usbAccess_page_setup()
{
    connect(m_ui->usbAccess_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    connect(m_ui->usbAccess_retry_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::usbConnect_page_start);
    m_usbAccessTimer->setSingleShot(true);
    connect(m_usbAccessTimer, &KXClockTimer::timeout, this, &AddFixturesDialog::usbAccess_page_update);
    setColor(m_ui->usbAccess_error_label, Qt::red);
    m_ui->usbAccess_progressBar->setRange(0, kSettleSeconds);
}

void AddFixturesDialog::usbDisconnect_page_setup()
{
    m_usbDisconnectTimer->setInterval(1000);
    connect(m_usbDisconnectTimer, &KXClockTimer::timeout, this, &AddFixturesDialog::usbDisconnect_page_poll);
    connect(m_ui->usbDisconnect_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
}

void AddFixturesDialog::usbConnect_page_start()
{
    enterPage(Ui_AddFixturesDialog::UsbConnect,
              m_replaceMode ? tr("Replace a fixture in the map by connecting a new fixture using a USB cable")
                            : tr("Add fixtures to the map by connecting to them using a USB cable"),
              kProgramIcon);
    m_usbConnectTimer->start(1000);
    // One connection however often the page is entered.
    disconnect(m_usbConnectProgressTimer, &KXClockTimer::timeout, this, &AddFixturesDialog::slot_updateUsbConnectProgress);
    connect(m_usbConnectProgressTimer, &KXClockTimer::timeout, this, &AddFixturesDialog::slot_updateUsbConnectProgress);
    m_usbConnectProgressTimer->setInterval(1000);
    m_usbConnectProgressTimer->start();
}

void AddFixturesDialog::slot_updateUsbConnectProgress()
{
    reportTextProgress(m_ui->usbConnect_status_label, tr("Searching for a fixture to connect to"));
}

void AddFixturesDialog::usbConnect_page_poll()
{
    static const char* const fn = "void AddFixturesDialog::usbConnect_page_poll()";
    if (m_closing || m_ui->topLevel_stackedWidget->currentIndex() != Ui_AddFixturesDialog::UsbConnect)
        return;
    // A fixture left from an access step that stopped: the next one found replaces it.
    releaseUsbPMU();
    {
        auto agent = std::make_unique<DiscoveryAgent>();
        agent->discoverPMU_usbs(false);
        if (agent->m_pmus.isEmpty())
            return;
        // The others (if any) go with the agent.
        m_pmu = agent->m_pmus.takeFirst();
    }
    auto* usb = qobject_cast<PMU_USB*>(m_pmu);
    if (!usb) {
        KXDebug(1, fn) << "Found non-USB PMU!?";
        releaseUsbPMU();
        return;
    }
    unsigned long prodCode = 0;
    QString firmwareText;
    bool parsed = false;
    quint64 firmware = 0;
    if (usb->getRegister(kProductCodeRegister, prodCode).isSuccess() &&
        usb->getRegister(kFirmwareRegister, firmwareText).isSuccess())
        firmware = firmwareText.trimmed().toULongLong(&parsed, 16);
    m_prodCode = prodCode;
    if (parsed) {
        m_pmu->m_EEfwRevDate = firmware;
        m_usbConnectTimer->stop();
        m_usbConnectProgressTimer->stop();
        usbAccess_page_start();
        return;
    }
    releaseUsbPMU();
    KXDebug(1, fn) << "Can't communicate with fixture";
    // The box runs its own event loop: no poll meanwhile.
    m_usbConnectTimer->stop();
    Prompts::warning(this, tr("Fixture Communication Problem"), tr("Can't communicate with fixture."), QMessageBox::Ok);
    if (!m_closing && m_ui->topLevel_stackedWidget->currentIndex() == Ui_AddFixturesDialog::UsbConnect)
        m_usbConnectTimer->start(1000);
}

void AddFixturesDialog::usbAccess_page_start()
{
    m_ui->topLevel_stackedWidget->setCurrentIndex(Ui_AddFixturesDialog::UsbAccess);
    m_ui->usbAccess_progressBar->hide();
    m_ui->usbAccess_progressBar->reset();
    m_ui->usbAccess_error_label->clear();
    m_ui->usbAccess_retry_pushButton->setEnabled(false);
    KXClock* clock = KXClock::current();
    m_usbAccessStart = clock->currentDateTime();
    m_usbAccessStartMs = clock->steadyMs();
    m_usbAccessTimer->start(0);
}

void AddFixturesDialog::usbAccess_page_update()
{
    static const char* const fn = "void AddFixturesDialog::usbAccess_page_update()";
    auto* usb = qobject_cast<PMU_USB*>(m_pmu);
    if (m_closing || !usb)
        return;
    QLabel* error = m_ui->usbAccess_error_label;
    QPushButton* retry = m_ui->usbAccess_retry_pushButton;

    m_pmu->m_EEprodCode = m_prodCode;
    m_pmu->prodCodeWasUpdated();
    platform kind;
    const bool known = platformmap_get_platform(kind, unsigned(m_prodCode));
    const bool secondGeneration = known && kind.type == QLatin1String("Gen2");
    const bool dravik = known && kind.type == QLatin1String("Dravik");

    // A second-generation fixture settles for a while after it is powered by the cable.
    if (secondGeneration) {
        const qint64 seconds = (KXClock::current()->steadyMs() - m_usbAccessStartMs) / 1000;
        m_ui->usbAccess_progressBar->show();
        m_ui->usbAccess_progressBar->setValue(int(std::min<qint64>(seconds, kSettleSeconds)));
        if (seconds < kSettleSeconds) {
            m_usbAccessTimer->start(250);
            return;
        }
    }

    unsigned long safeMode = 0;
    if (usb->getRegister(kSafeModeRegister, safeMode).isSuccess()) {
        if (safeMode == 1 || safeMode == 2) {
            Prompts::warning(nullptr, tr("ERROR"), safeModeText(safeMode), QMessageBox::Ok);
            return;
        }
    } else {
        Prompts::warning(nullptr, tr("ERROR"), tr("Unable to check Safe Mode for this fixture."), QMessageBox::Ok);
        if (m_closing || !m_pmu)
            return;
    }

    if (dravik) {
        error->setText(tr("%1-%2 is an Zelvo product. It cannot be added to a map. Configure this product using its DIP "
                          "switches.")
                           .arg(m_prodCode >> 8)
                           .arg(m_prodCode & 0xFF, 2, 10, QLatin1Char('0')));
        KXDebug(1, fn) << "Dravik found";
        retry->setEnabled(true);
        return;
    }

    QString serialText;
    if (!m_pmu->isEmber()) {
        QString mac;
        QString shortAddress;
        if (!usb->getRadioRegister(QStringLiteral("GSN"), mac).isSuccess() ||
            !usb->getRadioRegister(QStringLiteral("WSRC"), shortAddress).isSuccess() ||
            !usb->getRegister(kSerialRegister, serialText).isSuccess()) {
            error->setText(tr("Can't retrieve configuration from fixture"));
            KXDebug(1, fn) << "Get GSN/WSRC/SN failed";
            retry->setEnabled(true);
            return;
        }
        // A radio that lost its identity: the fixture goes back to the maker.
        if (mac == QLatin1String("0000000000000000") || serialText.right(4) != shortAddress) {
            error->setText(tr("The parameters of connected fixture %1 have been corrupted\nMAC address = %2\nShort "
                              "address = %3\n\nPlease email ")
                               .arg(serialText, mac, shortAddress) +
                           supportEmail() + tr(" about this problem."));
            KXDebug(1, fn) << QStringLiteral("RMA issue found (GSN=\"%1\", WSRC=\"%2\", SN=\"%3\")")
                                  .arg(mac, shortAddress, serialText)
                                  .toUtf8()
                                  .constData();
            retry->setEnabled(true);
            return;
        }
    }

    if (usb->fromPhysicalFixture().isSuccess()) {
        sharedIdentify_page_start();
        return;
    }
    error->setText(tr("Can't retrieve configuration from fixture %1.  Try again.").arg(serialText));
    KXDebug(1, fn) << "fromPhysicalFixture failed";
    retry->setEnabled(true);
}

void AddFixturesDialog::usbDisconnect_page_start()
{
    enterPage(Ui_AddFixturesDialog::UsbDisconnect, tr("Disconnect the USB cable from the programmed fixture."),
              kProgramIcon);
    m_usbDisconnectTimer->start(1000);
}

void AddFixturesDialog::usbDisconnect_page_poll()
{
    auto* usb = qobject_cast<PMU_USB*>(m_pmu);
    if (usb) {
        const int kept = usb->timeoutMs();
        usb->setTimeoutMs(1000);
        QString firmware;
        // Still on the cable: the short time-out stays for the next tick.
        if (usb->getRegister(kFirmwareRegister, firmware).isSuccess())
            return;
        usb->setTimeoutMs(kept);
    }
    m_usbDisconnectTimer->stop();
    releaseUsbPMU();
    usbConnect_page_start();
}

void AddFixturesDialog::usbDisconnect_page_finish()
{
    if (m_pmu)
        m_pmu->setGateway(nullptr);
    releaseUsbPMU();
    usbConnect_page_start();
}
