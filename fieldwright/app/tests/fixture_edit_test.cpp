#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include "dialogdriver.h"
#include "editwindowtest.h"
#include "fixturecharacterization.h"
#include "lightdialog.h"
#include "mainwindow.h"
#include "pmu_remote.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "widgetdialogfactory.h"

namespace {

// The real fixture dialog behind the window's edit action; everything else scripted.
class RealLightDialog : public ScriptedPrompts
{
public:
    bool runLightDialog(QWidget* parent, const QList<PMU*>& pmus, bool isNew, DialogHost& host) override
    {
        return WidgetDialogFactory().runLightDialog(parent, pmus, isNew, host);
    }
};

using FixtureEditTest = EditWindowTest<RealLightDialog>;

// The mend: a profile chosen on an otherwise unchanged fixture is reported
// once and reaches the autosave file, although the edit action saves nothing itself.
TEST_F(FixtureEditTest, ProfileAloneReachesTheAutosaveFile)
{
    QUuid zoneUuid;
    model->createRVZone(zoneUuid);
    auto* p = new PMU_Remote();
    p->m_EEsn = 0x0C005843;
    p->m_mapName = QStringLiteral("Reception");
    p->m_isKXAV = true;
    ASSERT_TRUE(model->addPMU(p, zoneUuid));
    QCoreApplication::processEvents();
    w->flushAutoSave();
    // Added after the save, which keeps only the characterizations fixtures use.
    const QUuid chosen(QStringLiteral("{359b0390-9669-479f-926e-b9d024914749}"));
    model->addFixtureCharacterization(
        new FixtureCharacterization(chosen, QStringLiteral("KXA-V-00-H-10+"), {0, 5, 10, 20, 30, 45, 60, 80, 100}, 8));
    ASSERT_FALSE(autoSaved().contains(chosen.toString().toUtf8()));

    w->setWindowModified(false);
    int reports = 0;
    bool shown = false;
    fwtest::whenModalShows([&](QWidget* modal) {
        auto* d = qobject_cast<LightDialog*>(modal);
        ASSERT_NE(d, nullptr);
        shown = true;
        QObject::connect(d, &LightDialog::sigMapChanged, [&reports] { ++reports; });
        fwtest::DialogDriver(d).choose(QStringLiteral("kxaChildProfile_comboBox"), QStringLiteral("KXA-V-00-H-10+"));
        d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    QList<QUuid> uuids {p->m_uuid};
    w->slotEditPMUs(uuids);
    QCoreApplication::processEvents();
    w->flushAutoSave();
    ASSERT_TRUE(shown);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(p->m_fixtureCharacterizationUuid, chosen);
    EXPECT_TRUE(w->isWindowModified());
    const QByteArray saved = autoSaved();
    EXPECT_TRUE(saved.contains(("fixture_characterization_uuid=\"" + chosen.toString() + "\"").toUtf8()))
        << saved.toStdString();
    EXPECT_FALSE(w->isModalDialogActive());
}

}  // namespace
