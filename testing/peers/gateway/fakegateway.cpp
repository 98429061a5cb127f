#include "fakegateway.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include "kxclock.h"
#include "rvnetwork.h"

namespace fwpeer {

namespace {
std::atomic<quint64> s_traceSeq {0};
}  // namespace

FakeGateway::FakeGateway(int type, const QString& networkId)
{
    m_type = type;
    m_address = QStringLiteral("127.0.0.1");
    m_networkId = networkId;
    m_textCommandTimeout = 5000;
    m_deviceCommandTimeout = 10000;
    m_discoveryTimeout = 10000;
    m_discoveryWindow = 5000;
}

FakeGateway::~FakeGateway()
{
    release();
}

void FakeGateway::hold(const QString& prefix)
{
    QMutexLocker locker(&m_lock);
    m_holdPrefix = prefix;
    m_holding = true;
}

void FakeGateway::release()
{
    QMutexLocker locker(&m_lock);
    m_holding = false;
    m_released.wakeAll();
}

int FakeGateway::held() const
{
    QMutexLocker locker(&m_lock);
    return m_held;
}

FixtureUnit& FakeGateway::addUnit(quint32 serialNumber)
{
    QMutexLocker locker(&m_lock);
    auto unit = std::make_shared<FixtureUnit>(serialNumber);
    m_units.insert(serialNumber, unit);
    return *unit;
}

void FakeGateway::addUnit(const std::shared_ptr<FixtureUnit>& unit)
{
    QMutexLocker locker(&m_lock);
    m_units.insert(unit->serialNumber(), unit);
}

FixtureUnit* FakeGateway::unit(quint64 serialNumber)
{
    QMutexLocker locker(&m_lock);
    return m_units.value(serialNumber).get();
}

QList<FakeGateway::Command> FakeGateway::commands() const
{
    QMutexLocker locker(&m_lock);
    return m_commands;
}

QStringList FakeGateway::commandTexts(quint64 serialNumber) const
{
    QMutexLocker locker(&m_lock);
    QStringList texts;
    for (const Command& c : m_commands) {
        if (c.kind == Command::Device && c.sn == serialNumber)
            texts << c.text;
    }
    return texts;
}

void FakeGateway::clearCommands()
{
    QMutexLocker locker(&m_lock);
    m_commands.clear();
}

KXResult FakeGateway::getProtocolVersion(QString& version)
{
    version = QStringLiteral("Fake 1.0");
    return KXResult::Success;
}

KXResult FakeGateway::getProtocolVersionFromPMU(PMU*, QString& version)
{
    version = QStringLiteral("SerialNet v.1.2.3");
    return KXResult::Success;
}

void FakeGateway::refuseJoin(const QString& networkId)
{
    QMutexLocker locker(&m_lock);
    m_refused << networkId;
}

void FakeGateway::bifurcate(const QString& networkId)
{
    QMutexLocker locker(&m_lock);
    m_bifurcated << networkId;
}

void FakeGateway::setUnitScript(quint64 serialNumber, std::shared_ptr<FixtureUnitScript> script)
{
    QMutexLocker locker(&m_lock);
    m_unitScripts.insert(serialNumber, std::move(script));
}

void FakeGateway::placeUnit(quint64 serialNumber, const QString& nwid)
{
    QMutexLocker locker(&m_lock);
    m_placed.insert(serialNumber, nwid);
}

QString FakeGateway::networkOf(quint64 serialNumber) const
{
    QMutexLocker locker(&m_lock);
    return m_placed.value(serialNumber);
}

KXResult FakeGateway::joinNetwork(int role, quint64 panid, quint64 chmask, quint16)
{
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    if (!RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted))
        return KXResult::Failure;
    const QString nwid = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    KXClock* clock = m_clock.load() ? m_clock.load() : KXClock::current();
    QMutexLocker locker(&m_lock);
    Command c;
    c.kind = m_refused.contains(nwid) ? Command::JoinRefused : Command::Join;
    c.networkId = nwid;
    c.thread = QThread::currentThreadId();
    c.timeMs = clock->steadyMs();
    c.seq = ++s_traceSeq;
    m_commands.append(c);
    if (c.kind == Command::JoinRefused)
        return KXResult::Failure;
    if (role != 0 && m_bifurcated.contains(nwid)) {
        m_commands.last().kind = Command::JoinRefused;
        return KXResult::BifurcatedNetwork;
    }
    m_role = role;
    m_networkId = nwid;
    m_joined = nwid;
    return KXResult::Success;
}

KXResult FakeGateway::leaveNetwork()
{
    if (m_leaveHook)
        m_leaveHook();
    KXClock* clock = m_clock.load() ? m_clock.load() : KXClock::current();
    QMutexLocker locker(&m_lock);
    Command c;
    c.kind = Command::Leave;
    c.networkId = m_networkId;
    c.thread = QThread::currentThreadId();
    c.timeMs = clock->steadyMs();
    c.seq = ++s_traceSeq;
    m_commands.append(c);
    m_networkId.clear();
    m_joined.clear();
    return KXResult::Success;
}

KXResult FakeGateway::discoverPMUs(quint8, quint8, quint8)
{
    emit signalDiscoverTimeout();
    return KXResult::Success;
}

void FakeGateway::setCommandHook(CommandHook hook)
{
    m_hook = std::move(hook);
}

KXResult FakeGateway::broadcastCommand(const QString& command, quint8)
{
    QMutexLocker locker(&m_lock);
    m_broadcasts << command;
    return KXResult::Success;
}

KXResult FakeGateway::issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength,
                                      bool isRetry, bool isEmber)
{
    const int timeoutMs = deviceCommandTimeout();
    KXClock* clock = m_clock.load() ? m_clock.load() : KXClock::current();
    std::shared_ptr<FixtureUnit> target;
    {
        QMutexLocker locker(&m_lock);
        Command c;
        c.sn = sn;
        c.text = command;
        c.prefixLength = prefixLength;
        c.isRetry = isRetry;
        c.isEmber = isEmber;
        c.timeoutMs = timeoutMs;
        c.thread = QThread::currentThreadId();
        c.timeMs = clock->steadyMs();
        c.seq = ++s_traceSeq;
        m_commands.append(c);
        target = m_units.value(sn);
        if (m_holding && command.startsWith(m_holdPrefix)) {
            ++m_held;
            QDeadlineTimer safetyNet(60000);
            while (m_holding && !safetyNet.hasExpired())
                m_released.wait(&m_lock, safetyNet);
            --m_held;
        }
    }
    if (!target)
        return KXResult::NoAddressForSerial;
    if (m_hook)
        m_hook(sn, command);
    {
        QMutexLocker locker(&m_lock);
        if (m_placed.contains(sn) && m_placed.value(sn) != m_joined)
            return KXResult::Failure;  // not on this network: no reply within the time-out
    }

    std::shared_ptr<FixtureUnitScript> own;
    {
        QMutexLocker locker(&m_lock);
        own = m_unitScripts.value(sn);
    }
    FixtureUnitScript::Plan plan;
    if (own)
        plan = own->planFor(command);
    const bool ownRule = plan.kind != FixtureUnitScript::Plan::Answer || plan.replace || plan.delayMs > 0;
    if (!ownRule)
        plan = m_script.planFor(command);
    if (plan.kind == FixtureUnitScript::Plan::Disconnect)
        return KXResult::NetworkDisconnected;
    const int changesBefore = target->networkChanges();
    QStringList lines = target->handle(command);
    if (target->networkChanges() > changesBefore) {
        const FixtureUnit::NetworkChange change = target->lastNetworkChange();
        quint32 group = 0, freq = 0;
        bool encrypted = false;
        QMutexLocker locker(&m_lock);
        if (m_placed.contains(sn)
            && RVNetwork::groupAndFreqFromPanidAndChmask(change.panid.toULongLong(nullptr, 16),
                                                         change.chmask.toULongLong(nullptr, 16), &group, &freq,
                                                         &encrypted))
            m_placed.insert(sn, RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted));
    }
    if (target->serialNumber() != sn) {
        // The unit took a new serial number: it answers under that one from now on.
        QMutexLocker locker(&m_lock);
        m_units.remove(sn);
        m_units.insert(target->serialNumber(), target);
    }
    if (plan.replace)
        lines = plan.lines;
    if (plan.kind == FixtureUnitScript::Plan::Silence || plan.delayMs > timeoutMs)
        return m_silenceTimesOut ? KXResult::Timeout : KXResult::Failure;  // no reply within the time-out
    if (plan.delayMs > 0)
        QThread::msleep(static_cast<unsigned long>(plan.delayMs));

    // Reply matching as a gateway does it: the value after the command's head and a colon,
    // a bang reply, the name, or a device error from anyone.
    static const QRegularExpression deviceError(QStringLiteral("^ERROR: ([0-9A-Fa-f]*)"));
    static const QRegularExpression bang(QStringLiteral("^!([ULNBMKYAWXRC]|P[0-9A-Fa-f]*): "));
    const QString head = command.left(qMax(0, prefixLength));
    for (const QString& line : lines) {
        if (line == command)
            continue;  // echo
        const QRegularExpressionMatch error = deviceError.match(line);
        if (error.hasMatch()) {
            reply = error.captured(1);
            return KXResult::PmuError;
        }
        QString value;
        bool matched = false;
        if (bang.match(line).hasMatch()
            && (line.contains(head) || (head == QLatin1String("!N1") && line.contains(QLatin1String("!N"))))) {
            value = line.mid(line.indexOf(QLatin1Char(':')) + 1);
            matched = true;
        } else if (head.startsWith(QLatin1Char('T')) && line.startsWith(QLatin1String("T:"))) {
            value = line.mid(2).trimmed();
            matched = true;
        } else if (!head.isEmpty()
                   && (line.startsWith(head.section(QLatin1Char(' '), 0, 0) + QLatin1Char(':'))
                       || (line.startsWith(head) && line.contains(QLatin1Char(':'))))) {
            value = line.mid(line.indexOf(QLatin1Char(':')) + 1);
            if (value.startsWith(QLatin1Char(' ')))
                value.remove(0, 1);
            matched = true;
        }
        if (matched) {
            reply = value;
            return KXResult::Success;
        }
    }
    return KXResult::Failure;
}

}  // namespace fwpeer
