#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialoghandle.h"
#include "addfixtureshandle.h"
#include "appservices.h"
#include "appversion.h"
#include "dialogdriver.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "mapgraphicsscene.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "widgetdialogfactory.h"

namespace {

// The scripted prompts, with the real add-fixtures wizard behind the factory.
class RealWizard : public ScriptedPrompts
{
public:
    std::unique_ptr<AddFixturesHandle> createAddFixtures(QWidget* parent, RVModel* model, DialogHost& host) override
    {
        return real.createAddFixtures(parent, model, host);
    }
    void showAddFixtures(QWidget* parent, DialogHost& host, const QPointF& at) override
    {
        real.showAddFixtures(parent, host, at);
    }
    bool runReplaceFixture(DialogHost& host, PMU* pmu) override { return real.runReplaceFixture(host, pmu); }

    WidgetDialogFactory real;
};

class AddFixturesWiringTest : public ::testing::Test
{
protected:
    KXServicesScope servicesScope {appServices()};

    void SetUp() override
    {
        QSettings s;
        s.clear();
        s.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
        s.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
        s.setValue(QStringLiteral("checkForUpdates"), false);
        MainWindow::s_appIsInitialized = false;
        QDir().mkpath(MainWindow::getDocumentsDirPath());
        QFile::remove(MainWindow::generateAutoSaveFileName(QString()));
        prompts = std::make_unique<RealWizard>();
        w = std::make_unique<MainWindow>();
        w->resetWindow();
        model = RVModel::Instance();
    }
    void TearDown() override
    {
        w.reset();
        RVModel::Instance()->purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompts.reset();
    }
    AddFixturesDialog* wizard() const
    {
        AddFixturesDialogHandle* kept = AddFixturesDialogHandle::keptFor(*w);
        return kept ? kept->dialog() : nullptr;
    }

    std::unique_ptr<RealWizard> prompts;
    std::unique_ptr<MainWindow> w;
    RVModel* model = nullptr;
};

}  // namespace

// The window keeps one wizard from its construction; Add Fixtures shows it at
// the crosshair; after "Office 7" was added, a New map makes the next
// proposal the map's fresh name, not "Office 8".
TEST_F(AddFixturesWiringTest, KeptWizardShowsAndForgetsTheNameOnNewMap)
{
    ASSERT_NE(w->addFixtures(), nullptr);
    AddFixturesDialog* d = wizard();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parentWidget(), w.get());
    EXPECT_FALSE(d->isVisible());

    QUuid zone;
    model->createRVZone(zone);
    QPointF at(48, 32);
    w->scene()->setCrosshairPos(at);
    w->on_actionAdd_triggered();
    EXPECT_TRUE(w->addFixtures()->isVisible());
    EXPECT_EQ(d->m_defaultXY, at);
    EXPECT_FALSE(fwtest::saveScreenshot(d, QStringLiteral("addfixtures_from_window")).isEmpty());

    auto* pmu = new PMU_Remote(0x5000001, 0);
    pmu->m_mapName = QStringLiteral("Office 7");
    ASSERT_TRUE(model->addPMU(pmu, zone, true));
    d->m_fixtureName = QStringLiteral("Office 7");
    EXPECT_EQ(d->proposeFixtureName(), QStringLiteral("Office 8"));
    d->m_fixtureName = QStringLiteral("Office 7");
    w->addFixtures()->hide();

    w->setWindowModified(false);
    w->on_actionNew_triggered();
    EXPECT_TRUE(model->m_pmus.isEmpty());
    EXPECT_TRUE(d->m_fixtureName.isEmpty());
    EXPECT_EQ(d->proposeFixtureName(), model->uniquePMUName(QString()));
    EXPECT_NE(d->m_fixtureName, QStringLiteral("Office 8"));
}

// The replace run goes through the factory, modally over the kept wizard's map.
TEST_F(AddFixturesWiringTest, ReplaceRunsModally)
{
    PMU_Remote old(0x5000002, 0);
    fwtest::whenModalShows([](QWidget* modal) {
        auto* d = qobject_cast<AddFixturesDialog*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->m_replaceMode);
        EXPECT_EQ(d->parentWidget(), MainWindow::s_MainWindow);
        d->reject();
    });
    EXPECT_FALSE(DialogFactory::instance().runReplaceFixture(*w, &old));
    EXPECT_FALSE(w->isModalDialogActive());
}
