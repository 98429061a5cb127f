#pragma once
// The site map in memory: every record of the open map in one list per kind,
// the map's header records, and the tables through which the views show them.

// Only what the model holds by value is included; the records it lists by
// pointer are declared, so that an edit of one record's header rebuilds the
// sources that use that record, not every source that reaches the model.
#include <QHash>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <atomic>
#include <functional>

#include "mapcreator.h"
#include "mapeditor.h"
#include "rvcontainermodel.h"
#include "rvstatus.h"
#include "siteconfiguration.h"
#include "worldscale.h"

class QColor;
class QDomDocument;
class QDomElement;
class QFile;
class QSortFilterProxyModel;

class FixtureCharacterization;
class Gateway;
class Group;
class Keypad;
class KXItem;
class LevKeypad;
class MapBackgroundImage;
class MapItem;
class MapXmlWriter;
class MBGateway;
class Meter;
class PMU;
class RVNetwork;
class RVRoom;
class RVRule;
class RVZone;
class Sensor;
class SensorGroup;
class UnknownItem;

Q_DECLARE_OPAQUE_POINTER(MapItem*)

class RVModel : public QObject
{
    Q_OBJECT

public:
    using RVOpenStatus = ::RVOpenStatus;
    using RVSaveStatus = ::RVSaveStatus;

    // Kinds of the name rules (isDuplicateName, disambiguateName).
    enum NameKind : int {
        NameFixture = 0,
        NameZone = 1,
        NameGateway = 3,
        NameRoom = 4,
        NameSensorGroup = 9,
        NameGroup = 10,
    };

    RVModel();
    ~RVModel() override;

    // The open map: made on the first call, never destroyed.
    static RVModel* Instance();
    // The process-wide item counter: its value, then advanced by one.
    static quint32 getNextId();

    // Life cycle. A purge begins a new map (mapId).
    bool purge();
    // Which map the records are of: a new number at every purge, so that what a worker began
    // on one map is delivered to no other (the model object itself lives for the whole run).
    quint64 mapId() const { return m_mapId.load(); }
    // GUI thread: records of map were changed outside any dialog (a worker that outlived its
    // dialog delivered); the window takes it as it takes a dialog's sigMapChanged. Nothing
    // when that map is closed already.
    void announceChange(quint64 map);
    bool deleteAllBackgroundImages();
    void createRootGroup();

    // Rows of the table of the kind (the size of that list).
    int listSize(RVContainerModel::Kind kind) const;

    // While a lookup scope is open, the finders of zones by id, rules,
    // groups by id and characterizations, and the members of a zone, answer
    // from an index of the lists built on first use; that of fixtures by
    // uuid from the rows of the uuids found in the scope (below). A scope is opened around
    // work that reads many records and changes none of those lists or keys (a
    // table's reset, a sort, the status count, a paint of the canvas); scopes
    // nest. Only the thread the model lives on opens scopes and reads the
    // index: elsewhere a scope does nothing and the finders walk the lists.
    class LookupScope
    {
    public:
        explicit LookupScope(RVModel* model);
        ~LookupScope();
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;

    private:
        RVModel* m_model;
    };

    // Finders: the first record whose key matches, or null.
    PMU* getPMUbySN(quint64 sn);
    PMU* getPMUbyUUID(const QUuid& uuid);
    // In a lookup scope, the rows of m_pmus whose uuid is this one, in
    // order; false outside a scope.
    bool pmuRowsOfUuid(const QUuid& uuid, QList<int>& rows);
    // In a lookup scope, finds the rows of these uuids in one pass, for the
    // questions about them that follow.
    void findPMUsOfUuids(const QList<QUuid>& uuids);
    PMU* getPMUbyName(const QString& name);
    RVZone* getRVZonebyUUID(const QUuid& uuid);
    RVZone* getRVZonebyID(quint16 zoneId);
    RVZone* getRVZonebyName(const QString& name);
    RVRoom* getRVRoombyUUID(const QUuid& uuid);
    RVRoom* getRVRoombyName(const QString& name);
    RVRule* getRVRulebyUUID(const QUuid& uuid);
    RVNetwork* getRVNetworkByNwid(const QString& nwid);
    Gateway* getGatewayBySN(quint64 sn);
    Gateway* getGatewaybyUUID(const QUuid& uuid);
    Keypad* getKeypadByID(quint32 id);
    Keypad* getKeypadBySN(quint32 sn);
    Keypad* getKeypadByIP(const QString& ip);
    LevKeypad* getLevKeypadByUUID(const QUuid& uuid);
    LevKeypad* getLevKeypadBySN(quint32 sn);
    Meter* getMeterByUUID(const QUuid& uuid);
    Meter* getMeterBySN(quint32 sn);
    MBGateway* getMBGatewayByUUID(const QUuid& uuid);
    MBGateway* getMBGatewayByOldId(quint32 oldId);
    MBGateway* getMBGatewayByIP(const QString& ip);
    MBGateway* getMBGatewayByMACAddress(quint64 mac);
    Sensor* getSensorByUUID(const QUuid& uuid);
    Sensor* getSensorBySN(quint64 sn);
    SensorGroup* getSensorGroupByID(quint64 id);
    SensorGroup* getSensorGroupByName(const QString& name);
    FixtureCharacterization* getFixtureCharacterizationByUUID(const QUuid& uuid);
    MapItem* getLineByID(quint32 id);
    MapItem* getRectByID(quint32 id);
    MapItem* getTextByID(quint32 id);
    MapBackgroundImage* getBackgroundImageByID(quint32 id);
    Group* getGroupByID(quint16 id);
    Group* getGroupByName(const QString& name);
    Group* getGroupByVantoraID(const QString& vantoraId);

    // Counts.
    int nodeCountByZoneId(quint16 zoneId);
    // The fixtures and the sensors of the zone, in list order; while a lookup
    // scope is open, from an index of the lists built on first use.
    QList<PMU*> pmusInZone(quint16 zoneId);
    QList<Sensor*> sensorsInZone(quint16 zoneId);
    int zoneCountByNwId(const QString& nwid);
    int pmuCountByNwId(const QString& nwid);

    // Creating records.
    RVZone* createNewZone();
    bool createRVZone(QUuid& uuid);
    bool createRVZoneFromZone(QUuid& uuid, RVZone* source);
    bool createRVNetwork(const QString& nwid);
    bool createRVRoom(QUuid& uuid);
    bool createGateway(QUuid& uuid);
    bool createKeypad(quint32 id, const QString& name, quint32 sn, const QString& ip, const QString& description);
    bool createLevKeypad(const QUuid& uuid, const QString& name, quint32 sn, const QString& description);
    bool createMBGateway(const QUuid& uuid);
    bool createMeter(const QUuid& uuid);
    bool createSensor(const QUuid& uuid, int type);
    bool createSensorGroup(const QString& name, int type);
    bool createGroup(quint16 firstId, const QString& name);
    MapItem* createLine(quint32& id);
    MapItem* createRect(quint32& id);
    MapItem* createText(quint32& id);
    bool createBackgroundImage(const QString& path, QSize size, QRectF clipRect);
    MapItem* makeCopyOfMapItem(MapItem* item);

    // Adding records the caller made; on false the caller keeps the record.
    bool addPMU(PMU* pmu, const QUuid& zoneUuid, bool skipCheck = false);
    bool addGateway(Gateway* gateway);
    bool addKeypad(Keypad* keypad);
    bool addLevKeypad(LevKeypad* keypad);
    bool addMBGateway(MBGateway* gateway);
    bool addMeter(Meter* meter);
    bool addSensor(Sensor* sensor, bool replace = false);
    bool addFixtureCharacterization(FixtureCharacterization* characterization);
    bool addMapItem(MapItem* item);

    // Taking records out and deleting them. Keys are taken by value: callers
    // often pass a field of the record that the operation destroys.
    bool removePMU(QUuid uuid);
    // Take the record out of the list without deleting it (the caller owns it
    // then), as removePMU does for fixtures; false when it is not here.
    bool removeSensor(QUuid uuid);
    bool removeGateway(QUuid uuid);
    // Puts a gateway that removeGateway took out back at index (clamped to the list), with
    // its uuid; false when the map holds a gateway of its serial number or uuid.
    bool putBackGateway(Gateway* gateway, qsizetype index);
    bool deletePMU(QUuid uuid);
    void deleteAllPMUsForZone(RVZone* zone);
    bool deleteRVZone(QUuid uuid);
    bool deleteRVZone(RVZone* zone);
    bool deleteRVNetwork(QString nwid);
    bool deleteRVRoom(QUuid uuid);
    bool deleteGateway(QUuid uuid);
    bool deleteKeypad(quint32 id);
    bool deleteLevKeypad(QUuid uuid);
    bool deleteMBGateway(QUuid uuid);
    bool deleteMeter(QUuid uuid);
    bool deleteSensor(QUuid uuid);
    bool deleteSensorGroup(quint32 id);
    bool deleteGroupByID(quint16 id);
    bool deleteLine(quint32 id);
    bool deleteRect(quint32 id);
    bool deleteText(quint32 id);
    bool deleteBackgroundImage(quint32 id);
    bool removeMapItem(MapItem* item);

    void setBackgroundImagesScale(double scale);
    void setBackgroundImagesOpacity(double opacity);

    // Names, zone ids, colours and header records.
    quint16 getUniqueZoneId(bool& ok);
    QString uniquePMUName(const QString& text = QString());
    bool isDuplicateName(const QString& name, const void* self, quint64 sn, int kind);
    bool disambiguateName(QString& name, const void* self, int kind);
    bool getColorForPMU(PMU* pmu, QColor& color);
    void getColorForZone(RVZone* zone, QColor& color);
    void setMapEditor(MapEditor& editor);
    void getMapEditor(MapEditor& editor);
    void setMapCreator(MapCreator& creator);
    void getSiteConfiguration(SiteConfiguration& config);
    void setSiteConfiguration(SiteConfiguration& config);
    void getWorldScale(WorldScale& scale);
    void setWorldScale(WorldScale& scale);
    int getAllChildrenOfGroup(quint16 groupId, QList<quint16>& children);
    static QString convertOpenStatusToErrStr(int status);

    // Map file.
    RVOpenStatus open(const QString& path, bool merge);
    // A map received whole, read as open() reads a file: within the same
    // bounds and checked whole before the open map is touched.
    // beforeRecords runs once the bytes are known to be a map (well-formed,
    // document element KXML), just before the records are read.
    RVOpenStatus openBytes(QByteArray bytes, bool merge, const std::function<void()>& beforeRecords = {});
    // The site configuration of a map received whole (the defaults when it
    // has none), read within the same bounds; the open map is not touched.
    RVOpenStatus readSiteConfiguration(QByteArray bytes, SiteConfiguration& config);
    // Why the last open, openBytes or readSiteConfiguration refused its input
    // as a map (not a regular file, too large, nested too deep, not XML, not
    // KXML); empty after one that read it.
    const QString& lastOpenError() const { return m_lastOpenError; }
    // The most bytes a map may have, as a file or received.
    static constexpr qsizetype kMaxMapBytes = qsizetype(256) << 20;
    // The cause given for a map of more than kMaxMapBytes.
    static QString tooLargeError();
    RVOpenStatus parseMapDocument(QDomDocument& doc, bool merge);
    struct MapFrame;
    struct ElementSource;
    RVOpenStatus parseMapDocumentForSiteConfig(QDomDocument& doc, SiteConfiguration& config);
    void fixUpRoom(RVZone* zone);
    RVSaveStatus getModelAsXMLDocument(QString& text, int version);
    RVSaveStatus save(const QString& path);
    // Why the last save or temporary copy was not written (from the file
    // system: no space, read-only, permission); empty after one that was.
    const QString& lastSaveError() const { return m_lastSaveError; }
    // The bytes a save of the map writes now, with the status the save gives.
    QByteArray mapFileBytes(RVSaveStatus& status);
    // The same in two steps: the records' contents are taken now, and the
    // function returned writes those bytes out, on any thread.
    std::function<QByteArray()> mapFileBytesLater(RVSaveStatus& status);
    // Writes bytes to path as a save does: the old file stays until the new
    // one is whole. Safe on any thread; false with the cause in error.
    static bool writeFileBytes(const QString& path, const QByteArray& bytes, bool ownerOnly, QString& error);
    QFile* saveModelIntoTempFile();
    static QString getPathToTempFile();
    void pareFixtureCharacterizations();
    void pareUnusedSensorGroups();
    void updateMapBounds(double x, double y);
    void loadModelFromModel(RVModel* source);
    RVOpenStatus validateModel(bool repair);

    // Exports; the canvas library defines the two exports and the cells, beside
    // the tables whose cells they write.
    RVSaveStatus exportModel(const QString& path);
    RVSaveStatus exportModelForDatabase(const QString& path);
    QString getPMULineItemForDatabaseExport(int row, int column);
    QString getGatewayLineItemForDatabaseExport(int row, int column);
    static QString productName(QObject* record);
    static void productNameAndRevFromProdCode(quint64 code, QString& number, QString& rev);
    static void pmuNameAndRevForDatabaseExport(QObject* record, QString& number, QString& rev);

    // Header records.
    MapCreator m_mapCreator;
    MapEditor m_mapEditor;
    SiteConfiguration m_siteConfiguration;
    WorldScale m_worldScale;

    // Map-wide values.
    bool m_siteConfigurationSet = false;
    bool m_encryptionEnabled = false;
    quint32 m_generatorModeLevel = 100;
    quint32 m_generatorModeTime = 90;
    // Held by a worker thread while it changes a record of the map, and by the map-file
    // writers (save, autosave) while they read the records, so that no record is read
    // half-changed.
    QRecursiveMutex& recordLock() { return m_recordLock; }
    QRecursiveMutex m_recordLock;
    bool m_hasUnpositionedFixtures = false;
    QRectF m_mapBounds;
    qint32 m_mapVersion = 0;

    // Record lists, in order of addition. Drawing items are held by their
    // common item base; the canvas library gives them their kinds.
    QList<Gateway*> m_gateways;
    QList<Group*> m_groups;
    QList<Keypad*> m_keypads;
    QList<LevKeypad*> m_levKeypads;
    QList<RVNetwork*> m_networks;
    QList<RVRoom*> m_rooms;
    QList<RVRule*> m_rules;
    QList<RVZone*> m_zones;
    QList<MBGateway*> m_mbGateways;
    QList<Meter*> m_meters;
    QList<PMU*> m_pmus;
    QList<Sensor*> m_sensors;
    QList<SensorGroup*> m_sensorGroups;
    QList<FixtureCharacterization*> m_fixtureCharacterizations;
    QList<MapItem*> m_lines;
    QList<MapItem*> m_rects;
    QList<MapItem*> m_texts;
    QList<MapBackgroundImage*> m_backgroundImages;
    QList<UnknownItem*> m_unknownItems;
    // Annotation and path elements kept as read while no canvas makes their
    // items; written back in their places.
    QList<UnknownItem*> m_heldElements;

    // Table models (children of the model) and their sorting proxies.
    RVContainerModel* m_gatewayContainerModel = nullptr;
    QSortFilterProxyModel* m_gatewayProxyModel = nullptr;
    RVContainerModel* m_keypadContainerModel = nullptr;
    QSortFilterProxyModel* m_keypadProxyModel = nullptr;
    RVContainerModel* m_levKeypadContainerModel = nullptr;
    QSortFilterProxyModel* m_levKeypadProxyModel = nullptr;
    RVContainerModel* m_pmuContainerModel = nullptr;
    QSortFilterProxyModel* m_pmuProxyModel = nullptr;
    RVContainerModel* m_meterContainerModel = nullptr;
    QSortFilterProxyModel* m_meterProxyModel = nullptr;
    RVContainerModel* m_mbGatewayContainerModel = nullptr;
    QSortFilterProxyModel* m_mbGatewayProxyModel = nullptr;
    RVContainerModel* m_networkContainerModel = nullptr;
    QSortFilterProxyModel* m_networkProxyModel = nullptr;
    RVContainerModel* m_ruleContainerModel = nullptr;
    QSortFilterProxyModel* m_ruleProxyModel = nullptr;
    RVContainerModel* m_sensorContainerModel = nullptr;
    QSortFilterProxyModel* m_sensorProxyModel = nullptr;
    RVContainerModel* m_zoneContainerModel = nullptr;
    QSortFilterProxyModel* m_zoneProxyModel = nullptr;
    RVContainerModel* m_groupContainerModel = nullptr;
    QSortFilterProxyModel* m_groupProxyModel = nullptr;

    // The walking path.
    QList<MapItem*> m_pathPoints;
    QList<double> m_pathPolygonX;
    QList<double> m_pathPolygonY;
    MapItem* m_pathPolygonItem = nullptr;

    // Bookkeeping.
    QList<quint64> m_mergeSkippedZoneIds;
    bool m_bulkUpdate = false;

    // Fixture index for reading a map: built by beginBulkRead(), kept by
    // addPMU/removePMU/purge, dropped by endBulkRead(). The fixture finders
    // use it only while it is active.
    void beginBulkRead();
    void endBulkRead();
    bool m_bulkReadActive = false;
    QHash<QUuid, PMU*> m_bulkPmuByUuid;
    QHash<quint64, PMU*> m_bulkPmuBySn;
    // Every change of m_pmus during a bulk read goes through these.
    void bulkIndexAdded(PMU* pmu);
    void bulkIndexRemoved(PMU* pmu);
    qint32 m_deletedPMUCount = 0;

    // The index of the open lookup scopes; dropped by every list change.
    struct LookupIndex;
    void dropLookupIndex();
    const LookupIndex* lookupIndex();
    const LookupIndex* zoneMemberIndex();
    bool onOwnThread() const;
    int m_lookupScopes = 0;
    LookupIndex* m_lookupIndex = nullptr;

    static quint32 s_nextId;
    static const QColor s_colorArray[9];

    std::atomic<quint64> m_mapId {1};

signals:
    // A change announced by announceChange.
    void signalMapChanged();
    void signalPMUAdded(QUuid uuid);
    void signalPMURemoved(PMU* pmu);
    void signalRVZoneAdded(QUuid uuid);
    void signalRVZoneDeleted(RVZone* zone);
    void signalRVRoomAdded(QUuid uuid);
    void signalRVRoomDeleted(QUuid uuid);
    void signalGatewayAdded(QUuid uuid);
    void signalGatewayDeleted(QString nwid);
    void signalGroupAdded(quint16 id);
    void signalGroupDeleted(quint16 id);
    void signalRVKeypadAdded(quint32 id);
    void signalRVKeypadDeleted(quint32 id);
    void signalLevKeypadAdded(QUuid uuid);
    void signalLevKeypadDeleted(QUuid uuid);
    void signalMBGatewayAdded(QUuid uuid);
    void signalMBGatewayDeleted(QUuid uuid);
    void signalMeterAdded(QUuid uuid);
    void signalMeterDeleted(QUuid uuid);
    void signalRVNetworkAdded(QString nwid);
    void signalRVNetworkUpdated(QString nwid);
    void signalRVNetworkDeleted(QString nwid);
    void signalFixtureAdded(MapItem* item);
    void signalFixtureDeleted(quint32 id);
    void signalLineAdded(MapItem* item);
    void signalLineDeleted(quint32 id);
    void signalRectAdded(MapItem* item);
    void signalRectDeleted(quint32 id);
    void signalSensorAdded(QUuid uuid);
    void signalSensorDeleted(QUuid uuid);
    void signalSensorGroupAdded(quint32 id);
    void signalSensorGroupDeleted(quint32 id);
    void signalTextAdded(MapItem* item);
    void signalTextDeleted(quint32 id);
    void signalBackgroundImageCleared();
    void signalBackgroundImageLoaded(MapBackgroundImage* image);
    void signalPathPointAdded(MapItem* point);

private:
    QString m_lastSaveError;
    QString m_lastOpenError;
    struct ReadFlags;
    RVOpenStatus parseMapElements(const MapFrame& frame, bool merge, ElementSource& elements);
    QList<RVContainerModel*> tablesInResetOrder() const;
    bool readElement(const QDomElement& e, int version, bool merge, ReadFlags& flags);
    void readNetwork(const QDomElement& e, int version, ReadFlags& flags);
    void holdElement(const QDomElement& e, int version);
    void holdPathPoints(const QStringList& coordinates, int version);
    void writeHeldElements(QDomDocument& doc, MapXmlWriter& out, const QString& tag, int version) const;
    RVSaveStatus writeMapFile(MapXmlWriter& out, int version);
    bool writeWhole(const QString& path, bool ownerOnly, RVSaveStatus& status, bool onlyComplete);
    void repairZoneIds();
    KXItem* newReadKeypad(const QString& tag);
    void addReadKeypad(KXItem* record);
    void addReadMBGateway(MBGateway* gateway);
    void addReadMeter(Meter* meter);

    // Destroyed when control next returns to the event loop, or with the model.
    void deferDelete(QObject* record);
    bool sensorGroupInUse(quint64 groupId) const;
    MapItem* createDrawingItem(int kind, QList<MapItem*>& list, quint32& id);
    bool deleteDrawingItem(QList<MapItem*>& list, quint32 id);
    void childrenOfGroup(quint16 groupId, const QList<Group*>& groups, QList<quint16>& children);
};
