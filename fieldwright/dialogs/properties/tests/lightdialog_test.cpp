/*
 * Opens the fixture dialog on records of a real map model, edits fields, presses OK, and compares
 * the records, saved files, message boxes, log lines and the host's change count. LightDialogTest
 * holds the state a test shares: model, recording host and scripted prompts. A case builds zones
 * and fixtures, calls open(), edits, calls pressOk() and then reads the records. The form takes
 * its starting values at opening, so what it should show must be set before open(); changes posted
 * while it is open must be run by sendPostedEvents() before OK.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include "dialogdriver.h"
#include "fixturecharacterization.h"
#include "group.h"
#include "lightdhadjustdialog.h"
#include "lightdialog.h"
#include "logcapture.h"
#include "mapnodechange.h"
#include "pmu_remote.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "testhome.h"

namespace {

// The warning test ties each id to one adapter class: the first is accepted without a box for
// serial 0C005843, the second for 0C005842. Profiles under other ids are treated as foreign to
// both.
const QUuid kRev10Profile(QStringLiteral("{359b0390-9669-479f-926e-b9d024914749}"));
const QUuid kRev9Profile(QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}"));

// Builds the map a test needs and wraps the steps that recur. gtest makes a new object for each
// test, so counts and asked boxes begin empty; within one test they add up, and loops clear the
// asked boxes themselves.
class LightDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.createRootGroup();
        // Settings outlast a test, so a key left behind would make the generator box appear where
        // it is expected to be hidden.
        QSettings().remove(QStringLiteral("supportModeEnabled"));
    }
    void TearDown() override
    {
        model.purge();
        // No event loop runs here, so objects given to deleteLater() would stay queued; this
        // deletes them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    RVZone* zone(const QString& name, const QString& nwid = QStringLiteral("A05"))
    {
        QUuid uuid;
        model.createRVZone(uuid);
        RVZone* z = model.getRVZonebyUUID(uuid);
        z->m_name = name;
        z->m_networkId = nwid;
        return z;
    }
    // The fixture copies its zone's network id, so the zone must have its final one before this is
    // called. The model takes the record over; tests remove it through the model and do not delete
    // it themselves.
    PMU* fixture(quint64 sn, const QString& name, RVZone* z)
    {
        auto* p = new PMU_Remote();
        p->m_EEsn = sn;
        p->m_mapName = name;
        p->m_networkId = z->m_networkId;
        EXPECT_TRUE(model.addPMU(p, z->m_uuid));
        return p;
    }
    PMU* kxav(quint64 sn, RVZone* z)
    {
        PMU* p = fixture(sn, QStringLiteral("KXAV %1").arg(sn, 0, 16), z);
        p->m_isKXAV = true;
        return p;
    }
    // Hands the profile to the model. The pointer is good for as long as the model keeps the
    // profile, and paring the unused ones can end that.
    FixtureCharacterization* profile(const QUuid& uuid, const QString& name)
    {
        auto* fc = new FixtureCharacterization(uuid, name, {0, 10, 20, 30, 40, 50, 60, 70, 100}, 10);
        model.addFixtureCharacterization(fc);
        return fc;
    }
    // Callers often pass a braced list, a temporary that is gone once open() returns, so the
    // dialog has to take what it needs from the list in its constructor. The false asks for the
    // form that edits; true gives the one for a new fixture.
    std::unique_ptr<LightDialog> open(const QList<PMU*>& pmus)
    {
        return std::make_unique<LightDialog>(&model, &pmus, false, host);
    }
    // click() does nothing on a disabled button, so a form that refuses its input stays open and
    // writes nothing.
    static void pressOk(LightDialog& d) { d.ui->buttonBox->button(QDialogButtonBox::Ok)->click(); }
    // A running total since the start of the test, so a check after several dialogs has to add up
    // their reports.
    int mapChanges() const { return host.count(QStringLiteral("slotMapChanged")); }
    // Keeps the order of the box, so comparing the result checks the sorting as well as the
    // content.
    static QStringList entries(QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    // Runs the external xmllint program, which must be on the path. An attribute that is absent
    // comes back from string() as an empty text and not as an error, so it fails the comparison.
    static QString xpath(const QString& path, const QString& expression)
    {
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, path});
        EXPECT_TRUE(lint.waitForFinished(10000));
        return QString::fromUtf8(lint.readAllStandardOutput()).trimmed();
    }
    // Runs the adjustment dialog from d's button, sets the slider, then OK or the window's close.
    static void adjust(LightDialog& d, int percent, bool ok = true)
    {
        bool shown = false;
        // Set before the click, because the click returns when the modal dialog is done. A failed
        // ASSERT leaves just this handler; the flag carries the news to the test.
        fwtest::whenModalShows([&](QWidget* modal) {
            auto* a = qobject_cast<LightDHAdjustDialog*>(modal);
            ASSERT_NE(a, nullptr);
            shown = true;
            a->ui->slider->setValue(percent);
            if (ok)
                a->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
            else
                a->close();
        });
        fwtest::DialogDriver(&d).click(QStringLiteral("lightDHDaylightAdjust_pushButton"));
        EXPECT_TRUE(shown);
    }

    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    RVModel model;
};

// A map of three fixtures written and read back: a new description and -3 %
// go to all three, the saved file holds them; +1 % on 99 stays 99.
TEST_F(LightDialogTest, SavedMapTakesTheDescriptionAndTheDaylightAdjustment)
{
    const auto dir = fwtest::freshDir("light");
    const QString path = QString::fromStdString((dir / "three.map").string());
    {
        RVZone* z = zone(QStringLiteral("Hall"));
        const quint32 levels[3] = {4567, 99, 1000};
        for (int i = 0; i < 3; ++i) {
            PMU* p = fixture(0x100 + i, QStringLiteral("F%1").arg(i), z);
            p->m_description = QStringLiteral("old %1").arg(i);
            p->m_mapAmbActLev = levels[i];
            p->m_mapAmbInactLev = levels[i] / 2;
            p->setAmbientSensorCalibrated(true);
        }
        // Saving and then purging makes the file the one source of what follows. Pointers to the
        // first records end with the purge, which is why they live in this block.
        ASSERT_EQ(model.save(path), RVSaveStatus::Success);
        model.purge();
    }
    ASSERT_EQ(model.open(path, false), RVOpenStatus::Success);
    ASSERT_EQ(model.m_pmus.size(), 3);
    // Records made by the reopened map, held in a copy of its list; the order of the three is the
    // order in which they were saved.
    QList<PMU*> pmus = model.m_pmus;
    for (PMU* p : pmus)
        p->m_supportsDaylightHarvesting = true;  // a platform fact of the product, not of the file

    {
        auto d = open(pmus);
        d->ui->lightDesc_plainTextEdit->setPlainText(QStringLiteral("East wing"));
        adjust(*d, -3);
        // The adjustment writes and reports while the outer dialog is still open; the description
        // typed before it waits for OK.
        EXPECT_EQ(mapChanges(), 1);  // the adjustment reports at once
        pressOk(*d);
    }
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    for (int i = 0; i < 3; ++i) {
        // The serial fills %1 as eight hex digits, 00000100 for the first fixture, and leaves %2
        // for the attribute name given in the next step.
        const QString at = QStringLiteral("string(//PMU[@sn='%1']/@%2)").arg(0x100 + i, 8, 16, QLatin1Char('0'));
        EXPECT_EQ(xpath(path, at.arg(QStringLiteral("description"))), QStringLiteral("East wing")) << i;
    }
    auto savedLevel = [&](int sn) {
        bool ok = false;
        const QString at = QStringLiteral("string(//PMU[@sn='%1']/@map_amb_act_lev)").arg(sn, 8, 16, QLatin1Char('0'));
        // The file holds the level as hex digits. A text that does not parse yields 0, which
        // matches none of the expected levels.
        return xpath(path, at).toUInt(&ok, 16);
    };
    EXPECT_EQ(savedLevel(0x100), 4429u);  // 0.97 * 4567 = 4429.99, truncated
    // 0.97 * 99 = 96.03, cut to 96. The inactive level of the third fixture goes from 500 to 485
    // by the same factor.
    EXPECT_EQ(savedLevel(0x101), 96u);
    EXPECT_EQ(pmus[2]->m_mapAmbInactLev, 485u);

    // The first adjustment left 96 here, so 99 is put back to have the small step start from a
    // known value.
    pmus[1]->m_mapAmbActLev = 99;
    {
        auto d = open({pmus[1]});
        adjust(*d, 1);
        pressOk(*d);
    }
    ASSERT_EQ(model.save(path), RVSaveStatus::Success);
    EXPECT_EQ(savedLevel(0x101), 99u);  // 1.01 * 99 = 99.99
}

// Descriptions that differ stay each fixture's own when the field is left
// alone; an edited one goes to all. A mixed flag box changes no flag.
TEST_F(LightDialogTest, UntouchedSharedFieldsKeepEachFixturesValues)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    QList<PMU*> pmus;
    for (int i = 0; i < 3; ++i) {
        pmus << fixture(0x10 + i, QStringLiteral("F%1").arg(i), z);
        pmus.last()->m_description = QStringLiteral("desk %1").arg(i);
    }
    pmus[1]->setIsCoordinationMaster(true);
    pmus[2]->setNonDimming(true);
    {
        auto d = open(pmus);
        // When the texts differ the field shows the first fixture's. That text is no common value,
        // so OK must write it only if the user edited it; otherwise "desk 0" would overwrite the
        // other two.
        EXPECT_EQ(d->ui->lightDesc_plainTextEdit->toPlainText(), QStringLiteral("desk 0"));
        // One fixture of the three has each of these flags, which gives the mixed state; none has
        // the sensor-only flag, so that box is plainly unchecked.
        EXPECT_EQ(d->ui->coordinationMaster_checkBox->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(d->ui->nonDimming_checkBox->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(d->ui->sensorOnly_checkBox->checkState(), Qt::Unchecked);
        pressOk(*d);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pmus[i]->m_description, QStringLiteral("desk %1").arg(i));
    EXPECT_EQ(QList<bool>({pmus[0]->isCoordinationMaster(), pmus[1]->isCoordinationMaster(),
                           pmus[2]->isCoordinationMaster()}),
              QList<bool>({false, true, false}));
    EXPECT_EQ(QList<bool>({pmus[0]->isNonDimming(), pmus[1]->isNonDimming(), pmus[2]->isNonDimming()}),
              QList<bool>({false, false, true}));

    // One click leaves a mixed box two-state; it then writes every fixture.
    {
        auto d = open(pmus);
        QCheckBox* box = d->ui->coordinationMaster_checkBox;
        // A mixed box goes to checked on its first click. The second and third clicks show that it
        // now swaps between two states, and it ends checked so that OK has a definite value for
        // all three.
        box->click();
        EXPECT_EQ(box->checkState(), Qt::Checked);
        EXPECT_FALSE(box->isTristate());
        box->click();
        EXPECT_EQ(box->checkState(), Qt::Unchecked);
        box->click();
        EXPECT_EQ(box->checkState(), Qt::Checked);
        d->ui->lightDesc_plainTextEdit->setPlainText(QStringLiteral("shared"));
        pressOk(*d);
    }
    for (PMU* p : pmus) {
        EXPECT_EQ(p->m_description, QStringLiteral("shared"));
        EXPECT_TRUE(p->isCoordinationMaster());
    }
}

// The reserved names and another fixture's name in other case are refused
// with their boxes; the fixture's own name is taken; the rest still applies.
TEST_F(LightDialogTest, RefusedNamesAreToldAndLeftOut)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    PMU* self = fixture(0x21, QStringLiteral("Lobby 1"), z);
    // Present in the map just so that its name can collide; the dialog is never opened on it.
    fixture(0x22, QStringLiteral("Stair West"), z);
    struct Case
    {
        QString typed;
        QString title;  // empty: accepted
        QString text;
        QString kept;
    };
    // The row order matters: the last one is accepted and renames the fixture, while the rows
    // before it expect "Lobby 1" to be kept. "LOBBY 1" equals the fixture's own name but for the
    // case, so the duplicate check has to leave out the fixture being edited.
    const QList<Case> cases = {
        {QStringLiteral("ok"), QStringLiteral("Illegal Name"),
         QStringLiteral("The name \"ok\" is not allowed and will be ignored"), QStringLiteral("Lobby 1")},
        {QStringLiteral("Error"), QStringLiteral("Illegal Name"),
         QStringLiteral("The name \"Error\" is not allowed and will be ignored"), QStringLiteral("Lobby 1")},
        {QStringLiteral("STAIR west"), QStringLiteral("Duplicate Name"),
         QStringLiteral("The name \"STAIR west\" matches an existing fixture and will be ignored"),
         QStringLiteral("Lobby 1")},
        {QStringLiteral("Lobby 1"), QString(), QString(), QStringLiteral("Lobby 1")},
        {QStringLiteral("LOBBY 1"), QString(), QString(), QStringLiteral("LOBBY 1")},
    };
    int n = 0;
    for (const Case& c : cases) {
        prompts.asked.clear();
        // A new text in each round, so that a description left from the round before cannot pass
        // for one written together with a refused name.
        const QString description = QStringLiteral("note %1").arg(++n);
        {
            auto d = open({self});
            fwtest::DialogDriver(d.get()).type(QStringLiteral("lightName_lineEdit"), c.typed);
            d->ui->lightDesc_plainTextEdit->setPlainText(description);
            pressOk(*d);
        }
        if (c.title.isEmpty()) {
            EXPECT_TRUE(prompts.asked.isEmpty()) << c.typed.toStdString();
        } else {
            ASSERT_EQ(prompts.asked.size(), 1) << c.typed.toStdString();
            EXPECT_EQ(prompts.asked[0].title, c.title);
            EXPECT_EQ(prompts.asked[0].text, c.text);
        }
        EXPECT_EQ(self->m_mapName, c.kept) << c.typed.toStdString();
        EXPECT_EQ(self->m_description, description);
    }
}

// Mixed KXA-V revisions warn whatever profile is chosen; one class warns
// only off its own profile. The choice stays in every case.
TEST_F(LightDialogTest, ProfileChoiceWarnsAboutAdapterRevisions)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    // The two adapters differ in nothing but serial number and the name made from it, so the
    // border between the revision classes lies between these neighbouring numbers.
    PMU* rev9 = kxav(0x0C005842, z);
    PMU* rev10 = kxav(0x0C005843, z);
    profile(kRev9Profile, QStringLiteral("Revision 9"));
    profile(kRev10Profile, QStringLiteral("Revision 10"));
    // A random id, so this profile belongs to neither revision class.
    profile(QUuid::createUuid(), QStringLiteral("Custom"));
    const QString mixture = QStringLiteral(
        "WARNING! You have selected a mixture of KXA-V revisions that is not compatible with one single profile. You "
        "should select only those KXA-Vs with revision of 9 or less, or only those with 10 or greater, and select the "
        "correct profile for each type separately.");
    const QString off10 = QStringLiteral(
        "You have selected a 0-10v profile that is different from the profile for the KXA-V-00-H-10+. Only leave "
        "this selection if you are absolutely sure of your choice.");
    const QString off9 = QStringLiteral(
        "You have selected a 0-10v profile that is different from the profile for a KXA-V-00-H with a revision under "
        "10. Only leave this selection if you are absolutely sure of your choice.");
    struct Case
    {
        QList<PMU*> pmus;
        QString chosen;
        QString warning;  // empty: none
    };
    // The mixture comes first: even the profile that suits one of the two adapters gets that
    // warning. For a single class the warning depends on whether the chosen profile is its own, so
    // "Revision 9" on a revision 10 adapter is treated like "Custom".
    const QList<Case> cases = {
        {{rev9, rev10}, QStringLiteral("Revision 10"), mixture}, {{rev9, rev10}, QStringLiteral("Custom"), mixture},
        {{rev10}, QStringLiteral("Custom"), off10},             {{rev10}, QStringLiteral("Revision 9"), off10},
        {{rev10}, QStringLiteral("Revision 10"), QString()},     {{rev9}, QStringLiteral("Revision 10"), off9},
        {{rev9}, QStringLiteral("Revision 9"), QString()},
    };
    for (const Case& c : cases) {
        prompts.asked.clear();
        auto d = open(c.pmus);
        QComboBox* box = d->ui->kxaChildProfile_comboBox;
        ASSERT_FALSE(box->isHidden());
        // The order in which the map got the profiles; sorted by name, "Custom" would come first.
        EXPECT_EQ(entries(box), QStringList({"Revision 9", "Revision 10", "Custom"}));
        // The warning belongs to the choice itself, so the box is checked without pressing OK.
        fwtest::DialogDriver(d.get()).choose(QStringLiteral("kxaChildProfile_comboBox"), c.chosen);
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(prompts.asked.isEmpty()) << c.chosen.toStdString();
        } else {
            ASSERT_EQ(prompts.asked.size(), 1) << c.chosen.toStdString();
            EXPECT_EQ(prompts.asked[0].title, QStringLiteral("WARNING"));
            EXPECT_EQ(prompts.asked[0].text, c.warning);
        }
        EXPECT_EQ(box->currentText(), c.chosen);
    }
}

// The mend: a profile alone is a change, reported once; a file's profile
// becomes the map's. Profiles that differ show no choice and change nothing.
TEST_F(LightDialogTest, ProfileAloneIsReportedOnce)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    PMU* a = kxav(0x0C005843, z);
    PMU* b = kxav(0x0C005844, z);
    FixtureCharacterization* mine = profile(kRev10Profile, QStringLiteral("Revision 10"));
    const QUuid fileUuid = QUuid::createUuid();
    {
        // Puts a profile file where the dialog looks for the user's own, so that the list has an
        // entry the map does not hold yet. The directory may not exist in a new test home. The
        // block closes the file before a dialog reads it.
        QDir().mkpath(FixtureCharacterization::getPathToUserFixtureConfigurations());
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("KXFC"));
        root.setAttribute(QStringLiteral("version"), 1);
        doc.appendChild(root);
        FixtureCharacterization::toFileDomElement(doc, root, fileUuid, QStringLiteral("From file"),
                                                  {0, 11, 22, 33, 44, 55, 66, 77, 99}, 12);
        QFile f(FixtureCharacterization::getPathToUserFixtureConfigurations() + QStringLiteral("/mine.kxfc"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(doc.toByteArray());
    }
    a->m_fixtureCharacterizationUuid = kRev10Profile;
    // An id the map does not know, so the two adapters have no profile in common and the list
    // stands at no entry.
    b->m_fixtureCharacterizationUuid = QUuid::createUuid();
    {
        fwtest::LogCapture log(1);
        auto d = open({a, b});
        // At index -1 a combo box gives an invalid variant as its data, so OK has to skip the
        // profile and not read it.
        EXPECT_EQ(d->ui->kxaChildProfile_comboBox->currentIndex(), -1);
        pressOk(*d);
        // No choice made: no profile is read.
        EXPECT_TRUE(log.matchingUnquoted(QStringLiteral("Bug: Variant was invalid")).isEmpty());
    }
    EXPECT_EQ(a->m_fixtureCharacterizationUuid, kRev10Profile);
    EXPECT_EQ(mapChanges(), 0);

    // Nothing chosen anew on an unchanged fixture: nothing to report.
    {
        auto d = open({a});
        EXPECT_EQ(d->ui->kxaChildProfile_comboBox->currentText(), QStringLiteral("Revision 10"));
        pressOk(*d);
    }
    EXPECT_EQ(mapChanges(), 0);

    {
        auto d = open({a});
        fwtest::DialogDriver(d.get()).choose(QStringLiteral("kxaChildProfile_comboBox"), QStringLiteral("From file"));
        pressOk(*d);
    }
    EXPECT_EQ(mapChanges(), 1);
    // The fixture stores just the id; the profile itself must also come into the map, or the id
    // would point to nothing there. That makes two profiles, with the first one still the same
    // object.
    EXPECT_EQ(a->m_fixtureCharacterizationUuid, fileUuid);
    FixtureCharacterization* taken = model.getFixtureCharacterizationByUUID(fileUuid);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_name, QStringLiteral("From file"));
    EXPECT_EQ(model.m_fixtureCharacterizations.size(), 2);
    EXPECT_TRUE(model.m_fixtureCharacterizations.contains(mine));
    // The directory outlasts the test, and a file left in it would add an entry to the profile
    // lists that other tests compare in full.
    QDir(FixtureCharacterization::getPathToUserFixtureConfigurations()).removeRecursively();
}

// A worker's change reaches the record by the map's road while the dialog is
// open: OK writes only the fields the user changed; an untouched field keeps
// what was delivered, and where the user changed a delivered field too, the
// user's value goes in and the log says so.
TEST_F(LightDialogTest, OkKeepsWhatADeliveryChangedUnlessTheUserChangedIt)
{
    const QString overridden = QStringLiteral("changed in the map while its dialog was open");
    profile(kRev9Profile, QStringLiteral("Revision 9"));
    profile(kRev10Profile, QStringLiteral("Revision 10"));
    struct Case
    {
        const char* what;
        std::function<void(LightDialog&)> edit;
        quint8 children;
        QString description;
        QString logged;  // empty: no override logged
    };
    // The delivery brings two children, a profile and a network id. In the description row the
    // user edits a field that was not delivered, so nothing is overridden and nothing is logged;
    // choosing 3 children overrides the delivered 2 and logs one line.
    const QList<Case> cases = {
        {"untouched", [](LightDialog&) {}, 2, QStringLiteral("desk"), QString()},
        {"description",
         [](LightDialog& d) { d.ui->lightDesc_plainTextEdit->setPlainText(QStringLiteral("by the door")); }, 2,
         QStringLiteral("by the door"), QString()},
        {"child count",
         [](LightDialog& d) {
             fwtest::DialogDriver(&d).choose(QStringLiteral("kxaChildren_comboBox"), QStringLiteral("3"));
         },
         3, QStringLiteral("desk"),
         QStringLiteral("Fixture 0C005843: the adapter's child count changed in the map while its dialog was open; "
                        "the dialog's value is written")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RVZone* z = zone(QStringLiteral("Hall"));
        PMU* p = kxav(0x0C005843, z);
        // Start, delivery and user's choice are 1, 2 and 3, so the final number tells whose value
        // was written.
        p->m_expectedDaliChildCount = 1;
        p->m_fixtureCharacterizationUuid = kRev9Profile;
        p->m_description = QStringLiteral("desk");
        fwtest::LogCapture log(1);
        {
            auto d = open({p});
            d->show();
            // What the adapter configuration and a sync give back, by the one road.
            MapNodeChange(&model).post(p->m_EEsn, [](PMU& r) {
                r.m_expectedDaliChildCount = 2;
                r.m_fixtureCharacterizationUuid = kRev10Profile;
                r.m_networkId = QStringLiteral("B03");
            });
            // Runs the posted change while the form still holds the values it was opened with; OK
            // must tell the user's edits from those, not from the record as it now stands.
            QCoreApplication::sendPostedEvents();
            ASSERT_EQ(p->m_expectedDaliChildCount, 2);
            c.edit(*d);
            pressOk(*d);
        }
        EXPECT_EQ(p->m_expectedDaliChildCount, c.children);
        EXPECT_EQ(p->m_fixtureCharacterizationUuid, kRev10Profile);
        // The network section was never opened, so its old value A05 must not go back over the
        // delivered one.
        EXPECT_EQ(p->m_networkId, QStringLiteral("B03"));
        EXPECT_EQ(p->m_description, c.description);
        EXPECT_EQ(log.matchingUnquoted(overridden).size(), c.logged.isEmpty() ? 0 : 1);
        if (!c.logged.isEmpty()) {
            EXPECT_EQ(log.matchingUnquoted(c.logged).size(), 1);
        }
        // The next round uses the same serial number, so this fixture has to leave the map first;
        // the dialog is already gone at this point.
        EXPECT_TRUE(model.deletePMU(p->m_uuid));
        EXPECT_TRUE(model.deleteRVZone(z->m_uuid));
    }
}

// A fixture the map lets go while the dialog is open (another road deletes
// it) is looked up, found gone and left out; the others take the edit.
TEST_F(LightDialogTest, FixtureGoneWhileOpenIsLeftOut)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    PMU* kept = fixture(0x41, QStringLiteral("Kept"), z);
    PMU* gone = fixture(0x42, QStringLiteral("Gone"), z);
    fwtest::LogCapture log(1);
    auto d = open({kept, gone});
    // The dialog still lists the fixture, but the map has let the record go, so OK must not reach
    // it through a pointer kept from opening.
    ASSERT_TRUE(model.deletePMU(gone->m_uuid));
    d->ui->lightDesc_plainTextEdit->setPlainText(QStringLiteral("shared"));
    // Neither fixture is a master, so the box starts unchecked and one click is enough.
    d->ui->coordinationMaster_checkBox->click();
    pressOk(*d);
    EXPECT_EQ(kept->m_description, QStringLiteral("shared"));
    EXPECT_TRUE(kept->isCoordinationMaster());
    // The line names the fixture by serial, in eight hex digits, after its record has left the
    // map.
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Fixture 00000042 left the map while its dialog was open")).size(),
              1);
    EXPECT_EQ(mapChanges(), 1);
}

// A save while the dialog is open (the daylight buttons report at once)
// drops the map's unused profiles; the list offers its own copies, and the
// one chosen goes back into the map.
TEST_F(LightDialogTest, ProfileSurvivesASaveWhileTheDialogIsOpen)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    PMU* a = kxav(0x0C005843, z);
    profile(kRev10Profile, QStringLiteral("Revision 10"));
    auto d = open({a});
    // The adapter does not use the profile yet, so paring empties the map's list. The entry in the
    // open dialog must not depend on the object that was dropped.
    model.pareFixtureCharacterizations();
    ASSERT_TRUE(model.m_fixtureCharacterizations.isEmpty());
    fwtest::DialogDriver(d.get()).choose(QStringLiteral("kxaChildProfile_comboBox"), QStringLiteral("Revision 10"));
    pressOk(*d);
    EXPECT_EQ(a->m_fixtureCharacterizationUuid, kRev10Profile);
    // The map had no profile left, so what is found here was put back by OK under the same id and
    // name.
    FixtureCharacterization* back = model.getFixtureCharacterizationByUUID(kRev10Profile);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_name, QStringLiteral("Revision 10"));
    EXPECT_EQ(mapChanges(), 1);
}

// Fixtures that cannot switch networks are offered only their zone's
// network, or nothing when their zones differ; firmware 0 counts as capable.
TEST_F(LightDialogTest, ZoneListFollowsNetworkSwitching)
{
    RVZone* north = zone(QStringLiteral("North"), QStringLiteral("A05"));
    RVZone* south = zone(QStringLiteral("South"), QStringLiteral("B03"));
    zone(QStringLiteral("Annex"), QStringLiteral("A05"));
    zone(QStringLiteral("Dock"), QStringLiteral("C01"));
    PMU* old = fixture(0x31, QStringLiteral("Old"), north);
    // The version parts take a byte each above the low 24 bits: 01, 00 and 09 here, and 01, 00 and
    // 0A for the other fixture. The border for switching networks lies between the two, and it
    // needs a comparison by number, since as text "1.0.10" would sort before "1.0.9".
    old->m_EEfwRevDate = 0x10009000000ull;  // 1.0.9
    PMU* same = fixture(0x32, QStringLiteral("Same"), north);
    PMU* other = fixture(0x33, QStringLiteral("Other"), south);
    other->m_EEfwRevDate = 0x1000A000000ull;  // 1.0.10
    struct Case
    {
        QList<PMU*> pmus;
        QStringList listed;
        QString current;
        bool tip;
    };
    // One fixture that cannot switch limits the whole selection: with both in North the two A05
    // zones remain, with zones on A05 and B03 no zone would suit both. The first row has no
    // current entry because the zones differ, although both fixtures can switch. Zones are listed
    // by name, not in the order they were made.
    const QList<Case> cases = {
        {{same, other}, {"Annex [Network A05]", "Dock [Network C01]", "North [Network A05]", "South [Network B03]"},
         QString(), false},
        {{other}, {"Annex [Network A05]", "Dock [Network C01]", "North [Network A05]", "South [Network B03]"},
         "South [Network B03]", false},
        {{old, same}, {"Annex [Network A05]", "North [Network A05]"}, "North [Network A05]", true},
        {{old, other}, {}, QString(), true},
    };
    for (const Case& c : cases) {
        auto d = open(c.pmus);
        QComboBox* box = d->ui->lightZone_comboBox;
        EXPECT_EQ(entries(box), c.listed);
        EXPECT_EQ(box->currentText(), c.current);
        // The tip appears exactly in the rows with the limited fixture, where zones are left out
        // of the list.
        EXPECT_EQ(!box->toolTip().isEmpty(), c.tip);
    }

    // A zone chosen moves every fixture and gives it the zone's colour.
    {
        auto d = open({same, other});
        fwtest::DialogDriver(d.get()).choose(QStringLiteral("lightZone_comboBox"),
                                             QStringLiteral("Dock [Network C01]"));
        // The choice can be read from the dialog before OK; the records move to the zone when OK
        // is pressed.
        EXPECT_EQ(d->getNewZoneId(), model.getRVZonebyName(QStringLiteral("Dock"))->m_uuid);
        pressOk(*d);
    }
    RVZone* dock = model.getRVZonebyName(QStringLiteral("Dock"));
    QColor dockColor;
    model.getColorForZone(dock, dockColor);
    for (PMU* p : {same, other}) {
        EXPECT_EQ(p->m_zoneId, dock->m_zoneId);
        EXPECT_EQ(p->fillColor(), dockColor);
    }
    // The dialogs opened in the loop above ended without OK, so this counts the one move of both
    // fixtures.
    EXPECT_EQ(mapChanges(), 1);
}

// Groups: root first, the rest by name; a shared group is shown, mixed ones
// show none and keep each fixture's group.
TEST_F(LightDialogTest, GroupListAndChoice)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    // Stairs is made first and has the lower id, so finding Atrium ahead of it shows sorting by
    // name and not by id.
    model.createGroup(7, QStringLiteral("Stairs"));
    model.createGroup(8, QStringLiteral("Atrium"));
    PMU* a = fixture(0x41, QStringLiteral("A"), z);
    PMU* b = fixture(0x42, QStringLiteral("B"), z);
    // The second fixture keeps group id 0, which is the root group, so the pair is mixed.
    a->m_groupId = 7;
    {
        auto d = open({a, b});
        EXPECT_EQ(entries(d->ui->group_comboBox), QStringList({"Root Group", "Atrium", "Stairs"}));
        EXPECT_EQ(d->ui->group_comboBox->currentIndex(), -1);
        pressOk(*d);
    }
    EXPECT_EQ(a->m_groupId, 7);
    EXPECT_EQ(b->m_groupId, 0);
    {
        auto d = open({b});
        EXPECT_EQ(d->ui->group_comboBox->currentText(), QStringLiteral("Root Group"));
        fwtest::DialogDriver(d.get()).choose(QStringLiteral("group_comboBox"), QStringLiteral("Atrium"));
        EXPECT_EQ(d->getNewGroupID(), 8);
        pressOk(*d);
    }
    EXPECT_EQ(b->m_groupId, 8);

    // A group id the map does not know: logged, the root group stands in.
    b->m_groupId = 99;
    // The capture must begin before the dialog is opened, since the unknown group is logged while
    // the form is filled.
    fwtest::LogCapture log(1);
    auto d = open({b});
    EXPECT_EQ(d->ui->group_comboBox->currentText(), QStringLiteral("Root Group"));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bug: Unable to find group 99 for pmu 00000042")).size(), 1);
}

// The network section: what it shows for a network id, and that only an
// opened section writes.
TEST_F(LightDialogTest, NetworkSectionShowsAndWritesTheNetwork)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    PMU* p = fixture(0x51, QStringLiteral("P"), z);
    struct Case
    {
        QString nwid;
        bool plainKxa;
        int groups;
        QString group;
        QString freq;
        bool encrypted;
        bool freqEnabled;
    };
    // An id is a group letter, two digits and an optional E for encryption, so Z03E splits into Z,
    // 03 and a checked box. Group Z is the tenth entry, offered for a plain KXA. The factory
    // default has no such parts: it shows FDN, with the other two fields disabled.
    const QList<Case> cases = {
        {"Z03E", true, 10, "Z", "03", true, true},
        {"C05", false, 9, "C", "05", false, true},
        {RVNetwork::s_FactoryDefaultNwidStr, false, 9, "FDN", "01", false, false},
    };
    for (const Case& c : cases) {
        p->m_networkId = c.nwid;
        p->m_isKXA = c.plainKxa;
        auto d = open({p});
        EXPECT_EQ(d->ui->currentNetworkGroup_comboBox->count(), c.groups) << c.nwid.toStdString();
        EXPECT_EQ(d->ui->currentNetworkGroup_comboBox->currentText(), c.group);
        EXPECT_EQ(d->ui->currentNetworkFreq_comboBox->currentText(), c.freq);
        EXPECT_EQ(d->ui->currentNetworkEncrypted_checkBox->isChecked(), c.encrypted);
        EXPECT_EQ(d->ui->currentNetworkFreq_comboBox->isEnabled(), c.freqEnabled);
        EXPECT_EQ(d->ui->currentNetworkEncrypted_checkBox->isEnabled(), c.freqEnabled);
        EXPECT_TRUE(d->ui->currentNetwork_widget->isHidden());
    }
    // Back to an ordinary fixture, as the last row of the loop left it, for the writing checks
    // that follow.
    p->m_isKXA = false;

    // Never opened: the section's fields write nothing.
    p->m_networkId = QStringLiteral("C05");
    {
        auto d = open({p});
        // Changes the box without opening the section. OK has to go by whether the section was
        // opened, not by whether its fields differ.
        d->ui->currentNetworkGroup_comboBox->setCurrentIndex(2);
        pressOk(*d);
    }
    EXPECT_EQ(p->m_networkId, QStringLiteral("C05"));
    EXPECT_EQ(mapChanges(), 0);

    // Opened: FDN gives the factory-default id, a group its id with E.
    struct Write
    {
        QString group;
        QString freq;
        bool encrypted;
        QString nwid;
    };
    // Each row gives another id than the one before it, so three dialogs make three reports. The
    // frequency of the FDN row is not used.
    const QList<Write> writes = {
        {"FDN", "05", false, RVNetwork::s_FactoryDefaultNwidStr},
        {"C", "05", true, "C05E"},
        {"H", "16", false, "H16"},
    };
    for (const Write& w : writes) {
        auto d = open({p});
        fwtest::DialogDriver drive(d.get());
        QTest::mousePress(d->ui->currentNetworkExpose_toolButton, Qt::LeftButton);
        QTest::mouseRelease(d->ui->currentNetworkExpose_toolButton, Qt::LeftButton);
        EXPECT_EQ(d->ui->currentNetworkExpose_toolButton->text(), QStringLiteral("-"));
        drive.choose(QStringLiteral("currentNetworkGroup_comboBox"), w.group);
        // FDN disables frequency and encryption, so they can be set just for a lettered group.
        if (w.group != QLatin1String("FDN")) {
            drive.choose(QStringLiteral("currentNetworkFreq_comboBox"), w.freq);
            d->ui->currentNetworkEncrypted_checkBox->setChecked(w.encrypted);
        }
        pressOk(*d);
        EXPECT_EQ(p->m_networkId, w.nwid);
    }
    EXPECT_EQ(mapChanges(), 3);
}

// The serial entry of a fixture without one: what passes, what is refused.
TEST_F(LightDialogTest, SerialEntryChecksAndWrites)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    fixture(0xABCDEF01, QStringLiteral("Taken"), z);
    PMU* p = fixture(0, QStringLiteral("New"), z);
    struct Case
    {
        QString text;
        QString error;
        quint64 written;
    };
    // The serial ends at the first dash and is read as hex, so short and lower-case entries pass:
    // 1234567 becomes 01234567. The duplicate test compares numbers, since abcdef01 matches the
    // other fixture's ABCDEF01. All zeros means "no serial" and is accepted, even though another
    // fixture might have none as well.
    const QList<Case> cases = {
        {"00000000", QString(), 0},
        {"1234567", QString(), 0x1234567},
        {"0a1b2c3d-LUMEN BAR-07", QString(), 0x0A1B2C3D},
        {"XYZ", "* invalid", 0},
        {"abcdef01", "* duplicate", 0},
    };
    for (const Case& c : cases) {
        // An accepted row gives the fixture a serial, and with one the form shows a label and no
        // entry; back to 0 for the next row.
        p->m_EEsn = 0;
        auto d = open({p});
        EXPECT_TRUE(d->ui->lightSerial_label->isHidden());
        EXPECT_EQ(d->ui->lightSerial_lineEdit->text(), QStringLiteral("00000000"));
        fwtest::DialogDriver(d.get()).type(QStringLiteral("lightSerial_lineEdit"), c.text);
        EXPECT_EQ(d->ui->lightSerialError_label->text(), c.error) << c.text.toStdString();
        QPushButton* ok = d->ui->buttonBox->button(QDialogButtonBox::Ok);
        EXPECT_EQ(ok->isEnabled(), c.error.isEmpty());
        // A refused entry disables OK, so those rows end here and their last column is not
        // compared.
        if (ok->isEnabled()) {
            pressOk(*d);
            EXPECT_EQ(p->m_EEsn, c.written) << c.text.toStdString();
        }
    }
    // A fixture with a serial number shows it and no entry.
    p->m_EEsn = 0x00C0FFEE;
    auto d = open({p});
    EXPECT_EQ(d->ui->lightSerial_label->text(), QStringLiteral("00C0FFEE"));
    EXPECT_TRUE(d->ui->lightSerial_lineEdit->isHidden());
    EXPECT_TRUE(d->ui->_lightSerial_label2->isHidden());
    // An empty name disables OK.
    fwtest::DialogDriver(d.get()).type(QStringLiteral("lightName_lineEdit"), QString());
    EXPECT_FALSE(d->ui->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
}

// Several fixtures: the single-fixture rows are hidden and their values stay.
// One adapter fixture: its children count is offered and written.
TEST_F(LightDialogTest, SingleFixtureRowsAndAdapterChildren)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    PMU* a = fixture(0x61, QStringLiteral("A"), z);
    PMU* b = fixture(0x62, QStringLiteral("B"), z);
    // Both are adapters, so the children row is hidden because two fixtures are selected and not
    // for want of an adapter.
    a->m_isKXA = b->m_isKXA = true;
    a->m_expectedDaliChildCount = 3;
    {
        auto d = open({a, b});
        for (QWidget* w : std::initializer_list<QWidget*> {
                 d->ui->lightName_lineEdit, d->ui->_lightName_label, d->ui->lightSerial_label,
                 d->ui->lightSerial_lineEdit, d->ui->lightSerialError_label, d->ui->kxaChildren_comboBox,
                 d->ui->kxaChildren_label})
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        // Sets a hidden box to a value neither fixture has; OK must ignore it, so the counts 3 and
        // 0 have to survive.
        d->ui->kxaChildren_comboBox->setCurrentIndex(9);
        pressOk(*d);
    }
    EXPECT_EQ(a->m_mapName, QStringLiteral("A"));
    EXPECT_EQ(a->m_expectedDaliChildCount, 3);
    EXPECT_EQ(b->m_expectedDaliChildCount, 0);
    {
        auto d = open({a});
        EXPECT_FALSE(d->ui->kxaChildren_comboBox->isHidden());
        EXPECT_EQ(d->ui->kxaChildren_comboBox->currentText(), QStringLiteral("3"));
        // Entries 0 to 15, where the index equals the count; setting index 0 below therefore
        // writes no children.
        EXPECT_EQ(d->ui->kxaChildren_comboBox->count(), 16);
        d->ui->kxaChildren_comboBox->setCurrentIndex(0);
        pressOk(*d);
    }
    EXPECT_EQ(a->m_expectedDaliChildCount, 0);
    // Above 15 there is no entry: the count stays.
    a->m_expectedDaliChildCount = 16;
    {
        auto d = open({a});
        // With no matching entry the box stands at -1. Written as it is, that would destroy the
        // stored 16, so OK has to leave the field out.
        EXPECT_EQ(d->ui->kxaChildren_comboBox->currentIndex(), -1);
        pressOk(*d);
    }
    EXPECT_EQ(a->m_expectedDaliChildCount, 16);
    // Not an adapter: no children row.
    auto d = open({fixture(0x63, QStringLiteral("C"), z)});
    EXPECT_TRUE(d->ui->kxaChildren_comboBox->isHidden());
    EXPECT_TRUE(d->ui->kxaChildProfile_comboBox->isHidden());
}

// Daylight harvesting newly on for fixtures of two zones, one with it off:
// the question names that zone; No leaves the zone off, the fixtures on.
TEST_F(LightDialogTest, DaylightHarvestingOnAsksAboutTheZones)
{
    RVZone* on = zone(QStringLiteral("Lit"));
    RVZone* off = zone(QStringLiteral("Dim"));
    RVZone* off2 = zone(QStringLiteral("Dark"));
    // A new zone has daylight harvesting on, as the first zone relies on, so it is cleared for the
    // two that should raise the question.
    off->m_flags &= ~quint32(RVZone::DaylightHarvesting);
    off2->m_flags &= ~quint32(RVZone::DaylightHarvesting);
    auto dh = [&](quint64 sn, RVZone* z) {
        PMU* p = fixture(sn, QStringLiteral("DH %1").arg(sn), z);
        p->m_supportsDaylightHarvesting = true;
        p->setAmbientSensorCalibrated(true);
        return p;
    };
    PMU* a = dh(0x71, on);
    PMU* b = dh(0x72, off);
    PMU* c = dh(0x73, off2);
    struct Case
    {
        QList<PMU*> pmus;
        QMessageBox::StandardButton answer;
        QString text;
        bool zoneOn;
    };
    // The order of the rows matters: No leaves "Dim" off, so the second round still finds two
    // zones to ask about. A single zone is named, several are counted, and "Lit" is never among
    // them.
    const QList<Case> cases = {
        {{a, b}, QMessageBox::No,
         "You have enabled Daylight Harvesting, but it is disabled for the related zone \"Dim\". Would you like to "
         "enable it now?",
         false},
        {{a, b, c}, QMessageBox::Yes,
         "You have enabled Daylight Harvesting, but it is disabled for 2 zones for these fixtures. Would you like to "
         "enable it for those zones now?",
         true},
    };
    for (const Case& t : cases) {
        // The fixtures must start with daylight harvesting off, because the question belongs to
        // switching it on; the click then takes the box from unchecked to checked.
        for (PMU* p : t.pmus)
            p->m_mapDaylight = false;
        prompts.asked.clear();
        prompts.answers = {t.answer};
        auto d = open(t.pmus);
        EXPECT_TRUE(d->ui->lightDH_checkBox->isEnabled());
        d->ui->lightDH_checkBox->click();
        pressOk(*d);
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Zone DH Disabled"));
        EXPECT_EQ(prompts.asked[0].text, t.text);
        EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::Yes);
        EXPECT_EQ(bool(off->m_flags & RVZone::DaylightHarvesting), t.zoneOn);
        // The answer decides about the zones alone; the fixtures get the flag after No as well.
        for (PMU* p : t.pmus)
            EXPECT_TRUE(p->m_mapDaylight);
    }
    EXPECT_TRUE(off2->m_flags & RVZone::DaylightHarvesting);
}

// Why the daylight-harvesting box is off, and the battery note.
TEST_F(LightDialogTest, DaylightAndBatteryNotes)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    QList<PMU*> five;
    for (int i = 0; i < 5; ++i)
        five << fixture(0x81 + i, QStringLiteral("B%1").arg(i), z);
    // The 0x80 bit marks battery backup. Fixtures 0 and 3 get it, so the selections below cover
    // some, one, all and none.
    five[0]->m_flags |= 0x80;
    five[3]->m_flags |= 0x80;
    struct Case
    {
        QList<PMU*> pmus;
        QString battery;  // empty: hidden
    };
    const QList<Case> notes = {
        {five, "2 of 5 have battery backup"}, {{five[0]}, "Has battery backup"},
        {{five[0], five[3]}, "All have battery backup"}, {{five[1]}, QString()},
    };
    for (const Case& c : notes) {
        auto d = open(c.pmus);
        EXPECT_EQ(d->ui->batteryBackup_label->isHidden(), c.battery.isEmpty());
        if (!c.battery.isEmpty()) {
            EXPECT_EQ(d->ui->batteryBackup_label->text(), c.battery);
        }
    }

    PMU* a = five[1];
    PMU* b = five[2];
    // The notes go from the stronger reason to the weaker: lack of support hides the question of
    // calibration, and "Not all" needs one calibrated fixture beside one that is not. An empty
    // text means that nothing stands in the way.
    const QList<std::tuple<QList<PMU*>, bool, bool, QString>> dh = {
        {{a}, false, false, "(Not supported)"},
        {{a}, true, false, "(Not calibrated)"},
        {{a, b}, true, false, "(Not all calibrated)"},
        {{a, b}, true, true, QString()},
    };
    for (const auto& [pmus, supported, calibrated, text] : dh) {
        for (PMU* p : pmus) {
            p->m_supportsDaylightHarvesting = supported;
            p->setAmbientSensorCalibrated(calibrated);
        }
        // The loop above set both fixtures alike; this makes the pair a mixed one.
        if (pmus.size() == 2 && !calibrated)
            a->setAmbientSensorCalibrated(true);
        auto d = open(pmus);
        EXPECT_EQ(d->ui->lightDH_checkBox->text(), text);
        const bool usable = text.isEmpty();
        EXPECT_EQ(d->ui->lightDH_checkBox->isEnabled(), usable);
        EXPECT_EQ(d->ui->lightDHDaylightConfig_pushButton->isEnabled(), usable);
        EXPECT_EQ(d->ui->lightDHDaylightAdjust_pushButton->isEnabled(), usable);
        // The row's label follows support alone, so a supported but uncalibrated fixture shows an
        // enabled label beside a disabled box.
        EXPECT_EQ(d->ui->_lightDH_label->isEnabled(), supported);
    }
}

// The description keeps at most 256 characters; the generator box shows in
// support mode only, and says why it is off.
TEST_F(LightDialogTest, DescriptionLimitAndGeneratorLevels)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    PMU* p = fixture(0x91, QStringLiteral("P"), z);
    PMU* q = fixture(0x92, QStringLiteral("Q"), z);
    {
        auto d = open({p});
        d->ui->lightDesc_plainTextEdit->setPlainText(QString());
        // Inserts 300 characters in one go, as a paste would. The two letters show which end is
        // cut: the first 256 stay and the 44 behind them are dropped.
        d->ui->lightDesc_plainTextEdit->insertPlainText(QString(256, QLatin1Char('a')) + QString(44, QLatin1Char('b')));
        EXPECT_EQ(d->ui->lightDesc_plainTextEdit->toPlainText(), QString(256, QLatin1Char('a')));
        EXPECT_TRUE(d->ui->useGeneratorLevel_checkBox->isHidden());
    }
    QSettings().setValue(QStringLiteral("supportModeEnabled"), true);
    // This fixture's firmware is new enough, while the other one has none set and counts as
    // unsupported. That is the reverse of network switching, where firmware 0 counts as capable.
    p->m_EEfwRevDate = 0x2011A000000ull;  // 2.1.26
    // One fixture without support is enough to disable the box for the selection, and the text
    // tells a mixed selection from a single unsupported fixture.
    const QList<std::tuple<QList<PMU*>, QString, bool>> cases = {
        {{p}, QString(), true},
        {{p, q}, "(Not supported by all selected)", false},
        {{q}, "(Not supported)", false},
    };
    for (const auto& [pmus, text, enabled] : cases) {
        auto d = open(pmus);
        EXPECT_FALSE(d->ui->useGeneratorLevel_checkBox->isHidden());
        EXPECT_EQ(d->ui->useGeneratorLevel_checkBox->text(), text);
        EXPECT_EQ(d->ui->useGeneratorLevel_checkBox->isEnabled(), enabled);
    }
    {
        auto d = open({p});
        d->ui->useGeneratorLevel_checkBox->click();
        pressOk(*d);
    }
    EXPECT_TRUE(p->usesGeneratorLevels());
    QSettings().remove(QStringLiteral("supportModeEnabled"));
}

// One fixture's form as the user sees it.
TEST_F(LightDialogTest, Screenshot)
{
    RVZone* z = zone(QStringLiteral("Hall"));
    model.createGroup(3, QStringLiteral("Atrium"));
    PMU* p = kxav(0x0C005843, z);
    p->m_description = QStringLiteral("Above the reception desk");
    p->m_supportsDaylightHarvesting = true;
    p->setAmbientSensorCalibrated(true);
    p->m_flags |= 0x80;
    profile(kRev10Profile, QStringLiteral("KXA-V-00-H-10+"));
    // The profile has to be in the map for the form to show it by name, so it is added first and
    // then given to the fixture.
    p->m_fixtureCharacterizationUuid = kRev10Profile;
    auto d = open({p});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit Fixture Configuration"));
    EXPECT_EQ(d->ui->lightName_lineEdit->text(), p->m_mapName);
    d->show();
    d->ui->currentNetworkExpose_toolButton->click();
    // Lets the form lay itself out again after the network section is opened, so that the picture
    // shows it expanded.
    QCoreApplication::processEvents();
    EXPECT_FALSE(fwtest::DialogDriver(d.get()).screenshot(QStringLiteral("lightdialog")).isEmpty());
    const QList<PMU*> list {p};
    // The same fixture with the third argument true: just the window title is compared here.
    LightDialog fresh(&model, &list, true, host);
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("New Fixture Configuration"));
}

}  // namespace
