#pragma once
// Stands in for the dialog of a gateway command-list worker: offers the slots
// the worker connects to, records what arrives and answers its questions.

#include <QMessageBox>
#include <QObject>
#include <QStringList>

#include "gwcommandthread.h"

namespace fwtest {

class CommandListHost : public QObject
{
    Q_OBJECT

public:
    GWCommandThread* worker = nullptr;
    // Answers, in order; when none is left the coordination answer is No and the segment choice Cancel.
    QList<int> coordinationAnswers;
    QList<int> segmentAnswers;   // Ok or Cancel
    quint16 segmentPanId = 0;
    // "ok:<n>" / "failed:<n>" with n the entry's index in entries, "error:<t>", "message:<t>",
    // "coordinate?<nwid>", "segment?", "finished".
    QStringList events;
    QList<GWCommandListEntry*> entries;

    QString name(GWCommandListEntry* e) const { return QString::number(entries.indexOf(e)); }

public slots:
    void slotError(const QString& text) { events << QStringLiteral("error:") + text; }
    void slotMessage(const QString& text) { events << QStringLiteral("message:") + text; }
    void slotCommandSucceeded(GWCommandListEntry* e) { events << QStringLiteral("ok:") + name(e); }
    void slotCommandFailed(GWCommandListEntry* e) { events << QStringLiteral("failed:") + name(e); }
    void slotGWCommandThreadFinished() { events << QStringLiteral("finished"); }
    void slotShowNeedCoordinationDialog(const QString& nwid)
    {
        events << QStringLiteral("coordinate?") + nwid;
        worker->answer(coordinationAnswers.isEmpty() ? int(QMessageBox::No) : coordinationAnswers.takeFirst());
    }
    void slotShowBifurcatedNetworkDialog()
    {
        events << QStringLiteral("segment?");
        const int a = segmentAnswers.isEmpty() ? int(QMessageBox::Cancel) : segmentAnswers.takeFirst();
        if (a == QMessageBox::Ok)
            worker->setPanId(segmentPanId);
        worker->answer(a);
    }
};

}  // namespace fwtest
