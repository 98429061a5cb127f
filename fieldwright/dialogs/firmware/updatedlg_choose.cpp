// The package and image choice of the firmware update dialog.

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>

#include <array>

#include "firmware_code_item.h"
#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "kxdebug.h"
#include "platformmap.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "updatedlg.h"
#include "updatedlg_form.h"

namespace {

const QString s_loadPathKey = QStringLiteral("loadpath");
constexpr int s_rowHeight = 22;

struct BuiltInCode
{
    quint32 code;
    const char* name;
    unsigned target;
};

// Codes of the maker's modules and boards missing from the firmware-codes data file, looked
// at after it. Empty: that file is the one source of names and targets.
constexpr std::array<BuiltInCode, 0> s_builtInCodes {};

QString loadPath()
{
    return QSettings()
        .value(s_loadPathKey, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .toString();
}

}  // namespace

unsigned UpdateDlg::convertTargetStringToEnum(const QString& target)
{
    static const char* const names[] = {"FW_PIC_LIVE",       "FW_PIC_RESCUE", "FW_WIRELESS",   "FW_POWER",
                                        "FW_EMBER",          "FW_LIGHT_BAR",  "FW_BATTERY_BACKUP",
                                        "FW_PGE_DRIVER",     "FW_BB2_PIC",    "NORDIC",        "HYV_NXP"};
    for (unsigned i = 0; i < std::size(names); ++i)
        if (target == QLatin1String(names[i]))
            return i + 1;
    return FirmwareUpdateSteps::FW_NONE;
}

void UpdateDlg::fwCodeToTypeAndTarget(quint32 code, QString& typeStr, unsigned& target)
{
    Firmware_Code_Item item;
    if (platformmap_get_firmware_code_item(item, code)) {
        typeStr = item.type;
        target = convertTargetStringToEnum(item.target);
        return;
    }
    for (const BuiltInCode& row : s_builtInCodes) {
        if (row.code == code) {
            typeStr = QString::fromLatin1(row.name);
            target = row.target;
            return;
        }
    }
    typeStr = QStringLiteral("0x%1").arg(code, 8, 16, QLatin1Char('0'));
    target = FirmwareUpdateSteps::FW_NONE;
}

quint32 UpdateDlg::parseVersion(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return 0;
    quint32 parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        parts[i] = m.captured(i + 1).toUInt(&ok, 10);
        if (!ok)
            return 0;
    }
    return parts[0] << 16 | parts[1] << 8 | parts[2];
}

void UpdateDlg::choose_page_setup()
{
    connect(m_form->choose_cancel_pushButton, &QPushButton::clicked, this, &UpdateDlg::reject);
    connect(m_form->choose_next_pushButton, &QPushButton::clicked, this, &UpdateDlg::choose_page_finish);
    m_form->choose_package_lineEdit->setReadOnly(true);
    QTableWidget* t = m_form->choose_image_tableWidget;
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void UpdateDlg::choose_page_start()
{
    m_form->topLevel_stackedWidget->setCurrentWidget(m_form->choose_page);
    m_form->header_text_label->setText(tr("Choose Firmware"));
    m_form->choose_choose_pushButton->setFocus();
    const QString path = loadPath();
    openPackage(path);
    if (m_package) {
        m_packagePath = path;
        m_form->choose_package_lineEdit->setText(QFileInfo(path).fileName());
        m_form->choose_package_lineEdit->setToolTip(path);
        choose_choose_show_package_contents();
    } else {
        m_form->choose_package_lineEdit->clear();
        m_form->choose_package_lineEdit->setToolTip(QString());
        m_form->choose_StackedWidget->setCurrentWidget(m_form->choose_status_page);
        m_form->choose_status_label->clear();
    }
    choose_page_updateNextButtonState();
}

void UpdateDlg::on_choose_choose_pushButton_clicked()
{
    FileRequest request;
    request.mode = FileRequest::Open;
    request.caption = tr("Open Firmware Package File");
    request.dir = loadPath();
    request.filter = tr("Packages (*.zip);;All Files(*)");
    const QString path = Prompts::instance().chooseFile(this, request);
    if (path.isEmpty())
        return;
    m_packagePath = path;
    m_form->choose_package_lineEdit->setText(QFileInfo(path).fileName());
    m_form->choose_package_lineEdit->setToolTip(path);
    // The path in the local file-name encoding, so that any name the user picked opens.
    openPackage(path);
    if (m_package) {
        QSettings().setValue(s_loadPathKey, path);
        choose_choose_show_package_contents();
    } else {
        m_form->choose_image_tableWidget->clearSelection();
        m_form->choose_StackedWidget->setCurrentWidget(m_form->choose_status_page);
        m_form->choose_status_label->setText(tr("Couldn't load file"));
    }
    choose_page_updateNextButtonState();
}

void UpdateDlg::choose_choose_show_package_contents()
{
    QTableWidget* t = m_form->choose_image_tableWidget;
    m_form->choose_StackedWidget->setCurrentWidget(m_form->choose_image_page);
    t->clearContents();
    t->setRowCount(0);
    if (!m_package)
        return;
    for (int i = 0; i < m_package->count; ++i) {
        const firmware_image& image = m_package->images[i];
        const QLatin1String type(image.type ? image.type : "");
        if (type != QLatin1String("live") && type != QLatin1String("live-bin"))
            continue;
        QString name;
        unsigned target = 0;
        fwCodeToTypeAndTarget(image.code, name, target);
        const int row = t->rowCount();
        t->insertRow(row);
        auto* typeItem = new QTableWidgetItem(name);
        typeItem->setData(Qt::UserRole, image.code);
        typeItem->setData(Qt::UserRole + 1, target);
        typeItem->setData(Qt::UserRole + 2, i);
        t->setItem(row, 0, typeItem);
        t->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(image.version ? image.version : "")));
    }
    t->resizeColumnToContents(0);
    for (int row = 0; row < t->rowCount(); ++row)
        t->setRowHeight(row, s_rowHeight);
    t->verticalHeader()->hide();
    t->setCurrentCell(-1, -1);
    t->clearSelection();
}

void UpdateDlg::choose_page_updateNextButtonState()
{
    m_form->choose_next_pushButton->setEnabled(m_package
                                               && !m_form->choose_image_tableWidget->selectedItems().isEmpty());
}

void UpdateDlg::on_choose_image_tableWidget_currentCellChanged(int row, int, int, int)
{
    QTableWidget* t = m_form->choose_image_tableWidget;
    if (row >= 0 && m_package && t->item(row, 0) && t->item(row, 1)) {
        const QTableWidgetItem* typeItem = t->item(row, 0);
        m_fwTypeStr = typeItem->text();
        m_fwCode = typeItem->data(Qt::UserRole).toUInt();
        m_fwTarget = typeItem->data(Qt::UserRole + 1).toUInt();
        const int index = typeItem->data(Qt::UserRole + 2).toInt();
        m_image = index >= 0 && index < m_package->count ? &m_package->images[index] : nullptr;
        m_fwVersionStr = t->item(row, 1)->text();
        m_fwVersion = parseVersion(m_fwVersionStr);
    }
    choose_page_updateNextButtonState();
}

void UpdateDlg::on_choose_image_tableWidget_itemSelectionChanged()
{
    choose_page_updateNextButtonState();
}

void UpdateDlg::on_choose_image_tableWidget_itemDoubleClicked(QTableWidgetItem*)
{
    m_form->choose_next_pushButton->click();
}

void UpdateDlg::choose_page_finish()
{
    if (!m_specificTargetPMU) {
        connectType_page_start();
        return;
    }
    const unsigned long sn = static_cast<unsigned long>(m_specificTargetPMU->m_EEsn);
    const unsigned long prodCode = static_cast<unsigned long>(m_specificTargetPMU->m_EEprodCode);
    PMU* mapFixture = m_model->getPMUbySN(sn);
    if (!mapFixture && PMU::isBadWQLSerial(sn, prodCode))
        mapFixture = m_model->getPMUbySN(PMU::convertOldWQLSerialToNew(sn, prodCode));
    if (!mapFixture) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to convert m_specificTargetPMU m_model->getPMUbyUUID";
        return;
    }
    m_targets = {mapFixture->m_EEsn};
    m_form->connectType_usbWireless_checkbox->setChecked(true);
    m_form->connectType_gateways_checkbox->setChecked(false);
    // USB Cable off: in the exclusive group Network takes the choice.
    m_form->connectType_network_radioButton->setChecked(true);
    m_form->connectType_usbCable_radioButton->setChecked(false);
    connectType_page_finish();
}
