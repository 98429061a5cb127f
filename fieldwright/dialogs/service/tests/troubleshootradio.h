#pragma once
// What the troubleshoot dialog's wireless tests share: a fixtures catalogue sealed with its
// checksum, and the shared adapter on the simulated coprocessor with the fixture as a radio node
// on network B07 and its record in the map.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include "b07site.h"
#include "diagnosefixturethread.h"
#include "fixtureregisters.h"
#include "holdingclock.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "rvnetwork.h"
#include "testhome.h"

namespace troubleshoottest {

// A firmware version as the unit reports it: release in bits 24 to 47, a build date below.
constexpr quint64 version(quint32 major, quint32 minor, quint32 build)
{
    return quint64(major) << 40 | quint64(minor) << 32 | quint64(build) << 24 | 0x180C01;
}

// Loads a catalogue of the platform rows given, sealed with its checksum.
inline void loadCatalogue(const QByteArray& rows)
{
    const QString dir = QString::fromStdString(fwtest::freshDir("catalogue").string());
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<fixtures version=\"1\" release=\"77\" checksum=\"0xDEADBEEF\">\n" +
                            rows + "</fixtures>\n";
    const unsigned long crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()));
    QByteArray sealed = text;
    sealed.replace("0xDEADBEEF", "0x" + QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0').toUpper());
    QFile f(dir + "/fixtures.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sealed);
    f.close();
    ASSERT_FALSE(platformmap_load_fixtures_file(dir + "/fixtures.xml"));
}

// The wireless road: the fixture an Orrin on B07 behind the shared adapter, its record in the
// map; the catalogue is the test's own, loaded before. The adapter's clock holds a run in its
// command once armed.
class TroubleshootRadio : public fwtest::B07Site<fwtest::HoldingClock<DiagnoseFixtureThread>>
{
protected:
    explicit TroubleshootRadio(int logLevel) : B07Site(logLevel) {}

    void SetUp() override
    {
        gwClock.armed = false;
        B07Site::SetUp();
        const QString nwid = QStringLiteral("B07");
        mapPmu.m_networkId = nwid;
        // Orrin: no power board, no light bars, and below 2.1 no battery reads, so the
        // run's last command is the failing read of 0x00AC in phase D.
        unit->setRegister(PMU_PRODUCT_CODE, QStringLiteral("00040101"));
        unit->setRegister(PMU_SAFE_MODE, QStringLiteral("02"));
        unit->setFirmwareVersion(version(2, 0, 1));
        unit->setRegister(PMU_WIRELESS_PANID,
                          QStringLiteral("%1").arg(RVNetwork::panidFromNwid(nwid), 16, 16, QLatin1Char('0')));
        unit->setRegister(PMU_WIRELESS_CHMASK,
                          QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(nwid), 8, 16, QLatin1Char('0')));
        unit->setRegister(PMU_WIRELESS_ROLE, QStringLiteral("1"));
    }

    PMU_Remote& mapPmu = [this]() -> PMU_Remote& {
        auto* p = new PMU_Remote(s_sn, s_sn & 0xFFFF);
        model.m_pmus.append(p);
        return *p;
    }();
};

}  // namespace troubleshoottest
