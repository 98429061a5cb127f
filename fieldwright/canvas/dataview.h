#pragma once
// The tabbed table window beside the floor plan: one table per kind of map
// record over the map model's sort proxies. Tabs are found by their kind,
// never by their place in the tab row, since tabs come and go.

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QLineEdit;
class QMenu;
class QLayout;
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

    // Selections by record identity (the user role of column 0).
    void getSelectedPMUList(QList<QUuid>& list) const;
    void getSelectedZoneList(QList<unsigned short>& list) const;
    void getSelectedNetworkList(QList<QString>& list) const;
    void getSelectedGatewayList(QList<QUuid>& list) const;
    void getSelectedKeypadList(QList<unsigned int>& list) const;
    void getSelectedLevKeypadList(QList<QUuid>& list) const;
    void getSelectedMBGatewayList(QList<QUuid>& list) const;
    void getSelectedMeterList(QList<QUuid>& list) const;
    void getSelectedSensorList(QList<QUuid>& list) const;
    void getSelectedGroupList(QList<unsigned short>& list) const;
    void setSelectedPMUList(QList<QUuid>& list);
    void setSelectedZoneList(QList<unsigned short>& list);
    void setSelectedNetworkList(QList<QString>& list);
    void setSelectedGatewayList(QList<QUuid>& list);
    void setSelectedKeypadList(QList<unsigned int>& list);
    void setSelectedLevKeypadList(QList<QUuid>& list);
    void setSelectedMBGatewayList(QList<QUuid>& list);
    void setSelectedMeterList(QList<QUuid>& list);
    void setSelectedSensorList(QList<QUuid>& list);
    // Silently: no slot runs and no signal goes out.
    void clearSelectedPMUList() { clearSelected(FixturesTab); }
    void clearSelectedZoneList() { clearSelected(ZonesTab); }
    void clearSelectedNetworkList() { clearSelected(NetworksTab); }
    void clearSelectedGatewayList() { clearSelected(GatewaysTab); }
    void clearSelectedKeypadList() { clearSelected(KeypadsTab); }
    void clearSelectedLevKeypadList() { clearSelected(LevKeypadsTab); }
    void clearSelectedMBGatewayList() { clearSelected(MBGatewaysTab); }
    void clearSelectedMeterList() { clearSelected(MetersTab); }
    void clearSelectedSensorList() { clearSelected(SensorsTab); }
    void clearSelectedGroupList() { clearSelected(GroupsTab); }
    void scrollToZone(unsigned short zoneId);
    void scrollToNetwork(QString nwid);

    QTableView* table(int tab) const;
    QPushButton* editButton(int tab) const;
    QMenu* contextMenu = nullptr;

    // The translated title of a tab number; empty for an unknown number.
    static QString tabTitle(int tab);

public slots:
    void slotViewFinishedLoading();
    void slotAboutToQuit();
    void slotSpecialKeyPressed(int key);
    void slotSpecialKeyReleased(int key);

    void on_pmuEdit_pushButton_clicked();
    void on_zoneEdit_pushButton_clicked();
    void on_networkEdit_pushButton_clicked();
    void on_gatewayEdit_pushButton_clicked();
    void on_keypadEdit_pushButton_clicked();
    void on_levkeypadEdit_pushButton_clicked();
    void on_mbGatewayEdit_pushButton_clicked();
    void on_meterEdit_pushButton_clicked();
    void on_sensorEdit_pushButton_clicked();
    void on_groupEdit_pushButton_clicked();

signals:
    void signalContextMenuFromDataView();
    void signalPMUSelectionChanged();
    void signalZoneSelectionChanged();
    void signalNetworkSelectionChanged();
    void signalGatewaySelectionChanged();
    void signalKeypadSelectionChanged();
    void signalLevKeypadSelectionChanged();
    void signalMBGatewaySelectionChanged();
    void signalMeterSelectionChanged();
    void signalSensorSelectionChanged();
    void signalGroupSelectionChanged();
    void signalEditPMUs(QList<QUuid>& pmuUuidList);
    void signalEditZone(QList<unsigned short>& zoneIdList);
    void signalEditNetwork(const QString& nwIdStr);
    void signalEditGateway(QUuid gateway_uuid);
    void signalEditKeypad(unsigned int keypad_id);
    void signalEditLevKeypad(QUuid keypad_uuid);
    void signalEditMBGateway(QUuid mbgateway_uuid);
    void signalEditMeter(QUuid meter_uuid);
    void signalEditSensor(QUuid sensor_uuid);
    void signalEditGroups(QList<unsigned short>& groupIdList);
    void signalNewFixture();
    void signalNewZone();
    void signalNewGateway();
    void signalNewRVKeypad();
    void signalNewLevKeypad();
    void signalNewMBGateway();
    void signalNewMeter();
    void signalNewGroup();
    void signalNewTempRhSensor();
    void signalNewKXAIOSensor();
    void signalNewSmartCord();
    void signalNewVibeSensor();
    void signalNewCCSPowerMeter();
    void signalNewBluetoothRetrofit();
    void signalNewUnderdeskSensor();
    void signalAutoCreateGroupsFromZones();
    void signalAutoAssignGroups();

private:
    struct Page
    {
        QWidget* page = nullptr;
        QTableView* table = nullptr;
        QPushButton* edit = nullptr;
        QLineEdit* filter = nullptr;
    };

    void setModel(int tab, QAbstractItemModel* model);
    QList<QVariant> selectedIdentities(int tab) const;
    void setSelected(int tab, const std::function<bool(const QVariant&)>& wanted);
    // Selects the rows of the records with these uuids, found through the
    // table model; false when the model does not know its rows by uuid.
    bool selectUuids(int tab, const QList<QUuid>& uuids);
    // Selects exactly the given table rows (ascending), with notice.
    void selectRows(int tab, const QList<int>& rows);
    void clearSelected(int tab);
    void selectionChanged(int tab);
    void edit(int tab);
    template <class T, class Convert>
    void selectList(int tab, const QList<T>& list, Convert convert);
    void addButton(QWidget* page, QLayout* row, const char* name, const char* text, const char* tip,
                   void (DataView::*signal)(), bool onPress);
    void showContextMenu(int tab, const QPoint& pos);
    void sectionHandleDoubleClicked(QTableView* table, int column);

    QTabWidget* m_tabs = nullptr;
    Page m_pages[TabCount];
    QHash<QString, QWidget*> m_tabRegistry;
    QAbstractItemDelegate* m_delegate;
    bool m_altKeyDown = false;
};
