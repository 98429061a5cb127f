#pragma once
// The firmware update of one node, step by step: the package check, the image
// upload in pages, the checksum compare, the bootload into its target and the
// version check. Both firmware workers (through a gateway or the adapter, and
// on a USB cable) own one and call it on their own thread; it talks to the
// node through its fixture or sensor record and reports by its signals, which
// the worker passes on to its page. Every wait goes through the clock and ends
// at the worker's stop flag.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

#include "kxdebug.h"

class KXClock;
class PMU;
class RVModel;
class Sensor;
struct firmware_image;
struct firmware_package;

class FirmwareUpdateSteps : public QObject
{
    Q_OBJECT

public:
    // Which firmware of the node is updated (the firmware codes file's target texts).
    enum FirmwareTarget : unsigned {
        FW_NONE = 0,
        FW_PIC_LIVE = 1,
        FW_PIC_RESCUE = 2,
        FW_WIRELESS = 3,
        FW_POWER = 4,
        FW_EMBER = 5,
        FW_LIGHT_BAR = 6,
        FW_BATTERY_BACKUP = 7,
        FW_PGE_DRIVER = 8,
        FW_BB2_PIC = 9,
        NORDIC = 10,
        HYV_NXP = 11,
    };
    // Through a gateway or the adapter (fixtures and sensors), or one fixture on a cable,
    // whose texts and retries differ here and there.
    enum class Road { Gateway, Cable };

    explicit FirmwareUpdateSteps(Road road = Road::Gateway, QObject* parent = nullptr);
    ~FirmwareUpdateSteps() override;

    // The worker's stop flag (cancelRequested) and clock; none: never cancelled, current().
    void setStopFlag(const std::atomic<bool>* flag) { m_stop = flag; }
    void setClock(KXClock* clock) { m_clock = clock; }
    KXClock* clock() const;
    bool cancelled() const { return m_stop && m_stop->load(); }
    // Record changes run through this (default: under the map's record lock, or directly).
    void setRecordChanger(std::function<void(const std::function<void()>&)> changer);
    // Marks the map's record of a node whose image went in (a sensor's: the fixture's copy
    // carries its own mark). Default: the record of m_model, changed through the changer.
    void setMapMarker(std::function<void(quint64 serial)> marker) { m_mapMarker = std::move(marker); }
    // The channel part of the log prefix: "USB" or the gateway's network id; the cable has none.
    void setChannelName(const QString& name) { m_channelName = name; }
    // The node being updated: a fixture, or else a sensor transport; neither owned.
    void setNode(PMU* fixture, Sensor* sensor);

    // One node's update, gateway road: true when it was updated; its serial then left
    // m_remainingSerials and sigNodeSucceeded went out.
    bool updateNode();

    // Reads the node's versions and codes into its record; refuses firmware too old.
    bool fetchNodeVersionsAndCodes();
    // Picks the package's image for this node into m_image.
    bool verifyFirmwarePackage();
    // "major.minor.patch (yyyy-MM-dd)" of a packed version; the date empty when not valid.
    static void convertVerToVerStr(quint64 version, QString& text);
    // "%1.%2.%3" of bits 31-24, 23-16 and 15-8, or "N/A" for 0.
    static QString componentVersionText(quint64 v);
    // Version text of a DALI memory bank reply: its digits joined by dots, a leading 0 left out.
    static QString daliVersionText(const QString& reply);

    // True: skip the fixture (on battery power, or not reachable).
    bool checkFixtureBatteryStatus();
    void prepareUploadBuffer(const firmware_image* image);
    void freeUploadBuffer();
    const QByteArray& uploadBuffer() const { return m_uploadBuffer; }
    quint64 bufferLength() const { return quint64(m_uploadBuffer.size()); }
    bool setTempThrottlingRegisters();
    bool enableFixtureWirelessWatchdog();
    bool uploadDataToNode();
    static KXResult getPmuPowerUptime(PMU* fixture, quint64& uptime);
    static KXResult getSensorPowerUptime(Sensor* sensor, quint64& uptime);
    // Waits until register 124 reads 0; false when it never read non-zero first, or cancelled.
    bool waitForDaliBootload();
    // Waits for a node whose uptime drops below before (it rebooted).
    bool attemptReconnect(quint64 uptimeBefore);
    void sleepWithProgress(int seconds);
    // The process log level back to the setting logLevel; the worker calls it once, at its end.
    void restoreLogLevel();

    // Parts of updateNode the cable worker runs inline.
    bool bootloadTarget(QString& error);
    // Version check; readFailed when a read failed (reported in red).
    bool checkNewVersion(QString& error, bool& readFailed);
    bool compareChecksums(quint32 localChecksum, QString& error);
    // A bootload command of the current node's update was taken: its image is in.
    bool bootloadAccepted() const { return m_bootloadAccepted; }
    void setBootloadAccepted(bool accepted) { m_bootloadAccepted = accepted; }

    // Waits ms on the clock; false when the stop flag ended it.
    bool sleepMs(int ms);

    // Log lines, prefixed with the node's serial and the channel. Only a node's first red line
    // is shown; its later ones go to the log file (m_redReportedNodes).
    void printToLog(const QString& text);
    void printToLogGreen(const QString& text);
    void printToLogRed(const QString& text);

    // Set by the worker before the run.
    unsigned m_target = FW_NONE;
    unsigned m_newVersion = 0;  // major << 16 | minor << 8 | patch
    QString m_versionText;
    firmware_package* m_package = nullptr;
    firmware_image* m_image = nullptr;  // replaced by each node's own image
    RVModel* m_model = nullptr;

    // The node and what was found out about it.
    PMU* m_fixture = nullptr;
    Sensor* m_sensor = nullptr;
    int m_batteryCount = 0;
    // A sensor record keeps no firmware code: it is read into here.
    quint64 m_sensorFwCode = 0;

    // Bookkeeping over the nodes of a run.
    QList<quint32> m_remainingSerials;
    QList<quint32> m_redReportedNodes;
    std::atomic<int> m_secondsRemaining {0};
    int m_sumSeconds = 0;
    int m_nodesDone = 0;

signals:
    // The bool: log file only.
    void sigPrintToLog(const QString& text, bool logFileOnly);
    void sigPrintToLogGreen(const QString& text, bool logFileOnly);
    void sigPrintToLogRed(const QString& text, bool logFileOnly);
    void sigQProgressBarSetMaximum(int maximum);
    void sigQProgressBarSetValue(int value);
    void sigNodeSucceeded(unsigned int serial);
    void sigNewFirmware(unsigned long serial, unsigned long long version);

private:
    quint32 nodeSerial() const;
    QString logPrefix() const;
    void changeRecord(const std::function<void()>& change);
    // The node's map record is to be verified: its image was written.
    void markForVerify();
    // "node" on the gateway road, "fixture" on the cable.
    QString nodeWord() const;

    bool firmwareCodeAndVersion(QString& typeName, quint64& code, QString& current);

    Road m_road;
    const std::atomic<bool>* m_stop = nullptr;
    KXClock* m_clock = nullptr;
    std::function<void(const std::function<void()>&)> m_changer;
    std::function<void(quint64 serial)> m_mapMarker;
    QString m_channelName;
    QByteArray m_uploadBuffer;
    // A bootload command of this node's update was taken: its image is in.
    bool m_bootloadAccepted = false;
};
