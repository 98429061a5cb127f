#include "downloadlogthread.h"

#include "fixturelogreader.h"
#include "fixtureregisters.h"
#include "kxdebug.h"
#include "pmu.h"

DownloadLogThread::DownloadLogThread(PMU* pmu, QObject* parent) : KXWorker(parent), m_pmu(pmu)
{
    if (!parent)
        return;
    // The dialog's slots by name, so that this library's worker needs no dialog header.
    connect(this, SIGNAL(sigStatus(QString)), parent, SLOT(slotStatus(QString)));
    connect(this, SIGNAL(sigError(QString)), parent, SLOT(slotError(QString)));
    connect(this, SIGNAL(sigLogDownloadProgressSetValue(int)), parent, SLOT(slotLogDownloadProgressSetValue(int)));
    connect(this, SIGNAL(finished()), parent, SLOT(slotDownloadLogThreadFinished()));
}

DownloadLogThread::~DownloadLogThread() = default;

bool DownloadLogThread::peelHexFromString(QString& text, int byteCount, unsigned int& value)
{
    return FixtureEvents::peelHexFromString(text, byteCount, value);
}

void DownloadLogThread::run()
{
    if (!readMinimumDimming())
        return;
    if (!readRegisters())
        return;
    readLog();
}

bool DownloadLogThread::readMinimumDimming()
{
    if (m_pmu->m_EEminDim != 0xFFFFFFFF)
        return true;
    unsigned long value = 0;
    if (!m_pmu->getRegister(PMU_MINIMUM_DIMMING_VALUE, value).isSuccess()) {
        KXDebug(100, Q_FUNC_INFO) << "getRegister PMU_MINIMUM_DIMMING_VALUE failed";
        emit sigError(tr("Reading min dim failed."));
        return false;
    }
    m_pmu->m_EEminDim = qMin<quint64>(value, 0x8000);
    return true;
}

bool DownloadLogThread::readRegisters()
{
    emit sigStatus(tr("Downloading fixture config registers..."));
    for (unsigned long r = s_firstRegister; r <= s_lastRegister; ++r) {
        emit sigLogDownloadProgressSetValue(int(r + 3));
        if (isCancelled())
            return false;
        unsigned long value = 0;
        if (!m_pmu->getRegister(r, value).isSuccess()) {
            emit sigError(tr("Get register returned an error."));
            return false;
        }
        m_registers[r - s_firstRegister] = value;
    }
    return true;
}

void DownloadLogThread::readLog()
{
    FixtureLogReader reader(m_pmu, m_limit);
    reader.setClock(clock());
    reader.setCancelled([this] { return isCancelled(); });
    reader.setProgress([this](qint64 k, qint64 n) { emit sigLogDownloadProgressSetValue(int(25 + k * 100 / n)); });
    reader.setStatus([this](const QString& text) { emit sigStatus(text); });
    FixtureLogReader::Outcome outcome = FixtureLogReader::Done;
    if (m_pmu->isEmber()) {
        outcome = reader.readEmberForm();
    } else {
        const quint32 count = quint32(registerValue(PMU_NUMBER_OF_LOG_ENTRIES) & 0xFFFFFFFFu);
        if (count == 0)
            return;
        emit sigStatus(QStringLiteral("Downloading log entries..."));
        outcome = reader.readOldForm(count);
    }
    m_logEntries = reader.takeEntries();
    if (outcome == FixtureLogReader::Failed)
        emit sigError(reader.error());
}
