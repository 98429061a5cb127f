#include "fixtureunitpty.h"

#include <QThread>

#include <chrono>

namespace fwpeer {

FixtureUnitPty::FixtureUnitPty(quint32 serialNumber) : m_unit(serialNumber)
{
    m_pty.start([this](const QByteArray& bytes) { onBytes(bytes); });
}

FixtureUnitPty::~FixtureUnitPty()
{
    m_pty.hangUp();
}

bool FixtureUnitPty::waitForRequests(int count, int timeoutMs)
{
    std::unique_lock lock(m_waitLock);
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_unit.requests().size() >= count; });
}

void FixtureUnitPty::onBytes(const QByteArray& bytes)
{
    m_partial.append(bytes);
    for (;;) {
        const qsizetype cr = m_partial.indexOf('\r');
        if (cr < 0)
            break;
        const QByteArray raw = m_partial.left(cr);
        m_partial.remove(0, cr + 1);
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty())
            handleLine(line);
        if (!isOpen())
            return;
    }
}

void FixtureUnitPty::handleLine(const QString& line)
{
    const FixtureUnitScript::Plan plan = m_script.planFor(line);
    QStringList lines;
    if (plan.kind == FixtureUnitScript::Plan::Answer && !plan.replace) {
        lines = m_unit.handle(line);
    } else {
        m_unit.handle(line);  // counts the request; its answer is replaced or withheld
        lines = plan.lines;
    }
    {
        std::lock_guard lock(m_waitLock);
    }
    m_requestArrived.notify_all();

    if (plan.kind == FixtureUnitScript::Plan::Disconnect) {
        m_pty.hangUp();
        return;
    }
    if (plan.kind == FixtureUnitScript::Plan::Silence)
        return;

    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    if (plan.delayMs > 0)
        QThread::msleep(plan.delayMs);
    if (plan.pieceBytes <= 0) {
        m_pty.write(out);
        return;
    }
    for (qsizetype at = 0; at < out.size(); at += plan.pieceBytes) {
        if (at > 0 && plan.pieceGapMs > 0)
            QThread::msleep(plan.pieceGapMs);
        m_pty.write(out.mid(at, plan.pieceBytes));
    }
}

}  // namespace fwpeer
