#include "comparemapdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "appversion.h"
#include "comparefilterdialog.h"
#include "dialoghost.h"
#include "gateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {

const QString kGeometryKey = QStringLiteral("compareMapDialogGeometry");
const QString kExists = QStringLiteral("Exists");
const QString kDoesNotExist = QStringLiteral("Does not exist");
const QChar kBallotBoxWithCheck(0x2611);

// The handler of a command word: keyed handlers get the row's key, the
// others nothing.
struct RowCommand
{
    const char* word;
    void (CompareMapDialog::*keyed)(QString&);
    void (CompareMapDialog::*plain)();
};

using D = CompareMapDialog;
const RowCommand kRowCommands[] = {
    {"FdCreateNetwork", &D::fdCreateNetwork, nullptr},
    {"PatchNetwork", &D::fdPatchNetwork, nullptr},
    {"FdCreateFixtureCharacterization", &D::fdCreateFixtureCharacterization, nullptr},
    {"PatchFixtureCharacterization", &D::fdPatchFixtureCharacterization, nullptr},
    {"PatchSiteConfig", nullptr, &D::fdPatchSiteConfig},
    {"FdCreateGroup", &D::fdCreateGroup, nullptr},
    {"PatchGroup", &D::fdPatchGroup, nullptr},
    {"FdCreateSensorGroup", &D::fdCreateSensorGroup, nullptr},
    {"PatchSensorGroup", &D::fdPatchSensorGroup, nullptr},
    {"FdCreateImage", nullptr, &D::fdCreateImage},
    {"PatchImage", nullptr, &D::fdPatchImage},
    {"FdCreateZone", &D::fdCreateZone, nullptr},
    {"PatchZone", &D::fdPatchZone, nullptr},
    {"FdCreateFixture", &D::fdCreateFixture, nullptr},
    {"PatchFixture", &D::fdPatchFixture, nullptr},
    {"FdCreateKeypad", &D::fdCreateKeypad, nullptr},
    {"PatchKeypad", &D::fdPatchKeypad, nullptr},
    {"FdCreateSensor", &D::fdCreateSensor, nullptr},
    {"PatchSensor", &D::fdPatchSensor, nullptr},
    {"FdCreateGateway", &D::fdCreateGateway, nullptr},
    {"PatchGateway", &D::fdPatchGateway, nullptr},
    {"FdCreateMBGateway", &D::fdCreateMBGateway, nullptr},
    {"PatchMBGateway", &D::fdPatchMBGateway, nullptr},
    {"FdCreateMeter", &D::fdCreateMeter, nullptr},
    {"PatchMeter", &D::fdPatchMeter, nullptr},
};

// What a status of reading the comparison file tells the user, and whether
// the dialog closes on it; empty text: nothing to tell.
struct StatusReport
{
    QString text;
    bool closes = false;
};

StatusReport reportFor(int status, const QString& path)
{
    switch (status) {
    case RVOpenStatus::CannotOpen:
        return {QObject::tr("Cannot read file \"%1\"").arg(path), true};
    case RVOpenStatus::InvalidXml:
        return {QObject::tr("\"%1\" is not a valid Map file").arg(path), true};
    case RVOpenStatus::FutureVersion:
        return {QObject::tr("\"%1\" was created with a future version of Fieldwright or Ruvela").arg(path), true};
    case RVOpenStatus::ContentError:
        return {QObject::tr("There were errors in \"%1\"").arg(path), true};
    case RVOpenStatus::UnknownContent:
        return {QObject::tr("There was unknown content in \"%1\"").arg(path), false};
    case RVOpenStatus::BadReference:
        return {QObject::tr("Some items were ignored in \"%1\" because they referred to items that don't exist. "
                            "The log file contains specific details.")
                    .arg(path),
                true};
    case RVOpenStatus::EncryptionNotSupported:
        return {QObject::tr("Fieldwright has detected fixtures that do not support Encryption, which is enabled "
                            "for this map. You must disable Encryption be able to communicate with these fixtures."),
                false};
    case RVOpenStatus::EncryptionMismatch:
        return {QObject::tr("Elements with a different Encryption state from the map were detected. All elements "
                            "must share a common encryption state. The Fieldwright log will contain the specific "
                            "details."),
                false};
    default:
        return {};
    }
}

}  // namespace

void CompareLines::add(const QString& label, const QString& comparisonValue, const QString& openValue)
{
    m_comparison << label + QLatin1Char('=') + comparisonValue;
    m_open << label + QLatin1Char('=') + openValue;
}

void CompareLines::addText(const QString& comparisonText, const QString& openText)
{
    m_comparison << comparisonText;
    m_open << openText;
}

CompareMapDialog::CompareMapDialog(const QString& path, RVModel* model, DialogHost& host, QWidget* parent)
    : QDialog(parent), m_path(path), m_model(model), m_cmpModel(std::make_unique<RVModel>())
{
    buildForm();
    connect(this, &CompareMapDialog::sigMapChanged, this, [&host] { host.slotMapChanged(); });
    restoreGeometry(QSettings().value(kGeometryKey).toByteArray());
    connect(m_donePushButton, &QPushButton::pressed, this, &QDialog::accept);
    m_donePushButton->setDefault(true);
    m_tableWidget->setColumnWidth(0, 40);
    m_tableWidget->setColumnWidth(1, 150);
    m_tableWidget->setColumnWidth(2, 300);
    m_tableWidget->setColumnWidth(3, 300);
    for (int c = 0; c < m_tableWidget->columnCount(); ++c)
        if (QTableWidgetItem* h = m_tableWidget->horizontalHeaderItem(c))
            h->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    KXClock::current()->singleShot(10, this, [this] { slot_compareToFieldwright(); });
}

CompareMapDialog::~CompareMapDialog()
{
    QSettings().setValue(kGeometryKey, saveGeometry());
}

void CompareMapDialog::buildForm()
{
    setObjectName(QStringLiteral("CompareMapDialog"));
    setWindowTitle(tr("Compare Map Files"));
    resize(1116, 419);
    auto* layout = new QVBoxLayout(this);

    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    auto* page = new QWidget(m_stackedWidget);
    page->setObjectName(QStringLiteral("compare_page"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* scrollArea = new QScrollArea(page);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    auto* contents = new QWidget(scrollArea);
    auto* contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setContentsMargins(0, 0, 0, 0);

    m_tableWidget = new QTableWidget(contents);
    m_tableWidget->setObjectName(QStringLiteral("tableWidget"));
    m_tableWidget->setColumnCount(5);
    m_tableWidget->setHorizontalHeaderLabels({QString(kBallotBoxWithCheck), tr("Type"), tr("Item"),
                                              tr("Comparison Map"), tr("Fieldwright Map")});
    m_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableWidget->setSortingEnabled(false);
    m_tableWidget->horizontalHeader()->setSortIndicatorShown(false);
    m_tableWidget->setWordWrap(true);
    m_tableWidget->horizontalHeader()->setDefaultSectionSize(200);
    m_tableWidget->horizontalHeader()->setStretchLastSection(true);
    m_tableWidget->verticalHeader()->setVisible(false);
    contentsLayout->addWidget(m_tableWidget);
    scrollArea->setWidget(contents);
    pageLayout->addWidget(scrollArea);
    m_stackedWidget->addWidget(page);
    m_stackedWidget->setCurrentIndex(0);
    layout->addWidget(m_stackedWidget);

    auto* buttons = new QHBoxLayout();
    m_checkToolButton = new QToolButton(this);
    m_checkToolButton->setObjectName(QStringLiteral("check_toolButton"));
    m_checkToolButton->setText(QString(kBallotBoxWithCheck));
    m_filterPushButton = new QPushButton(tr("Filter List..."), this);
    m_filterPushButton->setObjectName(QStringLiteral("filter_pushButton"));
    m_applyPushButton = new QPushButton(tr("Apply Selected Changes to Fieldwright Map"), this);
    m_applyPushButton->setObjectName(QStringLiteral("applyFd_pushButton"));
    m_donePushButton = new QPushButton(tr("Done"), this);
    m_donePushButton->setObjectName(QStringLiteral("done_pushButton"));
    buttons->addWidget(m_checkToolButton);
    buttons->addWidget(m_filterPushButton);
    buttons->addStretch(1);
    buttons->addWidget(m_applyPushButton);
    buttons->addWidget(m_donePushButton);
    layout->addLayout(buttons);

    QMetaObject::connectSlotsByName(this);
}

// ---- loading and the comparison run ----

void CompareMapDialog::loadComparisonMap()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int status = m_cmpModel->open(m_path, false);
    if (status == RVOpenStatus::Success || status == RVOpenStatus::MergeConflict)
        status = m_cmpModel->validateModel(true);
    if (m_cmpModel->m_deletedPMUCount >= 1) {
        QApplication::restoreOverrideCursor();
        Prompts::warning(this, tr("Error"),
                         tr("Unable to load %1 fixtures because of an error with the map file. Please contact "
                            "Vantora support: ")
                                 .arg(m_cmpModel->m_deletedPMUCount) +
                             QLatin1String(kSupportEmail));
        return;
    }
    QApplication::restoreOverrideCursor();
    const StatusReport report = reportFor(status, m_path);
    if (report.text.isEmpty())
        return;
    PromptRequest r;
    r.title = tr("ERROR");
    r.text = report.text;
    // The reader's cause below a refused file's line.
    if (status == RVOpenStatus::InvalidXml)
        r.informativeText = m_cmpModel->lastOpenError();
    Prompts::instance().ask(this, r);
    if (report.closes)
        reject();
}

void CompareMapDialog::slot_compareToFieldwright()
{
    // The run goes on even when loading closed the dialog.
    loadComparisonMap();

    m_checkBoxes.clear();
    m_tableWidget->clearContents();
    m_tableWidget->setRowCount(0);

    populateNetworkItems();
    populateFixtureCharacterizations();
    populateZoneItems();
    populateGroupItems();
    populateSensorGroupItems();
    populatePMUItems();
    populateSensorItems();
    populateGatewayItems();
    populateBackgroundImageItems();
    populateSiteConfigItems();
    populatePowerGateways();
    populatePowerMeters();
    populateKeypads();

    const bool rows = m_tableWidget->rowCount() > 0;
    m_applyPushButton->setEnabled(rows);
    m_filterPushButton->setEnabled(rows);
    m_checkToolButton->setEnabled(rows);

    m_tableWidget->resizeRowsToContents();
    m_tableWidget->resizeColumnsToContents();
    m_tableWidget->setColumnWidth(3, 300);
}

// ---- rows ----

void CompareMapDialog::createTableRow(const QString& kind, const QString& item, const QString& comparison,
                                      const QString& open, const QString& command, bool checkBox)
{
    const int row = m_tableWidget->rowCount();
    m_tableWidget->insertRow(row);
    const QString texts[] = {kind, item, comparison, open};
    for (int i = 0; i < 4; ++i) {
        auto* cell = new QTableWidgetItem(texts[i]);
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The side that lacks the item stands out.
        if (i >= 2 && texts[i].contains(kDoesNotExist))
            cell->setForeground(QColor(255, 0, 0));
        m_tableWidget->setItem(row, i + 1, cell);
    }
    m_tableWidget->item(row, 2)->setData(Qt::UserRole, command);
    if (!checkBox)
        return;
    auto* holder = new QWidget();
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* box = new QCheckBox(holder);
    box->setChecked(true);
    holderLayout->addWidget(box);
    m_tableWidget->setCellWidget(row, 0, holder);
    m_checkBoxes.insert(row, box);
}

void CompareMapDialog::addCreateRow(const QString& kind, const QString& item, const QString& command)
{
    createTableRow(kind, item, kExists, kDoesNotExist, command, true);
}

void CompareMapDialog::addPatchRow(const QString& kind, const QString& item, const CompareLines& lines,
                                   const QString& command)
{
    if (!lines.isEmpty())
        createTableRow(kind, item, lines.comparisonText(), lines.openText(), command, true);
}

void CompareMapDialog::addAbsentRow(const QString& kind, const QString& item)
{
    createTableRow(kind, item, kDoesNotExist, kExists, QString(), false);
}

void CompareMapDialog::toggleSelectAll()
{
    if (m_checkBoxes.isEmpty())
        return;
    QCheckBox* first = m_checkBoxes.first();
    if (!first) {
        KXDebug(1, "void CompareMapDialog::toggleSelectAll()") << "Bug: no checkboxes to check";
        return;
    }
    const bool check = !first->isChecked();
    for (QCheckBox* box : std::as_const(m_checkBoxes))
        if (box)
            box->setChecked(check);
}

// ---- apply ----

void CompareMapDialog::applyChangesToFieldwrightMap()
{
    fixtureRenameCount = 0;
    int processed = 0;
    for (int row = 0; row < m_tableWidget->rowCount(); ++row) {
        QCheckBox* box = m_checkBoxes.value(row);
        if (!box || !box->isChecked())
            continue;
        ++processed;
        const QString command = m_tableWidget->item(row, 2)->data(Qt::UserRole).toString();
        const QStringList parts = command.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        QString key = parts.value(1);
        for (const RowCommand& c : kRowCommands) {
            if (parts.value(0) != QLatin1String(c.word))
                continue;
            if (c.keyed)
                (this->*c.keyed)(key);
            else
                (this->*c.plain)();
            break;
        }
    }
    if (processed > 0)
        emit sigMapChanged();
    if (fixtureRenameCount >= 1)
        Prompts::warning(this, tr("Warning"),
                         tr("Fieldwright was forced to rename %1 fixture(s) because duplicate fixture names are not "
                            "allowed.")
                             .arg(fixtureRenameCount),
                         QMessageBox::Ok);
    reject();
}

// ---- handing records over ----

bool CompareMapDialog::handOverPMU(PMU* pmu, const QUuid& zoneUuid)
{
    if (!pmu || !m_cmpModel->removePMU(pmu->m_uuid))
        return false;
    if (m_model->addPMU(pmu, zoneUuid, false))
        return true;
    m_cmpModel->m_pmus.append(pmu);
    return false;
}

bool CompareMapDialog::handOverSensor(Sensor* sensor)
{
    if (!sensor || !m_cmpModel->removeSensor(sensor->m_uuid))
        return false;
    // An open-map sensor of the same serial number gives way.
    if (m_model->addSensor(sensor, true))
        return true;
    m_cmpModel->m_sensors.append(sensor);
    return false;
}

bool CompareMapDialog::handOverGateway(Gateway* gateway)
{
    if (!gateway || !m_cmpModel->removeGateway(gateway->m_uuid))
        return false;
    if (m_model->addGateway(gateway))
        return true;
    m_cmpModel->m_gateways.append(gateway);
    return false;
}

// ---- buttons ----

void CompareMapDialog::on_filter_pushButton_pressed()
{
    CompareFilterDialog filter(this);
    filter.setIgnoreName(ignoreName);
    filter.setIgnoreGroup(ignoreGroup);
    filter.setIgnoreProdCode(ignoreProdCode);
    filter.setIgnoreFirmwareVers(ignoreFirmwareVers);
    if (filter.exec() != QDialog::Accepted)
        return;
    ignoreName = filter.ignoreName();
    ignoreGroup = filter.ignoreGroup();
    ignoreProdCode = filter.ignoreProdCode();
    ignoreFirmwareVers = filter.ignoreFirmwareVers();
    slot_compareToFieldwright();
}

void CompareMapDialog::on_done_pushButton_pressed()
{
    reject();
}

void CompareMapDialog::on_applyFd_pushButton_pressed()
{
    applyChangesToFieldwrightMap();
}

void CompareMapDialog::on_check_toolButton_pressed()
{
    toggleSelectAll();
}
