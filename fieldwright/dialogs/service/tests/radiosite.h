#pragma once
// The shared adapter of the service tests on one coprocessor that hears the
// networks B07, C02 and B07E, with fixtures as radio nodes behind it. The
// dialogs' own timers and waits run on dlgClock.

#include <QStringList>

#include "serviceadapter.h"
#include "shortaddresscache.h"
#include "workerkit.h"

namespace fwtest {

class RadioSite : public ServiceAdapterTest
{
protected:
    static constexpr quint16 s_joinFrame = 0x1F;
    static constexpr quint16 s_leaveFrame = 0x20;

    void SetUp() override
    {
        ServiceAdapterTest::SetUp();
        dlgClock.setFastPause(true);
        dlgClock.setStepPerPause(50);
        peer = &addBarePeer();
        for (const char* nwid : {"B07", "C02", "B07E"})
            peer->core().addNetwork(airOf(QString::fromLatin1(nwid), 0x0100));
    }
    void TearDown() override
    {
        ServiceAdapterTest::TearDown();
        for (quint32 sn : sns)
            ShortAddressCache::Instance()->removeAddressForSN(sn);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

    OffsetClock dlgClock;
    CurrentClockScope clockScope {&dlgClock};
    fwpeer::RadioCoprocessorPty* peer = nullptr;
    QList<quint32> sns;
};

}  // namespace fwtest
