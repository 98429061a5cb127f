#include "gwcommandquestions.h"

#include <QMessageBox>
#include <QStringList>

#include "globalgateway.h"
#include "gwcommandthread.h"
#include "kxdebug.h"
#include "workerquestion.h"

void answerCoordinationQuestion(KXWorker* worker, QWidget* dialog, const QString& nwid)
{
    int code = 0;
    if (WorkerQuestion::ask(dialog, worker, [&] { code = GlobalGateway::allowWirelessCoordinationDialog(nwid); }))
        worker->answer(code);
}

void answerBifurcationQuestion(GWCommandThread* worker, QWidget* dialog)
{
    if (worker)
        answerBifurcationQuestion(worker, dialog, worker->splitSegments(),
                                  [worker](quint16 panId) { worker->setPanId(panId); });
}

void answerBifurcationQuestion(KXWorker* worker, QWidget* dialog, const QStringList& segments,
                               const std::function<void(quint16)>& setPanId)
{
    if (!worker)
        return;
    QString choice;
    bool chosen = false;
    const bool answered = WorkerQuestion::ask(
        dialog, worker, [&] { chosen = GlobalGateway::askForBifurcatedJoin(segments, dialog, choice); });
    // Not asked, or the worker stopped or went while the dialog was up.
    if (!answered)
        return;
    if (!chosen) {
        worker->answer(QMessageBox::Cancel);
        return;
    }
    const QStringList fields = choice.split(QLatin1Char(','));
    bool ok = false;
    const uint panId = fields.size() > 1 ? fields.at(1).toUInt(&ok, 16) : 0;
    if (!ok) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to convert BifurcationDialog str to short panid:" << choice;
        worker->answer(QMessageBox::Cancel);
        return;
    }
    // The PAN id goes before the answer: the worker reads it once answered.
    setPanId(quint16(panId & 0xFFFF));
    worker->answer(QMessageBox::Ok);
}
