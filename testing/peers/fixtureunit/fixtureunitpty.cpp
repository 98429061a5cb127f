#include "fixtureunitpty.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace fwpeer {

namespace {

// A line waitUntilHandled() writes behind the port's.
constexpr char kMarkPrefix[] = "#peer-mark ";

}  // namespace

FixtureUnitPty::FixtureUnitPty(quint32 serialNumber) : m_unit(serialNumber)
{
    openTerminal();
}

FixtureUnitPty::~FixtureUnitPty()
{
    std::lock_guard lock(m_ptyLock);
    for (auto& p : m_ptys)
        p->hangUp();
    if (!m_link.isEmpty())
        QFile::remove(m_link);
}

void FixtureUnitPty::openTerminal()
{
    startTerminal(makeTerminal());
}

PtyMaster* FixtureUnitPty::makeTerminal()
{
    auto fresh = std::make_unique<PtyMaster>();
    PtyMaster* p = fresh.get();
    std::lock_guard lock(m_ptyLock);
    m_ptys.push_back(std::move(fresh));
    if (!m_link.isEmpty())
        pointLink(p->slavePath());
    return p;
}

void FixtureUnitPty::startTerminal(PtyMaster* p)
{
    m_partial.clear();
    m_current = p;
    p->start([this](const QByteArray& bytes) { onBytes(bytes); });
}

void FixtureUnitPty::pointLink(const QString& target)
{
    // A new link renamed over the old one: the port never sees the name missing.
    const QByteArray temporary = (m_link + QStringLiteral(".new")).toLocal8Bit();
    ::unlink(temporary.constData());
    if (::symlink(target.toLocal8Bit().constData(), temporary.constData()) == 0)
        ::rename(temporary.constData(), m_link.toLocal8Bit().constData());
}

bool FixtureUnitPty::linkAs(const QString& path)
{
    std::lock_guard lock(m_ptyLock);
    const QByteArray name = path.toLocal8Bit();
    ::unlink(name.constData());
    if (::symlink(pty().slavePath().toLocal8Bit().constData(), name.constData()) != 0)
        return false;
    m_link = path;
    return true;
}

QString FixtureUnitPty::linkPath() const
{
    std::lock_guard lock(m_ptyLock);
    return m_link;
}

void FixtureUnitPty::setRestartOnProcessorBootload(bool comesBack)
{
    m_restart = comesBack ? Restart::ComeBack : Restart::HangUp;
}

int FixtureUnitPty::terminals() const
{
    std::lock_guard lock(m_ptyLock);
    return int(m_ptys.size());
}

void FixtureUnitPty::restart(PtyMaster* next)
{
    // Called on the old terminal's reader thread, which ends once this returns.
    pty().hangUp();
    if (next)
        startTerminal(next);
}

bool FixtureUnitPty::waitForRequests(int count, int timeoutMs)
{
    std::unique_lock lock(m_waitLock);
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_unit.requests().size() >= count; });
}

bool FixtureUnitPty::waitUntilHandled(int timeoutMs)
{
    int mark = 0;
    {
        std::lock_guard lock(m_waitLock);
        mark = ++m_marksSent;
    }
    // Written at the terminal's own end, as the port writes: behind all it wrote so far.
    const int fd = ::open(slavePath().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const QByteArray line = kMarkPrefix + QByteArray::number(mark) + '\r';
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size());
    ::close(fd);
    if (!written)
        return false;
    std::unique_lock lock(m_waitLock);
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_marksSeen >= mark; });
}

void FixtureUnitPty::onBytes(const QByteArray& bytes)
{
    // Once a restart has handed the unit to a fresh terminal, that terminal's reader owns the
    // line's state: this one touches it no more.
    PtyMaster* const reader = m_current.load();
    if (const qint64 ns = m_byteNs) {
        const auto now = std::chrono::steady_clock::now();
        m_rxDone = std::max(now, m_rxDone) + std::chrono::nanoseconds(ns * bytes.size());
    }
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
        if (m_current.load() != reader || !reader->isOpen())
            return;
    }
}

void FixtureUnitPty::handleLine(const QString& line)
{
    if (line.startsWith(QLatin1String(kMarkPrefix))) {
        {
            std::lock_guard lock(m_waitLock);
            m_marksSeen = std::max(m_marksSeen, line.mid(int(qstrlen(kMarkPrefix))).toInt());
        }
        m_requestArrived.notify_all();
        return;
    }
    const FixtureUnitScript::Plan plan = m_script.planFor(line);
    const int bootloadsBefore = m_unit.bootloads();
    QStringList lines;
    if (plan.kind == FixtureUnitScript::Plan::Answer && !plan.replace) {
        lines = m_unit.handle(line);
    } else {
        m_unit.handle(line);  // counts the request; its answer is replaced or withheld
        lines = plan.lines;
    }
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    // The answer is made while the line still carries the request, so a paced
    // unit adds no time of its own to the line's.
    if (m_byteNs)
        std::this_thread::sleep_until(m_rxDone);
    {
        std::lock_guard lock(m_waitLock);
    }
    m_requestArrived.notify_all();

    if (plan.kind == FixtureUnitScript::Plan::Disconnect) {
        pty().hangUp();
        return;
    }
    if (plan.kind == FixtureUnitScript::Plan::Silence)
        return;

    if (plan.delayMs > 0)
        QThread::msleep(plan.delayMs);
    if (plan.pieceBytes <= 0) {
        // On a paced line the answer follows the request's last byte, however late this thread woke.
        const bool restarts =
            m_restart != Restart::None && line == QLatin1String("!B") && m_unit.bootloads() > bootloadsBefore;
        // The name leads to where the unit will answer (or nowhere) before the reply goes, so
        // that the port opened after it never reaches the terminal that is going away.
        PtyMaster* next = nullptr;
        if (restarts && m_restart == Restart::ComeBack) {
            next = makeTerminal();
        } else if (restarts) {
            std::lock_guard lock(m_ptyLock);
            if (!m_link.isEmpty())
                ::unlink(m_link.toLocal8Bit().constData());
        }
        send(out, plan.delayMs > 0 ? std::chrono::steady_clock::now() : m_rxDone);
        if (restarts) {
            // The unit restarts once its reply has reached the port and its reader handed it on.
            pty().waitUntilDrained(1000);
            QThread::msleep(100);
            restart(next);
        }
        return;
    }
    for (qsizetype at = 0; at < out.size(); at += plan.pieceBytes) {
        if (at > 0 && plan.pieceGapMs > 0)
            QThread::msleep(plan.pieceGapMs);
        send(out.mid(at, plan.pieceBytes));
    }
}

void FixtureUnitPty::send(const QByteArray& bytes, std::chrono::steady_clock::time_point from)
{
    const qint64 ns = m_byteNs;
    if (!ns) {
        pty().write(bytes);
        return;
    }
    // Each piece is written once the line would have carried its last byte.
    constexpr qsizetype piece = 8;
    const auto now = std::chrono::steady_clock::now();
    auto due = std::max(from == std::chrono::steady_clock::time_point {} ? now : from, m_txDone);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const QByteArray part = bytes.mid(at, piece);
        due += std::chrono::nanoseconds(ns * part.size());
        std::this_thread::sleep_until(due);
        m_txDone = due;
        if (!pty().write(part))
            return;
    }
}

}  // namespace fwpeer
