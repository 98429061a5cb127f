#pragma once
// The dialog side of a command-list worker's two questions, shared by the
// dialogs that own such a worker: coordinating a network, and the segment
// of a bifurcated network.

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;
class GWCommandThread;
class KXWorker;

// Answers with the button of the coordination question (Yes or No). Both questions show only
// while the worker waits and dialog is open, and close with it (WorkerQuestion).
void answerCoordinationQuestion(KXWorker* worker, QWidget* dialog, const QString& nwid);
// Lets the user choose a segment; answers Ok after handing its PAN id to setPanId, else Cancel.
void answerBifurcationQuestion(KXWorker* worker, QWidget* dialog, const std::function<void(quint16)>& setPanId);
void answerBifurcationQuestion(GWCommandThread* worker, QWidget* dialog);
