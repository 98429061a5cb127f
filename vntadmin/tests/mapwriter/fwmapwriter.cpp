// Writes a site map through Fieldwright's own model and map writer, for the
// map-upload tests and benchmark of vntadmin.
//   fw_map_writer OUT.map [--fixtures N] [--time-zone NAME] [--duplicate-name]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include "gateway.h"
#include "kxaiosensor.h"
#include "meter.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "unknownitem.h"

namespace {

struct Options
{
    QString out;
    int fixtures = 6;
    QString timeZone = QStringLiteral("Eastern Time (US & Canada)");
    bool duplicateName = false;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--fixtures") == 0 && i + 1 < argc)
            o.fixtures = std::atoi(argv[++i]);
        else if (std::strcmp(a, "--time-zone") == 0 && i + 1 < argc)
            o.timeZone = QString::fromUtf8(argv[++i]);
        else if (std::strcmp(a, "--duplicate-name") == 0)
            o.duplicateName = true;
        else if (a[0] != '-' && o.out.isEmpty())
            o.out = QString::fromUtf8(a);
        else
            return false;
    }
    return !o.out.isEmpty() && o.fixtures >= 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: fw_map_writer OUT.map [--fixtures N] [--time-zone NAME] [--duplicate-name]\n");
        return 2;
    }
    RVModel model;

    SiteConfiguration config;
    model.getSiteConfiguration(config);
    config.timeZone = o.timeZone;
    model.setSiteConfiguration(config);
    WorldScale scale;
    scale.m_xPPM = 40;
    scale.m_yPPM = 40;
    scale.m_xOff = 12.5;
    scale.m_yOff = -3.25;
    model.setWorldScale(scale);

    model.createRVNetwork(QStringLiteral("A01"));
    RVZone* zone = model.createNewZone();
    zone->m_networkId = QStringLiteral("A01");

    QUuid gatewayUuid;
    model.createGateway(gatewayUuid);
    Gateway* gateway = model.getGatewaybyUUID(gatewayUuid);
    gateway->m_sn = 0x00C0FFEE;
    gateway->m_type = Gateway::TypeEther;
    gateway->m_networkId = QStringLiteral("A01");
    gateway->setX(10);
    gateway->setY(20);

    model.createGroup(1, QStringLiteral("Office"));
    model.createGroup(2, QStringLiteral("Hall"));

    model.m_bulkUpdate = true;
    for (int n = 0; n < o.fixtures; ++n) {
        auto* pmu = new PMU_Remote();
        pmu->m_uuid = QUuid::createUuid();
        pmu->m_EEsn = 0x10000000u + quint64(n);
        pmu->m_mapName = (o.duplicateName && n == 1) ? QStringLiteral("Fixture 0") : QStringLiteral("Fixture %1").arg(n);
        pmu->m_EEprodCode = 0x00010101;
        pmu->m_networkId = QStringLiteral("A01");
        pmu->m_groupId = quint16(n % 2 + 1);
        pmu->setX(100 + 10 * (n % 100));
        pmu->setY(50 + 10 * (n / 100));
        if (n == 0) {
            pmu->m_flags |= 0x80;
            pmu->m_batteryBackupLightLevel = 0x5A00;
        }
        model.addPMU(pmu, zone->m_uuid, true);
    }
    model.m_bulkUpdate = false;

    const QUuid thUuid = QUuid::createUuid();
    model.createSensor(thUuid, 3);
    Sensor* th = model.getSensorByUUID(thUuid);
    th->m_mapName = QStringLiteral("Temp 1");
    th->m_EEsn = 0x20000001;
    th->m_zoneId = zone->m_zoneId;
    th->m_networkId = QStringLiteral("A01");
    th->setX(40);
    th->setY(60);

    auto* io = new KXAIOSensor(QUuid::createUuid());
    io->m_mapName = QStringLiteral("IO 1");
    io->m_EEsn = 0x20000002;
    io->m_zoneId = zone->m_zoneId;
    io->m_networkId = QStringLiteral("A01");
    io->m_ch1.name = QStringLiteral("Flow");
    io->m_ch1.gain = 2.5;
    io->m_ch1.units = QStringLiteral("l/s");
    io->m_ch1.rangeMax = 10;
    io->m_ch2.name = QStringLiteral("Level");
    io->m_ch2.gain = 1;
    io->m_ch2.units = QStringLiteral("m");
    io->m_ch2.rangeMax = 4;
    io->setX(70);
    io->setY(80);
    model.addSensor(io);

    const QUuid meterUuid = QUuid::createUuid();
    model.createMeter(meterUuid);
    Meter* meter = model.getMeterByUUID(meterUuid);
    meter->m_mapName = QStringLiteral("Main meter");
    meter->m_EEsn = 0x30000001;
    meter->m_modbusAddress = 7;
    meter->m_ctSize = 100;
    meter->m_phases = 3;
    meter->m_mbGatewayUuid = io->m_uuid;
    meter->setX(90);
    meter->setY(95);

    // With no canvas the model holds the walking path as the element it reads.
    auto* path = new UnknownItem(QStringLiteral("Path"));
    path->addUnknownAttribute(QStringLiteral("points"), QStringLiteral("0,0,400,0,400,300,0,300"));
    model.m_heldElements.append(path);

    QTemporaryDir dir;
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString png = dir.path() + QStringLiteral("/floor.png");
    if (!image.save(png, "PNG") || !model.createBackgroundImage(png, image.size(), QRectF(0, 0, 16, 12))) {
        std::fprintf(stderr, "fw_map_writer: cannot make the background image\n");
        return 1;
    }

    const auto status = model.save(o.out);
    model.purge();
    if (status != RVSaveStatus::Success) {
        std::fprintf(stderr, "fw_map_writer: saving %s failed (%d)\n", qPrintable(o.out), int(status));
        return 1;
    }
    return 0;
}
