#pragma once
// The dialog side of a command-list worker's two questions, shared by the
// dialogs that own such a worker: coordinating a network, and the segment
// of a bifurcated network.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWidget;
class GWCommandThread;
class KXWorker;

// Answers with the button of the coordination question (Yes or No). Both questions show only
// while the worker waits and dialog is open, and close with it (WorkerQuestion).
void answerCoordinationQuestion(KXWorker* worker, QWidget* dialog, const QString& nwid);
// Lets the user choose one of segments (those the worker's own join found); answers Ok after
// handing its PAN id to setPanId, else Cancel.
void answerBifurcationQuestion(KXWorker* worker, QWidget* dialog, const QStringList& segments,
                               const std::function<void(quint16)>& setPanId);
void answerBifurcationQuestion(GWCommandThread* worker, QWidget* dialog);
