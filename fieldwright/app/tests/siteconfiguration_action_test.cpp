/*
 * Runs the window's Site Configuration action against the real dialog and checks what it leaves in
 * the model, the log and the autosave counter. A table pairs an edit with Ok or Cancel, and the
 * whole table runs from an unmodified and from a modified window. The handler for the modal dialog
 * has to be queued before the action is triggered, because the trigger does not return until that
 * handler has pressed a button. Effects are compared after queued events have been processed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <functional>

#include "dialogdriver.h"
#include "editwindowtest.h"
#include "logcapture.h"
#include "mainwindowform.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "siteconfiguration.h"
#include "widgetdialogfactory.h"
#include "worldscale.h"

namespace {

// The real Site Configuration dialog behind the window's action; everything else scripted.
class RealSiteConfigurationDialog : public ScriptedPrompts
{
public:
    bool runSiteConfiguration(QWidget* parent, SiteConfiguration& configuration, bool& configurationChanged,
                              WorldScale& worldScale, bool& worldScaleChanged) override
    {
        // The two changed flags go through as references, so the window gets the dialog's own
        // verdict on what differs.
        return WidgetDialogFactory().runSiteConfiguration(parent, configuration, configurationChanged, worldScale,
                                                          worldScaleChanged);
    }
};

using SiteConfigurationAction = EditWindowTest<RealSiteConfigurationDialog>;

}  // namespace

// The action over the real dialog: what is stored, logged and autosaved for
// each outcome.
TEST_F(SiteConfigurationAction, StoresLogsAndAutosavesWhatChanged)
{
    struct Case
    {
        const char* name;
        std::function<void(fwtest::DialogDriver&)> edit;
        bool accept;
        // Expected messages in order, the configuration line before the scale line; a cancelled
        // dialog logs neither.
        QStringList logged;
        const char* facility;
        double xPPM;
        // Growth of autoSaveWrites() over one run; changing both values still costs a single
        // write.
        int autosaves;
    };
    const QString configSame = QStringLiteral("Site config did not change.");
    const QString configChanged = QStringLiteral("Site config changed.");
    const QString scaleSame = QStringLiteral("World Scale did not change.");
    const QString scaleChanged = QStringLiteral("World Scale changed.");
    // Captures by value because the returned lambda outlives the call and still needs both
    // pointers, which refer to string literals.
    const auto typed = [](const char* field, const char* text) {
        return [=](fwtest::DialogDriver& d) { d.type(QLatin1String(field), QLatin1String(text)); };
    };
    const Case cases[] = {
        {"only the world scale", typed("pixelsPerMeterX_lineEdit", "20"), true, {configSame, scaleChanged}, "Hall",
         20, 1},
        {"only the site configuration", typed("facilityName_lineEdit", "Annex"), true, {configChanged, scaleSame},
         "Annex", 12.5, 1},
        {"both", [](fwtest::DialogDriver& d) {
             d.type(QStringLiteral("facilityName_lineEdit"), QStringLiteral("Annex"));
             d.type(QStringLiteral("pixelsPerMeterX_lineEdit"), QStringLiteral("20"));
         },
         true, {configChanged, scaleChanged}, "Annex", 20, 1},
        {"nothing", [](fwtest::DialogDriver&) {}, true, {configSame, scaleSame}, "Hall", 12.5, 0},
        {"cancelled after edits", typed("pixelsPerMeterX_lineEdit", "20"), false, {}, "Hall", 12.5, 0},
    };
    for (const Case& k : cases) {
        // Both starting values are needed: from true a wrongly set flag would go unnoticed, from
        // false a wrongly cleared one.
        for (const bool modifiedBefore : {false, true}) {
            SiteConfiguration c;
            c.facilityName = QStringLiteral("Hall");
            model->setSiteConfiguration(c);
            WorldScale scale;
            scale.m_xPPM = 12.5;
            model->setWorldScale(scale);
            // Events queued by the setters are handled before the flag and the baseline are set,
            // so they cannot pass for effects of the action.
            QCoreApplication::processEvents();
            w->setWindowModified(modifiedBefore);
            const int before = w->autoSaveWrites();

            fwtest::LogCapture log(100);
            bool shown = false;
            fwtest::whenModalShows([&](QWidget* modal) {
                // Stays false if no modal dialog comes up or a different one does, which is why it
                // is checked after the trigger.
                shown = modal->objectName() == QLatin1String("MapInfoDialog");
                EXPECT_EQ(modal->parentWidget(), w.get());
                fwtest::DialogDriver drive(modal);
                EXPECT_EQ(drive.text(QStringLiteral("facilityName_lineEdit")), QStringLiteral("Hall"));
                EXPECT_EQ(drive.text(QStringLiteral("pixelsPerMeterX_lineEdit")), QStringLiteral("12.5"));
                k.edit(drive);
                modal->findChild<QDialogButtonBox*>()
                    ->button(k.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                    ->click();
            });
            w->form()->actionSiteConfiguration->trigger();
            QCoreApplication::processEvents();
            EXPECT_TRUE(shown) << k.name;

            QStringList logged;
            for (const QString& line : log.lines())
                if (line.contains(QLatin1String("on_actionSiteConfiguration_triggered")))
                    logged << line;
            // Stops here on a mismatch, since the loop below indexes k.logged by the positions of
            // the captured lines.
            ASSERT_EQ(logged.size(), k.logged.size()) << k.name << "\n" << qPrintable(logged.join('\n'));
            for (int i = 0; i < logged.size(); ++i)
                EXPECT_EQ(logged[i],
                          QStringLiteral("void MainWindow::on_actionSiteConfiguration_triggered(): \"%1\" ")
                              .arg(k.logged[i]))
                    << k.name;

            SiteConfiguration stored;
            model->getSiteConfiguration(stored);
            EXPECT_EQ(stored.facilityName, QLatin1String(k.facility)) << k.name;
            WorldScale storedScale;
            model->getWorldScale(storedScale);
            EXPECT_EQ(storedScale.m_xPPM, k.xPPM) << k.name;
            EXPECT_EQ(w->autoSaveWrites() - before, k.autosaves) << k.name;
            // From an unmodified window, a new scale of 20 gives false || 1 > 0, so the flag goes
            // up; a cancel gives false || 0 > 0 and it stays down.
            EXPECT_EQ(w->isWindowModified(), modifiedBefore || k.autosaves > 0) << k.name;
            EXPECT_FALSE(w->isModalDialogActive()) << k.name;
        }
    }
}
