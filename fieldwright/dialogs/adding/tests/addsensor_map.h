#pragma once
// What the sensor wizard's tests share: a map with a zone on a network, the
// saved map file and queries of it, and the dialog on its pages.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>

#include <memory>

#include "addsensordialog.h"
#include "addsensordialog_form.h"
#include "canvasservices.h"
#include "dialogdriver.h"
#include "kxservices.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "testhome.h"

namespace addsensortest {

inline CanvasServices& canvas()
{
    static CanvasServices services;
    return services;
}

inline QString sn8(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
}

struct SensorMap
{
    SensorMap() : model(std::make_unique<RVModel>()) {}
    ~SensorMap() { model->purge(); }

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
    QString save()
    {
        const QString path = QString::fromStdString((fwtest::freshDir("sensormap") / "site.rvm").string());
        EXPECT_EQ(int(model->save(path)), 0) << qPrintable(model->lastSaveError());
        return path;
    }
    // The saved text without what every save writes afresh.
    static QString savedText(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll())
            .replace(QRegularExpression(QStringLiteral("MapBackgroundImage id=\"\\d+\"")), QStringLiteral("MapBackgroundImage"))
            .replace(QRegularExpression(QStringLiteral("<KXML timestamp=\"[^\"]*\"")), QStringLiteral("<KXML"));
    }
    static QString xpath(const QString& path, const QString& query)
    {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
        if (!p.waitForFinished(20000))
            return QStringLiteral("<xmllint did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    KXServicesScope services {canvas()};
    std::unique_ptr<RVModel> model;
};

// The dialog of a kind and a driver of it.
struct Wizard
{
    Wizard(int kind, RVModel* model, fwtest::RecordingHost& host)
        : dialog(std::make_unique<AddSensorDialog>(kind, model, host, nullptr)), drive(dialog.get())
    {
        dialog->show();
    }
    QWidget* page() const { return dialog->ui()->stackedWidget->currentWidget(); }
    // The road's radio button, then Next.
    bool takeRoad(const char* radio)
    {
        return drive.setChecked(QString::fromLatin1(radio), true) && drive.click(QStringLiteral("method_next_pushButton"));
    }
    // The settings of a one-channel sensor: "Boiler room", read every 5 minutes, channel 1 from 0 to 10.
    void fillBoilerRoom()
    {
        ASSERT_TRUE(drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Boiler room")));
        ASSERT_TRUE(drive.choose(QStringLiteral("frequency_comboBox"), QStringLiteral("5 minutes")));
        for (const char* field : {"ch1low_lineEdit", "ch1rangeMin_lineEdit"})
            ASSERT_TRUE(drive.type(QString::fromLatin1(field), QStringLiteral("0")));
        for (const char* field : {"ch1high_lineEdit", "ch1rangeMax_lineEdit"})
            ASSERT_TRUE(drive.type(QString::fromLatin1(field), QStringLiteral("10")));
    }

    std::unique_ptr<AddSensorDialog> dialog;
    fwtest::DialogDriver drive;
};

}  // namespace addsensortest
