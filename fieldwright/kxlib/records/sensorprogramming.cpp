#include "sensorprogramming.h"

#include <optional>

#include "devicepause.h"
#include "kxworker.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor.h"

namespace SensorProgramming {

namespace {

// The run's stop, looked at before each step: a stopped run ends there and sends nothing more.
bool stopped()
{
    if (!KXWorker::currentCancelled())
        return false;
    KXDebug(100, Q_FUNC_INFO) << "stopped: no more programming steps";
    return true;
}

KXResult readNumber(Sensor* device, unsigned long reg, unsigned long& value)
{
    if (stopped())
        return KXResult::Failure;
    return device->getRegister(reg, value);
}

KXResult readNumberText(Sensor* device, unsigned long reg, quint64& value)
{
    if (stopped())
        return KXResult::Failure;
    QString text;
    const KXResult r = device->getRegister(reg, text);
    if (!r.isSuccess())
        return r;
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    value = v;
    return KXResult::Success;
}

// Whether the device answered, if only with an error (a gateway tells an error reply as
// PmuError, the cable as Failure). Unanswered, it may have taken a write before it went quiet.
// A command the run's stop cut or refused is no answer of the device's.
bool answered(const Road& road, KXResult r)
{
    if (r.isSuccess())
        return true;
    return r == (road.remote ? KXResult::PmuError : KXResult::Failure) && !KXWorker::currentCancelled();
}

KXResult readEntry(const Road& road, unsigned long reg, QString& value)
{
    return reg == Written::kName ? road.getText(road.device, value) : road.device->getRegister(reg, value);
}

// Reads and keeps the value the next write replaces. A device that does not answer ends the
// run there; a value it refuses to give is kept as unknown.
KXResult keep(const Road& road, unsigned long reg)
{
    if (stopped())
        return KXResult::Failure;
    if (!road.written)
        return KXResult::Success;
    QString before;
    const KXResult r = readEntry(road, reg, before);
    if (!answered(road, r))
        return r;
    road.written->entries.append({reg, before, r.isSuccess()});
    return KXResult::Success;
}

// A stop after keep() and before its write: nothing was written, nothing is to be put back.
KXResult stoppedBeforeTheWrite(const Road& road)
{
    if (road.written && !road.written->entries.isEmpty())
        road.written->entries.removeLast();
    return KXResult::Failure;
}

// The result of the write that keep() preceded. One the device refused may still have taken
// (the write-back reads it first); a refused one whose value before is unknown is let be.
KXResult wrote(const Road& road, KXResult r)
{
    if (!road.written || r.isSuccess() || road.written->entries.isEmpty())
        return r;
    Written::Entry& e = road.written->entries.last();
    if (KXWorker::currentCancelled()) {
        // The stop cut its answer: the device may have taken it.
        e.unsure = true;
        return r;
    }
    if (!answered(road, r))
        return r;
    if (e.known)
        e.unsure = true;
    else
        road.written->entries.removeLast();
    return r;
}

KXResult setKept(const Road& road, unsigned long reg, const QString& value)
{
    const KXResult r = keep(road, reg);
    if (!r.isSuccess())
        return r;
    if (stopped())
        return stoppedBeforeTheWrite(road);
    return wrote(road, road.device->setRegister(reg, value));
}

KXResult setKept(const Road& road, unsigned long reg, unsigned long value, bool wide)
{
    const KXResult r = keep(road, reg);
    if (!r.isSuccess())
        return r;
    if (stopped())
        return stoppedBeforeTheWrite(road);
    return wrote(road, road.device->setRegister(reg, value, wide));
}

KXResult writeMode(const Road& road, unsigned int mode)
{
    static const char* const vibration[5] = {"10", "1500", "01", "03", "10"};
    static const char* const impact[5] = {"04", "0019", "00", "03", "10"};
    const char* const* values = mode == 1 ? vibration : impact;
    for (int i = 0; i < 5; ++i) {
        const KXResult r = setKept(road, 0x0101 + i, QString::fromLatin1(values[i]));
        if (!r.isSuccess())
            return r;
        DevicePause::wait(1000);
    }
    return KXResult::Success;
}

QString entryName(unsigned long reg)
{
    if (reg == Written::kName)
        return QStringLiteral("name");
    return QStringLiteral("register ") + QStringLiteral("%1").arg(reg, 4, 16, QLatin1Char('0')).toUpper();
}

KXResult programSteps(const Road& road, RVModel* model, Sensor* mapRecord)
{
    Sensor* d = road.device;
    auto pause = [&road] {
        if (road.remote)
            DevicePause::wait(1000);
    };

    KXResult r;
    if (road.vibrationMode != 0) {
        r = writeMode(road, road.vibrationMode);
        if (!r.isSuccess())
            return r;
    }
    r = keep(road, Written::kName);
    if (!r.isSuccess())
        return r;
    if (stopped())
        return stoppedBeforeTheWrite(road);
    d->m_EEname = mapRecord->m_mapName;
    r = wrote(road, road.setText(d, d->m_EEname));
    if (!r.isSuccess())
        return r;
    mapRecord->m_EEname = d->m_EEname;

    quint64 fw = 0;
    r = readNumberText(d, 0x0000, fw);
    if (!r.isSuccess())
        return r;
    mapRecord->m_EEfwRevDate = fw;

    pause();
    unsigned long value = 0;
    r = readNumber(d, 0x0001, value);
    if (!r.isSuccess())
        return r;
    d->m_EEprodCode = value;
    mapRecord->m_EEprodCode = value;

    pause();
    r = readNumber(d, 0x0002, value);
    if (!r.isSuccess())
        return r;
    d->m_EEsn = value;
    mapRecord->m_EEsn = value;

    pause();
    quint64 eui = 0;
    r = readNumberText(d, 0x008E, eui);
    if (!r.isSuccess())
        return r;
    mapRecord->m_EEeui64 = eui;
    pause();

    if (d->m_sensorType == 9) {
        // Thermopile configuration of the under-desk sensor.
        r = setKept(road, 0x00A2, QStringLiteral("5889074345C40F34"));
        if (!r.isSuccess())
            return r;
        pause();
    }
    if (d->m_sensorType != 5 && d->m_sensorType != 8 && d->m_sensorType != 9) {
        r = setKept(road, 0x0017, static_cast<unsigned long>(mapRecord->m_mapFrequency), false);
        if (!r.isSuccess())
            return r;
        mapRecord->m_EEfrequency = mapRecord->m_mapFrequency;
        pause();
    }
    r = setKept(road, 0x0020, 0xFFFFul, false);
    if (!r.isSuccess())
        return r;
    pause();

    r = readNumber(d, 0x003A, value);
    if (!r.isSuccess())
        return r;
    d->m_EEhwRev = value;
    mapRecord->m_EEhwRev = value;

    RVZone* zone = model ? model->getRVZonebyID(mapRecord->m_zoneId) : nullptr;
    RVNetwork* network = zone ? model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
    if (!network)
        return KXResult::Failure;
    const QString nwid =
        RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
    if (!road.remote || d->m_networkId != nwid) {
        pause();
        // The registers the change writes before its command, kept first. Which of them a
        // change that fails wrote is not told: each is read again before it is written back.
        QList<unsigned long> registers {0x3B, 0x3C};
        if (!d->isEmber())
            registers << 0x3D << 0x3E;
        registers << 0x73;
        const qsizetype first = road.written ? road.written->entries.size() : 0;
        for (const unsigned long reg : std::as_const(registers)) {
            r = keep(road, reg);
            if (!r.isSuccess())
                return r;
        }
        if (stopped()) {
            if (road.written)
                road.written->entries.resize(first);  // kept, none written
            return KXResult::Failure;
        }
        r = d->changeNetwork(0, network->panid(), static_cast<unsigned long>(network->chmask()),
                             road.remote ? d->m_wsrc : 0u, false);
        if (!r.isSuccess()) {
            // Which of them it wrote before it failed is not told.
            if (road.written)
                for (qsizetype i = first; i < road.written->entries.size(); ++i)
                    road.written->entries[i].unsure = true;
            return r;
        }
    }
    mapRecord->m_networkId = nwid;
    return KXResult::Success;
}

}  // namespace

KXResult program(const Road& road, RVModel* model, Sensor* mapRecord)
{
    if (road.written)
        *road.written = Written {};
    const KXResult r = programSteps(road, model, mapRecord);
    if (!road.written)
        return r;
    if (r.isSuccess() || road.written->entries.isEmpty()) {
        road.written->entries.clear();  // the old network key goes with them
        return r;
    }
    const bool stoppedRun = KXWorker::currentCancelled();
    if (!stoppedRun && !answered(road, r)) {
        // The device went quiet: each write-back would wait out a reply time-out more, on
        // the caller's thread, most likely for nothing. What the run changed is named instead.
        KXDebug(100, Q_FUNC_INFO) << "Programming failed part-way: no answer from sn" << road.device->getSNStr()
                                  << "; not writing back" << int(road.written->entries.size()) << "values";
        for (const Written::Entry& e : std::as_const(road.written->entries))
            if (const QString name = entryName(e.reg); !road.written->notPutBack.contains(name))
                road.written->notPutBack.append(name);
        road.written->entries.clear();
        KXDebug(1, Q_FUNC_INFO) << "Sensor" << road.device->getSNStr()
                                << "is partly programmed, not written back:" << road.written->notPutBack.join(", ");
        return r;
    }
    KXDebug(100, Q_FUNC_INFO) << (stoppedRun ? "Programming stopped part-way: writing back"
                                             : "Programming failed part-way: writing back")
                              << int(road.written->entries.size()) << "values for sn" << road.device->getSNStr();
    // Putting back is a stopped run's clean-up: it still goes out, within the stop's bound.
    std::optional<KXWorker::StopDeadlineScope> cleanUp;
    if (stoppedRun)
        cleanUp.emplace();
    if (!putBack(road, *road.written))
        KXDebug(1, Q_FUNC_INFO) << "Sensor" << road.device->getSNStr()
                                << "is partly programmed, not written back:" << road.written->notPutBack.join(", ");
    return r;
}

bool putBack(const Road& road, Written& written)
{
    written.notPutBack.clear();
    bool failed = false;
    for (qsizetype i = written.entries.size() - 1; i >= 0; --i) {
        const Written::Entry& e = written.entries.at(i);
        if (!failed && e.known) {
            QString now;
            const KXResult read = e.unsure ? readEntry(road, e.reg, now) : KXResult(KXResult::Failure);
            if (read.isSuccess() && now == e.before)
                continue;  // it never took the write
            const KXResult r = e.unsure && !answered(road, read) ? read
                               : e.reg == Written::kName ? road.setText(road.device, e.before)
                                                         : road.device->setRegister(e.reg, e.before);
            if (r.isSuccess())
                continue;
            failed = true;
        }
        const QString name = entryName(e.reg);
        if (!written.notPutBack.contains(name))
            written.notPutBack.prepend(name);
    }
    written.entries.clear();
    return written.notPutBack.isEmpty();
}

KXResult writeVibrationMode(Sensor* device, unsigned int mode)
{
    return writeMode(Road {device, false, nullptr, nullptr, nullptr}, mode);
}

bool isPageText(const QString& data, const char* function)
{
    if (data.size() == 64)
        return true;
    KXDebug(100, function) << "Bootloader page must be 64 characters, not" << int(data.size());
    return false;
}

KXResult checkPageEcho(const QString& data, const QString& echo, const char* function)
{
    if (echo == data)
        return KXResult::Success;
    KXDebug(100, function) << "return value didn't match:";
    KXDebug(100, function) << "1:" << data;
    KXDebug(100, function) << "2:" << echo;
    return KXResult::Unexpected;
}

}  // namespace SensorProgramming
