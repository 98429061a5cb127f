#pragma once
// The shared USB wireless adapter on a simulated coprocessor that hears the
// networks B07, C02 and B07E, with fixtures as radio nodes behind it. The
// dialogs' own timers and waits run on `clock`.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <bit>
#include <memory>

#include "adapterseams.h"
#include "globalgateway.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "shortaddresscache.h"
#include "workerkit.h"

namespace fwtest {

class RadioSite : public ::testing::Test
{
protected:
    static constexpr quint16 s_joinFrame = 0x1F;
    static constexpr quint16 s_leaveFrame = 0x20;

    void SetUp() override
    {
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        ggClock.setFastPause(true);
        ggClock.setStepPerPause(50);
        gwClock.setFastPause(true);
        seams = std::make_unique<AdapterSeams>(
            [this] {
                QStringList paths;
                if (peer->isOpen() && QFile::exists(peer->slavePath()))
                    paths << peer->slavePath();
                return paths;
            },
            &ggClock, &gwClock);
        for (const char* nwid : {"B07", "C02", "B07E"})
            addNetwork(QString::fromLatin1(nwid));
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        seams.reset();
        for (quint32 sn : sns)
            ShortAddressCache::Instance()->removeAddressForSN(sn);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void addNetwork(const QString& nwid)
    {
        peer->core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0100,
                                 quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
    }
    // A fixture at the low 16 bits of its serial number.
    fwpeer::FixtureUnit& addFixture(quint32 sn, quint64 firmware)
    {
        sns << sn;
        ShortAddressCache::Instance()->removeAddressForSN(sn);
        fwpeer::FixtureUnit& u = peer->core().addFixture(sn, quint16(sn & 0xFFFF));
        u.setFirmwareVersion(firmware);
        return u;
    }
    std::shared_ptr<fwpeer::FixtureUnitScript> scriptFor(quint32 sn)
    {
        auto script = std::make_shared<fwpeer::FixtureUnitScript>();
        peer->core().editNode(sn, [&](fwpeer::EzspCoprocessor::RadioNode& n) { n.script = script; });
        return script;
    }
    int frames(quint16 id) const { return int(peer->core().frameIds().count(id)); }
    QList<QByteArray> broadcasts() const
    {
        QList<QByteArray> out;
        for (const auto& m : peer->core().airMessages())
            if (m.broadcast)
                out << m.payload;
        return out;
    }
    // Requests of one unit that begin with prefix.
    QStringList requests(quint32 sn, const QString& prefix = QString()) const
    {
        QStringList out;
        for (const QString& r : peer->core().unitOf(sn)->requests())
            if (r.startsWith(prefix))
                out << r;
        return out;
    }
    // Runs events until the holder has let the unplugged adapter go.
    bool waitUntilReleased()
    {
        QElapsedTimer waited;
        waited.start();
        while (GlobalGateway::Instance()->holdGateway() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !GlobalGateway::Instance()->holdGateway();
    }

    LogCapture log {1000};
    OffsetClock clock;
    CurrentClockScope clockScope {&clock};
    OffsetClock ggClock;
    OffsetClock gwClock;
    std::unique_ptr<fwpeer::RadioCoprocessorPty> peer = std::make_unique<fwpeer::RadioCoprocessorPty>();
    std::unique_ptr<AdapterSeams> seams;
    ScriptedPrompts prompts;
    QList<quint32> sns;
};

}  // namespace fwtest
