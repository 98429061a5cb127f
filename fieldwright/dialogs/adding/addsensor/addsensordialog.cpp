// The sensor wizard's frame: the kinds, construction, the method page, the
// button rule, the cancel buttons and the close.

#include "addsensordialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>

#include "addsensordialog_form.h"
#include "closework.h"
#include "dialoghost.h"
#include "dialogpatterns.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "sensor_remote.h"
#include "sensor_usb.h"

namespace {

const AddSensorDialog::KindInfo s_kinds[] = {
    // 3 .. 9
    {QT_TRANSLATE_NOOP("AddSensorDialog", "Add VTN-TRH"), QT_TRANSLATE_NOOP("AddSensorDialog", "VTN-TRH"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Default Temp/Rh Sensor Group"), true, true, 0, "66000000",
     "Not a TempRhSensor"},
    {QT_TRANSLATE_NOOP("AddSensorDialog", "Add VTN-WIO"), QT_TRANSLATE_NOOP("AddSensorDialog", "VTN-WIO"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Default VTN-WIO Group"), true, false, 2, "66010000", "Not a KXA IO"},
    {QT_TRANSLATE_NOOP("AddSensorDialog", "Add VTN-CRD"), QT_TRANSLATE_NOOP("AddSensorDialog", "VTN-CRD"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Default Smart Cord Group"), false, false, 4, nullptr, nullptr},
    {QT_TRANSLATE_NOOP("AddSensorDialog", "Add VXN-VBR"), QT_TRANSLATE_NOOP("AddSensorDialog", "VXN-VBR"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Default Vibration Sensor Group"), true, true, 0, "66020000",
     "Not a Vibration Sensor"},
    {QT_TRANSLATE_NOOP("AddSensorDialog", "Add VXN-PWR"), QT_TRANSLATE_NOOP("AddSensorDialog", "VXN-PWR"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Default CCS Power Meter Group"), false, false, 2, nullptr, nullptr},
    {QT_TRANSLATE_NOOP("AddSensorDialog", "Add Bluetooth Retrofit"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Bluetooth Retrofit"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Default Bluetooth Retrofit Group"), false, false, 16, nullptr, nullptr},
    {QT_TRANSLATE_NOOP("AddSensorDialog", "Add Underdesk Sensor"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Underdesk Sensor"),
     QT_TRANSLATE_NOOP("AddSensorDialog", "Default Underdesk Sensor Group"), false, false, 8, nullptr, nullptr},
};

}  // namespace

const AddSensorDialog::KindInfo* AddSensorDialog::kindInfo(int kind)
{
    if (kind < 3 || kind > 9)
        return nullptr;
    return &s_kinds[kind - 3];
}

AddSensorDialog::AddSensorDialog(int kind, RVModel* model, DialogHost& host, QWidget* parent)
    : QDialog(parent), m_model(model), m_host(host), m_kind(kind), m_ui(std::make_unique<Ui_AddSensorDialog>())
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    KXClock* clock = KXClock::current();
    m_usbPollTimer = clock->createTimer(this);
    m_usbPollTimer->setInterval(1000);
    m_discoverPauseTimer = clock->createTimer(this);
    m_discoverPauseTimer->setSingleShot(true);
    m_discoverPauseTimer->setInterval(1000);
    connect(m_discoverPauseTimer, &KXClockTimer::timeout, this, &AddSensorDialog::slot_discoverTimeoutWaitComplete);
    m_unplugTimer = clock->createTimer(this);
    m_unplugTimer->setSingleShot(true);
    m_unplugTimer->setInterval(2000);
    connect(m_unplugTimer, &KXClockTimer::timeout, this, &AddSensorDialog::slot_waitForDisconnect);

    buildAllNetworksComboBox();
    buildDiscoveryNetworkComboBox();
    buildZoneComboBox();
    buildSensorGroupComboBox();
    buildFrequencyComboBox();
    buildPhaseComboBox();
    setupControlsForSensorType();

    m_ui->connect_pushButton->setEnabled(false);
    m_ui->enterSerial_next_pushButton->setEnabled(false);
    m_ui->discover_next_pushButton->setEnabled(false);
    m_groupBoxReacting = true;

    m_ui->stackedWidget->setCurrentWidget(m_ui->method_page);
    for (QLabel* label : {m_ui->status_label, m_ui->status2_label}) {
        setColor(label, Qt::black);
        label->clear();
    }
    m_ui->netGroup_comboBox->setCurrentIndex(0);
    m_ui->netFreq_comboBox->setEnabled(false);

    connect(m_usbPollTimer, &KXClockTimer::timeout, this, &AddSensorDialog::slot_usbConnect_page_poll);
    on_ch1active_checkBox_toggled(m_ui->ch[0].active->isChecked());
    on_ch2active_checkBox_toggled(m_ui->ch[1].active->isChecked());
    updateRadioButtonLabels();

    connect(this, &AddSensorDialog::sigMapChanged, this, [this] { m_host.slotMapChanged(); });
}

AddSensorDialog::~AddSensorDialog()
{
    m_usbPollTimer->stop();
    m_unplugTimer->stop();
    deleteSensorRemote();
    deleteSensorUSB();
}

void AddSensorDialog::done(int result)
{
    // Every way out ends the polls and the discovery this dialog listens to.
    m_usbPollTimer->stop();
    m_unplugTimer->stop();
    m_discoverPauseTimer->stop();
    PressWork::drop(m_usbPress);
    m_discovering = false;
    m_discoveryRuns = false;
    QDialog::done(result);
}

AddSensorDialog::Road AddSensorDialog::road() const
{
    if (m_ui->enterSerials_radioButton->isChecked())
        return EnterSerial;
    if (m_ui->discover_radioButton->isChecked())
        return Discover;
    if (m_ui->usb_radioButton->isChecked())
        return Usb;
    return NoRoad;
}

void AddSensorDialog::deleteSensorRemote()
{
    delete m_sensorRemote;
    m_sensorRemote = nullptr;
    m_remoteAdapter.reset();
}

void AddSensorDialog::deleteSensorUSB()
{
    delete m_sensorUSB;
    m_sensorUSB = nullptr;
}

bool AddSensorDialog::adapterBusy() const
{
    return PressWork::isRunning(m_joinPress) || PressWork::isRunning(m_lookupPress) || PressWork::isRunning(m_scanPress)
           || PressWork::isRunning(m_roundPress);
}

void AddSensorDialog::showWorking()
{
    // One press's end leaves it while another works (a round's request ending under Program Now).
    if (PressWork::isRunning(m_lookupPress) || PressWork::isRunning(m_scanPress) || PressWork::isRunning(m_roundPress)
        || PressWork::isRunning(m_programPress))
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void AddSensorDialog::updateButtonStatus()
{
    // Connect waits while its lookup works.
    m_ui->connect_pushButton->setEnabled(m_snValid && !PressWork::isRunning(m_lookupPress));
    m_ui->enterSerial_next_pushButton->setEnabled(m_snValid);
    m_ui->discover_next_pushButton->setEnabled(m_sensorRemote != nullptr);
}

bool AddSensorDialog::parseSerialText(const QString& text, quint64& sn)
{
    static const QRegularExpression bare(QStringLiteral("^[\\dA-F]{7,8}$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression label(QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([\\d]{2}).*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    sn = 0;
    QString digits;
    if (bare.match(text).hasMatch()) {
        digits = text;
    } else {
        const QRegularExpressionMatch m = label.match(text);
        if (!m.hasMatch())
            return false;
        digits = m.captured(1);
    }
    bool ok = false;
    const quint64 v = digits.toULongLong(&ok, 16);
    if (!ok)
        return false;
    sn = v;
    return true;
}

// ---- method page

void AddSensorDialog::on_method_next_pushButton_pressed()
{
    switch (road()) {
    case EnterSerial:
        m_ui->sharedProgram_progressBar->show();
        m_ui->stackedWidget->setCurrentWidget(m_ui->enterSerial_page);
        break;
    case Discover:
        m_ui->sharedProgram_progressBar->show();
        m_ui->stackedWidget->setCurrentWidget(m_ui->discover_page);
        break;
    case Usb:
        m_ui->sharedProgram_progressBar->hide();
        m_ui->stackedWidget->setCurrentWidget(m_ui->usb_page);
        startUsbPoll();
        break;
    case NoRoad: KXDebug(1, Q_FUNC_INFO) << "BUG!"; break;
    }
}

void AddSensorDialog::on_method_cancel_pushButton_pressed()
{
    reject();
}

void AddSensorDialog::on_enterSerial_cancel_pushButton_pressed()
{
    reject();
}

void AddSensorDialog::on_discover_cancel_pushButton_pressed()
{
    reject();
}

void AddSensorDialog::on_name_cancel_pushButton_pressed()
{
    reject();
}

void AddSensorDialog::on_sharedProgram_cancel_pushButton_pressed()
{
    reject();
}
