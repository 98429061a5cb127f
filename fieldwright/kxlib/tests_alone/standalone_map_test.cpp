#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "canonicalxml.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "rvmodel.h"
#include "sensor.h"
#include "tcpembergateway.h"
#include "testhome.h"

// This program links the device library alone: its default services make no
// floor-plan items and plain tables, and every record keeps its data.

namespace {

QString pathIn(const std::filesystem::path& dir, const char* name)
{
    return QString::fromStdString((dir / name).string());
}

// The map of every record kind, written by a tool of its own from the format.
QString writeEveryKindMap(const std::filesystem::path& dir)
{
    const QString path = pathIn(dir, "every_kind.map");
    QProcess tool;
    tool.start(QStringLiteral("python3"), {QStringLiteral(FW_TEST_DIR "/every_kind_map.py"), path});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QString();
    return path;
}

// The document without its Creator: the model writes its own.
QString withoutCreator(const QString& canonical)
{
    QStringList lines = canonical.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(QStringLiteral(" <Creator >"));
    if (at >= 0)
        lines.remove(at, 11);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

TEST(StandaloneMap, EveryRecordKindReadAndSavedWithoutACanvas)
{
    const auto dir = fwtest::freshDir("alone");
    const QString in = writeEveryKindMap(dir);
    ASSERT_FALSE(in.isEmpty());
    {
        RVModel model;
        ASSERT_EQ(model.open(in, false), RVOpenStatus::Success);
        ASSERT_EQ(model.m_pmus.size(), 2);
        EXPECT_EQ(model.m_pmus.first()->m_mapItem, nullptr);
        EXPECT_EQ(model.m_pmus.first()->position(), QPointF(100.5, 200.25));
        ASSERT_EQ(model.m_sensors.size(), 7);
        EXPECT_EQ(model.m_sensors.last()->position(), QPointF(-16, 48));
        ASSERT_EQ(model.m_meters.size(), 1);
        EXPECT_EQ(model.m_meters.first()->position(), QPointF(320, 16));
        ASSERT_EQ(model.m_mbGateways.size(), 1);
        EXPECT_EQ(model.m_mbGateways.first()->position(), QPointF(336, 32));
        ASSERT_EQ(model.m_gateways.size(), 2);
        EXPECT_EQ(model.m_gateways.at(1)->m_type, int(Gateway::TypeTCPEmber));
        // The default maker gives a working EZSP gateway on Ethernet, not yet connected.
        auto* tcp = qobject_cast<TCPEmberGateway*>(model.m_gateways.at(1));
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(tcp->tcpPort(), 26);
        EXPECT_EQ(tcp->getTransportConnectionStatus(), KXResult::NetworkDisconnected);
        EXPECT_EQ(model.m_levKeypads.first()->position(), QPointF(64, 80));
        EXPECT_EQ(model.m_keypads.first()->position(), QPointF(48, 96));

        const QString out = pathIn(dir, "saved.map");
        ASSERT_EQ(model.save(out), RVSaveStatus::Success);
        EXPECT_EQ(withoutCreator(fwtest::canonicalFile(out)), withoutCreator(fwtest::canonicalFile(in)));
        model.purge();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
