#pragma once
// The fixture record: identity, the settings the map wants, the values last
// read from the device, and the device operations its transports implement.

#include <QColor>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUuid>

#include "kxdebug.h"
#include "kxitem.h"
#include "mapplacement.h"

class FixtureCharacterization;
class Gateway;
class PMU_Remote;
class RVModel;
class RVRule;
class RVZone;

// One entry of the event log of a unit whose radio is not an EZSP radio.
struct logEntry
{
    quint64 timestamp = 0;  // seconds since 1970-01-01 00:00 UTC
    quint8 eventType = 0;
    quint8 eventState = 0;
};

class PMU : public KXItem, public MapPlacement
{
    Q_OBJECT

public:
    PMU();
    // With this uuid in place of a new one (a record about to be read takes its own).
    explicit PMU(const QUuid& uuid);
    ~PMU() override;

    static QString getXmlTag() { return QStringLiteral("PMU"); }

    bool toDomElementWorker(QDomElement element, int version) override;
    bool writesAttributeList() const override { return true; }
    bool toAttributesWorker(QList<Attribute>& out, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    // Device operations; the transports implement the pure ones.
    virtual KXResult readProtocolVersion(QString& version) = 0;
    virtual KXResult setAutoNet(int on) = 0;
    virtual void setGateway(Gateway* gateway) = 0;
    virtual KXResult toPhysicalFixture(RVModel* model, PMU_Remote* mapRecord);
    virtual KXResult fromPhysicalFixtureSimple();
    virtual KXResult fromPhysicalFixture();
    virtual KXResult readBatteryBackupInfo();
    virtual KXResult readLightbarFirmwareVersions(PMU* mapRecord);
    virtual KXResult getRegister(unsigned long reg, unsigned long& value) = 0;
    virtual KXResult setRegister(unsigned long reg, unsigned long value, bool verify) = 0;
    virtual KXResult getRegister(unsigned long reg, QString& value) = 0;
    virtual KXResult setRegister(unsigned long reg, const QString& value) = 0;
    virtual KXResult getPowerRegister(unsigned char reg, unsigned long& value) = 0;
    virtual KXResult setPowerRegister(unsigned char reg, unsigned long value) = 0;
    virtual KXResult getLightBarFirmwareCode(unsigned char bar, unsigned long& code) = 0;
    virtual KXResult getLightBarRegister(unsigned char bar, unsigned char reg, unsigned long& value) = 0;
    virtual KXResult setLightBarRegister(unsigned char bar, unsigned char reg, unsigned long value) = 0;
    virtual KXResult getBatteryFirmwareCode(unsigned char battery, unsigned long& code) = 0;
    virtual KXResult getBatteryRegister(unsigned char battery, unsigned char reg, unsigned long& value) = 0;
    virtual KXResult getText(QString& text) = 0;
    virtual KXResult setText(const QString& text) = 0;
    virtual KXResult getLogEntry(int index, logEntry& entry) = 0;
    virtual KXResult getEmberLogEntry(int index, QString& entry) = 0;
    virtual KXResult resetUsage() = 0;
    virtual KXResult resetLog() = 0;
    virtual KXResult resetNewLog() = 0;
    virtual KXResult reboot() = 0;
    virtual KXResult rebootWireless() = 0;
    virtual KXResult changeNetwork(int role, unsigned long long panid, unsigned long chmask,
                                   unsigned int shortAddress, bool form) = 0;
    virtual KXResult setBootloaderImagePage(unsigned short page, const QString& data) = 0;
    virtual KXResult getBootloaderImageChecksum(unsigned long length, unsigned long& checksum) = 0;
    virtual KXResult bootloadPIC() = 0;
    virtual KXResult bootloadWireless() = 0;
    virtual KXResult bootloadPower() = 0;
    virtual KXResult bootloadLightBar(unsigned int bar) = 0;
    virtual KXResult bootloadPGEDriverBoard(unsigned int board) = 0;
    virtual KXResult bootloadBattery(unsigned int battery) = 0;
    virtual KXResult enumerateKXA() = 0;
    virtual KXResult analyzePowerForKXA() = 0;
    virtual KXResult readDaliMemoryBank(unsigned char child, unsigned char bank, unsigned char offset,
                                        unsigned char length, QString& reply) = 0;
    virtual KXResult writeDaliMinDim(unsigned char child, int minimum, QString& reply);
    virtual KXResult readDaliMinDim(QString& reply) = 0;
    virtual KXResult writeDaliDimCurve(unsigned char child, QList<int>& curve, QString& reply) = 0;
    virtual KXResult setup_set_dtr(unsigned char value, QString& reply) = 0;
    virtual KXResult setup_set_dtr1(unsigned char value, QString& reply) = 0;
    virtual KXResult dali_command(unsigned char child, unsigned char command, unsigned char kind,
                                  QString& reply) = 0;
    // Reads the minimum level of one DALI child back into m_EEDaliMinDim (child 0: readDaliMinDim).
    virtual KXResult readDaliChildMinDim(unsigned char child, QString& reply);

    // Device synchronisation.
    KXResult zoneTempToPhysicalFixture(RVZone* zone, PMU_Remote* mapRecord);
    // Writes the next network into the device and gives the transport its network-change command.
    KXResult prepareToChangeNetwork(int role, unsigned long long panid, unsigned long chmask,
                                    unsigned int shortAddress, QString& command, bool form);
    KXResult getPowerUUID(QUuid& uuid);
    KXResult setPowerUUID(const QUuid& uuid);
    // The delay register's value for a rule delay: below the device's minimum it is 0.
    quint16 deviceDelayFor(quint64 ruleDelay) const;
    // Bus location of light bar i.
    static quint8 lightBarLocation(int i);
    // Written to light-bar register 0xA2 after a setting, so that the light bar keeps it.
    static constexpr unsigned long s_lightBarStoreCode = 0x5AA5;

    // DALI children and adapter dimming curves.
    bool allChildrenAreKXAFACA() const;
    bool writeAllDaliChildrenMinDim(int minDim, bool force);
    bool writeAllDaliChildrenCurve(QList<int> curve, bool force);
    KXResult writeDaliMinDimForKXAV(int minDim);
    static quint16 convertFromDaliMinDimToRegisterMinDim(quint16 d);
    static quint16 convertFromRegisterMinDimToDaliMinDim(quint16 r);
    KXResult writeFixtureCharacterizationCurveForKXAV(const QList<int>& curve);
    KXResult getDimCurveFromRegisters();
    KXResult readDaliDimCurve(unsigned char child, QString& reply);
    KXResult writeDaliFadeTime(unsigned char child, unsigned char fadeTime, QString& reply);
    KXResult writeDaliHardwareLevel(unsigned char child, quint16 level, QString& reply);
    KXResult dali_get_power_meter(unsigned char child, float& watts, QString& reply);
    bool daliDimCurveNeedsSync(RVModel* model) const;

    // Serial number as at least 8 upper-case hexadecimal digits.
    QString getEESNStr() const;
    void doSignalXYPositionChanged() override;
    // The zone colour the fixture's item is filled with.
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& color);

    bool isCoordinationMaster() const { return m_flags & 0x1; }
    void setIsCoordinationMaster(bool on) { setFlag(0x1, on); }
    bool disabled() const { return m_flags & 0x8; }
    void setDisabled(bool on) { setFlag(0x8, on); }
    bool isSensorOnly() const { return m_flags & 0x200; }
    void setSensorOnly(bool on) { setFlag(0x200, on); }
    bool isNonDimming() const { return m_flags & 0x400; }
    void setNonDimming(bool on) { setFlag(0x400, on); }

    // The fixture has an Ember (EZSP) radio: by firmware version, else by serial number.
    bool isEmber() const;
    // An adapter or light-module kind that takes DALI children or a curve.
    bool supportsKXACalibration() const;
    // The fixture can work on an encrypted network.
    bool supportsEncryption() const;
    bool needsKXACalibration() const;
    bool usesFixtureCharacterization() const;
    bool ambientSensorCalibrated() const { return m_flags & 0x2; }
    void setAmbientSensorCalibrated(bool on) { setFlag(0x2, on); }
    bool getEEDaylightHarvestingEnabled() const { return m_flags & 0x4; }
    void setEEDaylightHarvestingEnabled(bool on) { setFlag(0x4, on); }
    bool analogDimmingEnabled() const { return m_flags & 0x4; }
    void setAnalogDimmingEnabled(bool on) { setFlag(0x4, on); }
    bool useAmbientSensor() const { return m_flags & 0x10; }
    void setUseAmbientSensor(bool on) { setFlag(0x10, on); }
    bool usesGeneratorLevels() const { return m_flags & 0x100; }
    void setUseGeneratorLevels(bool on) { setFlag(0x100, on); }
    bool supportsDaylightHarvesting() const { return m_supportsDaylightHarvesting; }
    bool hasPowerFW() const { return m_hasPowerFW; }
    bool hasOldPowerFW() const { return m_hasOldPowerFW; }
    bool hasWirelessFW() const { return m_hasWirelessFW; }
    void getEEDaliDimCurve(QList<int>& curve) const { curve = m_EEDaliDimCurve; }
    void setEEDaliDimCurve(QList<int>& curve) { m_EEDaliDimCurve = curve; }

    void setLastCommandSucceeded(bool ok);
    bool lastCommandSucceeded() const { return m_lastCommandState == 2; }
    void setDaliChildCount(unsigned char count) { m_daliChildCount = count > 16 ? 16 : count; }
    void setNumLightBars(quint32 count) { m_numLightBars = count > 16 ? 0 : count; }
    unsigned int getDaliChildSerialNumber(unsigned char n) const;
    unsigned long long getDaliChildProdCode(unsigned char n) const;
    bool setDaliChildSerialNumber(unsigned char n, unsigned int sn);
    bool setDaliChildProdCode(unsigned char n, unsigned long long code);

    // Text forms of the device values.
    QString getEEfwRevDateStr() const;
    QString getEEPowerFWStr() const;
    QString getEEWirelessFWStr() const;
    QString getEEhwRevStr() const;
    QString getEELightBarFWVersionStr() const;
    QString getEELightBarFwCodeStr() const;
    QString getEEBatterySNStr() const;
    QString getEEBatteryFWVersionStr() const;

    // Re-derives the platform kind from product code, firmware code and serial.
    void prodCodeWasUpdated();

    // Rules derived from the fields.
    bool supportsDimRamp() const;
    bool supportsGeneratorMode() const;
    // 0 never read, 1 matches the map, 2 differs, 3 calibration outstanding, 4 last command failed.
    int getCommState(RVModel* model) const;
    // The same, with the zone of m_zoneId that the caller already found
    // (model->getRVZonebyID(m_zoneId)).
    int getCommState(RVModel* model, const RVZone* zone) const;
    // The same against copies of what the map holds: the zone, its rule, the fixture's
    // characterization (null: none compared) and the map's generator-mode level and time.
    int getCommState(const RVZone* zone, const RVRule* rule, const FixtureCharacterization* characterization,
                     quint32 generatorLevel, quint32 generatorTime) const;
    int getIcon(RVModel* model) const;
    unsigned long swDimFromHwDim(unsigned long hw) const;
    unsigned long hwDimFromSwDim(unsigned long percent) const;

    static bool isBadWQLSerial(const unsigned long sn, const unsigned long prodCode);
    static bool isConvertedFromBadWQLSerial(const unsigned long sn);
    static unsigned long convertOldWQLSerialToNew(const unsigned long sn, const unsigned long prodCode);
    static unsigned long convertNewWQLSerialToOld(const unsigned long sn);

    // Read by every paint of the fixture's item (its state against the map,
    // its outline and badges): kept together so that a paint touches few
    // cache lines of the record; the later ones only for some kinds.
    quint64 m_EEsn = 0;
    quint64 m_EEfwRevDate = 0;
    quint64 m_EEminDim = 0xFFFFFFFF;
    quint64 m_minDelay = 30;
    qint32 m_lastCommandState = 2;
    quint32 m_flags = 0;
    quint16 m_zoneId = 0;
    quint16 m_EEactive = 0;
    quint16 m_EEinactive = 0;
    quint16 m_EEdelay = 0;
    bool m_tbv = false;
    bool m_mapDaylight = false;
    bool m_isKXA = false;
    bool m_isKXAV = false;
    bool m_isKXAV_S_01 = false;
    bool m_isDaliKind15 = false;
    bool m_isDaliKind16 = false;
    bool m_isQPM = false;
    bool m_isGen3 = false;
    bool m_isPic5DC00001 = false;
    bool m_supportsDaylightHarvesting = false;
    quint8 m_daliChildCount = 0;
    quint8 m_expectedDaliChildCount = 0;
    quint8 m_powerMeterMethod = 255;
    QString m_networkId;
    QString m_mapName;
    QString m_EEname;
    quint32 m_EErampUpSpeed = 0;
    quint32 m_EErampDownSpeed = 0;
    quint32 m_EEgenOutput = 0xFFFF;
    quint32 m_EEgenTime = 0xFFFF;
    qint32 m_isenseThreshold = 0xFFFF;
    quint32 m_powerAt0 = 0xFFFFFF;
    quint32 m_powerAt1 = 0xFFFFFF;
    quint32 m_powerAt100 = 0xFFFFFF;
    quint32 m_mapAmbActLev = 0xFFFFFF;
    quint32 m_EEAmbActLev = 0xFFFFFF;
    quint32 m_mapAmbInactLev = 0xFFFFFF;
    quint32 m_EEAmbInactLev = 0xFFFFFF;
    quint32 m_mapAmbEnvGain = 0x7FFF;
    quint32 m_EEAmbientEnvironmentGain = 0x7FFF;
    quint32 m_mapAmbOffHyst = 0x7FFF;
    quint32 m_EEAmbOffHyst = 0x7FFF;
    quint32 m_mapAmbOnHyst = 0;
    quint32 m_EEAmbOnHyst = 0;
    QList<PMU*> m_nearbyPMUs;
    QMutex m_mutex;
    QUuid m_uuid;
    QString m_description;
    Gateway* m_gateway = nullptr;
    quint64 m_EEpicFwCode = 0;
    QString m_EEwirelessFW;
    quint64 m_EEwirelessFwCode = 0;
    quint64 m_EEpowerFW = 0;
    quint64 m_EEpowerFwCode = 0;
    quint64 m_EELightBarFWVer[16] = {};
    quint64 m_EELightBarFwCode[16] = {};
    quint64 m_EEBatterySN[2] = {};
    quint64 m_EEBatteryFWVer[2] = {};
    quint64 m_EEprodCode = 0;
    quint64 m_EEhwRev = 0;
    quint64 m_EEbuildTime = 0;
    quint8 m_EEeepromSizeLog2 = 0;
    quint16 m_groupId = 0;
    quint16 m_wsrc = 0;
    qint32 m_networkRole = 0;
    QString m_dhMeterUnits;
    quint32 m_dhAmb0 = 0;
    quint32 m_dhAmb1 = 0;
    quint32 m_dhAmb100 = 0;
    quint32 m_dhMeter1 = 0;
    quint32 m_dhMeter100 = 0;
    quint32 m_mapDhActiveTargetLevel = 0;
    quint32 m_EEDhActiveTargetLevel = 0;
    quint32 m_mapDhInactiveTargetLevel = 0;
    quint32 m_EEDhInactiveTargetLevel = 0;
    quint32 m_batteryBackupLightLevel = 0;
    bool m_hasPowerFW = false;
    bool m_hasOldPowerFW = false;
    bool m_hasWirelessFW = false;
    bool m_isGen4 = false;
    bool m_isGen2Ember = false;
    bool m_qpmIs010V = false;
    QString m_platformName;
    // Display name of the product, filled in once by the fixtures table.
    QString m_productName;
    quint32 m_numLightBars = 0;
    quint32 m_numBatteries = 0;
    quint32 m_daliChildSN[16] = {};
    quint64 m_daliChildProdCode[16] = {};
    QUuid m_fixtureCharacterizationUuid;
    qint32 m_EEDaliMinDim = 0;
    QList<int> m_EEDaliDimCurve;
    qint32 m_transportKind = 0;
    qint32 m_catalogIsenseThreshold = 0xFFFF;

signals:
    void signalXYPositionChanged(QUuid uuid);

protected:
    std::unique_ptr<LaterAttributes> attributesLaterWorker(int version) override;
    // The record's "type" attribute, the first of its list; none when empty.
    virtual QString attributeType() const { return QString(); }

private:
    struct Values;
    void takeValues(Values& v) const;

    QColor m_fillColor;
    // Level of an old file's 16-bit level scale on the hardware scale.
    quint16 levelFromOldScale(quint16 value, int version) const;
    RVOpenStatus readVersion7Values();
    void setFlag(quint32 bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    // The two halves of getCommState: what is decided before the zone is
    // needed (-1 when nothing is), and the rest against the zone.
    int commStateWithoutZone() const;
    int commStateInZone(RVModel* model, const RVZone* zone) const;
    int commStateInZone(const RVZone* zone, const RVRule* rule, const FixtureCharacterization* characterization,
                        quint32 generatorLevel, quint32 generatorTime) const;
};
