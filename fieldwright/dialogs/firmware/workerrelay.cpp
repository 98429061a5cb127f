#include "workerrelay.h"

#include <QMetaObject>
#include <QObject>

bool hasWorkerSlot(const QObject* target, const char* slot)
{
    // SLOT() texts carry a leading code digit.
    return target->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot + 1).constData()) >= 0;
}

void connectWorkerRelays(const QObject* worker, const QObject* target, const WorkerRelay* relays, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        if (hasWorkerSlot(target, relays[i].slot))
            QObject::connect(worker, relays[i].signal, target, relays[i].slot);
}
