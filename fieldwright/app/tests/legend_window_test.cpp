#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QWindow>

#include "childrun.h"
#include "dialogdriver.h"
#include "editwindowtest.h"
#include "scriptedprompts.h"
#include "virtualdisplay.h"
#include "widgetdialogfactory.h"

namespace {

// The real legend window behind the main window; everything else scripted.
class RealLegend : public ScriptedPrompts
{
public:
    QWidget* createLegend(QWidget* parent) override { return WidgetDialogFactory().createLegend(parent); }
};

class LegendWindowTest : public EditWindowTest<RealLegend>
{
protected:
    QWidget* legend() const { return w->findChild<QWidget*>(QStringLiteral("LegendDialog")); }
    QAction* action() const { return w->findChild<QAction*>(QStringLiteral("actionLegend")); }
};

// Made at start-up as a hidden tool window of the main window; the action
// shows it, and again hides it.
TEST_F(LegendWindowTest, ActionTogglesTheLegend)
{
    QWidget* l = legend();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(action(), nullptr);
    EXPECT_EQ(l->parentWidget(), w.get());
    EXPECT_EQ(l->windowType(), Qt::Tool);
    EXPECT_FALSE(l->isVisible());
    w->show();
    EXPECT_FALSE(l->isVisible());
    action()->trigger();
    EXPECT_TRUE(l->isVisible());
    action()->trigger();
    EXPECT_FALSE(l->isVisible());
    action()->trigger();
    EXPECT_TRUE(l->isVisible());
}

// On a real X server: the legend comes up on the screen and goes again; the
// screenshot shows the six rows. The display is chosen as the program
// starts, so the case runs again in a child on Xvfb.
TEST_F(LegendWindowTest, OnAnXServer)
{
    const QString shot = fwtest::screenshotDir() + QStringLiteral("/legend-xvfb.png");
    if (!fwtest::inRerun()) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        fwtest::VirtualDisplay x;
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        QFile::remove(shot);
        const fwtest::ChildRun run =
            fwtest::rerunCurrentTest(fwtest::xClientEnvironment(QProcessEnvironment::systemEnvironment(), x.display()));
        ASSERT_TRUE(run.finished) << qPrintable(run.output);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
        EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(run.output);
        EXPECT_TRUE(QFile::exists(shot));
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget* l = legend();
    ASSERT_NE(l, nullptr);
    w->show();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 5000));
    EXPECT_FALSE(l->isVisible());
    action()->trigger();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return l->windowHandle() && l->windowHandle()->isExposed(); }, 5000));
    EXPECT_TRUE(l->isVisible());
    // The two long meanings wrap onto two lines each.
    const QLabel* oneLine = l->findChild<QLabel*>(QStringLiteral("meaning0_label"));
    for (const char* name : {"meaning4_label", "meaning5_label"}) {
        const QLabel* twoLines = l->findChild<QLabel*>(QLatin1String(name));
        ASSERT_TRUE(twoLines && oneLine);
        EXPECT_GE(twoLines->height(), 2 * oneLine->fontMetrics().lineSpacing()) << name;
        EXPECT_LT(twoLines->height(), 3 * oneLine->fontMetrics().lineSpacing()) << name;
    }
    EXPECT_EQ(fwtest::saveScreenshot(l, QStringLiteral("legend-xvfb")), shot);
    action()->trigger();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !l->isVisible(); }, 5000));
}

}  // namespace
