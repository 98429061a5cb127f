#include "dataview.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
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

#include "kxdebug.h"
#include "prompts.h"

namespace {

struct TabSpec
{
    const char* title;
    const char* page;
    const char* table;
    const char* edit;
    const char* editTip;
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

// The pages in the order the form builds them.
constexpr int kFormOrder[DataView::TabCount] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9};

// The tables in the order their layouts are restored and saved.
constexpr int kStateOrder[DataView::TabCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

constexpr int kRowHeight = 22;

}  // namespace

DataView::DataView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataView"));
    resize(1067, 517);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);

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
        p.edit->setEnabled(false);
        row->addWidget(p.edit);
        row->addStretch();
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
        p.table->horizontalHeader()->setSortIndicatorShown(true);
        p.table->horizontalHeader()->setStretchLastSection(true);
        p.table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
        p.table->horizontalHeader()->setSectionsMovable(true);
        p.table->verticalHeader()->setVisible(false);
        connect(p.table, &QWidget::customContextMenuRequested, this,
                [this, tab](const QPoint& pos) { showContextMenu(tab, pos); });
        connect(p.table->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
                [this, table = p.table](int column) { sectionHandleDoubleClicked(table, column); });
        v->addWidget(p.table);
        m_tabs->addTab(p.page, tr(spec.title));
    }
    m_tabs->setCurrentIndex(8);

    QSettings settings;
    if (settings.contains(QStringLiteral("dataWindowGeometry")))
        restoreGeometry(settings.value(QStringLiteral("dataWindowGeometry")).toByteArray());
    m_tabs->setCurrentIndex(settings.value(QStringLiteral("dataWindowTab"), 0).toInt());

    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabRegistry.insert(m_tabs->tabText(i), m_tabs->widget(i));

    for (int tab : {1, 2, 3, 4, 5, 6, 7, 9}) {
        if (!setTabHidden(tab, false)) {
            Prompts::warning(this, tr("Tab Name Error"),
                             tr("Bug!\n\nCheck the log, but at least one expected tab was not found"));
            break;
        }
    }
    QTimer::singleShot(1, this, &DataView::slotViewFinishedLoading);
}

DataView::~DataView() = default;

QString DataView::tabTitle(int tab)
{
    if (tab < 0 || tab >= TabCount)
        return {};
    return tr(kTabs[tab].title);
}

QTableView* DataView::table(int tab) const
{
    return tab >= 0 && tab < TabCount ? m_pages[tab].table : nullptr;
}

void DataView::setModel(int tab, QAbstractItemModel* model)
{
    Page& p = m_pages[tab];
    p.table->setModel(model);
    if (p.filter) {
        if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(model)) {
            proxy->setFilterKeyColumn(-1);
            proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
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

bool DataView::setTabHidden(int tab, bool hidden)
{
    const QString title = tabTitle(tab);
    QWidget* page = m_tabRegistry.value(title);
    if (!page)
        return false;
    const int at = m_tabs->indexOf(page);
    if (hidden) {
        if (at < 0)
            return false;
        m_tabs->removeTab(at);
        return true;
    }
    if (at >= 0)
        m_tabs->removeTab(at);
    m_tabs->insertTab(999, page, title);
    return true;
}

void DataView::setActiveTab(int position)
{
    if (position >= 0 && position < m_tabs->count())
        m_tabs->setCurrentIndex(position);
}

int DataView::getActiveTab() const
{
    return m_tabs->currentIndex();
}

int DataView::tabAt(int position) const
{
    QWidget* page = m_tabs->widget(position);
    for (int tab = 0; page && tab < TabCount; ++tab) {
        if (m_pages[tab].page == page)
            return tab;
    }
    return -1;
}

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

void DataView::resizeRowsToContents(QTableView* table)
{
    if (!table || !table->model())
        return;
    QHeaderView* header = table->verticalHeader();
    header->setVisible(true);
    header->setUpdatesEnabled(false);
    // One fixed height: a uniform section size is one setting, not one per row.
    header->setMinimumSectionSize(kRowHeight);
    header->setDefaultSectionSize(kRowHeight);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setUpdatesEnabled(true);
    header->setVisible(false);
}

void DataView::resizeAllRowsToContents()
{
    for (const Page& p : m_pages)
        resizeRowsToContents(p.table);
}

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

void DataView::focusCurrentFilter()
{
    const int tab = tabAt(m_tabs->currentIndex());
    if (tab >= 0 && m_pages[tab].filter)
        m_pages[tab].filter->setFocus();
}

void DataView::slotViewFinishedLoading()
{
    QSettings settings;
    for (int tab : kStateOrder) {
        const QVariant state = settings.value(QLatin1String(kTabs[tab].stateKey));
        if (state.isValid())
            m_pages[tab].table->horizontalHeader()->restoreState(state.toByteArray());
    }
}

void DataView::slotAboutToQuit()
{
    QSettings settings;
    settings.setValue(QStringLiteral("dataWindowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("dataWindowTab"), m_tabs->currentIndex());
    for (int tab : kStateOrder)
        settings.setValue(QLatin1String(kTabs[tab].stateKey), m_pages[tab].table->horizontalHeader()->saveState());
}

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
    const QPoint global = m_pages[tab].table->viewport()->mapToGlobal(pos);
    emit signalContextMenuFromDataView();
    if (contextMenu)
        contextMenu->popup(global);
}

void DataView::sectionHandleDoubleClicked(QTableView* table, int column)
{
    static const char* const fn = "void DataView::sectionHandleDoubleClicked(QTableView*, int)";
    QAbstractItemModel* model = table->model();
    if (!model) {
        KXDebug(1, fn) << "BUG! No model for tableView";
        return;
    }
    const bool fixedFirst = table == m_pages[FixturesTab].table || table == m_pages[ZonesTab].table
                            || table == m_pages[NetworksTab].table || table == m_pages[SensorsTab].table
                            || table == m_pages[GroupsTab].table || table == m_pages[LevKeypadsTab].table;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (c != column && !m_altKeyDown)
            continue;
        int width = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (c == 0 && fixedFirst) {
                width = 26;
                continue;
            }
            const QModelIndex index = model->index(r, c);
            const QVariant font = model->data(index, Qt::FontRole);
            const QFontMetrics fm(font.isValid() ? font.value<QFont>() : QFont());
            width = qMax(width, fm.horizontalAdvance(model->data(index, Qt::DisplayRole).toString()));
        }
        table->setColumnWidth(c, width + 16);
    }
}
