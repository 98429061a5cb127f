#include "gwcommandquestions.h"

#include <QPointer>
#include <QMessageBox>
#include <QStringList>

#include "globalgateway.h"
#include "gwcommandthread.h"
#include "kxdebug.h"

void answerCoordinationQuestion(KXWorker* worker, const QString& nwid)
{
    // The worker may be stopped and gone while the box is up.
    const QPointer<KXWorker> alive(worker);
    if (!worker)
        return;
    const int code = GlobalGateway::allowWirelessCoordinationDialog(nwid);
    if (alive)
        worker->answer(code);
}

void answerBifurcationQuestion(GWCommandThread* worker, QWidget* dialog)
{
    answerBifurcationQuestion(worker, dialog, [worker](quint16 panId) { worker->setPanId(panId); });
}

void answerBifurcationQuestion(KXWorker* worker, QWidget* dialog, const std::function<void(quint16)>& setPanId)
{
    if (!worker)
        return;
    const QPointer<KXWorker> alive(worker);
    EmberGateway* gateway = GlobalGateway::Instance()->getGateway(dialog, true);
    QString choice;
    const bool chosen = gateway && GlobalGateway::askForBifurcatedJoin(gateway, dialog, choice);
    // The worker may be stopped and gone while the dialog is up.
    if (!alive)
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
