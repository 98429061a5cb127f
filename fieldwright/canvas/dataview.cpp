/*
 * Builds a window of ten tabbed tables from the constant specs below and carries selections
 * between those tables and the rest of the program. Each page is addressed by its tab number,
 * which is not its position: positions shift when a tab is hidden or shown again, and tabAt()
 * translates. Models arrive later through the setters, so code that reads a table first tests for
 * one. A row is identified by the user role of column 0, and a selection made in one table clears
 * the others. Header layouts, window geometry and the current tab are kept in QSettings.
 */
#include "dataview.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

#include "canvastablemodel.h"
#include "customitemdelegate.h"
#include "kxdebug.h"
#include "prompts.h"

namespace {

// What differs between the pages; the constructor builds the rest alike. Titles and tips stay
// untranslated here, because a constexpr array cannot call tr(), and are translated where they are
// used.
struct TabSpec
{
    // Once translated, also the key of m_tabRegistry, so two pages must not share a title in any
    // language.
    const char* title;
    const char* page;
    const char* table;
    const char* edit;
    const char* editTip;
    // QSettings key of the header layout. After a rename, layouts stored under the old key are no
    // longer found.
    const char* stateKey;
    const char* filter;  // null: no filter line
};

// By tab number.
constexpr TabSpec kTabs[DataView::TabCount] = {
    {QT_TRANSLATE_NOOP("DataView", "Fixtures"), "pmuTab", "pmuTableView", "pmuEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Fixture..."), "pmuTableColState", "pmuFilter_lineEdit"},
    {QT_TRANSLATE_NOOP("DataView", "Zones"), "zoneTab", "zoneTableView", "zoneEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Zone..."), "zoneTableColState", "zoneFilter_lineEdit"},
    {QT_TRANSLATE_NOOP("DataView", "Networks"), "networkTab", "networkTableView", "networkEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Network..."), "networkTableColState", nullptr},
    {QT_TRANSLATE_NOOP("DataView", "Lighting Gateways"), "gatewayTab", "gatewayTableView", "gatewayEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Gateway..."), "gatewayTableColState", nullptr},
    {QT_TRANSLATE_NOOP("DataView", "Ruvela Keypads"), "keypadTab", "ruvelaKeypadTableView", "keypadEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Keypad..."), "keypadTableColState", nullptr},
    {QT_TRANSLATE_NOOP("DataView", "Vantora Keypads"), "vntKeypadTab", "zovederIzadivEzivaZize",
     "levkeypadEdit_pushButton", QT_TRANSLATE_NOOP("DataView", "Edit Keypad..."), "levkeypadTableColState", nullptr},
    {QT_TRANSLATE_NOOP("DataView", "Power Gateways"), "mbGatewaysTab", "mbGatewayTableView",
     "mbGatewayEdit_pushButton", QT_TRANSLATE_NOOP("DataView", "Edit Power Gateway..."), "mbGatewayTableColState",
     nullptr},
    {QT_TRANSLATE_NOOP("DataView", "Power Meters"), "metersTab", "meterTableView", "meterEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Power Meter..."), "meterTableColState", nullptr},
    {QT_TRANSLATE_NOOP("DataView", "Sensors"), "sensorsTab", "sensorTableView", "sensorEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Sensor..."), "sensorTableColState", "sensorFilter_lineEdit"},
    {QT_TRANSLATE_NOOP("DataView", "Groups"), "groupTab", "groupTableView", "groupEdit_pushButton",
     QT_TRANSLATE_NOOP("DataView", "Edit Group..."), "groupTableColState", nullptr},
};

// One Add button. The constructor scans the whole list for each page, so a new button needs only a
// new entry, and the entries of one tab keep their order in the row.
struct AddSpec
{
    int tab;
    const char* name;
    const char* text;
    const char* tip;  // null: none
    // Connected directly to the button, so a click is passed on with no code of this class in
    // between.
    void (DataView::*signal)();
    // True emits when the mouse goes down, false when it is released over the button, which lets
    // the user back out by dragging away.
    bool onPress;
};

// The Add buttons, left to right within their tab.
const AddSpec kAdds[] = {
    {DataView::FixturesTab, "pmuAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Add Fixtures..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Fixture to the map..."), &DataView::signalNewFixture, true},
    {DataView::ZonesTab, "zoneAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Add Zone..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Zone to the map..."), &DataView::signalNewZone, true},
    {DataView::GatewaysTab, "gatewayAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Assign Lighting Gateway..."),
     QT_TRANSLATE_NOOP("DataView", "Assign Lighting Gateway for a Network..."), &DataView::signalNewGateway, true},
    {DataView::KeypadsTab, "keypadAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Add Ruvela Keypad..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Keypad to the map"), &DataView::signalNewRVKeypad, true},
    {DataView::LevKeypadsTab, "levkeypadAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Add Vantora Keypad..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Keypad to the map"), &DataView::signalNewLevKeypad, true},
    {DataView::MBGatewaysTab, "mbGatewayAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Add Power Gateway..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Power Gateway to the map"), &DataView::signalNewMBGateway, true},
    {DataView::MetersTab, "meterAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Add Power Meter..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Power Meter to the map"), &DataView::signalNewMeter, true},
    {DataView::SensorsTab, "tempRhSensorAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "TRH..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Temp/RH Sensor to the map"), &DataView::signalNewTempRhSensor, false},
    {DataView::SensorsTab, "kxaioSensorAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "WIO..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Wireless I/O Node to the map"), &DataView::signalNewKXAIOSensor, false},
    {DataView::SensorsTab, "smartCordAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "CRD..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new Smart Cord to the map"), &DataView::signalNewSmartCord, false},
    {DataView::SensorsTab, "vibeSensorAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "VBR..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new VXN-VBR Vibration Sensor to the map"), &DataView::signalNewVibeSensor,
     false},
    {DataView::SensorsTab, "ccsPowerMeterAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "PWR..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new VXN-PWR Power Meter to the map"), &DataView::signalNewCCSPowerMeter,
     false},
    {DataView::SensorsTab, "bluetoothRetrofitAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "ZOK..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new VXN-ZOK Bluetooth Adaptor to the map"),
     &DataView::signalNewBluetoothRetrofit, false},
    {DataView::SensorsTab, "underdeskSensorAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "DSK..."),
     QT_TRANSLATE_NOOP("DataView", "Add a new VXN-DSK UnderDesk Sensor to the map"),
     &DataView::signalNewUnderdeskSensor, false},
    {DataView::GroupsTab, "groupAdd_pushButton", QT_TRANSLATE_NOOP("DataView", "Add Group..."),
     QT_TRANSLATE_NOOP("DataView", "Add new Vantora Group to the map"), &DataView::signalNewGroup, false},
};

// The table's selection signals, by tab number.
void (DataView::*const kSelectionSignals[DataView::TabCount])() = {
    &DataView::signalPMUSelectionChanged,     &DataView::signalZoneSelectionChanged,
    &DataView::signalNetworkSelectionChanged, &DataView::signalGatewaySelectionChanged,
    &DataView::signalKeypadSelectionChanged,  &DataView::signalLevKeypadSelectionChanged,
    &DataView::signalMBGatewaySelectionChanged, &DataView::signalMeterSelectionChanged,
    &DataView::signalSensorSelectionChanged,  &DataView::signalGroupSelectionChanged};

// Accepts an identity stored as a QUuid or as its text. Text that does not parse gives the null
// uuid, not an error.
QUuid uuidOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QUuid ? v.toUuid() : QUuid(v.toString());
}

// The pages in the order the form builds them.
constexpr int kFormOrder[DataView::TabCount] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9};

// The tables in the order their layouts are restored and saved.
constexpr int kStateOrder[DataView::TabCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// In pixels. resizeRowsToContents() also uses it to recognise a header it has already set up: 100
// rows must measure 2200.
constexpr int kRowHeight = 22;

}  // namespace

// The order of the steps matters: pages are built first, then geometry and tab are restored, then
// the registry is filled while all pages are still in the tab widget, and only then may
// setTabHidden() move them. The single delegate is made before the body runs because each table is
// given it.
DataView::DataView(QWidget* parent) : QWidget(parent), m_delegate(new CustomItemDelegate(this))
{
    setObjectName(QStringLiteral("DataView"));
    resize(1067, 517);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);

    // Tabs are added in form order, but each page is stored under its tab number, so m_pages can
    // be indexed without regard to where the tab sits.
    for (int tab : kFormOrder) {
        const TabSpec& spec = kTabs[tab];
        Page& p = m_pages[tab];
        p.page = new QWidget();
        p.page->setObjectName(QLatin1String(spec.page));
        auto* v = new QVBoxLayout(p.page);
        v->setSpacing(5);
        v->setContentsMargins(10, 0, 10, 10);
        auto* row = new QHBoxLayout();
        p.edit = new QPushButton(tr("Edit..."), p.page);
        p.edit->setObjectName(QLatin1String(spec.edit));
        p.edit->setToolTip(tr(spec.editTip));
        // Stays disabled until selectionChanged() finds a selected row in this page's table.
        p.edit->setEnabled(false);
        row->addWidget(p.edit);
        for (const AddSpec& a : kAdds) {
            if (a.tab == tab)
                addButton(p.page, row, a.name, a.text, a.tip, a.signal, a.onPress);
        }
        // The tab number is captured by value, since the loop variable is gone when the click
        // comes.
        connect(p.edit, &QPushButton::clicked, this, [this, tab] { edit(tab); });
        row->addStretch();
        if (tab == GroupsTab) {
            auto* create = new QPushButton(tr("Create Groups Based on Zone Names"), p.page);
            create->setObjectName(QStringLiteral("createGroupsBasedOnZones_pushButton"));
            auto* assign = new QPushButton(tr("Assign Fixtures to Groups Based on their Zone Names"), p.page);
            assign->setObjectName(QStringLiteral("autoAssignGroups_pushButton"));
            QFont small = assign->font();
            small.setPointSize(small.pointSize() - 2);
            for (QPushButton* b : {create, assign}) {
                // An explicit minimum replaces the one derived from the label, so these long
                // buttons can shrink and do not force a wide window.
                b->setMinimumWidth(5);
                b->setFont(small);
                row->addWidget(b);
            }
            connect(create, &QPushButton::clicked, this, &DataView::signalAutoCreateGroupsFromZones);
            connect(assign, &QPushButton::clicked, this, &DataView::signalAutoAssignGroups);
        }
        // Pages without a filter name get no line edit, and later code tests p.filter to tell the
        // two sorts apart.
        if (spec.filter) {
            row->addWidget(new QLabel(tr("Filter:"), p.page));
            p.filter = new QLineEdit(p.page);
            p.filter->setObjectName(QLatin1String(spec.filter));
            p.filter->setMinimumWidth(10);
            p.filter->setMaximumWidth(250);
            row->addWidget(p.filter);
            auto* clear = new QPushButton(p.page);
            clear->setFlat(true);
            clear->setMaximumSize(16, 16);
            clear->setIcon(QIcon(QStringLiteral(":/Icons/X.png")));
            // Clearing emits textChanged, the same signal as typing, so the proxy connected in
            // setModel() shows all rows again.
            connect(clear, &QPushButton::clicked, p.filter, &QLineEdit::clear);
            row->addWidget(clear);
        }
        v->addLayout(row);
        p.table = new QTableView(p.page);
        p.table->setObjectName(QLatin1String(spec.table));
        p.table->setContextMenuPolicy(Qt::CustomContextMenu);
        p.table->setAlternatingRowColors(true);
        p.table->setSortingEnabled(true);
        p.table->setWordWrap(false);
        p.table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The view does not take ownership of a delegate; this one belongs to the DataView and is
        // shared by the tables.
        p.table->setItemDelegate(m_delegate);
        p.table->horizontalHeader()->setSortIndicatorShown(true);
        p.table->horizontalHeader()->setStretchLastSection(true);
        p.table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
        // Columns dragged to a new place are part of the header state, so their order is saved and
        // restored with the widths.
        p.table->horizontalHeader()->setSectionsMovable(true);
        p.table->verticalHeader()->setVisible(false);
        // A double click takes the same path as the Edit button, with the same rules about how
        // many rows must be selected.
        connect(p.table, &QAbstractItemView::doubleClicked, this, [this, tab] { edit(tab); });
        connect(p.table, &QWidget::customContextMenuRequested, this,
                [this, tab](const QPoint& pos) { showContextMenu(tab, pos); });
        // The handle between two sections fits the column to its text; the table is captured
        // because the signal carries only the column number.
        connect(p.table->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
                [this, table = p.table](int column) { sectionHandleDoubleClicked(table, column); });
        v->addWidget(p.table);
        m_tabs->addTab(p.page, tr(spec.title));
    }
    m_tabs->setCurrentIndex(8);

    QSettings settings;
    // Without a stored geometry the size set at the top of the constructor stays.
    if (settings.contains(QStringLiteral("dataWindowGeometry")))
        restoreGeometry(settings.value(QStringLiteral("dataWindowGeometry")).toByteArray());
    // The stored value is a position, not a tab number. The tab widget ignores a position it does
    // not have, and the one chosen above then stays current.
    m_tabs->setCurrentIndex(settings.value(QStringLiteral("dataWindowTab"), 0).toInt());

    // Removing a tab leaves its page alive but out of the tab widget, so this map is how
    // setTabHidden() finds a hidden page again. It must be filled before the first removal.
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabRegistry.insert(m_tabs->tabText(i), m_tabs->widget(i));

    // Showing a tab that is already visible moves it to the end, so this loop sets the final
    // order. Starting from 0 1 2 3 5 4 6 7 8 9, it ends as 0 8 1 2 3 4 5 6 7 9, with Sensors
    // second. It stops at the first page not found, so the warning appears once.
    for (int tab : {1, 2, 3, 4, 5, 6, 7, 9}) {
        if (!setTabHidden(tab, false)) {
            Prompts::warning(this, tr("Tab Name Error"),
                             tr("Bug!\n\nCheck the log, but at least one expected tab was not found"));
            break;
        }
    }
    // Runs from the event loop after the constructor has returned, so models set before the loop
    // gets control are already in place when the column layouts are restored.
    QTimer::singleShot(1, this, &DataView::slotViewFinishedLoading);
}

DataView::~DataView() = default;

// Empty for a number out of range. setTabHidden() looks pages up by this text, so it must match
// what the constructor registered; translating to another language in between would break the
// lookup.
QString DataView::tabTitle(int tab)
{
    if (tab < 0 || tab >= TabCount)
        return {};
    return tr(kTabs[tab].title);
}

// Null for a number out of range, so callers can pass an unchecked tab.
QTableView* DataView::table(int tab) const
{
    return tab >= 0 && tab < TabCount ? m_pages[tab].table : nullptr;
}

// Name, text and tip come from an AddSpec; text and tip are translated here.
void DataView::addButton(QWidget* page, QLayout* row, const char* name, const char* text, const char* tip,
                         void (DataView::*signal)(), bool onPress)
{
    auto* b = new QPushButton(tr(text), page);
    b->setObjectName(QLatin1String(name));
    if (tip)
        b->setToolTip(tr(tip));
    // The Sensors row holds seven Add buttons and a filter, so its buttons may shrink below their
    // labels. The comparison works because the page is stored in m_pages before its buttons are
    // made.
    if (page == m_pages[SensorsTab].page)
        b->setMinimumWidth(5);
    if (onPress)
        connect(b, &QPushButton::pressed, this, signal);
    else
        connect(b, &QPushButton::clicked, this, signal);
    row->addWidget(b);
}

// Binds a model to the table of a tab number, which must be valid. Giving the view a model also
// gives it a new selection model, so the connections below have to come after that call and be
// made again for each model.
void DataView::setModel(int tab, QAbstractItemModel* model)
{
    Page& p = m_pages[tab];
    p.table->setModel(model);
    connect(p.table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, tab] { selectionChanged(tab); });
    // Connected second on purpose of order: direct slots run in the order of connection, so the
    // Edit button is updated and the other tables are cleared before listeners hear of the change
    // and ask for the lists.
    connect(p.table->selectionModel(), &QItemSelectionModel::selectionChanged, this, kSelectionSignals[tab]);
    if (p.filter) {
        // Only a proxy can filter; with a plain model the filter line has no effect.
        if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(model)) {
            // Key column -1 matches the text against every column of a row.
            proxy->setFilterKeyColumn(-1);
            proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
            // The text is taken literally, so characters such as * or ( typed by the user have no
            // special meaning.
            connect(p.filter, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);
        }
    }
}

void DataView::setPMUTableModel(QAbstractItemModel* model) { setModel(FixturesTab, model); }
void DataView::setZoneTableModel(QAbstractItemModel* model) { setModel(ZonesTab, model); }
void DataView::setNetworkTableModel(QAbstractItemModel* model) { setModel(NetworksTab, model); }
void DataView::setGatewayTableModel(QAbstractItemModel* model) { setModel(GatewaysTab, model); }
void DataView::setKeypadTableModel(QAbstractItemModel* model) { setModel(KeypadsTab, model); }
void DataView::setLevKeypadTableModel(QAbstractItemModel* model) { setModel(LevKeypadsTab, model); }
void DataView::setMBGatewayTableModel(QAbstractItemModel* model) { setModel(MBGatewaysTab, model); }
void DataView::setMeterTableModel(QAbstractItemModel* model) { setModel(MetersTab, model); }
void DataView::setSensorTableModel(QAbstractItemModel* model) { setModel(SensorsTab, model); }
void DataView::setGroupTableModel(QAbstractItemModel* model) { setModel(GroupsTab, model); }

// Hiding returns false when the page is unknown or already hidden. Showing succeeds for any known
// page and puts it last, even if it was visible before.
bool DataView::setTabHidden(int tab, bool hidden)
{
    const QString title = tabTitle(tab);
    QWidget* page = m_tabRegistry.value(title);
    if (!page)
        return false;
    // -1 while the page is hidden.
    const int at = m_tabs->indexOf(page);
    if (hidden) {
        if (at < 0)
            return false;
        // Only takes the page out of the tab widget; the page, its table and its model live on,
        // and m_pages still reaches them.
        m_tabs->removeTab(at);
        return true;
    }
    // Taken out first, so that the insertion below moves the page instead of meeting it at its old
    // place.
    if (at >= 0)
        m_tabs->removeTab(at);
    // An index beyond the last tab appends, so 999 means the end.
    m_tabs->insertTab(999, page, title);
    return true;
}

// Takes a position, not a tab number; one out of range is ignored.
void DataView::setActiveTab(int position)
{
    if (position >= 0 && position < m_tabs->count())
        m_tabs->setCurrentIndex(position);
}

int DataView::getActiveTab() const
{
    return m_tabs->currentIndex();
}

// Turns a position into a tab number by comparing page pointers, or gives -1. With the order the
// constructor leaves, tabAt(1) is 8, the Sensors tab. For a position out of range widget() is null
// and the loop does not start.
int DataView::tabAt(int position) const
{
    QWidget* page = m_tabs->widget(position);
    for (int tab = 0; page && tab < TabCount; ++tab) {
        if (m_pages[tab].page == page)
            return tab;
    }
    return -1;
}

// Stops at the first tab and does not wrap round; nextTab() does the same at the last.
void DataView::previousTab() const
{
    const int at = m_tabs->currentIndex();
    if (at >= 1)
        m_tabs->setCurrentIndex(at - 1);
}

void DataView::nextTab() const
{
    const int at = m_tabs->currentIndex();
    if (at + 1 < m_tabs->count())
        m_tabs->setCurrentIndex(at + 1);
}

// Despite the name no cell is measured: every row gets the height kRowHeight.
void DataView::resizeRowsToContents(QTableView* table)
{
    if (!table || !table->model())
        return;
    QHeaderView* header = table->verticalHeader();
    // Set already: rows added since took the same height and mode, and a
    // hidden header resizes none on its own.
    const int count = header->count();
    // Looks at the first and last row only, in place of all, so the check costs the same for any
    // number of rows. Three rows pass with a length of 66, an empty table with 0.
    if (header->isHidden() && header->minimumSectionSize() == kRowHeight && header->defaultSectionSize() == kRowHeight
        && header->length() == count * kRowHeight
        && (count == 0
            || (header->sectionResizeMode(0) == QHeaderView::Fixed
                && header->sectionResizeMode(count - 1) == QHeaderView::Fixed))) {
        return;
    }
    header->setVisible(true);
    // Holds back repainting until all the settings are made.
    header->setUpdatesEnabled(false);
    // One fixed height: a uniform section size is one setting, not one per row.
    header->setMinimumSectionSize(kRowHeight);
    header->setDefaultSectionSize(kRowHeight);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setUpdatesEnabled(true);
    // Hidden again not just for looks: the early return above requires a hidden header, so a
    // visible one would be set up anew on each call.
    header->setVisible(false);
}

void DataView::resizeAllRowsToContents()
{
    for (const Page& p : m_pages)
        resizeRowsToContents(p.table);
}

// Repeats for each table the sort its header already shows, which brings rows changed since then
// into order; the user's choice of column and direction is kept.
void DataView::sortAllTables()
{
    for (const Page& p : m_pages) {
        const QHeaderView* h = p.table->horizontalHeader();
        if (p.table->model())
            p.table->sortByColumn(h->sortIndicatorSection(), h->sortIndicatorOrder());
    }
}

void DataView::clearAllFilters()
{
    for (const Page& p : m_pages) {
        if (p.filter)
            p.filter->clear();
    }
}

// The current index is a position and has to go through tabAt() before it can index m_pages.
// Nothing happens on a page without a filter.
void DataView::focusCurrentFilter()
{
    const int tab = tabAt(m_tabs->currentIndex());
    if (tab >= 0 && m_pages[tab].filter)
        m_pages[tab].filter->setFocus();
}

// Reads what slotAboutToQuit() wrote. A table with no stored state keeps the header set up by the
// constructor.
void DataView::slotViewFinishedLoading()
{
    QSettings settings;
    for (int tab : kStateOrder) {
        const QVariant state = settings.value(QLatin1String(kTabs[tab].stateKey));
        if (state.isValid())
            m_pages[tab].table->horizontalHeader()->restoreState(state.toByteArray());
    }
}

// Must run while the tables still exist. Hidden pages are saved too, since m_pages holds them
// whether or not they are in the tab widget.
void DataView::slotAboutToQuit()
{
    QSettings settings;
    settings.setValue(QStringLiteral("dataWindowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("dataWindowTab"), m_tabs->currentIndex());
    for (int tab : kStateOrder)
        settings.setValue(QLatin1String(kTabs[tab].stateKey), m_pages[tab].table->horizontalHeader()->saveState());
}

// Only remembers that Alt is held; sectionHandleDoubleClicked() reads the flag to decide between
// one column and all.
void DataView::slotSpecialKeyPressed(int key)
{
    if (key == Qt::Key_Alt)
        m_altKeyDown = true;
}

void DataView::slotSpecialKeyReleased(int key)
{
    if (key == Qt::Key_Alt)
        m_altKeyDown = false;
}

void DataView::showContextMenu(int tab, const QPoint& pos)
{
    // The position comes in viewport coordinates, without the header, so the viewport has to do
    // the mapping; the table itself would place the menu too high.
    const QPoint global = m_pages[tab].table->viewport()->mapToGlobal(pos);
    // Emitted before the popup, so a directly connected slot can still fill or change the menu.
    emit signalContextMenuFromDataView();
    if (contextMenu)
        contextMenu->popup(global);
}

// Makes a column as wide as its widest cell text plus 16 pixels: a widest text of 84 gives 100.
// The header text does not count. With Alt held, every column is fitted, not just the one clicked.
void DataView::sectionHandleDoubleClicked(QTableView* table, int column)
{
    static const char* const fn = "void DataView::sectionHandleDoubleClicked(QTableView*, int)";
    QAbstractItemModel* model = table->model();
    if (!model) {
        KXDebug(1, fn) << "BUG! No model for tableView";
        return;
    }
    // In these tables the first column has a fixed width of 26 + 16 = 42 and its text is not
    // measured.
    const bool fixedFirst = table == m_pages[FixturesTab].table || table == m_pages[ZonesTab].table
                            || table == m_pages[NetworksTab].table || table == m_pages[SensorsTab].table
                            || table == m_pages[GroupsTab].table || table == m_pages[LevKeypadsTab].table;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c != column && !m_altKeyDown)
            continue;
        // Stays 0 in a table without rows, and the column then becomes 16 wide.
        int width = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (c == 0 && fixedFirst) {
                width = 26;
                continue;
            }
            const QModelIndex index = model->index(r, c);
            // The model may give each cell its own font; measuring with another one would give a
            // wrong width. Without one the default font is used.
            const QVariant font = model->data(index, Qt::FontRole);
            const QFontMetrics fm(font.isValid() ? font.value<QFont>() : QFont());
            width = qMax(width, fm.horizontalAdvance(model->data(index, Qt::DisplayRole).toString()));
        }
        table->setColumnWidth(c, width + 16);
    }
}

QPushButton* DataView::editButton(int tab) const
{
    return tab >= 0 && tab < TabCount ? m_pages[tab].edit : nullptr;
}

// The identities behind the typed getters and edit(). The tab number is not checked here.
// selectedRows(0) counts only rows selected across all columns, which is why selectRows() builds
// its ranges over the full width.
QList<QVariant> DataView::selectedIdentities(int tab) const
{
    QList<QVariant> out;
    const QTableView* t = m_pages[tab].table;
    if (!t->model() || !t->selectionModel())
        return out;
    for (const QModelIndex& i : t->selectionModel()->selectedRows(0))
        out << t->model()->data(i, Qt::UserRole);
    return out;
}

// The general way, used when selectUuids() cannot serve: it asks the predicate about each row.
// Rows are those of the view's model, so rows hidden by a filter are not considered, and the list
// comes out ascending as selectRows() needs.
void DataView::setSelected(int tab, const std::function<bool(const QVariant&)>& wanted)
{
    QTableView* t = m_pages[tab].table;
    QAbstractItemModel* m = t->model();
    if (!m)
        return;
    QList<int> rows;
    const int count = m->rowCount();
    for (int row = 0; row < count; ++row) {
        if (wanted(m->data(m->index(row, 0), Qt::UserRole)))
            rows.append(row);
    }
    selectRows(tab, rows);
}

// The quicker way for uuid tables: the source model finds the rows itself. False means nothing was
// changed and the caller has to fall back on setSelected(); true is also returned when no row was
// found, and the table then ends with no selection.
bool DataView::selectUuids(int tab, const QList<QUuid>& uuids)
{
    QAbstractItemModel* m = m_pages[tab].table->model();
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(m);
    // Looks through one proxy at most; a proxy over another proxy fails the cast and leads to the
    // fallback.
    const auto* source = qobject_cast<const CanvasTableModel*>(proxy ? proxy->sourceModel() : m);
    QList<int> sourceRows;
    if (!source || !source->rowsOfUuids(uuids, sourceRows))
        return false;
    QList<int> rows;
    rows.reserve(sourceRows.size());
    for (const int row : std::as_const(sourceRows)) {
        if (!proxy) {
            rows.append(row);
            continue;
        }
        // A row the filter hides has no place in the table.
        const QModelIndex at = proxy->mapFromSource(source->index(row, 0));
        if (at.isValid())
            rows.append(at.row());
    }
    // Sorted rows in the source need not be sorted in the view: source rows 2 and 5 may sit at 7
    // and 1, and selectRows() needs 1, 7.
    std::sort(rows.begin(), rows.end());
    selectRows(tab, rows);
    return true;
}

// Leaves exactly the given view rows selected. They must be ascending; duplicates are allowed, and
// an empty list deselects everything.
void DataView::selectRows(int tab, const QList<int>& rows)
{
    QTableView* t = m_pages[tab].table;
    QAbstractItemModel* m = t->model();
    if (!m)
        return;
    // Runs of neighbouring rows become one range each: the rows never
    // overlap, so no range needs merging with another.
    QItemSelection want, unwanted;
    // Ranges span all columns, as selectedRows() would otherwise not report the rows.
    const int last = m->columnCount() - 1;
    const int count = m->rowCount();
    // Takes from as included and to as excluded, and drops empty ranges, so the loop need not test
    // for gaps of no rows.
    const auto range = [&](QItemSelection& into, int from, int to) {
        if (to > from)
            into.append(QItemSelectionRange(m->index(from, 0), m->index(to - 1, last)));
    };
    int next = 0;  // the first row not yet placed in a range
    // Rows 2, 3, 4, 7 of 10 give the wanted ranges 2-4 and 7 and the unwanted ranges 0-1, 5-6 and
    // 8-9, the last one from the call after the loop.
    for (qsizetype i = 0; i < rows.size();) {
        const int start = rows[i];
        int end = start + 1;
        // A row equal to end extends the run; a smaller one is a duplicate, and qMax keeps it from
        // shrinking the run.
        for (++i; i < rows.size() && rows[i] <= end; ++i)
            end = qMax(end, rows[i] + 1);
        range(unwanted, next, start);
        range(want, start, end);
        next = end;
    }
    range(unwanted, next, count);
    // Selecting comes first, so the selection is not empty between the two calls when rows are
    // wanted. Each call that changes something notifies, so listeners may be told twice.
    t->selectionModel()->select(want, QItemSelectionModel::Select);
    t->selectionModel()->select(unwanted, QItemSelectionModel::Deselect);
    if (!rows.isEmpty())
        t->scrollTo(m->index(rows.first(), 0));
}

// Clears without notice. If the signal got through, selectionChanged() would run for this table
// and clear the one where the user has just selected something.
void DataView::clearSelected(int tab)
{
    QItemSelectionModel* sm = m_pages[tab].table->selectionModel();
    if (!sm)
        return;
    const bool blocked = sm->blockSignals(true);
    sm->clearSelection();
    // Puts back the earlier state instead of plain false, so a block set by a caller survives.
    sm->blockSignals(blocked);
}

// Keeps the selection to one table at a time. It runs for each change, a deselection included, and
// clearSelected() keeps it from calling itself through the other tables.
void DataView::selectionChanged(int tab)
{
    QItemSelectionModel* sm = m_pages[tab].table->selectionModel();
    m_pages[tab].edit->setEnabled(sm && sm->hasSelection());
    for (int other = 0; other < TabCount; ++other) {
        if (other != tab)
            clearSelected(other);
    }
}

namespace {

template <class T, class Convert>
void fill(const QList<QVariant>& ids, QList<T>& list, Convert convert)
{
    // Whatever the caller's list held before is dropped, also when nothing is selected.
    list.clear();
    for (const QVariant& v : ids)
        list.append(convert(v));
}

}  // namespace

// The type of a list follows the table's identity: uuids for most tables, text for networks, and
// numbers for zones, groups and Ruvela keypads.
void DataView::getSelectedPMUList(QList<QUuid>& list) const { fill(selectedIdentities(FixturesTab), list, uuidOf); }
void DataView::getSelectedGatewayList(QList<QUuid>& list) const { fill(selectedIdentities(GatewaysTab), list, uuidOf); }
void DataView::getSelectedLevKeypadList(QList<QUuid>& list) const
{
    fill(selectedIdentities(LevKeypadsTab), list, uuidOf);
}
void DataView::getSelectedMBGatewayList(QList<QUuid>& list) const
{
    fill(selectedIdentities(MBGatewaysTab), list, uuidOf);
}
void DataView::getSelectedMeterList(QList<QUuid>& list) const { fill(selectedIdentities(MetersTab), list, uuidOf); }
void DataView::getSelectedSensorList(QList<QUuid>& list) const { fill(selectedIdentities(SensorsTab), list, uuidOf); }
void DataView::getSelectedNetworkList(QList<QString>& list) const
{
    fill(selectedIdentities(NetworksTab), list, [](const QVariant& v) { return v.toString(); });
}
void DataView::getSelectedZoneList(QList<unsigned short>& list) const
{
    fill(selectedIdentities(ZonesTab), list, [](const QVariant& v) { return static_cast<unsigned short>(v.toUInt()); });
}
void DataView::getSelectedGroupList(QList<unsigned short>& list) const
{
    fill(selectedIdentities(GroupsTab), list, [](const QVariant& v) { return static_cast<unsigned short>(v.toUInt()); });
}
void DataView::getSelectedKeypadList(QList<unsigned int>& list) const
{
    fill(selectedIdentities(KeypadsTab), list, [](const QVariant& v) { return v.toUInt(); });
}

// Selects the listed identities; an empty list clears the table, with notice.
template <class T, class Convert>
void DataView::selectList(int tab, const QList<T>& list, Convert convert)
{
    QItemSelectionModel* sm = m_pages[tab].table->selectionModel();
    // Unlike clearSelected() this lets the signal through, so the Edit button is disabled and
    // listeners hear that the selection is gone.
    if (list.isEmpty()) {
        if (sm)
            sm->clearSelection();
        return;
    }
    // Decided at compile time, because selectUuids() takes only a list of uuids and the call would
    // not compile for the other types.
    if constexpr (std::is_same_v<T, QUuid>) {
        if (selectUuids(tab, list))
            return;
    }
    // Searches the list once per row, so the work grows with rows times entries.
    setSelected(tab, [&](const QVariant& v) { return list.contains(convert(v)); });
}

namespace {
// Narrows the same way as getSelectedZoneList(), so an id read from the table finds its row again.
unsigned short zoneIdOf(const QVariant& v)
{
    return static_cast<unsigned short>(v.toUInt());
}
}  // namespace

// The lists are only read, though the setters take them by non-const reference.
void DataView::setSelectedPMUList(QList<QUuid>& list) { selectList(FixturesTab, list, uuidOf); }
void DataView::setSelectedZoneList(QList<unsigned short>& list) { selectList(ZonesTab, list, zoneIdOf); }
void DataView::setSelectedNetworkList(QList<QString>& list)
{
    selectList(NetworksTab, list, [](const QVariant& v) { return v.toString(); });
}
void DataView::setSelectedGatewayList(QList<QUuid>& list) { selectList(GatewaysTab, list, uuidOf); }
void DataView::setSelectedKeypadList(QList<unsigned int>& list)
{
    selectList(KeypadsTab, list, [](const QVariant& v) { return v.toUInt(); });
}
void DataView::setSelectedLevKeypadList(QList<QUuid>& list) { selectList(LevKeypadsTab, list, uuidOf); }
void DataView::setSelectedMBGatewayList(QList<QUuid>& list) { selectList(MBGatewaysTab, list, uuidOf); }
void DataView::setSelectedMeterList(QList<QUuid>& list) { selectList(MetersTab, list, uuidOf); }
void DataView::setSelectedSensorList(QList<QUuid>& list) { selectList(SensorsTab, list, uuidOf); }

// Moves the view and leaves the selection alone. The loop runs through all rows, so with several
// matches the last one decides; with none, or without a model, the view stays where it is.
void DataView::scrollToZone(unsigned short zoneId)
{
    QTableView* t = m_pages[ZonesTab].table;
    QAbstractItemModel* m = t->model();
    for (int row = 0; m && row < m->rowCount(); ++row) {
        const QModelIndex i = m->index(row, 0);
        if (static_cast<unsigned short>(m->data(i, Qt::UserRole).toInt()) == zoneId)
            t->scrollTo(i);
    }
}

// Works like scrollToZone(), comparing the identity as text, with case counted.
void DataView::scrollToNetwork(QString nwid)
{
    QTableView* t = m_pages[NetworksTab].table;
    QAbstractItemModel* m = t->model();
    for (int row = 0; m && row < m->rowCount(); ++row) {
        const QModelIndex i = m->index(row, 0);
        if (m->data(i, Qt::UserRole).toString() == nwid)
            t->scrollTo(i);
    }
}

// Edit buttons and double clicks: the lists go out even when empty; the
// one-record editors only with exactly one selected.
void DataView::edit(int tab)
{
    const QList<QVariant> ids = selectedIdentities(tab);
    // These three editors can take several records, so they get a typed list made from the current
    // selection.
    switch (tab) {
    case FixturesTab: {
        QList<QUuid> list;
        getSelectedPMUList(list);
        emit signalEditPMUs(list);
        return;
    }
    case ZonesTab: {
        QList<unsigned short> list;
        getSelectedZoneList(list);
        emit signalEditZone(list);
        return;
    }
    case GroupsTab: {
        QList<unsigned short> list;
        getSelectedGroupList(list);
        emit signalEditGroups(list);
        return;
    }
    default: break;
    }
    // With none or several rows selected the request ends here without a signal.
    if (ids.size() != 1)
        return;
    const QVariant& id = ids.first();
    // Each identity is turned into the type its signal carries; the three list tabs have already
    // returned.
    switch (tab) {
    case NetworksTab: emit signalEditNetwork(id.toString()); break;
    case GatewaysTab: emit signalEditGateway(uuidOf(id)); break;
    case KeypadsTab: emit signalEditKeypad(id.toUInt()); break;
    case LevKeypadsTab: emit signalEditLevKeypad(uuidOf(id)); break;
    case MBGatewaysTab: emit signalEditMBGateway(uuidOf(id)); break;
    case MetersTab: emit signalEditMeter(uuidOf(id)); break;
    case SensorsTab: emit signalEditSensor(uuidOf(id)); break;
    default: break;
    }
}

// The constructor already connects each Edit button to edit(). Connecting these methods to the
// buttons as well would send every request twice.
void DataView::on_pmuEdit_pushButton_clicked() { edit(FixturesTab); }
void DataView::on_zoneEdit_pushButton_clicked() { edit(ZonesTab); }
void DataView::on_networkEdit_pushButton_clicked() { edit(NetworksTab); }
void DataView::on_gatewayEdit_pushButton_clicked() { edit(GatewaysTab); }
void DataView::on_keypadEdit_pushButton_clicked() { edit(KeypadsTab); }
void DataView::on_levkeypadEdit_pushButton_clicked() { edit(LevKeypadsTab); }
void DataView::on_mbGatewayEdit_pushButton_clicked() { edit(MBGatewaysTab); }
void DataView::on_meterEdit_pushButton_clicked() { edit(MetersTab); }
void DataView::on_sensorEdit_pushButton_clicked() { edit(SensorsTab); }
void DataView::on_groupEdit_pushButton_clicked() { edit(GroupsTab); }
