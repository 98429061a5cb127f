#include "vntkeypaddialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

#include "adapterpress.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "levkeypad.h"
#include "levkeypad_remote.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "secretmask.h"
#include "shortaddresscache.h"

namespace {

constexpr int kMaxDescription = 256;

template <typename T>
T* make(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty())
            w->setText(text);
    return w;
}

void buttonRow(QVBoxLayout* into, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    into->addLayout(row);
}

}  // namespace

VntKeypadDialog::VntKeypadDialog(RVModel* model, LevKeypad* keypad, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_keypad(model, keypad)
{
    buildForm();
    setWindowTitle(tr("Edit Vantora Keypad"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildZoneComboBox();
    ui->name_lineEdit->setText(m_keypad->m_mapName);
    ui->serialNumber_lineEdit->setText(QStringLiteral("%1").arg(m_keypad->m_EEsn, 8, 16, QLatin1Char('0')));
    ui->description_lineEdit->setText(m_keypad->m_description);
    slotUpdateActionButton();
    connect(ui->name_lineEdit, &QLineEdit::textChanged, this, &VntKeypadDialog::slotUpdateActionButton);
    connect(ui->zone_comboBox, &QComboBox::currentIndexChanged, this, &VntKeypadDialog::slotUpdateActionButton);
    ui->warning_label->hide();
    ui->status_label->hide();
    ui->stackedWidget->setCurrentWidget(ui->edit_page);
    m_openName = ui->name_lineEdit->text();
    m_openDescription = ui->description_lineEdit->text();
    m_openZoneEntry = ui->zone_comboBox->currentIndex();
    auto* watch = new HeldRecordWatch(model, this);
    watch->watch(m_keypad);
    connect(watch, &HeldRecordWatch::recordGone, this, &VntKeypadDialog::keypadGone);
}

LevKeypad* VntKeypadDialog::keypad()
{
    LevKeypad* keypad = m_keypad.get();
    if (!keypad && !m_toldGone) {
        m_toldGone = true;
        tellHeldRecordGone(this, heldRecordGoneText(tr("keypad")));
        reject();
    }
    return keypad;
}

void VntKeypadDialog::keypadGone()
{
    // Nothing more goes out for a keypad the map no longer has.
    PressWork::drop(m_syncPress);
    unsetCursor();
    showStatus(heldRecordGoneText(tr("keypad")), true);
    // Done on the edit page tells and closes.
    for (QPushButton* b : {ui->syncAction_pushButton, ui->syncBack_pushButton})
        b->setEnabled(false);
    ui->syncCancel_pushButton->setEnabled(true);
}

VntKeypadDialog::~VntKeypadDialog()
{
    delete ui;
}

void VntKeypadDialog::buildForm()
{
    Form& f = *ui;
    setObjectName(QStringLiteral("VntKeypadDialog"));
    auto* top = new QVBoxLayout(this);
    f.stackedWidget = make<QStackedWidget>(this, "stackedWidget");
    top->addWidget(f.stackedWidget);

    f.edit_page = make<QWidget>(nullptr, "edit_page");
    f.stackedWidget->addWidget(f.edit_page);
    auto* ev = new QVBoxLayout(f.edit_page);
    auto* fields = new QFormLayout;
    f.name_lineEdit = make<QLineEdit>(f.edit_page, "name_lineEdit");
    f.name_lineEdit->setMaxLength(32);
    f.serialNumber_lineEdit = make<QLineEdit>(f.edit_page, "serialNumber_lineEdit");
    f.serialNumber_lineEdit->setReadOnly(true);
    f.zone_comboBox = make<QComboBox>(f.edit_page, "zone_comboBox");
    f.description_lineEdit = make<QLineEdit>(f.edit_page, "description_lineEdit");
    fields->addRow(tr("Name:"), f.name_lineEdit);
    fields->addRow(tr("Serial Number:"), f.serialNumber_lineEdit);
    fields->addRow(tr("Zone:"), f.zone_comboBox);
    fields->addRow(tr("Description:"), f.description_lineEdit);
    ev->addLayout(fields);
    f.warning_label = make<QLabel>(f.edit_page, "warning_label",
                                   tr("Note: This change requires reprogramming the keypad. Click 'Next' to continue."));
    f.warning_label->setWordWrap(true);
    ev->addWidget(f.warning_label);
    ev->addStretch(1);
    f.editCancel_pushButton = make<QPushButton>(f.edit_page, "editCancel_pushButton", tr("Cancel"));
    f.editAction_pushButton = make<QPushButton>(f.edit_page, "editAction_pushButton", tr("Done"));
    buttonRow(ev, {f.editCancel_pushButton, f.editAction_pushButton});

    f.program_page = make<QWidget>(nullptr, "program_page");
    f.stackedWidget->addWidget(f.program_page);
    auto* pv = new QVBoxLayout(f.program_page);
    f.syncRequired_label =
        make<QLabel>(f.program_page, "syncRequired_label",
                     tr("The changes you've made to the sensor must be Synced to take effect. You should Sync the "
                        "sensor now. Choose an option and click \"Continue\" to begin Syncing."));
    f.tempRhWarning_label = make<QLabel>(
        f.program_page, "tempRhWarning_label",
        tr("NOTE: If you are Syncing wirelessly, you must put the device in Commissioning Mode.)") +
            QStringLiteral("\n\n") +
            tr("If you need to wait, select \"Sync Later\" and re-open this dialog when you are ready to Sync."));
    for (QLabel* l : {f.syncRequired_label, f.tempRhWarning_label}) {
        l->setWordWrap(true);
        pv->addWidget(l);
    }
    auto* choice = new QButtonGroup(f.program_page);
    f.syncNowWireless_radioButton =
        make<QRadioButton>(f.program_page, "syncNowWireless_radioButton", tr("Sync now wirelessly"));
    f.syncNowWireless_radioButton->setToolTip(tr("Sync this sensor now using your wireless USB adaptor"));
    f.syncLater_radioButton = make<QRadioButton>(f.program_page, "syncLater_radioButton", tr("Sync later"));
    f.syncLater_radioButton->setToolTip(
        tr("Sync this sensor later. Please be aware that by choosing to postpone syncing, this sensor's settings will "
           "not be updated. To sync later, re-open this Edit VntKeypad dialog and choose a different option."));
    for (QRadioButton* b : {f.syncNowWireless_radioButton, f.syncLater_radioButton}) {
        choice->addButton(b);
        pv->addWidget(b);
    }
    f.syncNowWireless_radioButton->setChecked(true);
    f.status_label = make<QLabel>(f.program_page, "status_label");
    f.status_label->setWordWrap(true);
    pv->addWidget(f.status_label);
    pv->addStretch(1);
    f.syncBack_pushButton = make<QPushButton>(f.program_page, "syncBack_pushButton", tr("Back"));
    f.syncCancel_pushButton = make<QPushButton>(f.program_page, "syncCancel_pushButton", tr("Cancel"));
    f.syncAction_pushButton = make<QPushButton>(f.program_page, "syncAction_pushButton", tr("Continue"));
    buttonRow(pv, {f.syncBack_pushButton, f.syncCancel_pushButton, f.syncAction_pushButton});
    resize(460, 300);
    QMetaObject::connectSlotsByName(this);
}

void VntKeypadDialog::buildZoneComboBox()
{
    QComboBox* combo = ui->zone_comboBox;
    combo->clear();
    QString currentText;
    for (const RVZone* zone : std::as_const(m_model->m_zones)) {
        int at = combo->count();
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).compare(zone->m_name, Qt::CaseSensitive) >= 0) {
                at = i;
                break;
            }
        }
        const QString text = tr("%1 [Network %2]").arg(zone->m_name, zone->m_networkId);
        combo->insertItem(at, text, int(zone->m_zoneId));
        if (zone->m_zoneId == m_keypad->m_zoneId && currentText.isEmpty())
            currentText = text;
    }
    if (currentText.isEmpty() && !m_model->m_zones.isEmpty())
        currentText = tr("%1 [Network %2]").arg(m_model->m_zones.first()->m_name, m_model->m_zones.first()->m_networkId);
    combo->setCurrentIndex(combo->findText(currentText));
}

bool VntKeypadDialog::changesRequireSyncing()
{
    RVZone* zone = ui->zone_comboBox->currentIndex() < 0
                       ? nullptr
                       : m_model->getRVZonebyID(quint16(ui->zone_comboBox->currentData().toUInt()));
    QString nwid;
    if (zone)
        nwid = zone->m_networkId;
    else
        KXDebug(1, Q_FUNC_INFO) << "Error: can't find zone for device";
    const LevKeypad* keypad = m_keypad.get();
    return keypad && nwid != keypad->m_networkId;
}

void VntKeypadDialog::slotUpdateActionButton()
{
    ui->editAction_pushButton->setText(tr("Done"));
    ui->editAction_pushButton->setEnabled(true);
    const bool sync = changesRequireSyncing();
    ui->warning_label->setVisible(sync);
    if (sync)
        ui->editAction_pushButton->setText(tr("Next"));
}

void VntKeypadDialog::on_editCancel_pushButton_pressed()
{
    reject();
}

void VntKeypadDialog::on_editAction_pushButton_pressed()
{
    const qsizetype length = ui->description_lineEdit->text().size();
    if (length > kMaxDescription) {
        Prompts::warning(this, tr("Description Too Long"),
                         tr("This description has %1 characters; the maximum is 256 letters.").arg(length));
        return;
    }
    if (!keypad())
        return;
    if (changesRequireSyncing()) {
        ui->stackedWidget->setCurrentWidget(ui->program_page);
        return;
    }
    saveNonSyncChanges();
    accept();
}

void VntKeypadDialog::saveNonSyncChanges()
{
    LevKeypad* keypad = m_keypad.get();
    if (!keypad)
        return;
    if (ui->name_lineEdit->text() != m_openName)
        keypad->m_mapName = ui->name_lineEdit->text();
    if (ui->description_lineEdit->text() != m_openDescription)
        keypad->m_description = ui->description_lineEdit->text();
    if (ui->zone_comboBox->currentIndex() == m_openZoneEntry)
        return;
    RVZone* zone = ui->zone_comboBox->currentIndex() < 0
                       ? nullptr
                       : m_model->getRVZonebyID(quint16(ui->zone_comboBox->currentData().toUInt()));
    if (zone)
        keypad->m_zoneId = zone->m_zoneId;
    else
        KXDebug(1, Q_FUNC_INFO) << "Error: can't find zone for device";
}

void VntKeypadDialog::on_syncBack_pushButton_pressed()
{
    ui->stackedWidget->setCurrentWidget(ui->edit_page);
}

void VntKeypadDialog::on_syncCancel_pushButton_pressed()
{
    reject();
}

void VntKeypadDialog::showStatus(const QString& text, bool failure)
{
    ui->status_label->show();
    setColor(ui->status_label, failure ? Qt::red : Qt::black);
    ui->status_label->setText(text);
}

void VntKeypadDialog::offerRetry(const QString& failure)
{
    showStatus(failure, true);
    ui->syncAction_pushButton->setText(tr("Retry"));
    ui->syncAction_pushButton->setEnabled(true);
    ui->syncCancel_pushButton->setEnabled(true);
}

void VntKeypadDialog::on_syncAction_pushButton_pressed()
{
    if (!keypad())
        return;
    if (m_programmed || ui->syncLater_radioButton->isChecked()) {
        saveNonSyncChanges();
        accept();
        return;
    }
    for (QPushButton* b : {ui->syncAction_pushButton, ui->syncCancel_pushButton, ui->syncBack_pushButton})
        b->setEnabled(false);
    showStatus(tr("Wirelessly syncing %1...").arg(m_keypad->getSNStr()), false);
    ui->status_label->repaint();
    KXClock::current()->singleShot(10, this, [this] { slotWirelessConnectAndProgram(); });
}

bool VntKeypadDialog::joinNetwork(const QString& nwid, const std::function<void(const QString&)>& status)
{
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    status(tr("Joining network as a router"));
    KXDebug(100, Q_FUNC_INFO) << "Joining" << SecretMask::maskLine(nwid);
    if (!GlobalGateway::Instance()->joinNetwork(panid, chmask, true, true, true, 3, false).isSuccess())
        return false;
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    if (!RVNetwork::groupAndFreqFromPanidAndChmask(panid, quint32(chmask), &group, &freq, &encrypted)) {
        KXDebug(1, Q_FUNC_INFO) << "Error: failed to get groupAndFreqFromPanidAndChmask using" << panid << chmask;
        return false;
    }
    status(tr("Joined network %1").arg(nwid));
    // The settle ends at the worker's stop.
    KXClock::current()->pause(2000);
    return !KXWorker::currentCancelled();
}

void VntKeypadDialog::slotWirelessConnectAndProgram()
{
    if (PressWork::isRunning(m_syncPress))
        return;
    const LevKeypad* keypad = this->keypad();
    if (!keypad)
        return;
    const QString sn = keypad->getSNStr();
    if (!GlobalGateway::Instance()->getGateway(this, true))
        return offerRetry(tr("No USB wireless adapter for %1").arg(sn));
    const std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
    if (!held)
        return offerRetry(tr("No USB wireless adapter for %1").arg(sn));

    // What the worker needs, taken now: it reads no record of the map. The keypad is
    // programmed into a copy outside the map: the record takes the edits and what the keypad
    // reported only once the keypad took them all, so a failure and Cancel leave it as it was.
    struct Sync
    {
        std::shared_ptr<EmberGateway> adapter;
        QString nwid;
        quint32 sn = 0;
        LevKeypad scratch;
        std::shared_ptr<RVModel> target;  // the zone's network
        enum { NotJoined, NotFound, Programmed, NotProgrammed } outcome = NotJoined;
    };
    auto sync = std::make_shared<Sync>();
    sync->adapter = held;
    sync->nwid = keypad->m_networkId;
    sync->sn = quint32(keypad->m_EEsn);
    sync->scratch.m_EEsn = keypad->m_EEsn;
    sync->scratch.m_networkId = keypad->m_networkId;
    sync->scratch.m_zoneId = keypad->m_zoneId;
    if (ui->zone_comboBox->currentIndex() >= 0)
        if (RVZone* zone = m_model->getRVZonebyID(quint16(ui->zone_comboBox->currentData().toUInt())))
            sync->scratch.m_zoneId = zone->m_zoneId;
    sync->target = AdapterPress::zoneCopy(m_model, sync->scratch.m_zoneId);
    // The worker's status lines, on the window's thread while the dialog lives.
    const auto status = [self = QPointer<VntKeypadDialog>(this)](const QString& text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, text] {
                if (self)
                    self->showStatus(text, false);
            },
            Qt::QueuedConnection);
    };
    m_syncPress = PressWork::startThen(
        this, QStringLiteral("keypad wireless sync"),
        [sync, sn, status] {
            if (!joinNetwork(sync->nwid, status))
                return;
            sync->outcome = Sync::NotFound;
            quint16 address = 0;
            KXResult looked = KXResult::Failure;
            {
                const Gateway::DeviceTimeoutScope timeout(sync->adapter.get(), 5000, Q_FUNC_INFO);
                looked = sync->adapter->issueARPCommand(sync->sn, address, 0);
            }
            if (!looked.isSuccess() || KXWorker::currentCancelled())
                return;
            status(tr("Connected to %1 at %2").arg(sn).arg(address, 4, 16, QLatin1Char('0')));
            ShortAddressCache::Instance()->setSNAddress(static_cast<unsigned long>(sync->sn), address, false);
            LevKeypad_Remote device(static_cast<unsigned long>(sync->sn), address);
            device.m_networkId = sync->nwid;
            device.setGateway(sync->adapter.get());
            sync->outcome = device.toPhysicalLevKeypad(sync->target.get(), &sync->scratch).isSuccess()
                                ? Sync::Programmed
                                : Sync::NotProgrammed;
        },
        [this, sync, sn] {
            unsetCursor();
            ui->syncCancel_pushButton->setEnabled(false);
            // The record is looked up again: it may have left the map meanwhile.
            LevKeypad* keypad = m_keypad.get();
            if (!keypad)
                return keypadGone();
            if (m_model->getLevKeypadBySN(sync->sn) != keypad)
                return offerRetry(tr("Sync failed for %1").arg(sn));
            switch (sync->outcome) {
            case Sync::NotJoined: return offerRetry(tr("Did not join network"));
            case Sync::NotFound: return offerRetry(tr("Failed to connect to %1").arg(sn));
            case Sync::NotProgrammed: return offerRetry(tr("Sync failed for %1").arg(sn));
            case Sync::Programmed: break;
            }
            const LevKeypad& scratch = sync->scratch;
            saveNonSyncChanges();
            keypad->m_EEfwRevDate = scratch.m_EEfwRevDate;
            keypad->m_EEprodCode = scratch.m_EEprodCode;
            keypad->m_EEsn = scratch.m_EEsn;
            keypad->m_EEhwRev = scratch.m_EEhwRev;
            keypad->m_networkId = scratch.m_networkId;
            showStatus(tr("Sync complete for %1").arg(sn), false);
            ui->syncAction_pushButton->setText(tr("Done"));
            ui->syncAction_pushButton->setEnabled(true);
            m_programmed = true;
        },
        sync);
    setCursor(Qt::BusyCursor);
    // Cancel ends the road at any moment.
    ui->syncCancel_pushButton->setEnabled(true);
}
