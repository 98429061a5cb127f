#pragma once
// A small site for the manual daylight calibration: one rule, two rooms,
// three zones and four fixtures on network B07, each a radio node of one
// simulated coprocessor listed as the shared USB adapter. The fixture
// being calibrated answers its sensor by its temporary level. The
// dialog's timers run on dlgClock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <bit>
#include <memory>

#include "adapterseams.h"
#include "daylightcaldialog.h"
#include "daylightcaldialog_form.h"
#include "dialogdriver.h"
#include "globalgateway.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "workerkit.h"

namespace fwtest {

class DaylightCalSite : public ::testing::Test
{
protected:
    static constexpr quint32 s_target = 0x0A5B0001;  // the fixture calibrated, zone 5
    static constexpr quint32 s_sameZone = 0x0A5B0002;  // zone 5
    static constexpr quint32 s_sameRoom = 0x0A5B0003;  // zone 6, same room
    static constexpr quint32 s_otherRoom = 0x0A5B0004;  // zone 7, another room
    static constexpr quint64 s_fw = 0x020200170C01ull;  // has dim ramps

    void SetUp() override
    {
        QSettings().clear();
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        dlgClock.setFastPause(true);
        dlgClock.setStepPerPause(50);
        seams = std::make_unique<AdapterSeams>(
            [this] {
                QStringList paths;
                if (listed && peer.isOpen() && QFile::exists(peer.slavePath()))
                    paths << peer.slavePath();
                return paths;
            },
            &clock, &gwClock);
        const QString nwid = QStringLiteral("B07");
        peer.core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0100,
                                quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
        rule->m_activeLevel = 80;
        rule->m_inactiveLevel = 30;
        model.m_rules.append(rule);
        lab->m_name = QStringLiteral("Lab");
        hall->m_name = QStringLiteral("Hall");
        model.m_rooms << lab << hall;
        addZone(5, "Zone A", lab);
        addZone(6, "Zone B", lab);
        addZone(7, "Zone C", hall);
        addFixture(s_target, 5, "Desk 1");
        addFixture(s_sameZone, 5, "Desk 2");
        addFixture(s_sameRoom, 6, "Bench");
        addFixture(s_otherRoom, 7, "Door");
        unit(s_target).setAmbientByTemporaryLevel([this](quint16 level) { return sensorAt(level); });
    }
    void TearDown() override
    {
        for (PMU* p : std::as_const(model.m_pmus))
            p->setGateway(nullptr);
        seams.reset();
        for (quint32 sn : {s_target, s_sameZone, s_sameRoom, s_otherRoom})
            ShortAddressCache::Instance()->removeAddressForSN(sn);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings().clear();
    }

    void addZone(quint16 id, const char* name, RVRoom* room)
    {
        auto* z = new RVZone;
        z->m_zoneId = id;
        z->m_name = QString::fromLatin1(name);
        z->m_ruleUuid = rule->m_uuid;
        z->m_roomUuid = room->m_uuid;
        z->m_networkId = QStringLiteral("B07");
        model.m_zones.append(z);
    }
    void addFixture(quint32 sn, quint16 zone, const char* name)
    {
        ShortAddressCache::Instance()->removeAddressForSN(sn);
        fwpeer::FixtureUnit& u = peer.core().addFixture(sn, quint16(sn & 0xFFFF));
        u.setFirmwareVersion(s_fw);
        u.setName(QString::fromLatin1(name));
        for (const auto& [reg, value] : std::initializer_list<std::pair<quint32, const char*>> {
                 {0x2D, "7000"}, {0x48, "05"}, {0x5C, "0003"}, {0x5A, "000200"}, {0x5B, "000100"},
                 {0x5D, "000150"}, {0x5E, "000050"}, {0x69, "00FE"}, {0x71, "0100"}, {0x72, "0080"}})
            u.setRegister(reg, QString::fromLatin1(value));
        addRecord(sn, zone, name);
    }
    // The map's record alone (again, after a test deleted it).
    void addRecord(quint32 sn, quint16 zone, const char* name)
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_EEsn = sn;
        p->m_zoneId = zone;
        p->m_networkId = QStringLiteral("B07");
        p->m_EEfwRevDate = s_fw;
        p->m_mapName = QString::fromLatin1(name);
        p->m_EEname = QString::fromLatin1(name);
        p->m_EEminDim = 0x7000;
        p->m_EErampUpSpeed = 0x0100;
        p->m_EErampDownSpeed = 0x0080;
        p->m_supportsDaylightHarvesting = true;
        model.m_pmus.append(p);
    }
    PMU* record(quint32 sn) const
    {
        for (PMU* p : model.m_pmus)
            if (p->m_EEsn == sn)
                return p;
        return nullptr;
    }
    fwpeer::FixtureUnit& unit(quint32 sn) { return *peer.core().unitOf(sn); }
    std::shared_ptr<fwpeer::FixtureUnitScript> scriptFor(quint32 sn)
    {
        auto script = std::make_shared<fwpeer::FixtureUnitScript>();
        peer.core().editNode(sn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; });
        return script;
    }
    // The unit's requests from index from on.
    QStringList requests(quint32 sn, int from = 0) { return unit(sn).requests().mid(from); }
    QStringList writes(quint32 sn, int from = 0)
    {
        return requests(sn, from).filter(QRegularExpression(QStringLiteral("^S")));
    }

    // The sensor of the calibrated fixture: dark at 0 %, the levels between 1 % and 100 %
    // on a line from at1 to at100.
    quint32 sensorAt(quint16 level) const
    {
        if (level >= 0x8000)
            return at0;
        if (level >= 0x7000)
            return at1;
        return quint32(at1 + quint64(at100 - at1) * (0x7000u - level) / 0x7000u);
    }

    std::unique_ptr<DaylightCalDialog> open(const QList<quint32>& sns)
    {
        QList<QUuid> uuids;
        for (quint32 sn : sns)
            uuids << record(sn)->m_uuid;
        auto d = std::make_unique<DaylightCalDialog>(&model, uuids);
        d->show();
        return d;
    }
    // Runs the dialog's steps until done, at most a few seconds of real time.
    bool runUntil(const std::function<bool()>& done, int ms = 20000)
    {
        return moveClockUntil(dlgClock, done, 100, ms);
    }
    static QString text(DaylightCalDialog& d, const char* name)
    {
        return DialogDriver(&d).text(QString::fromLatin1(name));
    }
    bool ready(DaylightCalDialog& d)
    {
        return runUntil([&] {
            const QString t = text(d, "intro_progress_label");
            return t == QLatin1String("Ready") || d.ui->intro_next_pushButton->text() == QLatin1String("Retry");
        });
    }
    // A neighbour's entry as the disable pass leaves it: mode 05, ramps 0100 and 0080.
    pmuInfo disabled(DaylightCalDialog& d, quint32 sn) const
    {
        pmuInfo info = d.infoOf(record(sn));
        info.oldMode = QStringLiteral("05");
        info.oldRampUp = QStringLiteral("0100");
        info.oldRampDown = QStringLiteral("0080");
        return info;
    }
    static bool onPage(DaylightCalDialog& d, QWidget* page) { return d.ui->topLevel_stackedWidget->currentWidget() == page; }

    quint32 at0 = 100;
    quint32 at1 = 300;
    quint32 at100 = 1320;
    bool listed = true;
    OffsetClock clock;
    OffsetClock gwClock;
    OffsetClock dlgClock;
    CurrentClockScope clockScope {&dlgClock};
    fwpeer::RadioCoprocessorPty peer;
    std::unique_ptr<AdapterSeams> seams;
    ScriptedPrompts prompts;
    GlobalGateway* gg = GlobalGateway::Instance();
    RVModel model;
    RVRule* rule = new RVRule;
    RVRoom* lab = new RVRoom;
    RVRoom* hall = new RVRoom;
};

}  // namespace fwtest
