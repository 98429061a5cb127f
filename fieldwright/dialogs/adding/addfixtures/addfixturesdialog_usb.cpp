// The USB-cable road: wait for a fixture on a serial port, check that it may
// be added and read it, and after programming wait until it is unplugged.
// Paced by the dialog's clock timers; every exchange with the cable runs on a
// worker (PressWork::startThen) with the fixture its own, and the page goes on
// at its end.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "appversion.h"
#include "cablesearch.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "platform.h"
#include "platformmap.h"
#include "pmu_usb.h"
#include "prompts.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

namespace {

const QString kProgramIcon = QStringLiteral(":/Icons/Program.png");

// Register numbers of the fixture-unit command set read on this road.
constexpr unsigned long kFirmwareRegister = 0x0000;
constexpr unsigned long kProductCodeRegister = 0x0001;
constexpr unsigned long kSerialRegister = 0x0002;
constexpr unsigned long kSafeModeRegister = 0x001D;

// Whole seconds; also the upper end of the progress bar on the access page.
constexpr int kSettleSeconds = 8;

// The macro only marks the texts for the translators. The translation itself happens in
// safeModeText, when the language is known.
const char* const kSafeModeDipText = QT_TRANSLATE_NOOP(
    "AddFixturesDialog",
    "This fixture is in Safe Mode due to the DIP switch settings. You cannot program a fixture while it is in Safe Mode");
const char* const kSafeModeEepromText = QT_TRANSLATE_NOOP(
    "AddFixturesDialog",
    "This fixture is in Safe Mode due to EEPROM failure. You cannot program a fixture while it is in Safe Mode");

}  // namespace

// A value in the settings takes precedence over the built-in address.
QString AddFixturesDialog::supportEmail()
{
    return QSettings().value(QStringLiteral("supportEmail"), QString::fromLatin1(kSupportEmail)).toString();
}

// State 2 gets the DIP switch text and any other state the EEPROM text. The caller asks only for
// states 1 and 2.
QString AddFixturesDialog::safeModeText(unsigned long state)
{
    return state == 2 ? tr(kSafeModeDipText) : tr(kSafeModeEepromText);
}

// Leaves m_pmu null, so it can be called again or with nothing held. While a worker has the
// fixture m_pmu is null as well, so this cannot delete it from under the worker.
void AddFixturesDialog::releaseUsbPMU()
{
    delete m_pmu;
    m_pmu = nullptr;
}

// Makes connections that are never undone here, so it must run once for each dialog; a second call
// would have every tick poll twice.
void AddFixturesDialog::usbConnect_page_setup()
{
    connect(m_ui->usbConnect_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    m_usbConnectTimer->setInterval(1000);
    connect(m_usbConnectTimer, &KXClockTimer::timeout, this, &AddFixturesDialog::usbConnect_page_poll);
}

void AddFixturesDialog::usbAccess_page_setup()
{
    connect(m_ui->usbAccess_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    // Retry goes back to the cable search, not to the failed read, so the fixture is found afresh.
    connect(m_ui->usbAccess_retry_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::usbConnect_page_start);
    // Single shot because usbAccess_page_update starts the timer again itself for as long as it
    // has to wait.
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

// Entry point of the road, also used by Retry and after an unplugged fixture. It starts two
// timers: one paces the search, the other only keeps the status text moving.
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

// One search step. The worker looks for a fixture and reads its product code and firmware; the end
// function, back in the dialog, goes on to the access page or starts the timer for another try.
// While an exchange is running the tick does nothing and leaves the timer on, so a later tick
// tries again.
void AddFixturesDialog::usbConnect_page_poll()
{
    if (m_closing || m_ui->topLevel_stackedWidget->currentIndex() != Ui_AddFixturesDialog::UsbConnect
        || PressWork::isRunning(m_usbPress))
        return;
    // A fixture left from an access step that stopped: the next one found replaces it.
    releaseUsbPMU();
    // One search at a time: the next is paced from this one's end.
    m_usbConnectTimer->stop();
    struct Search
    {
        std::unique_ptr<PMU_USB> usb;
        bool found = false;
        unsigned long prodCode = 0;
        bool parsed = false;
        quint64 firmware = 0;
    };
    // Shared by the worker and the end function: the first fills it, the second reads it. It owns
    // the fixture until release, so an end that returns early has the fixture deleted along with
    // it.
    auto search = std::make_shared<Search>();
    m_usbPress = PressWork::startThen(
        this, QStringLiteral("fixture cable search"),
        [search] {
            search->usb = CableSearch::firstFixture();
            if (!search->usb)
                return;
            search->found = true;
            QString firmwareText;
            // The reads are chained: a cancelled worker, a failed register or firmware text that
            // is not hex all leave parsed false, and the end function treats them alike as no
            // communication.
            if (!KXWorker::currentCancelled() && search->usb->getRegister(kProductCodeRegister, search->prodCode).isSuccess()
                && search->usb->getRegister(kFirmwareRegister, firmwareText).isSuccess())
                search->firmware = firmwareText.trimmed().toULongLong(&search->parsed, 16);
            // A QObject can only be pushed to another thread by the thread it lives in, so the
            // worker does it as its last step. From then on the dialog's thread uses and deletes
            // the fixture.
            search->usb->moveToThread(QCoreApplication::instance()->thread());
        },
        [this, search] {
            static const char* const fn = "void AddFixturesDialog::usbConnect_page_poll()";
            // Asked anew, as the user may have left the page or closed the dialog during the
            // search.
            const bool onPage =
                !m_closing && m_ui->topLevel_stackedWidget->currentIndex() == Ui_AddFixturesDialog::UsbConnect;
            // Nothing on the cable is the normal case while waiting, so it brings no message, only
            // the next search in a second.
            if (!search->found) {
                if (onPage)
                    m_usbConnectTimer->start(1000);
                return;
            }
            if (!onPage)
                return;
            // Kept for the access page, which gives it to the fixture and derives the platform
            // from it.
            m_prodCode = search->prodCode;
            if (search->parsed) {
                releaseUsbPMU();
                m_pmu = search->usb.release();
                m_pmu->m_EEfwRevDate = search->firmware;
                m_usbConnectProgressTimer->stop();
                usbAccess_page_start();
                return;
            }
            // The fixture is let go before the message opens, so it is not held for as long as the
            // box stays up.
            search->usb.reset();
            KXDebug(1, fn) << "Can't communicate with fixture";
            // The box runs its own event loop: no poll meanwhile.
            Prompts::warning(this, tr("Fixture Communication Problem"), tr("Can't communicate with fixture."),
                             QMessageBox::Ok);
            // The page may have changed while the box was open, so the search resumes only if it
            // is still the current one.
            if (!m_closing && m_ui->topLevel_stackedWidget->currentIndex() == Ui_AddFixturesDialog::UsbConnect)
                m_usbConnectTimer->start(1000);
        },
        search);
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
    // The settling time is measured on the steady clock, which a change of the system time does
    // not disturb.
    m_usbAccessStartMs = clock->steadyMs();
    // A zero delay lets control return to the event loop before the first update runs.
    m_usbAccessTimer->start(0);
}

// Runs again every 250 ms until a second-generation fixture has settled, then has the worker read
// the Safe Mode register and passes on to usbAccess_page_read. Other fixtures go to the register
// at once. The cast yields null both for no fixture and for one of another kind, and either ends
// the step.
void AddFixturesDialog::usbAccess_page_update()
{
    auto* usb = qobject_cast<PMU_USB*>(m_pmu);
    if (m_closing || !usb)
        return;
    // The fixture found by the search gets its product code only here, before anything asks for
    // its kind.
    m_pmu->m_EEprodCode = m_prodCode;
    m_pmu->prodCodeWasUpdated();
    platform kind;
    const bool known = platformmap_get_platform(kind, unsigned(m_prodCode));
    const bool secondGeneration = known && kind.type == QLatin1String("Gen2");
    const bool dravik = known && kind.type == QLatin1String("Dravik");

    // A second-generation fixture settles for a while after it is powered by the cable.
    if (secondGeneration) {
        // Whole seconds, rounded down: 7999 ms counts as 7 and waits on, 8000 ms counts as 8 and
        // goes ahead.
        const qint64 seconds = (KXClock::current()->steadyMs() - m_usbAccessStartMs) / 1000;
        m_ui->usbAccess_progressBar->show();
        m_ui->usbAccess_progressBar->setValue(int(std::min<qint64>(seconds, kSettleSeconds)));
        if (seconds < kSettleSeconds) {
            m_usbAccessTimer->start(250);
            return;
        }
    }

    if (PressWork::isRunning(m_usbPress))
        return;
    // The fixture is the worker's while it reads; it comes back at the end.
    struct SafeRead
    {
        std::unique_ptr<PMU_USB> usb;
        bool read = false;
        unsigned long safeMode = 0;
    };
    auto check = std::make_shared<SafeRead>();
    // Ownership passes to the shared structure and m_pmu is cleared, so nothing in the dialog can
    // use or delete the fixture while the worker reads.
    check->usb.reset(usb);
    m_pmu = nullptr;
    m_usbPress = PressWork::startThen(
        this, QStringLiteral("fixture cable safe mode"),
        [check] { check->read = check->usb->getRegister(kSafeModeRegister, check->safeMode).isSuccess(); },
        [this, check, dravik] {
            // Anything put in m_pmu meanwhile is deleted before the fixture comes back, as the
            // assignment alone would lose it.
            releaseUsbPMU();
            m_pmu = check->usb.release();
            // The wizard left the page meanwhile (a map change): the next search replaces it.
            if (m_closing || m_ui->topLevel_stackedWidget->currentIndex() != Ui_AddFixturesDialog::UsbAccess)
                return;
            if (check->read) {
                // States 1 and 2 end the step here; any other value lets the fixture be read.
                if (check->safeMode == 1 || check->safeMode == 2) {
                    Prompts::warning(nullptr, tr("ERROR"), safeModeText(check->safeMode), QMessageBox::Ok);
                    return;
                }
            } else {
                // A failed read of the register only warns, and the step goes on: the full read
                // that follows decides whether the fixture can be used.
                Prompts::warning(nullptr, tr("ERROR"), tr("Unable to check Safe Mode for this fixture."),
                                 QMessageBox::Ok);
                // The box runs an event loop, so the dialog may have closed or the fixture gone by
                // the time it returns.
                if (m_closing || !m_pmu)
                    return;
            }
            usbAccess_page_read(dravik);
        },
        check);
}

// Turns away a Dravik product without reading it. For others the worker checks the radio's
// identity and then reads the whole fixture; the end function goes on to identification or shows
// the reason and offers Retry.
void AddFixturesDialog::usbAccess_page_read(bool dravik)
{
    static const char* const fn = "void AddFixturesDialog::usbAccess_page_update()";
    auto* usb = qobject_cast<PMU_USB*>(m_pmu);
    if (m_closing || !usb)
        return;
    QLabel* error = m_ui->usbAccess_error_label;
    QPushButton* retry = m_ui->usbAccess_retry_pushButton;
    if (dravik) {
        // The product code is shown as its upper part and its low byte, both decimal, the second
        // with two digits: 0x0305 reads "3-05".
        error->setText(tr("%1-%2 is an Zelvo product. It cannot be added to a map. Configure this product using its DIP "
                          "switches.")
                           .arg(m_prodCode >> 8)
                           .arg(m_prodCode & 0xFF, 2, 10, QLatin1Char('0')));
        KXDebug(1, fn) << "Dravik found";
        retry->setEnabled(true);
        return;
    }

    enum class Outcome { Read, NoConfiguration, Corrupted, NotRead };
    struct Identity
    {
        std::unique_ptr<PMU_USB> usb;
        // Failure is the starting value, so Read is reported only if the full read really
        // succeeded.
        Outcome outcome = Outcome::NotRead;
        QString serialText, mac, shortAddress;
    };
    auto identity = std::make_shared<Identity>();
    identity->usb.reset(usb);
    m_pmu = nullptr;
    m_usbPress = PressWork::startThen(
        this, QStringLiteral("fixture cable read"),
        [identity] {
            PMU_USB& u = *identity->usb;
            // A fixture for which isEmber holds skips the identity check, so its serial, MAC and
            // short address texts stay empty, and a failed read shows no serial in its message.
            if (!u.isEmber()) {
                if (!u.getRadioRegister(QStringLiteral("GSN"), identity->mac).isSuccess()
                    || !u.getRadioRegister(QStringLiteral("WSRC"), identity->shortAddress).isSuccess()
                    || !u.getRegister(kSerialRegister, identity->serialText).isSuccess()) {
                    identity->outcome = Outcome::NoConfiguration;
                    return;
                }
                // A radio that lost its identity: the fixture goes back to the maker.
                if (identity->mac == QLatin1String("0000000000000000")
                    || identity->serialText.right(4) != identity->shortAddress) {
                    identity->outcome = Outcome::Corrupted;
                    return;
                }
            }
            // The full read comes last, so a fixture with a lost identity is reported as such and
            // not read any further.
            identity->outcome = u.fromPhysicalFixture().isSuccess() ? Outcome::Read : Outcome::NotRead;
        },
        [this, identity] {
            // The fixture returns to m_pmu whatever the outcome, as the identification page and
            // the next search both expect to find it there.
            releaseUsbPMU();
            m_pmu = identity->usb.release();
            if (m_closing || m_ui->topLevel_stackedWidget->currentIndex() != Ui_AddFixturesDialog::UsbAccess)
                return;
            QLabel* error = m_ui->usbAccess_error_label;
            QPushButton* retry = m_ui->usbAccess_retry_pushButton;
            switch (identity->outcome) {
            // Returns at once, past the line that enables Retry, which is meant for the three
            // failures only.
            case Outcome::Read: sharedIdentify_page_start(); return;
            case Outcome::NoConfiguration:
                error->setText(tr("Can't retrieve configuration from fixture"));
                KXDebug(1, fn) << "Get GSN/WSRC/SN failed";
                break;
            case Outcome::Corrupted:
                error->setText(tr("The parameters of connected fixture %1 have been corrupted\nMAC address = %2\nShort "
                                  "address = %3\n\nPlease email ")
                                   .arg(identity->serialText, identity->mac, identity->shortAddress)
                               + supportEmail() + tr(" about this problem."));
                KXDebug(1, fn) << QStringLiteral("RMA issue found (GSN=\"%1\", WSRC=\"%2\", SN=\"%3\")")
                                      .arg(identity->mac, identity->shortAddress, identity->serialText)
                                      .toUtf8()
                                      .constData();
                break;
            case Outcome::NotRead:
                error->setText(tr("Can't retrieve configuration from fixture %1.  Try again.").arg(identity->serialText));
                KXDebug(1, fn) << "fromPhysicalFixture failed";
                break;
            }
            // The failed fixture stays in m_pmu until the search that Retry starts releases it.
            retry->setEnabled(true);
        },
        identity);
}

void AddFixturesDialog::usbDisconnect_page_start()
{
    enterPage(Ui_AddFixturesDialog::UsbDisconnect, tr("Disconnect the USB cable from the programmed fixture."),
              kProgramIcon);
    m_usbDisconnectTimer->start(1000);
}

// Asks the fixture for its firmware once a second; no answer is taken to mean that it was
// unplugged, and the road starts over with a search for the next one. If m_pmu has no USB fixture
// there is nothing to wait for, and the search starts at once.
void AddFixturesDialog::usbDisconnect_page_poll()
{
    if (m_closing || PressWork::isRunning(m_usbPress))
        return;
    auto* usb = qobject_cast<PMU_USB*>(m_pmu);
    if (!usb) {
        m_usbDisconnectTimer->stop();
        releaseUsbPMU();
        usbConnect_page_start();
        return;
    }
    // The fixture is the worker's while it asks; it comes back while still on the cable.
    struct Check
    {
        std::unique_ptr<PMU_USB> usb;
        bool attached = false;
    };
    auto check = std::make_shared<Check>();
    // Handed over as in the access step: m_pmu stays null until the end function puts the fixture
    // back.
    check->usb.reset(usb);
    m_pmu = nullptr;
    m_usbPress = PressWork::startThen(
        this, QStringLiteral("fixture unplug check"),
        [check] {
            PMU_USB& u = *check->usb;
            const int kept = u.timeoutMs();
            // A shorter wait, so that a missing answer, the very thing being waited for, is
            // noticed soon.
            u.setTimeoutMs(1000);
            QString firmware;
            check->attached = u.getRegister(kFirmwareRegister, firmware).isSuccess();
            // Still on the cable: the short time-out stays for the next tick.
            if (!check->attached)
                u.setTimeoutMs(kept);
        },
        [this, check] {
            releaseUsbPMU();
            m_pmu = check->usb.release();
            // Still attached: the timer keeps running and the next tick asks again. If the page
            // was left meanwhile, the fixture simply stays in m_pmu for the next search to
            // release.
            if (check->attached || m_ui->topLevel_stackedWidget->currentIndex() != Ui_AddFixturesDialog::UsbDisconnect)
                return;
            // The timer is stopped before the search page opens, or its ticks would go on checking
            // whatever fixture that page finds.
            m_usbDisconnectTimer->stop();
            releaseUsbPMU();
            usbConnect_page_start();
        },
        check);
}

// Goes on to the next search without waiting for the cable to be unplugged. m_pmu can be null here
// because a check is still running; that check then puts the fixture back when it ends, and the
// search, which waits for the worker, releases it.
void AddFixturesDialog::usbDisconnect_page_finish()
{
    if (m_pmu)
        m_pmu->setGateway(nullptr);
    releaseUsbPMU();
    usbConnect_page_start();
}
