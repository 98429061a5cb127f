#pragma once
// Finds the lighting gateways that a run's fixtures need: built straight from
// the map when every one has a fixed address, else by rounds of UDP discovery
// on the machine's Ethernet interfaces. Shared by the sync run, the bulk
// daylight calibration and the firmware update; each passes its own round
// length and count. Rounds run on clock timers, so tests move them on.

#include <QList>
#include <QObject>
#include <QPointer>

class DiscoveryAgent;
class Gateway;
class KXClockTimer;
class PMU;
class PressWork;
class QWidget;
class RVModel;

class GatewayDiscovery : public QObject
{
    Q_OBJECT

public:
    // What the fixtures need of the map's gateways.
    struct Needs
    {
        QList<quint64> serials;  // each needed gateway once, in the fixtures' order
        bool allStatic = true;   // every one is in the map with a fixed address (false when none is needed)
    };
    // The gateways of the fixtures' zones' networks; a fixture whose zone, network or gateway the
    // map lacks needs none (a gateway uuid the map lacks makes the set not static).
    static Needs neededGateways(RVModel* model, const QList<PMU*>& pmus);

    // agent keeps the gateways found or built; not owned.
    explicit GatewayDiscovery(DiscoveryAgent* agent, QObject* parent = nullptr);
    ~GatewayDiscovery() override;

    // Builds the map's gateways of these serial numbers (EZSP over TCP, made through the
    // agent's gateway maker) and adds to the agent those that connect, the modules' exchanges
    // on a worker, the window's thread going on: the map's records are read now;
    // sigStaticConnected(added) follows at the worker's end, on this object's thread, the
    // gateways then in the agent. owner's close or hide, stop(), or this object's deletion,
    // ends it: nothing is added, and what was made ends on a worker.
    void connectStaticThen(QWidget* owner, RVModel* model, const QList<quint64>& serials);

    // Rounds of discovery: each broadcasts on every interface and waits roundMs. Ends when
    // every serial number has answered, or after maxRounds rounds (0: no limit), with
    // sigFinished. sigRound(n) tells the round about to run (0 first).
    void start(const QList<quint64>& serials, int roundMs, int maxRounds);
    // Ends the rounds and a static connection under way.
    void stop();
    bool isRunning() const;
    int round() const { return m_round; }
    // Gateways in the agent's list whose serial number is needed.
    int foundCount() const;

    // The first gateway of the agent's list with that serial number, or null.
    Gateway* gatewayBySerial(quint64 sn) const;

signals:
    void sigRound(int round);
    void sigFinished(bool allFound);
    void sigStaticConnected(int added);

private:
    void runRound();

    DiscoveryAgent* m_agent;
    KXClockTimer* m_timer = nullptr;
    QList<quint64> m_serials;
    int m_roundMs = 1000;
    int m_maxRounds = 10;
    int m_round = 0;
    QPointer<PressWork> m_static;  // connectStaticThen's press while it works
};
