#include "adapterpress.h"

#include <QThread>

#include "closework.h"
#include "embergateway.h"
#include "gateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxworker.h"
#include "networkfoundresult.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace AdapterPress {

QPointer<PressWork> startThen(QWidget* owner, const QString& name, std::shared_ptr<EmberGateway> adapter,
                              std::function<KXResult(EmberGateway&)> exchange, std::function<void(KXResult)> then)
{
    struct Run
    {
        std::shared_ptr<EmberGateway> adapter;
        std::function<KXResult(EmberGateway&)> exchange;
        KXResult result = KXResult::Failure;
    };
    auto run = std::make_shared<Run>(Run {std::move(adapter), std::move(exchange)});
    return PressWork::startThen(
        owner, name,
        [run] {
            if (run->adapter)
                run->result = run->exchange(*run->adapter);
        },
        [run, then = std::move(then)] {
            if (then)
                then(run->result);
        },
        run);
}

QPointer<PressWork> lookupThen(QWidget* owner, std::shared_ptr<EmberGateway> adapter, quint64 sn, bool sleepy,
                               std::function<void(KXResult, const Lookup&)> then)
{
    auto found = std::make_shared<Lookup>();
    found->sn = sn;
    return startThen(
        owner, QStringLiteral("address lookup"), std::move(adapter),
        [found, sleepy](EmberGateway& adapter) {
            const Gateway::DeviceTimeoutScope timeout(&adapter, sleepy ? 20000 : 5000, Q_FUNC_INFO);
            const KXResult r = sleepy ? adapter.issueSleepyARPCommand(found->sn, found->address, 0)
                                      : adapter.issueARPCommand(found->sn, found->address, 0);
            if (r.isSuccess())
                found->eui64 = adapter.lookupEui64(found->sn);
            return r;
        },
        [found, then = std::move(then)](KXResult r) { then(r, *found); });
}

QPointer<PressWork> scanThen(QWidget* owner, std::shared_ptr<EmberGateway> adapter,
                             std::function<void(KXResult, const QList<networkFoundResultWithRssi>&)> then)
{
    auto found = std::make_shared<QList<networkFoundResultWithRssi>>();
    return startThen(
        owner, QStringLiteral("network scan"), std::move(adapter),
        [found](EmberGateway& adapter) { return adapter.findAllNetworks(*found); },
        [found, then = std::move(then)](KXResult r) { then(r, *found); });
}

QPointer<PressWork> joinThen(QWidget* owner, const QString& name, quint64 panid, quint64 chmask,
                             unsigned int hopCount, std::function<void(KXResult)> then)
{
    struct Join
    {
        quint64 panid;
        quint64 chmask;
        unsigned int hops;
        KXResult result = KXResult::Failure;
    };
    auto join = std::make_shared<Join>(Join {panid, chmask, hopCount});
    return PressWork::startThen(
        owner, name,
        [join] {
            join->result =
                GlobalGateway::Instance()->joinNetwork(join->panid, join->chmask, true, true, true, join->hops, false);
        },
        [join, then = std::move(then)] {
            if (then)
                then(join->result);
        },
        join);
}

QPointer<PressWork> pauseThen(QWidget* owner, const QString& name, int ms, std::function<void()> then)
{
    return PressWork::startThen(
        owner, name, [ms] { KXWorker::devicePause(KXClock::current(), ms); }, std::move(then));
}

std::shared_ptr<RVModel> zoneCopy(RVModel* model, quint16 zoneId)
{
    std::shared_ptr<RVModel> copy(new RVModel, [](RVModel* m) {
        if (QThread::currentThread() == m->thread())
            delete m;
        else
            m->deleteLater();
    });
    const RVZone* zone = model ? model->getRVZonebyID(zoneId) : nullptr;
    if (!zone)
        return copy;
    RVZone* own = copy->createNewZone();
    own->m_zoneId = zone->m_zoneId;
    own->m_networkId = zone->m_networkId;
    if (model->getRVNetworkByNwid(zone->m_networkId))
        copy->createRVNetwork(zone->m_networkId);
    return copy;
}

QString silentText(KXResult result)
{
    return result == KXResult::Timeout ? GlobalGateway::silentAdapterText() : QString();
}

}  // namespace AdapterPress
