#pragma once
// Simulated fixture unit: the device model behind the fixture-unit command
// set. Registers (with the ones a firmware version lacks), the power board,
// the light-bar bus with light bars and batteries, the DALI bus with its
// children, the event logs and EEPROM, the loader memory with its pages, and
// the SerialNet radio module of older units. No transport: handle() takes one
// request line and returns the reply lines; the pty peer, the fake gateway and
// the radio coprocessor's simulated fixtures carry them.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

#include "dalibus.h"
#include "serialnetmodule.h"

namespace fwpeer {

class FixtureUnit
{
public:
    // Firmware 2.1.30 (EZSP radio) unless told otherwise.
    static constexpr quint64 s_defaultFirmware = 0x02011E170C01ull;

    explicit FixtureUnit(quint32 serialNumber = 0x0A123456);

    // Reply lines for one request (without its line end). With echo on, the
    // request itself comes first, as the unit's terminal echoes it.
    QStringList handle(const QString& request);

    void setEcho(bool on);
    void setRegister(quint32 reg, const QString& value);
    QString registerValue(quint32 reg) const;
    bool hasRegister(quint32 reg) const;
    // Every register the unit holds, by number.
    QMap<quint32, QString> registers() const;
    void setName(const QString& name);
    QString name() const;
    quint32 serialNumber() const;
    // A unit of the faulty WQL batch takes a corrected serial number written to register 2
    // (8 digits) and answers under it from then on; other units refuse the write.
    void setSerialWritable(bool on);

    // Firmware version as the fixture record keeps it (major, minor, patch in bits 40-47,
    // 32-39, 24-31, build date below); written to register 0. Registers that firmware lacks
    // answer an error. Major 2 and above has an EZSP radio, older units a SerialNet module.
    void setFirmwareVersion(quint64 version);
    quint64 firmwareVersion() const;
    bool hasEmberRadio() const;
    // Whether this firmware has the register.
    bool firmwareHas(quint32 reg) const;

    // Power board registers ("P", "O", "Q00").
    void setPowerRegister(quint8 reg, quint32 value);
    quint32 powerRegister(quint8 reg) const;
    // A device on the light-bar bus: light bars at locations 0 to 7, batteries at C0 and C2.
    void setBusDevice(quint8 location, quint32 firmwareCode, const QMap<quint8, quint32>& registers = {});
    void removeBusDevice(quint8 location);
    bool hasBusDevice(quint8 location) const;
    quint32 busRegister(quint8 location, quint8 reg) const;
    // Light bars at locations 0 to count - 1 with one firmware version and code; sets register 0x68.
    void setLightBars(int count, quint32 firmwareVersion, quint32 firmwareCode);
    // A light bar at location b (0 to 7) that gets this word in its register 0xA1 enters its
    // bootloader and answers at location 0x40 + b from then on; unset (the default), 0xA1 is a
    // plain register.
    void setLightBarBootloadGuard(quint16 word);
    // Battery registers on a Q-form unit ("Q10").
    void setQBatteryRegister(quint8 reg, quint32 value);

    // DALI children (short address = index). enumerate ("!Y") sets register 0x68 to the count.
    DaliBus dali() const;
    void setDali(const DaliBus& bus);
    int addDaliChild(const DaliChild& child = DaliChild());
    DaliChild daliChild(int index) const;

    // Ambient light sensor (register 0x0059): a read gives ambient(output level of the DALI
    // child, gain index) as four hexadecimal digits; a write of two hexadecimal digits sets
    // the gain index. Without a sensor the register is a plain one.
    using AmbientSensor = std::function<quint32(quint16 level, int gain)>;
    void setAmbientSensor(int child, const AmbientSensor& ambient);
    int ambientGain() const;
    // Ambient light sensor of a fixture's own output: a read of 0x0059 gives level(the value of
    // the temporary active level 0x0026, FFFF until one is written) as six hexadecimal digits.
    // Used where no DALI sensor is set.
    using AmbientByLevel = std::function<quint32(quint16 temporaryLevel)>;
    void setAmbientByTemporaryLevel(const AmbientByLevel& level);
    // Called with each request before the unit handles it, on the thread that hands it over
    // and outside the unit's lock: a test may hold the conversation there.
    using RequestHook = std::function<void(const QString& request)>;
    void setRequestHook(const RequestHook& hook);
    // Gain indices written to 0x0059, oldest first.
    QList<int> ambientGainWrites() const;
    // "!Y" leaves 0x68 at 255 (still enumerating) for the next polls reads of it.
    void setEnumerationBusyPolls(int polls);
    // What "!A" measures (mW), and for how many reads of each of 0x77 to 0x79 it leaves
    // "FFFFFFFF" (not ready). Without this call "!A" leaves them not ready for good.
    void setPowerAnalysisResult(quint32 p0, quint32 p1, quint32 p100, int busyPolls = 0);

    SerialNetModule radio() const;
    void setRadio(const SerialNetModule& module);

    struct LogEntry
    {
        quint32 timestamp = 0;
        quint8 type = 0;
        quint8 state = 0;
    };
    void addLogEntry(const LogEntry& entry);
    int logSize() const;
    // Ember log: entry texts and the extents "K" reports.
    void setEmberLog(const QStringList& entries, quint16 tail, quint16 head, quint16 powerUp);
    void setEepromWord(quint16 address, quint16 value);
    // Resets received: "!U", "!L", "!K", "!C".
    int resets(const QString& request) const;

    // Bytes of the loader image received so far through page writes (gaps read FF).
    QByteArray image() const;
    int pagesWritten() const;
    // Requests received, oldest first.
    QStringList requests() const;
    int networkChanges() const;
    // Network registers as they stood at the last network change.
    struct NetworkChange
    {
        QString request;
        QString panid, chmask, shortAddress, role, key;
    };
    NetworkChange lastNetworkChange() const;
    int bootloads() const;
    // Bootload requests ("!B", "!M", "!P..."), oldest first.
    QStringList bootloadRequests() const;
    // Reboots of the processor ("!R") or the radio ("!W").
    int reboots() const;
    int powerAnalyses() const;

    // Milliseconds of the test's clock. With one set, the uptime register 0x0C counts whole
    // seconds on it (hexadecimal) from startSeconds, and starts again from 0 at a processor
    // bootload ("!B").
    void setClock(std::function<qint64()> nowMs, quint32 startSeconds = 100);
    // After any other bootload the loader is busy for ms on that clock: register 0x7C reads
    // "01" until then, and "00" after.
    void setBootloadBusyMs(int ms);
    // The version (major << 16 | minor << 8 | patch) the unit runs after each successful
    // bootload, the image's or another the test picks; 0 (the default) keeps the versions.
    // "!B" sets the firmware version (register 0, build date kept), "!M" the radio's
    // (register 0x9B), "!P" or "!P00" on a unit without DALI children the power board's
    // (power register 1), "!Pd" light bar d's (registers 3 and 4), "!PC0", "!PC2" and "!P10"
    // a battery's (registers 1, 3 and 4), "!Pxx" on a unit with DALI children child xx's
    // (memory bank 0 at 9: one digit each for major, minor and patch).
    void setVersionAfterBootload(quint32 release);

private:
    struct BusDevice
    {
        quint32 code = 0;
        QMap<quint8, quint32> registers;
    };

    QStringList answer(const QString& request);
    QStringList answerRegister(const QString& head, const QString& value, bool hasValue);
    QStringList answerBus(const QString& request, const QString& head, const QString& value, bool hasValue);
    QStringList answerBang(const QString& request);
    // The loaded version goes where the bootload request sends it.
    void takeVersion(const QString& request);
    qint64 nowMs() const;
    QByteArray imageLocked() const;
    bool firmwareHasLocked(quint32 reg) const;

    mutable QMutex m_lock;
    quint32 m_serial;
    quint64 m_firmware = s_defaultFirmware;
    bool m_echo = false;
    bool m_serialWritable = false;
    int m_lightBarGuard = -1;
    QMap<quint32, QString> m_registers;
    QString m_name;
    QMap<quint8, quint32> m_power;
    QMap<quint8, BusDevice> m_bus;
    QMap<quint8, quint32> m_qBattery;
    DaliBus m_dali;
    int m_ambientChild = 0;
    AmbientSensor m_ambient;
    AmbientByLevel m_ambientByLevel;
    RequestHook m_requestHook;
    int m_ambientGain = 0;
    QList<int> m_ambientGainWrites;
    SerialNetModule m_radio;
    QList<LogEntry> m_log;
    QStringList m_emberLog;
    quint16 m_emberExtents[3] = {0, 0, 0};
    QMap<quint16, quint16> m_eeprom;
    QMap<QString, int> m_resets;
    QMap<quint16, QByteArray> m_pages;
    int m_pageWrites = 0;
    QStringList m_requests;
    int m_networkChanges = 0;
    NetworkChange m_lastChange;
    QStringList m_bootloads;
    int m_reboots = 0;
    int m_powerAnalyses = 0;
    int m_enumerationBusyPolls = 0;
    int m_enumerationBusyLeft = 0;
    bool m_hasPowerResult = false;
    quint32 m_powerResult[3] = {};
    int m_powerBusyPolls = 0;
    int m_powerBusyLeft[3] = {};
    std::function<qint64()> m_now;
    qint64 m_bootMs = 0;
    quint32 m_uptimeStart = 0;
    int m_busyMs = 0;
    qint64 m_busyUntilMs = 0;
    quint32 m_loadedVersion = 0;
};

}  // namespace fwpeer
