#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>

#include "appservices.h"
#include "appversion.h"
#include "canonicalxml.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "testhome.h"

namespace {

// The document without its Creator: the program writes its own.
QString withoutCreator(const QString& canonical)
{
    QStringList lines = canonical.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(QStringLiteral(" <Creator >"));
    if (at >= 0)
        lines.remove(at, 11);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// A map of every record kind, written by a tool of its own from the format,
// opened in the main window and saved: every element, attribute and position
// comes back.
TEST(EveryKindMap, OpensInTheWindowAndSavesBackEqual)
{
    KXServicesScope servicesScope(appServices());
    ScriptedPrompts prompts;
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        // The saved map carries the editor of the settings: the tool's one.
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Ed"));
        s.setValue(QStringLiteral("editor_email"), QStringLiteral("ed@example.com"));
        s.setValue(QStringLiteral("editor_phone"), QStringLiteral("5550100"));
    }
    const QString dir = QString::fromStdString(fwtest::freshDir("everykind").string());
    const QString in = dir + QStringLiteral("/every_kind.map");
    QProcess tool;
    tool.start(QStringLiteral("python3"),
               {QStringLiteral(FW_SOURCE_DIR "/fieldwright/kxlib/tests_alone/every_kind_map.py"), in});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    {
        MainWindow window;
        window.resetWindow();
        window.loadFile(in, false);
        EXPECT_TRUE(prompts.asked.isEmpty()) << qPrintable(prompts.titles().join(QLatin1Char(',')));
        EXPECT_EQ(window.currentFile(), in);
        EXPECT_EQ(RVModel::Instance()->m_sensors.size(), 7);
        const QString out = dir + QStringLiteral("/saved.map");
        ASSERT_TRUE(window.saveFile(out));
        EXPECT_EQ(withoutCreator(fwtest::canonicalFile(out)), withoutCreator(fwtest::canonicalFile(in)));
    }
    RVModel::Instance()->purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
