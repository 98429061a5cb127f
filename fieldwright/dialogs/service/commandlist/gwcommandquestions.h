#pragma once
// The dialog side of a command-list worker's two questions, shared by the
// dialogs that own such a worker: coordinating a network, and the segment
// of a bifurcated network.

#include <QString>

class QWidget;
class GWCommandThread;

// Answers with the button of the coordination question (Yes or No).
void answerCoordinationQuestion(GWCommandThread* worker, const QString& nwid);
// Lets the user choose a segment; answers Ok after writing its PAN id, else Cancel.
void answerBifurcationQuestion(GWCommandThread* worker, QWidget* dialog);
