#pragma once
// The search of the USB cables for a fixture unit: each cable's port is opened and asked on a
// worker (a unit that does not answer takes up to three tries of its reply wait, ended by the
// stop flag), never on the window's thread.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PMU_USB;
class PressWork;
class QWidget;

namespace CableSearch {

// On a worker: the first fixture unit that answered on a cable, on this thread; null when none
// did. all: every cable's port is asked, else the search ends at the first that answers; the
// others found go. A worker stopped before it began lists and opens no port.
std::unique_ptr<PMU_USB> firstFixture(bool all = false);
// On a worker: the port of firstFixture()'s unit, let go again so that the port is closed for a
// link of the caller's; empty when none answered, or when the worker was stopped meanwhile (no
// link is to open it then).
QString firstFixturePort();

// GUI thread: firstFixture() on a worker of owner's (PressWork::startThen, named name); found
// gets the unit, moved to owner's thread, or null, on the window's thread at the worker's end.
// When owner's window closes first, found never runs and a unit found goes with the worker.
QPointer<PressWork> startThen(QWidget* owner, const QString& name, std::function<void(std::unique_ptr<PMU_USB>)> found);

}  // namespace CableSearch
