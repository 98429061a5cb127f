#include "daylightcalcleanup.h"

#include <QMessageBox>

#include <algorithm>
#include <iterator>

#include "embergateway.h"
#include "globalgateway.h"
#include "kxdebug.h"
#include "fixtureunitcopy.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"

namespace {

QString serialText(quint64 serial)
{
    return QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

class DaylightCalCleanup::Unit : public FixtureUnitCopy
{
public:
    using FixtureUnitCopy::FixtureUnitCopy;
};

struct DaylightCalCleanup::Item
{
    std::unique_ptr<Unit> unit;
    quint64 serial = 0;
    QString networkId;
    QList<Part> parts;
};

DaylightCalCleanup::DaylightCalCleanup(std::shared_ptr<EmberGateway> adapter, std::shared_ptr<AdapterMark> mark,
                                       const QString& joined, MapNodeChange map)
    : m_adapter(std::move(adapter)), m_mark(std::move(mark)), m_joined(joined), m_map(std::move(map))
{
    setObjectName(QStringLiteral("daylight calibration cleanup"));
}

DaylightCalCleanup::~DaylightCalCleanup() = default;

void DaylightCalCleanup::add(const PMU& fixture, const QString& networkId, QList<Part> parts)
{
    auto item = std::make_shared<Item>();
    item->unit = std::make_unique<Unit>(fixture, m_adapter.get());
    item->serial = fixture.m_EEsn;
    item->networkId = networkId;
    item->parts = std::move(parts);
    m_items << item;
}

void DaylightCalCleanup::run()
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (isCancelled()) {
            // Closed during the cleanup: the fixtures not begun keep what the calibration set
            // (their override ends on its own within the hour).
            for (int j = i; j < m_items.size(); ++j)
                KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Closed during the cleanup: fixture %1 not restored")
                                                 .arg(serialText(m_items[j]->serial));
            break;
        }
        // A fixture begun is finished, within the workers' bound after a close.
        KXWorker::StopDeadlineScope toItsEnd;
        const Item& item = *m_items[i];
        const bool joined = item.networkId.isEmpty() || joinedTo(item.networkId) || join(item.networkId);
        for (const Part& part : item.parts) {
            emit sigStep(part.index);
            if (!joined) {
                deliver(item, Outcome {false, {}, false});
                break;
            }
            deliver(item, part.restore(*item.unit));
        }
    }
}

bool DaylightCalCleanup::joinedTo(const QString& networkId) const
{
    // Another run's join or leave since the dialog's or this run's own takes the network.
    return m_joined == networkId && m_mark->isUnmoved(GlobalGateway::Instance()->holdGateway());
}

bool DaylightCalCleanup::join(const QString& networkId)
{
    // The dialog's join: as a router, else, when the user allows it, as coordinator, with the
    // user's choice of segment of a bifurcated network. The questions go to the dialog; once it
    // is closed nobody is asked and the join has failed.
    GlobalGateway* gg = GlobalGateway::Instance();
    const quint64 panid = RVNetwork::panidFromNwid(networkId);
    const quint64 chmask = RVNetwork::chmaskFromNwid(networkId);
    const auto marked = [this](const std::function<KXResult()>& move) {
        const quint64 before = AdapterMark::movesHere();
        const KXResult r = move();
        m_mark->setOwn(GlobalGateway::Instance()->holdGateway(), before);
        return r;
    };
    KXResult r = marked([&] { return gg->joinNetwork(panid, chmask, false, false, false, 0, false); });
    if (r == KXResult::BifurcatedNetwork) {
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        if (!isCancelled()
            && ask([&] { emit sigAskSegment(); }, {QMessageBox::Ok, QMessageBox::Cancel}) == QMessageBox::Ok) {
            const quint16 segment = m_segment.load();
            r = marked([&] { return GlobalGateway::tryBifurcatedJoin(m_adapter.get(), panid, chmask, segment, 0); });
        }
    } else if (r == KXResult::Failure) {
        if (!isCancelled()
            && ask([&] { emit sigAskCoordination(networkId); }, {QMessageBox::Yes, QMessageBox::No})
                   == QMessageBox::Yes)
            r = marked([&] { return gg->joinNetwork(panid, chmask, false, true, false, 0, true); });
    }
    // A failed join may have taken the adapter off the network it was on.
    m_joined = r == KXResult::Success ? networkId : QString();
    if (r == KXResult::Timeout)
        KXDebug(100, Q_FUNC_INFO) << GlobalGateway::silentAdapterText();
    if (r != KXResult::Success)
        KXDebug(100, Q_FUNC_INFO) << "Unable to join" << networkId;
    return r == KXResult::Success;
}

void DaylightCalCleanup::deliver(const Item& item, const Outcome& outcome)
{
    // Whether the fixture answered last goes back with what the restore changed.
    const qint32 state = item.unit->m_lastCommandState;
    m_map.post(item.serial, [state, change = outcome.record](PMU& p) {
        p.m_lastCommandState = state;
        if (change)
            change(p);
    });
    if (!outcome.restored) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Fixture %1 not fully restored").arg(serialText(item.serial));
        m_map.postModel([](RVModel&) { return true; });
    }
    if (!outcome.restored || outcome.announce)
        m_map.announce();
}
