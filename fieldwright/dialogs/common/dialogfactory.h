#pragma once
// The one road from the application shell to the dialogs it runs, so that the
// windows can be tested before a dialog exists and tests can put stand-ins in.
// The program installs the real dialogs at start.

#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <memory>

class AddFixturesHandle;
class BifurcationDialog;
class FixtureCharacterization;
class DialogHost;
class FixtureCharacterization;
class Group;
class Keypad;
class LevKeypad;
class MapGraphicsScene;
class MapEditor;
class MBGateway;
class Meter;
class PMU;
class QPointF;
class QWidget;
class RVModel;
class RVZone;
class Sensor;
class Sensor_Remote;
class SiteConfiguration;
class WorldScale;

// What the select-many dialog was left with when accepted.
struct SelectManyChoice
{
    QString text;
    bool gatherHorizontally = false;
    bool gatherVertically = false;
    bool deselect = false;
};

// What the fixture grid dialog was left with when accepted.
struct FixtureGridChoice
{
    // The name prefix, trimmed.
    QString name;
    // Fixtures across and down; 0 for a field that is not a number.
    int width = 0;
    int height = 0;
    // The chosen zone; null when the map has none.
    QUuid zone;
    // The network the fixtures are on now.
    QString sourceNetwork;
    bool editSerialNumbers = false;
};

class DialogFactory
{
public:
    virtual ~DialogFactory();

    // The start-up mode dialog: 1 tabletop demonstration, 2 commissioning,
    // 0 closed without a choice.
    virtual int runSelectDemoMode(QWidget* parent) = 0;
    // The release notes of this version, modally.
    virtual void runReleaseNotes(QWidget* parent) = 0;
    // The map editor's identity, shown from and read into editor; true when accepted.
    virtual bool runRegistration(QWidget* parent, MapEditor& editor) = 0;
    // The configuration of newly added adapter fixtures, reporting map
    // changes to the host; nothing until that dialog exists.
    virtual void runKXAConfiguration(QWidget* parent, const QList<QUuid>& uuids, DialogHost& host);
    // The 0-10 V characterization chooser for one fixture (its label text and product code,
    // which picks the entry preselected) over the choices, modally. chosen: the index chosen
    // (-1 when none was), applyToAll: its "Apply to all"; true when confirmed. Until the
    // chooser exists it chooses nothing.
    virtual bool runChooseFixtureCharacterization(QWidget* parent, const QString& fixtureDescription, quint32 prodCode,
                                                  const QList<FixtureCharacterization*>& choices, int& chosen,
                                                  bool& applyToAll);
    // "Map Info" with the map's last editor; null shows every field as "-".
    virtual void runMapInfo(QWidget* parent, MapEditor* editor) = 0;
    // The preferences; true when accepted (the dialog stored its settings).
    virtual bool runPreferences(QWidget* parent) = 0;
    // The filled bifurcated-network dialog, run modally; its result code.
    virtual int runBifurcation(BifurcationDialog* dialog);
    // The import template's kind (0 fixtures, 1 geometric, 2 zones) and file
    // format (0 CSV, 1 XLSX); true when accepted.
    virtual bool runTemplateType(QWidget* parent, int& type, int& format);

    // Canvas dialogs of the edit actions; true when accepted.
    virtual bool runSelectMany(QWidget* parent, RVModel* model, SelectManyChoice& choice);
    // Shown with x and y; on accept they hold the typed values (-999 for one that does not read).
    virtual bool runSpecifyXY(QWidget* parent, double& x, double& y);

    // Edit dialogs of the map's records, modal, true when accepted. Those
    // that report map changes send them to the host's slotMapChanged.
    // Until a dialog exists it answers not accepted.
    virtual bool runLightDialog(QWidget* parent, const QList<PMU*>& pmus, bool isNew, DialogHost& host);
    virtual bool runZoneDialog(QWidget* parent, const QList<RVZone*>& zones, bool isNew, DialogHost& host);
    virtual bool runNetworkDialog(QWidget* parent, const QString& nwid);
    virtual bool runGatewayDialog(QWidget* parent, const QString& nwid, DialogHost& host);
    virtual bool runKeypadDialog(QWidget* parent, Keypad* keypad, bool isNew);
    virtual bool runVntKeypadDialog(QWidget* parent, LevKeypad* keypad);
    virtual bool runMBGatewayDialog(QWidget* parent, MBGateway* gateway, bool isNew);
    virtual bool runMeterDialog(QWidget* parent, Meter* meter, bool isNew);
    virtual bool runSensorDialog(QWidget* parent, Sensor* sensor);
    virtual bool runGroupDialog(QWidget* parent, const QList<Group*>& groups, bool isNew);
    // Adding wizards: one sensor of the kind, one Vantora keypad (modal, true
    // when accepted), and the modeless add-fixtures wizard placing at a point.
    virtual bool runAddSensor(QWidget* parent, int kind, DialogHost& host);
    virtual bool runAddVntKeypad(QWidget* parent, DialogHost& host);
    // The add-mode add-fixtures wizard a window keeps while it lives (parent:
    // that window; the wizard reports to host); null until the wizard exists.
    virtual std::unique_ptr<AddFixturesHandle> createAddFixtures(QWidget* parent, RVModel* model, DialogHost& host);
    // Shows the wizard kept for host at the point; nothing when it keeps none.
    // parent: the window the modeless wizard belongs to.
    virtual void showAddFixtures(QWidget* parent, DialogHost& host, const QPointF& at);
    // The map legend window a main window keeps while it lives (parent: that
    // window, which owns it and shows or hides it); null until it exists.
    virtual QWidget* createLegend(QWidget* parent);
    // Replaces pmu through a modal wizard over the map of host's kept wizard;
    // true when the new fixture took the old one's place.
    virtual bool runReplaceFixture(DialogHost& host, PMU* pmu);
    // "Add Fixture Grid" over the map's zones, modally; true when accepted,
    // with the choice filled in.
    virtual bool runAddFixtureGrid(QWidget* parent, RVModel* model, FixtureGridChoice& choice);

    // "Compare Map Files" for the map file at path against the open map,
    // modally; applied rows reach the host's slotMapChanged, background
    // images the scene. Nothing until that dialog exists.
    virtual void runCompareMap(QWidget* parent, const QString& path, RVModel* model, DialogHost& host,
                               MapGraphicsScene* scene);

    // "Connect to Ruvela" over the open map (path: its file, empty when
    // untitled), modally; it reports to parent's slots of the same names.
    // Nothing until that dialog exists.
    virtual void runRuvela(QWidget* parent, RVModel* model, const QString& path);

    // "Connect to Vantora" over the open map, modally; records it adds reach the
    // window through the map's own signals, and an applied comparison the
    // host's slotMapChanged. Nothing until that dialog exists.
    virtual void runVantora(QWidget* parent, RVModel* model, DialogHost& host);

    // "Characterize 0-10v Fixture" for the adapter fixture pmu, modally; the
    // characterization made and the fixture's reference to it reach the map
    // through the model, which announces the change. Nothing until that dialog exists.
    virtual void runCalibrate10v(QWidget* parent, PMU* pmu, DialogHost& host);

    // "Ping" for the selected fixtures (records of model's map) and sensors (copies), modally;
    // nothing until that dialog exists.
    virtual void runPing(QWidget* parent, const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors,
                         RVModel* model);
    // "Scan for Active Networks", modally.
    virtual void runScanActiveNetworks(QWidget* parent);
    // "Download Log" for the map's fixture record (null: none or several
    // selected; only the cable road then), modally. Nothing until it exists.
    virtual void runDownloadLog(QWidget* parent, RVModel* model, PMU* pmu);

    // "Blink Fixtures" for the selected fixtures (records of model's map, all on one network), modally.
    virtual void runBlink(QWidget* parent, const QList<PMU*>& pmus, RVModel* model);
    // "Blink Network" and "Broadcast Wireless Reset", starting on the network of
    // pmu (may be null); the map's encryption setting fills their lists. Modally.
    virtual void runBroadcastBlink(QWidget* parent, RVModel* model, PMU* pmu);
    virtual void runBroadcastWirelessReset(QWidget* parent, RVModel* model, PMU* pmu);
    // "Manual Control" of the first of pmus (records of model's map), modally; what its
    // close puts back reaches the record by the model's road, a failed restore marks the map.
    virtual void runManualControl(QWidget* parent, const QList<PMU*>& pmus, RVModel* model);
    // "Read Fixture Info" of the first of pmus (records of model's map), modally.
    virtual void runReadRegisters(QWidget* parent, const QList<PMU*>& pmus, RVModel* model);

    // "Site Configuration" loaded from the two records, modally. When accepted
    // (true) both records hold what the form holds and each flag tells whether
    // its record changed since loading; otherwise nothing is touched.
    virtual bool runSiteConfiguration(QWidget* parent, SiteConfiguration& configuration, bool& configurationChanged,
                                      WorldScale& worldScale, bool& worldScaleChanged);

    // "Sync Fixtures with Map" (op 0, sync and force sync) or "Verify Fixtures against Map"
    // (op 1) on the fixtures of the selected uuids preselected, modally; map changes reach the
    // host's slotMapChanged. Nothing until the wizard exists.
    virtual void runPushWizard(QWidget* parent, RVModel* model, int op, const QList<QUuid>& selected,
                               DialogHost& host);
    // "Update Fixture Firmware" for the nodes of the selected uuids preselected, or (specific
    // not null) for that one fixture, modally; map changes reach the host's slotMapChanged.
    // Nothing until the dialog exists.
    virtual void runUpdateFirmware(QWidget* parent, RVModel* model, const QList<QUuid>& selected, PMU* specific,
                                   DialogHost& host);

    // The device and network tools of the main window, modally; each does
    // nothing until its dialog exists. Those given a host send their map
    // changes to its slotMapChanged.
    // The lighting gateway assignment over the listed network ids.
    virtual void runAssignWizard(QWidget* parent, RVModel* model, const QStringList& nwids, DialogHost& host);
    // The command terminal on the one chosen uuid (or none).
    virtual void runCoolTerm(QWidget* parent, const QList<QUuid>& uuids, RVModel* model);
    virtual void runSerializeWQL(QWidget* parent, PMU* pmu, RVModel* model);
    virtual void runDiagnoseFixture(QWidget* parent, PMU* pmu, RVModel* model, bool support);
    // "Reset Items" for the selected uuids (none: only the cable road); map changes reach
    // the host's slotMapChanged.
    virtual void runFactoryReset(QWidget* parent, RVModel* model, const QList<QUuid>& uuids, DialogHost& host);
    // Static addressing of gateways, modally: "Lighting Gateway Addresses" for the
    // Ethernet lighting gateways on the LAN, "Portal 7 Addressing" for a Portal7 on
    // USB. A changed address reaches the host's slotGatewayIPChanged.
    virtual void runStaticGateways(QWidget* parent, DialogHost& host);
    virtual void runStaticPortal7(QWidget* parent, DialogHost& host);
    // The daylight calibrations; they have no parent window.
    virtual void runDaylightBulkCal(RVModel* model, const QList<QUuid>& uuids, MapGraphicsScene* scene,
                                    double radius, DialogHost& host);
    virtual void runDaylightCal(RVModel* model, const QList<QUuid>& uuids, DialogHost& host);

    // Map-wide settings of the host's map, modally; true when accepted. The
    // encryption dialog starts at enabled and leaves its choice there; the
    // generator mode dialog starts at level (percent) and minutes and leaves
    // the accepted values there. Until the dialogs exist they answer not
    // accepted.
    virtual bool runEncryption(DialogHost& host, RVModel* model, bool& enabled);
    virtual bool runGeneratorMode(DialogHost& host, RVModel* model, quint32& level, quint32& minutes);

    // The installed factory; until one is, every dialog answers closed or
    // not accepted.
    static DialogFactory& instance();
    // Installs a factory (not owned); null takes it out again.
    static void install(DialogFactory* factory);
};
