#pragma once
// A worker's question (KXWorker::ask) answered on its dialog: its box shows only while the
// worker still waits (there, its stop flag clear), and closes unanswered when, while it is up,
// the worker stops or goes or the dialog is closed or hidden by the program. A minimize is no
// such hide: the worker still waits, and the box stays. GUI thread.

#include <functional>

class KXWorker;
class QWidget;

class WorkerQuestion
{
public:
    // Runs box (which shows the question through the prompt layer and answers nothing) when
    // worker is there with its stop flag clear. True when the box was answered and the worker
    // still waits: then the caller answers it. False when it was not shown, or was closed with
    // dialog (may be null) or the worker: the answer goes nowhere.
    static bool ask(QWidget* dialog, KXWorker* worker, const std::function<void()>& box);
};
