#pragma once
// A lighting gateway without a radio: device commands go by serial number to
// simulated units (fixtures, sensors, keypads), and every command is recorded
// with the time-out it was sent with. A unit that does not answer costs no
// waiting: the command fails at once as a timed-out one would. Joins and
// leaves go in the same trace, each entry timed on the gateway's clock, and
// joins to networks the test names are refused.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "fixtureunit.h"
#include "fixtureunitscript.h"
#include "gateway.h"

class KXClock;

namespace fwpeer {

class FakeGateway : public Gateway
{
public:
    struct Command
    {
        // Device commands carry sn and text; joins and leaves the network id in networkId.
        enum Kind { Device, Join, JoinRefused, Leave };
        Kind kind = Device;
        quint64 sn = 0;
        QString text;
        int prefixLength = 0;
        bool isRetry = false;
        bool isEmber = false;
        int timeoutMs = 0;  // the time-out the command was sent with
        Qt::HANDLE thread = nullptr;
        QString networkId;
        qint64 timeMs = 0;  // steady time on the gateway's clock
        quint64 seq = 0;    // order over every fake gateway of the process
    };

    // Type TypeTCPEmber or TypeUSBEmber makes it count as an EZSP gateway.
    explicit FakeGateway(int type = TypeTCPEmber, const QString& networkId = QStringLiteral("A01"));
    ~FakeGateway() override;

    // A unit answers for its serial number; the gateway owns it.
    FixtureUnit& addUnit(quint32 serialNumber);
    // A unit shared with other gateway objects, as one module is made again after a reconnect.
    void addUnit(const std::shared_ptr<FixtureUnit>& unit);
    FixtureUnit* unit(quint64 serialNumber);
    // The unit is on network nwid: it hears the gateway only while it is joined there, and a
    // network change it takes moves it to the network its registers name (0x3B, 0x3C).
    void placeUnit(quint64 serialNumber, const QString& nwid);
    QString networkOf(quint64 serialNumber) const;
    // Misbehaviour for every unit behind this gateway.
    FixtureUnitScript& script() { return m_script; }
    // Misbehaviour of one unit, looked at before the gateway's; shared with other gateway objects.
    void setUnitScript(quint64 serialNumber, std::shared_ptr<FixtureUnitScript> script);

    // Called on the sending thread before each device command is answered, outside the
    // gateway's lock: a unit that takes as long as the hook does.
    using CommandHook = std::function<void(quint64 sn, const QString& command)>;
    void setCommandHook(CommandHook hook);
    // Called on the leaving thread before a leave is answered, outside the gateway's lock: a
    // gateway that takes as long as the hook does to answer its leave. Set before use.
    void setLeaveHook(std::function<void()> hook) { m_leaveHook = std::move(hook); }

    // Clock of the trace times (KXClock::current() when none is set).
    void setClock(KXClock* clock) { m_clock = clock; }
    // A unit silent past the time-out is reported as failure (the default) or, as the Ethernet
    // gateway reports it, as a time-out. Set before use.
    void setSilenceReportedAsTimeout(bool timeout) { m_silenceTimesOut = timeout; }
    // Joins to this network fail from now on (router and coordinator alike).
    void refuseJoin(const QString& networkId);
    // Router joins to this network report a bifurcated network (two segments heard).
    void bifurcate(const QString& networkId);
    // Device commands that begin with prefix wait, whatever the caller's stop flag says, until
    // release() (or, as a safety net, a minute of real time): a unit that ignores a cancel.
    void hold(const QString& prefix);
    void release();
    // Commands waiting in a hold now.
    int held() const;

    // Everything sent, joins and leaves included, oldest first.
    QList<Command> commands() const;
    // Device command texts sent to one serial number, oldest first.
    QStringList commandTexts(quint64 serialNumber) const;
    void clearCommands();

    QString getProtocolName() const override { return QStringLiteral("Fake"); }
    KXResult getProtocolVersion(QString& version) override;
    KXResult getProtocolVersionFromPMU(PMU* pmu, QString& version) override;
    KXResult openConnection() override { return KXResult::Success; }
    KXResult closeConnection() override { return KXResult::Success; }
    KXResult reset() override { return KXResult::Success; }
    bool isResponsive() override { return true; }
    bool isRealGateway() override { return true; }
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override;
    KXResult leaveNetwork() override;
    KXResult discoverPMUs(quint8 a, quint8 b, quint8 c) override;
    using Gateway::issuePMUCommand;
    KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength, bool isRetry,
                             bool isEmber) override;
    KXResult broadcastCommand(const QString& command, quint8 radius) override;
    int getLastRSSI(quint16) override { return -40; }

private:
    mutable QMutex m_lock;
    QMap<quint64, std::shared_ptr<FixtureUnit>> m_units;
    QList<Command> m_commands;
    QStringList m_broadcasts;
    FixtureUnitScript m_script;
    QStringList m_refused;
    QMap<quint64, QString> m_placed;  // units that keep to their network
    QMap<quint64, std::shared_ptr<FixtureUnitScript>> m_unitScripts;
    QString m_joined;                 // the network joined, empty when none
    QStringList m_bifurcated;
    QString m_holdPrefix;
    bool m_holding = false;
    int m_held = 0;
    QWaitCondition m_released;
    std::atomic<KXClock*> m_clock {nullptr};
    CommandHook m_hook;  // set before the gateway is used
    bool m_silenceTimesOut = false;
    std::function<void()> m_leaveHook;
};

}  // namespace fwpeer
