#pragma once
// The tabbed table window beside the floor plan: one table per kind of map
// record over the map model's sort proxies. Tabs are found by their kind,
// never by their place in the tab row, since tabs come and go.

#include <QHash>
#include <QString>
#include <QWidget>

class QAbstractItemModel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

class DataView : public QWidget
{
    Q_OBJECT

public:
    // Tab numbers, as setTabHidden takes them.
    enum Tab : int {
        FixturesTab = 0,
        ZonesTab = 1,
        NetworksTab = 2,
        GatewaysTab = 3,
        KeypadsTab = 4,
        LevKeypadsTab = 5,
        MBGatewaysTab = 6,
        MetersTab = 7,
        SensorsTab = 8,
        GroupsTab = 9,
        TabCount = 10
    };

    explicit DataView(QWidget* parent = nullptr);
    ~DataView() override;

    void setPMUTableModel(QAbstractItemModel* model);
    void setZoneTableModel(QAbstractItemModel* model);
    void setNetworkTableModel(QAbstractItemModel* model);
    void setGatewayTableModel(QAbstractItemModel* model);
    void setKeypadTableModel(QAbstractItemModel* model);
    void setLevKeypadTableModel(QAbstractItemModel* model);
    void setMBGatewayTableModel(QAbstractItemModel* model);
    void setMeterTableModel(QAbstractItemModel* model);
    void setSensorTableModel(QAbstractItemModel* model);
    void setGroupTableModel(QAbstractItemModel* model);

    // Hides or shows the tab of the number; true when the tab row changed.
    // A shown tab joins the row at its end.
    bool setTabHidden(int tab, bool hidden);
    void setActiveTab(int position);
    int getActiveTab() const;
    void previousTab() const;
    void nextTab() const;
    // The tab number of the tab at the position of the row; -1 when none.
    int tabAt(int position) const;

    void resizeAllRowsToContents();
    void resizeRowsToContents(QTableView* table);
    void sortAllTables();
    void clearAllFilters();
    void focusCurrentFilter();
    void updateControlStatus(bool) {}

    QTableView* table(int tab) const;
    QMenu* contextMenu = nullptr;

    // The translated title of a tab number; empty for an unknown number.
    static QString tabTitle(int tab);

public slots:
    void slotViewFinishedLoading();
    void slotAboutToQuit();
    void slotSpecialKeyPressed(int key);
    void slotSpecialKeyReleased(int key);

signals:
    void signalContextMenuFromDataView();

private:
    struct Page
    {
        QWidget* page = nullptr;
        QTableView* table = nullptr;
        QPushButton* edit = nullptr;
        QLineEdit* filter = nullptr;
    };

    void setModel(int tab, QAbstractItemModel* model);
    void showContextMenu(int tab, const QPoint& pos);
    void sectionHandleDoubleClicked(QTableView* table, int column);

    QTabWidget* m_tabs = nullptr;
    Page m_pages[TabCount];
    QHash<QString, QWidget*> m_tabRegistry;
    bool m_altKeyDown = false;
};
