#pragma once
// "Compare Map Files": reads a second map file into a comparison model of the
// dialog's own, lists what differs from the open map item kind by item kind,
// and applies the checked rows to the open map.
//
// Adding an item kind: its populate step builds rows with addCreateRow,
// addPatchRow (from CompareLines) and addAbsentRow; its handlers are entered
// in the command table of comparemapdialog.cpp and receive the row's key.
// Each kind's populate step and handlers live in a file of their own:
//   comparemap_networks.cpp   networks, fixture characterizations, site configuration
//   comparemap_zones.cpp      zones
//   comparemap_fixtures.cpp   fixtures
//   comparemap_groups.cpp     groups, sensor groups, background images, sensors
//   comparemap_devices.cpp    gateways, power gateways, power meters, keypads
//
// The dialog owns the comparison model and deletes it with itself. A record
// that an apply gives to the open map is first taken out of the comparison
// model (handOverPMU, handOverSensor, handOverGateway), so that neither a
// later reload nor the dialog's end deletes what the open map now holds.

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

class DialogHost;
class Gateway;
class MapBackgroundImage;
class PMU;
class QCheckBox;
class QPushButton;
class QRectF;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class RVModel;
class Sensor;

// The difference lines of one patch row: "label=value" on each side, the two
// sides always with the same number of lines.
class CompareLines
{
public:
    void add(const QString& label, const QString& comparisonValue, const QString& openValue);
    // A line that is no "label=value" pair.
    void addText(const QString& comparisonText, const QString& openText);
    bool isEmpty() const { return m_comparison.isEmpty(); }
    int count() const { return int(m_comparison.size()); }
    QString comparisonText() const { return m_comparison.join(QLatin1Char('\n')); }
    QString openText() const { return m_open.join(QLatin1Char('\n')); }

private:
    QStringList m_comparison;
    QStringList m_open;
};

// Numbers equal within a relative 1e-12 (absolute when either is zero), and
// rectangles whose four numbers are so equal.
namespace comparemap {
bool fuzzyEqual(double a, double b);
bool fuzzyEqual(const QRectF& a, const QRectF& b);
}  // namespace comparemap

class CompareMapDialog : public QDialog
{
    Q_OBJECT

public:
    // path: the comparison map file; model: the open map (not owned); the
    // host hears of an apply through slotMapChanged.
    CompareMapDialog(const QString& path, RVModel* model, DialogHost& host, QWidget* parent = nullptr);
    ~CompareMapDialog() override;

    // The comparison model: the other file as read by the last run.
    RVModel* comparisonModel() const { return m_cmpModel.get(); }
    RVModel* fieldwrightModel() const { return m_model; }

    // Ignore flags of the filter dialog; only the fixture step reads them.
    bool ignoreName = false;
    bool ignoreGroup = false;
    bool ignoreProdCode = false;
    bool ignoreFirmwareVers = false;
    // Fixtures that fixture creation had to rename during the current apply.
    int fixtureRenameCount = 0;

    // ---- the frame ----
    void loadComparisonMap();
    // One row: kind label, item label, comparison text, open-map text, the
    // row command ("Word key") and whether it gets a check box.
    void createTableRow(const QString& kind, const QString& item, const QString& comparison,
                        const QString& open, const QString& command, bool checkBox);
    // The three row kinds every populate step makes.
    void addCreateRow(const QString& kind, const QString& item, const QString& command);
    void addPatchRow(const QString& kind, const QString& item, const CompareLines& lines, const QString& command);
    void addAbsentRow(const QString& kind, const QString& item);
    void applyChangesToFieldwrightMap();
    void toggleSelectAll();

    // Hand a comparison record to the open map: taken out of the comparison
    // model, then added; a refused record goes back to the comparison model.
    // The result is the open map's add result.
    bool handOverPMU(PMU* pmu, const QUuid& zoneUuid);
    bool handOverSensor(Sensor* sensor);
    bool handOverGateway(Gateway* gateway);

    // ---- populate steps, in the order of a run ----
    void populateNetworkItems();
    void populateFixtureCharacterizations();
    void populateZoneItems();
    void populateGroupItems();
    void populateSensorGroupItems();
    void populatePMUItems();
    void populateSensorItems();
    void populateGatewayItems();
    void populateBackgroundImageItems();
    void populateSiteConfigItems();
    void populatePowerGateways();
    void populatePowerMeters();
    void populateKeypads();

    // ---- apply handlers, one per command word ----
    void fdCreateNetwork(QString& key);
    void fdPatchNetwork(QString& key);
    void fdCreateFixtureCharacterization(QString& key);
    void fdPatchFixtureCharacterization(QString& key);
    void fdPatchSiteConfig();
    void fdCreateGroup(QString& key);
    void fdPatchGroup(QString& key);
    void fdCreateSensorGroup(QString& key);
    void fdPatchSensorGroup(QString& key);
    void fdCreateImage();
    void fdPatchImage();
    void fdCreateZone(QString& key);
    void fdPatchZone(QString& key);
    void fdCreateFixture(QString& key);
    void fdPatchFixture(QString& key);
    void fdCreateKeypad(QString& key);
    void fdPatchKeypad(QString& key);
    void fdCreateSensor(QString& key);
    void fdPatchSensor(QString& key);
    void fdCreateGateway(QString& key);
    void fdPatchGateway(QString& key);
    void fdCreateMBGateway(QString& key);
    void fdPatchMBGateway(QString& key);
    void fdCreateMeter(QString& key);
    void fdPatchMeter(QString& key);

signals:
    void sigMapChanged();
    void signalBackgroundImageLoaded(MapBackgroundImage* image);

public slots:
    void on_filter_pushButton_pressed();
    void on_done_pushButton_pressed();
    void on_applyFd_pushButton_pressed();
    void on_check_toolButton_pressed();
    void slot_compareToFieldwright();

private:
    void buildForm();

    QString m_path;
    RVModel* m_model;
    std::unique_ptr<RVModel> m_cmpModel;
    // Row index to its check box, for the rows that offer an action.
    QMap<int, QCheckBox*> m_checkBoxes;

    QStackedWidget* m_stackedWidget = nullptr;
    QTableWidget* m_tableWidget = nullptr;
    QToolButton* m_checkToolButton = nullptr;
    QPushButton* m_filterPushButton = nullptr;
    QPushButton* m_applyPushButton = nullptr;
    QPushButton* m_donePushButton = nullptr;
};
