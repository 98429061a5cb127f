// Draws a floor plan of 10,000 fixtures in 200 zones at 4096 x 3072 and hits
// it with 1,000 random point lookups; prints the render time next to that of
// a scene of as many plain path items drawing the same picture (the fixtures'
// rounded squares with their outlines and fills, at their places; no text, as
// the fixtures show none here), measured in the same run, and the ratio.
// Usage: canvas_render_bench [fixtures]

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPen>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cstdio>

#include "canvasservices.h"
#include "kxdebug.h"
#include "mapitemfixture.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "testpmu.h"

namespace {

constexpr int kFixturesPerZone = 50;
constexpr int kRounds = 5;

void build(RVModel& model, int fixtures)
{
    model.m_bulkUpdate = true;
    auto* rule = new RVRule();
    model.m_rules.append(rule);
    for (int z = 0; z < (fixtures + kFixturesPerZone - 1) / kFixturesPerZone; ++z) {
        auto* zone = new RVZone();
        zone->m_zoneId = quint16(z + 1);
        zone->m_name = QStringLiteral("Zone %1").arg(z + 1);
        zone->m_ruleUuid = rule->m_uuid;
        zone->m_networkId = QStringLiteral("A01");
        model.m_zones.append(zone);
    }
    // A square grid 16 units apart over the scene.
    const int columns = 256;
    for (int i = 0; i < fixtures; ++i) {
        auto* pmu = new TestPMU(0x0A000000u + quint64(i), QStringLiteral("Fixture %1").arg(i + 1));
        pmu->m_EEname = pmu->m_mapName;
        pmu->m_networkId = QStringLiteral("A01");
        pmu->setPosition(QPointF(16.0 * (i % columns) + 8, 16.0 * (i / columns) + 8));
        model.addPMU(pmu, model.m_zones[i / kFixturesPerZone]->m_uuid, true);
    }
    model.m_bulkUpdate = false;
}

double renderMs(QGraphicsScene& scene, const QRectF& area)
{
    QImage image(4096, 3072, QImage::Format_ARGB32_Premultiplied);
    double best = 1e99;
    for (int round = 0; round < kRounds; ++round) {
        image.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        {
            QPainter painter(&image);
            scene.render(&painter, QRectF(image.rect()), area);
        }
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
    CanvasServices services;
    KXServicesScope servicesScope(services);
    const int fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    RVModel* model = RVModel::Instance();
    QGraphicsScene scene;
    const QRectF area(0, 0, 4096, 3072);
    scene.setSceneRect(area);

    build(*model, fixtures);
    for (PMU* pmu : std::as_const(model->m_pmus))
        scene.addItem(pmu->m_mapItem);
    double full = 0;
    {
        // The map's scene and view read the model through one lookup scope
        // while they paint; the fixtures here are drawn the same way.
        const RVModel::LookupScope scope(model);
        full = renderMs(scene, area);
    }

    // The reference: the same picture from plain items.
    QGraphicsScene plain;
    plain.setSceneRect(area);
    for (PMU* pmu : std::as_const(model->m_pmus)) {
        const auto* item = static_cast<const MapItemFixture*>(pmu->m_mapItem);
        const QSizeF size = item->rect().size();
        QPainterPath square;
        square.addRoundedRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), 2, 2);
        auto* same = new QGraphicsPathItem(square);
        same->setPos(item->pos());
        same->setBrush(item->fillColor());
        same->setPen(QPen(item->outlineColor(false), 1));
        plain.addItem(same);
    }
    const double reference = renderMs(plain, area);

    QRandomGenerator random(42);
    QElapsedTimer timer;
    timer.start();
    qsizetype hits = 0;
    for (int i = 0; i < 1000; ++i)
        hits += scene.items(QPointF(random.bounded(4096.0), random.bounded(3072.0))).size();
    const double hitMs = timer.nsecsElapsed() / 1e6 / 1000;
    timer.restart();
    for (int i = 0; i < 1000; ++i)
        hits += scene.items(QPointF(random.bounded(4096.0), random.bounded(3072.0))).size();
    const double hitMsWarm = timer.nsecsElapsed() / 1e6 / 1000;

    std::printf("fixtures %d\n", fixtures);
    std::printf("render 4096x3072: %.1f ms (plain items of the same picture %.1f ms, ratio %.2f; target ratio <= 1.2, render <= 250 ms)\n",
                full, reference, full / reference);
    std::printf("hit test items(point): %.4f ms first 1000, %.4f ms next 1000 (%lld items hit; target <= 0.5 ms)\n",
                hitMs, hitMsWarm, static_cast<long long>(hits));
    model->purge();
    return 0;
}
