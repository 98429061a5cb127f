// The wizard's frame: construction, the close step, the remembered road and
// geometry, the intro page and the helpers several pages share.

#include "addfixturesdialog.h"

#include <QCoreApplication>

#include <QCloseEvent>
#include <QHideEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>

#include "addfixturesdialog_form.h"
#include "dialoghost.h"
#include "dialogpatterns.h"
#include "discoverytable.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxname.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

const char* const kPathKey = "addFixturePath";
const char* const kGeometryKey = "addFixturesGeometry";

// A settings write syncs the file to disk on the window's thread, which can hold it a long
// while: the close writes only what differs from what is stored.
void storeIfChanged(const char* key, int value)
{
    QSettings settings;
    if (!settings.contains(QLatin1String(key)) || settings.value(QLatin1String(key)).toInt() != value)
        settings.setValue(QLatin1String(key), value);
}

void storeIfChanged(const char* key, const QByteArray& value)
{
    QSettings settings;
    if (!settings.contains(QLatin1String(key)) || settings.value(QLatin1String(key)).toByteArray() != value)
        settings.setValue(QLatin1String(key), value);
}

}  // namespace

AddFixturesDialog::AddFixturesDialog(RVModel* model, bool replaceMode, DialogHost& host, QWidget* parent)
    : QDialog(parent), m_model(model), m_mainWindow(host), m_replaceMode(replaceMode),
      m_adapterMark(std::make_shared<AdapterMark>()), m_ui(std::make_unique<Ui_AddFixturesDialog>())
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    setWindowTitle(m_replaceMode ? tr("Replace Fixture") : tr("Add Fixtures"));

    KXClock* clock = KXClock::current();
    m_usbConnectTimer = clock->createTimer(this);
    m_usbConnectProgressTimer = clock->createTimer(this);
    m_usbConnectProgressTimer->setInterval(1000);
    m_usbAccessTimer = clock->createTimer(this);
    m_usbDisconnectTimer = clock->createTimer(this);
    m_discoverWaitTimer = clock->createTimer(this);
    m_discoverWaitTimer->setSingleShot(true);

    sharedIntro_page_setup();
    usbConnect_page_setup();
    usbAccess_page_setup();
    sharedIdentify_page_setup();
    sharedConfig_page_setup();
    sharedProgram_page_setup();
    usbDisconnect_page_setup();
    snEntry_page_setup();
    sharedLater_page_setup();
    discover_page_setup();

    switch (QSettings().value(kPathKey, 0).toInt()) {
    case 0: m_ui->sharedIntro_usb_radioButton->setChecked(true); break;
    case 1: m_ui->sharedIntro_sn_radioButton->setChecked(true); break;
    case 2: m_ui->sharedIntro_discover_radioButton->setChecked(true); break;
    default: break;
    }

    m_ui->sharedProgram_status_label->clear();
    connect(this, &AddFixturesDialog::sigMapChanged, this, [this] { m_mainWindow.slotMapChanged(); });
    // The window's offer to configure new adapter fixtures, in both modes.
    connect(this, &AddFixturesDialog::sigKXAsAdded, this,
            [this](const QList<QUuid>& uuids) { m_mainWindow.slotKXAsAdded(uuids); });

    sharedIntro_page_start();
    loadFixtureCharacterizations();
}

AddFixturesDialog::~AddFixturesDialog()
{
    // The pages' deletion below changes the page shown: nothing of this dialog is run for it.
    disconnect(m_ui->topLevel_stackedWidget, nullptr, this, nullptr);
    // A pass still talking ends with the dialog: its worker takes the device along.
    m_pendingClose = nullptr;
    dropPassTalk();
    // Discovery answers still queued for this page carry records it owns; Qt
    // drops a gone receiver's queued calls, so they are taken (and freed) now.
    m_discovering = false;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    int path = -1;
    if (m_ui->sharedIntro_usb_radioButton->isChecked())
        path = 0;
    else if (m_ui->sharedIntro_sn_radioButton->isChecked())
        path = 1;
    else if (m_ui->sharedIntro_discover_radioButton->isChecked())
        path = 2;
    if (path >= 0)
        storeIfChanged(kPathKey, path);

    // A join still out ends on its own; the lock of the page's network goes back.
    endJoin();
    releaseNetworkLock();
    // The blinker goes before the fixture it blinks.
    interruptBlink();
    deleteDiscoverPMU();
    deleteReadCharacterizations();
}

void AddFixturesDialog::show()
{
    m_addedKXAs.clear();
    m_closing = false;
    slot_discover_clearStatusLabel();
    sharedIntro_page_start();
    const QByteArray geometry = QSettings().value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    QDialog::show();
}

void AddFixturesDialog::setDefaultZone(const QUuid& zone)
{
    QComboBox* combo = m_ui->snEntry_fixtureZone_comboBox;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i, Qt::UserRole).toUuid() == zone) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void AddFixturesDialog::reset()
{
    m_fixtureName.clear();
    // Else a later Cancel would bring back a name of the map that is gone.
    m_savedFixtureName.clear();
    // The copies of the old map's are offered no more (they stay the dialog's until the next
    // reading, so that an entry of an open page never points at a freed one).
    m_fixtureCharacterizations.removeIf(
        [this](const FixtureCharacterization* fc) { return m_mapCharacterizationCopies.contains(fc); });
    m_mapCharacterizationCopies.clear();
    m_chosenZone = QUuid();
    sharedConfig_page_updateButtons();
    // The map it programmed or discovered for is gone: a pass ends as a close ends it.
    dropPassTalk();
    endDiscovering();
}


QString AddFixturesDialog::proposeFixtureName()
{
    if (m_replaceMode && m_replacedPMU) {
        m_fixtureName = m_replacedPMU->m_mapName;
    } else if (!m_fixtureName.isEmpty()) {
        m_savedFixtureName = m_fixtureName;
        // A letter field wraps (z steps to a), so a full series would step for
        // ever: bounded, and a fresh name of the map when no free one came.
        constexpr int kMaxSteps = 10000;
        KXName name(m_fixtureName);
        bool free = pmuNameIsUnique(name);
        for (int step = 0; !free && step < kMaxSteps && name.updateField(true); ++step)
            free = pmuNameIsUnique(name);
        m_fixtureName = free ? QString(name) : m_model->uniquePMUName(QString());
    } else {
        m_fixtureName = m_model->uniquePMUName(QString());
    }
    return m_fixtureName;
}

// ---- closing

AddFixturesDialog::Pass::Pass(AddFixturesDialog& dialog) : m_dialog(dialog)
{
    if (++m_dialog.m_passDepth == 1)
        emit m_dialog.sigPassRunning(true);
}

AddFixturesDialog::Pass::~Pass()
{
    m_dialog.endPass();
}

void AddFixturesDialog::endPass()
{
    if (--m_passDepth > 0)
        return;
    emit sigPassRunning(false);
    if (!m_pendingClose)
        return;
    auto close = std::move(m_pendingClose);
    m_pendingClose = nullptr;
    close();
}

void AddFixturesDialog::closeWhenIdle(std::function<void()> close)
{
    if (m_passDepth > 0) {
        // The first asked-for close wins; the pass ends it, at once when its worker still talks.
        if (!m_pendingClose)
            m_pendingClose = std::move(close);
        dropPassTalk();
        return;
    }
    close();
}

void AddFixturesDialog::reject()
{
    closeWhenIdle([this] {
        m_fixtureName = m_savedFixtureName;
        aboutToClose();
        QDialog::reject();
    });
}

void AddFixturesDialog::hideEvent(QHideEvent* event)
{
    // Hidden by the program (the window takes the fixture it blinks to another run), not by
    // the window system: the page's work on its network ends.
    if (!event->spontaneous())
        endDiscovering();
    // Hidden, not minimized: the pass's work ends.
    if (!isVisible())
        dropPassTalk();
    QDialog::hideEvent(event);
}

void AddFixturesDialog::closeEvent(QCloseEvent* event)
{
    if (m_passDepth > 0) {
        // Closed as the pass ends, the same way.
        event->ignore();
        closeWhenIdle([this] {
            m_fixtureName = m_savedFixtureName;
            aboutToClose();
            QDialog::reject();
        });
        return;
    }
    m_fixtureName = m_savedFixtureName;
    aboutToClose();
    event->accept();
}

void AddFixturesDialog::closeDownDialog()
{
    closeWhenIdle([this] {
        aboutToClose();
        QDialog::reject();
    });
}

void AddFixturesDialog::aboutToClose()
{
    m_closing = true;
    endJoin();
    endRound();
    m_stopping = m_discoveryOn = false;
    interruptBlink();
    deleteDiscoverPMU();
    m_joinedNetwork.clear();
    for (KXClockTimer* timer :
         {m_discoverWaitTimer, m_usbConnectTimer, m_usbDisconnectTimer, m_usbAccessTimer, m_usbConnectProgressTimer})
        timer->stop();
    emptyDiscoverTable();
    slot_discover_clearStatusLabel();
    m_ui->discover_pushButton->setText(tr("Discover"));
    m_ui->discover_network_comboBox->setEnabled(true);
    storeIfChanged(kGeometryKey, saveGeometry());
    m_discovering = false;
    // Only the network this dialog joined, unless a run begun since moved the adapter; off the
    // window's thread (one exchange, longer when the adapter is silent). None is opened for it.
    AdapterMark::leaveOffThread(m_adapterMark);
    releaseNetworkLock();
    if (!m_addedKXAs.isEmpty()) {
        emit sigKXAsAdded(m_addedKXAs);
    }
}

void AddFixturesDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt && m_ui->topLevel_stackedWidget->currentWidget() == m_ui->discover_page) {
        QWidget* secret = m_ui->discover_secret_widget;
        if (secret->isVisible()) {
            secret->hide();
            m_ui->discover_chMask_comboBox->setCurrentIndex(-1);
        } else {
            secret->show();
            m_ui->discover_chMask_comboBox->setFocus();
        }
        updateGeometry();
    }
    QDialog::keyPressEvent(event);
}

void AddFixturesDialog::slot_discover_clearStatusLabel()
{
    setColor(m_ui->discover_status_label, Qt::black);
    m_ui->discover_status_label->clear();
}

void AddFixturesDialog::enterPage(int index, const QString& header, const QString& icon)
{
    m_ui->topLevel_stackedWidget->setCurrentIndex(index);
    m_ui->header_text_label->setText(header);
    m_ui->header_icon_label->setPixmap(QPixmap(icon));
}

// ---- intro page

void AddFixturesDialog::sharedIntro_page_setup()
{
    if (m_replaceMode) {
        connect(m_ui->sharedIntroReplacing_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
        connect(m_ui->sharedIntroReplacing_next_pushButton, &QPushButton::clicked, this,
                &AddFixturesDialog::sharedIntro_page_finish);
    } else {
        connect(m_ui->sharedIntro_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
        connect(m_ui->sharedIntro_next_pushButton, &QPushButton::clicked, this,
                &AddFixturesDialog::sharedIntro_page_finish);
    }
}

void AddFixturesDialog::sharedIntro_page_start()
{
    if (m_replaceMode) {
        enterPage(Ui_AddFixturesDialog::SharedIntroReplacing, tr("Welcome to the Replace Fixture Wizard"),
                  QStringLiteral(":/Icons/KX.png"));
        m_ui->sharedIntroReplacing_next_pushButton->setDefault(true);
    } else {
        enterPage(Ui_AddFixturesDialog::SharedIntro, tr("Welcome to the Add Fixtures Wizard"),
                  QStringLiteral(":/Icons/KX.png"));
        m_ui->sharedIntro_next_pushButton->setDefault(true);
    }
}

void AddFixturesDialog::sharedIntro_page_finish()
{
    static const char* const fn = "void AddFixturesDialog::sharedIntro_page_finish()";
    struct Road
    {
        QRadioButton* button;
        AddPath path;
        const char* banner;
    };
    const QString prefix = m_replaceMode ? QStringLiteral("Replace Fixture") : QStringLiteral("Add Fixtures");
    const Road roads[] = {
        {m_replaceMode ? m_ui->sharedIntroReplacing_usb_radioButton : m_ui->sharedIntro_usb_radioButton, Usb, "USB"},
        {m_replaceMode ? m_ui->sharedIntroReplacing_sn_radioButton : m_ui->sharedIntro_sn_radioButton, SnEntry,
         "SN Entry"},
        {m_replaceMode ? m_ui->sharedIntroReplacing_discover_radioButton : m_ui->sharedIntro_discover_radioButton,
         Discover, "Discover"},
    };
    for (const Road& road : roads) {
        if (!road.button->isChecked())
            continue;
        m_path = road.path;
        KXDebug(100, fn) << QStringLiteral("========== UI: %1 (%2) ==========")
                                .arg(prefix, QString::fromLatin1(road.banner))
                                .toUtf8()
                                .constData();
        switch (road.path) {
        case Usb: usbConnect_page_start(); break;
        case SnEntry: snEntry_page_start(); break;
        case Discover:
            discover_clear_list();
            discover_page_start();
            break;
        case None: break;
        }
        return;
    }
}

// ---- shared helpers

void AddFixturesDialog::reportTextProgress(QLabel* label, const QString& text)
{
    setColor(label, Qt::black);
    label->setText(text + QString(m_progressDots, QLatin1Char('.')));
    m_progressDots = m_progressDots >= 3 ? 0 : m_progressDots + 1;
}

QString AddFixturesDialog::signalStrengthIconPath(int rssi)
{
    return discoverytable::signalIconPath(rssi);
}

void AddFixturesDialog::setSignalStrengthIconForItem(QTableWidgetItem* item, int rssi)
{
    discoverytable::setSignalIcon(item, rssi);
}

void AddFixturesDialog::setSyncStatusIconForItem(QTableWidgetItem* item, int icon)
{
    static const char* const paths[] = {
        ":/Icons/white_dot.png", ":/Icons/blue_dot.png",          ":/Icons/blue_dot_with_badge.png",
        ":/Icons/red_dot.png",   ":/Icons/red_dot_with_badge.png", ":/Icons/pink_dot.png",
        ":/Icons/fail.png",
    };
    if (icon >= 0 && icon < int(std::size(paths)))
        item->setData(Qt::DecorationRole, QIcon(QString::fromLatin1(paths[icon])));
    else
        item->setData(Qt::DecorationRole, QIcon());
}

bool AddFixturesDialog::pmuNameIsUnique(const QString& name) const
{
    for (const PMU* pmu : m_model->m_pmus)
        if (pmu->m_mapName == name)
            return false;
    return true;
}

bool AddFixturesDialog::validatedForCurrentEncryptionStatus()
{
    if (!m_model->m_encryptionEnabled)
        return true;
    const QString title = tr("Error");
    const QString refused = tr("This fixture cannot be added to the map because it does not support Encryption.");
    if (!m_pmu || !m_pmu->isEmber()) {
        Prompts::warning(this, title, refused, QMessageBox::Ok);
        return false;
    }
    const bool adapterGroup = m_pmu->supportsKXACalibration() || m_pmu->m_isGen2Ember;
    const quint64 needed = adapterGroup ? 0x020109 : 0x020100;
    if ((m_pmu->m_EEfwRevDate >> 24) >= needed)
        return true;
    Prompts::warning(this, title,
                     tr("This fixture cannot be added to the map because it does not support Encryption.\n\n"
                        "Fixtures with firmware prior to version 2.1.0 (KXE) or 2.1.9 (KXA/NBEe) need to be updated "
                        "to support encryption.\n\n The current firmware version is %1")
                         .arg(m_pmu->getEEfwRevDateStr()),
                     QMessageBox::Ok);
    return false;
}
