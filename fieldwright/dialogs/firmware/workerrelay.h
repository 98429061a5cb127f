#pragma once
// The firmware workers' signals reach their wizard's slots of the same name,
// connected only where the wizard has them.

#include <QtGlobal>

#include <iterator>

class QObject;

struct WorkerRelay
{
    const char* signal;  // SIGNAL() text
    const char* slot;    // SLOT() text
};

// Whether target has the slot (a SLOT() text).
bool hasWorkerSlot(const QObject* target, const char* slot);
// Connects each relay (automatic connection) whose slot target has.
void connectWorkerRelays(const QObject* worker, const QObject* target, const WorkerRelay* relays, qsizetype count);

template <qsizetype N>
void connectWorkerRelays(const QObject* worker, const QObject* target, const WorkerRelay (&relays)[N])
{
    connectWorkerRelays(worker, target, relays, N);
}
