#pragma once
// What the sensor and keypad editor tests share: a map with zones on two
// networks, sensors in it, the saved map file and queries of it.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <QThread>

#include <memory>

#include "canvasservices.h"
#include "kxservices.h"
#include "offsetclock.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor.h"
#include "testhome.h"

namespace sensoredittest {

// A test clock whose waits take a little real time, so that a peer on another thread answers
// within a time-out as it would: each poll pause sleeps 1 ms and moves the clock 10 ms on.
class PacedClock : public fwtest::OffsetClock
{
public:
    PacedClock()
    {
        setFastPause(true);
        setStepPerPause(10);
    }
    void pause(int ms) override
    {
        QThread::msleep(1);
        OffsetClock::pause(ms);
    }
};

inline CanvasServices& canvas()
{
    static CanvasServices services;
    return services;
}

struct EditMap
{
    EditMap() : model(std::make_unique<RVModel>())
    {
        hall = zone(QStringLiteral("Hall"), QStringLiteral("B07"));
        annex = zone(QStringLiteral("Annex"), QStringLiteral("B07"));
        lab = zone(QStringLiteral("Lab"), QStringLiteral("C05"));
    }
    ~EditMap() { model->purge(); }

    RVZone* zone(const QString& name, const QString& nwid)
    {
        QUuid uuid;
        model->createRVZone(uuid);
        RVZone* z = model->getRVZonebyUUID(uuid);
        z->m_name = name;
        z->m_networkId = nwid;
        QUuid room;
        model->createRVRoom(room);
        z->m_roomUuid = room;
        if (!model->getRVNetworkByNwid(nwid))
            model->createRVNetwork(nwid);
        return z;
    }
    // A sensor record in the hall that the device already matches.
    template <typename T>
    T* sensor(int kind, quint32 sn, const QString& name = QStringLiteral("Cold room"))
    {
        auto* s = new T;
        s->m_sensorType = kind;
        s->m_EEsn = sn;
        s->m_mapName = name;
        s->m_EEname = name;
        s->m_zoneId = hall->m_zoneId;
        s->m_networkId = hall->m_networkId;
        s->m_mapFrequency = 300;
        s->m_EEfrequency = 300;
        EXPECT_TRUE(model->addSensor(s, false));
        return s;
    }
    QString save(const char* folder = "sensoredit")
    {
        const QString path = QString::fromStdString((fwtest::freshDir(folder) / "site.map").string());
        EXPECT_EQ(int(model->save(path)), 0) << qPrintable(model->lastSaveError());
        return path;
    }
    static QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(20000))
            return QStringLiteral("<%1 did not finish>").arg(program);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString xpath(const QString& path, const QString& query)
    {
        return run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
    }
    // The saved text without what every save writes afresh.
    static std::string savedText(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(f.readAll());
        const qsizetype at = text.indexOf(QStringLiteral("timestamp=\""));
        if (at >= 0)
            text.remove(at, text.indexOf(QLatin1Char('"'), at + 11) - at + 1);
        text.replace(QRegularExpression(QStringLiteral("MapBackgroundImage id=\"\\d+\"")),
                     QStringLiteral("MapBackgroundImage"));
        return text.toStdString();
    }

    KXServicesScope services {canvas()};
    std::unique_ptr<RVModel> model;
    RVZone* hall = nullptr;
    RVZone* annex = nullptr;
    RVZone* lab = nullptr;
};

inline QString zoneText(const RVZone* z)
{
    return QStringLiteral("%1 [Network %2]").arg(z->m_name, z->m_networkId);
}

}  // namespace sensoredittest
