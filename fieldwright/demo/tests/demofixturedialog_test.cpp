#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>

#include <memory>

#include "bodyworker.h"
#include "democatalogue.h"
#include "demofixturedialog.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "fixturecharacterization.h"
#include "gateway_usb_ember.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "radiocoprocessorpty.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "shortaddresscache.h"
#include "kxworker.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

constexpr quint32 kKxaFa = 0x00070101;   // KXA-FA-01 in the shipped catalogue
constexpr quint32 kXem = 0x00080101;     // XEM-01-A: not characterizable
constexpr quint32 kAdapterSn = 0x0B0C0D0E;

// Answers the characterization chooser as the test says and keeps what it was shown.
class ChooserPrompts : public ScriptedPrompts
{
public:
    bool runChooseFixtureCharacterization(QWidget* parent, const QString& description, quint32 prodCode,
                                          const QList<FixtureCharacterization*>& choices, int& chosen,
                                          bool& applyToAll) override
    {
        ++chooserShown;
        shownDescription = description;
        shownProdCode = prodCode;
        shownChoices = int(choices.size());
        const bool up = hold(parent, QStringLiteral("ChooseFixtureCharacterization"));
        chosen = up ? choice : -1;
        applyToAll = false;
        return up && confirm;
    }
    int choice = 0;
    bool confirm = true;
    int chooserShown = 0;
    QString shownDescription;
    quint32 shownProdCode = 0xFFFFFFFF;
    int shownChoices = -1;
};

QColor textColour(QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::Text);
}

// The dialog over an adapter on the simulated coprocessor, which the agent owns
// as the window's does; fixture records the adapter announces stay with the agent.
class DemoFixtureDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        ASSERT_TRUE(catalogue.load());
        QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
        clock.setFastPause(true);
        // The connection's waits, on its worker, run on at once.
        clock.paceAtOnce();
        gwClock.setFastPause(true);
        // The adapter's pace runs on at once on the workers too; its answers come in real time.
        gwClock.paceAtOnce();
        auto* gw = new Gateway_USB_Ember(peer.slavePath(), 115200, false);
        gw->setClock(&gwClock);
        gw->serialThread()->setClock(&gwClock);
        // Probed off the window's thread, as the window's own search does.
        bool real = false;
        ASSERT_TRUE(fwtest::offWindow([gw, &real] { real = gw->isRealGateway(); }));
        ASSERT_TRUE(real);
        agent.addGateway(gw);
        gateway = gw;
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        dialog.reset();
        // The adapter's end (on a worker) too, before the peer and the clocks go.
        agent.clearLists();
        // A Connect let go with the dialog ends before the peer and the clocks go.
        KXWorker::finishHandedOff();
        for (quint32 sn : used)
            ShortAddressCache::Instance()->removeAddressForSN(sn);
        QFile::remove(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile());
        catalogue.restore();
        QSettings().clear();
    }
    // The dialog as the window shows it: over the adapter, its signals connected.
    DemoFixtureDialog& open()
    {
        dialog = std::make_unique<DemoFixtureDialog>();
        dialog->setGateway(gateway);
        QObject::connect(gateway, &Gateway::signalPMUDiscovered, dialog.get(), &DemoFixtureDialog::slotPMUDiscovered);
        QObject::connect(gateway, &Gateway::signalDiscoverTimeout, dialog.get(),
                         &DemoFixtureDialog::slotPMUDiscoverTimeout);
        dialog->show();
        dialog->activateWindow();
        QCoreApplication::processEvents();
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        return *dialog;
    }
    fwpeer::FixtureUnit& fixture(quint32 sn, quint32 prodCode = 0)
    {
        used << sn;
        fwpeer::FixtureUnit& unit = peer.core().addFixture(sn, quint16(sn & 0xFFFF));
        unit.setRegister(0x0001, QStringLiteral("%1").arg(prodCode, 8, 16, QLatin1Char('0')));
        return unit;
    }
    // Types the serial number and presses Connect; true when the dialog accepted.
    bool connectTo(quint32 sn)
    {
        dialog->setResult(QDialog::Rejected);
        drive->type(QStringLiteral("m_snLineEdit"), QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper());
        drive->click(QStringLiteral("m_connectButton"));
        EXPECT_TRUE(connectEnded());
        return dialog->result() == QDialog::Accepted;
    }
    // The Connect at work has ended, the dialog continued at its end.
    bool connectEnded()
    {
        return fwtest::pumpUntil([this] { return !dialog->isConnecting(); }, 60000);
    }
    QStringList listed() const
    {
        QStringList out;
        auto* list = drive->find<QComboBox>(QStringLiteral("m_fixtureComboBox"));
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::OffsetClock gwClock;
    RadioCoprocessorPty peer;
    DiscoveryAgent agent;
    Gateway* gateway = nullptr;
    ChooserPrompts prompts;
    std::unique_ptr<DemoFixtureDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
    QList<quint32> used;
    fwtest::DemoCatalogue catalogue;
};

// A saved number opens in the field, emphasised, Connect enabled; Connect
// reaches that fixture at the low 16 bits of its number with one product-code
// read and hands the record over.
TEST_F(DemoFixtureDialogTest, SavedSerialNumberConnectsAtItsShortAddress)
{
    QSettings().setValue(QStringLiteral("fixtureSN"), QStringLiteral("1A2B3C4D"));
    fwpeer::FixtureUnit& unit = fixture(0x1A2B3C4D);
    open();
    EXPECT_EQ(drive->text(QStringLiteral("m_snLineEdit")), QStringLiteral("1A2B3C4D"));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("m_connectButton")));
    EXPECT_TRUE(dialog->useSerialNumber());
    EXPECT_EQ(textColour(drive->find(QStringLiteral("m_snLineEdit"))), QColor(Qt::black));
    EXPECT_EQ(textColour(drive->find(QStringLiteral("m_fixtureComboBox"))), QColor(Qt::darkGray));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Fixture"));
    drive->screenshot(QStringLiteral("demo-fixture-dialog"));

    ASSERT_TRUE(drive->click(QStringLiteral("m_connectButton")));
    ASSERT_TRUE(connectEnded());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(unit.requests().contains(QStringLiteral("G0001")));
    EXPECT_FALSE(unit.requests().contains(QStringLiteral("G0068")));  // not an adapter
    bool unicastThere = false;
    for (const auto& m : peer.core().airMessages())
        unicastThere |= !m.broadcast && m.destination == 0x3C4D && m.payload.startsWith("G0001");
    EXPECT_TRUE(unicastThere);
    EXPECT_TRUE(prompts.asked.isEmpty());

    std::unique_ptr<PMU> pmu(dialog->getPMU());
    ASSERT_NE(qobject_cast<PMU_Remote*>(pmu.get()), nullptr);
    EXPECT_EQ(pmu->m_EEsn, 0x1A2B3C4Du);
    EXPECT_EQ(pmu->m_wsrc, 0x3C4D);
    EXPECT_EQ(dialog->getPMU(), nullptr);  // handed over once

    dialog->aboutToQuit();
    EXPECT_EQ(QSettings().value(QStringLiteral("fixtureSN")).toString(), QStringLiteral("1A2B3C4D"));
}

// Empty saved number: Connect waits for a text; a click on the list moves the
// emphasis to it, typing moves it back; a text that is not hexadecimal is refused.
TEST_F(DemoFixtureDialogTest, EmphasisFollowsTheWayOfChoosing)
{
    open();
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_connectButton")));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_fixtureComboBox")));
    auto* list = drive->find<QComboBox>(QStringLiteral("m_fixtureComboBox"));
    auto* field = drive->find<QLineEdit>(QStringLiteral("m_snLineEdit"));

    dialog->slotPMUDiscovered(std::make_unique<PMU_Remote>(0x1234, 0x1234).get());
    EXPECT_TRUE(list->isEnabled());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    dialog->eventFilter(list, &press);
    EXPECT_FALSE(dialog->useSerialNumber());
    EXPECT_EQ(textColour(field), QColor(Qt::gray));
    EXPECT_EQ(textColour(list), QColor(Qt::black));

    drive->type(QStringLiteral("m_snLineEdit"), QStringLiteral("XYZ"));
    EXPECT_TRUE(dialog->useSerialNumber());
    EXPECT_EQ(textColour(field), QColor(Qt::black));
    ASSERT_TRUE(drive->click(QStringLiteral("m_connectButton")));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Connect Error"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Invalid serial number in edit field: XYZ"));
    EXPECT_TRUE(dialog->isVisible());

    // The field emphasised but emptied: Connect takes the list's entry.
    fwpeer::FixtureUnit& listedUnit = fixture(0x00001234);
    drive->type(QStringLiteral("m_snLineEdit"), QString());
    EXPECT_TRUE(dialog->useSerialNumber());
    ASSERT_TRUE(drive->click(QStringLiteral("m_connectButton")));
    ASSERT_TRUE(connectEnded());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(listedUnit.requests().contains(QStringLiteral("G0001")));
    std::unique_ptr<PMU> pmu(dialog->getPMU());
    ASSERT_NE(pmu, nullptr);
    EXPECT_EQ(pmu->m_EEsn, 0x1234u);
}

// Answers 0000A001, 00009FFF and again 0000A001 list as sorted, the repeat
// kept; a round with no answer warns and leaves the list disabled.
TEST_F(DemoFixtureDialogTest, DiscoveryListsAnswersSortedWithRepeats)
{
    fixture(0x0000A001);
    fixture(0x00009FFF);
    open();
    drive->find(QStringLiteral("m_discoverButton"))->setFocus(Qt::MouseFocusReason);  // as a click gives it
    ASSERT_TRUE(drive->click(QStringLiteral("m_discoverButton")));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_discoverButton")));
    EXPECT_FALSE(dialog->useSerialNumber());
    ASSERT_TRUE(fwtest::pumpUntil([&] { return listed().size() == 2; }, 5000));
    ASSERT_TRUE(peer.core().queueDiscoveryAnswer(0x0000A001, -50));
    peer.flushCallbacks();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return listed().size() == 3; }, 5000));
    QCoreApplication::processEvents();
    // The round ends a while after its last answer reached the adapter, whenever that was: the
    // clock moves on until it has.
    ASSERT_TRUE(fwtest::moveClockUntil(
        gwClock, [&] { return drive->isEnabled(QStringLiteral("m_discoverButton")); }, 250, 20000));
    EXPECT_EQ(listed(), (QStringList {QStringLiteral("00009FFF"), QStringLiteral("0000A001"), QStringLiteral("0000A001")}));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("m_fixtureComboBox")));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("m_connectButton")));
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Discovered PMU S/N 0000A001")).size(), 2);

    // The network left: the list is emptied. A round nobody answers warns.
    dialog->handleLeaveNetwork();
    EXPECT_TRUE(listed().isEmpty());
    // Sleepy nodes hear no plain discovery.
    peer.core().editNode(0x0000A001, [](auto& n) { n.sleepy = true; });
    peer.core().editNode(0x00009FFF, [](auto& n) { n.sleepy = true; });
    ASSERT_TRUE(drive->click(QStringLiteral("m_discoverButton")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(fwtest::moveClockUntil(gwClock, [&] { return !prompts.asked.isEmpty(); }, 250, 20000));
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Discover Failure"));
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Unable to discover fixtures.\n\nTry to discover again or enter the fixture's serial number."));
    EXPECT_FALSE(drive->isEnabled(QStringLiteral("m_fixtureComboBox")));
    EXPECT_TRUE(drive->isEnabled(QStringLiteral("m_discoverButton")));
    EXPECT_TRUE(listed().isEmpty());
}

// An adapter's connection: its child count (enumerated when it reports none),
// the children's product codes and the characterization written, or not.
TEST_F(DemoFixtureDialogTest, AdapterChildrenAreEnumeratedCheckedAndCharacterized)
{
    struct Case
    {
        const char* name;
        QList<quint32> children;  // product codes in the children's GTINs; 0: a child that does not answer
        int busyPolls;            // reads of 0x68 at 255 after "!Y"; -1: the count is there before
        bool confirm;
        int choice;
        bool accepted;
        QString title, text;      // the message shown, if any
        int countReads;           // reads of 0x68
        int childrenRead;         // GTIN reads
        bool written;
    };
    const QList<Case> cases = {
        {"enumerated, both KXA-FA", {kKxaFa, kKxaFa}, 2, true, 1, true, {}, {}, 4, 2, true},
        {"counted already", {kKxaFa, kKxaFa}, -1, true, 1, true, {}, {}, 1, 2, true},
        {"second child XEM", {kKxaFa, kXem, kKxaFa}, 0, true, 1, true, {}, {}, 2, 2, false},
        {"chooser cancelled", {kKxaFa, kKxaFa}, 0, false, 1, true, {}, {}, 2, 2, false},
        {"nothing chosen", {kKxaFa}, 0, true, -1, true, {}, {}, 2, 1, false},
        {"child silent", {kKxaFa, 0}, 0, true, 1, false, QStringLiteral("Connect Error"),
         QStringLiteral("Error getting GTIN bytes 5-8 of child."), 2, 2, false},
        {"no children", {}, 1, true, 1, false, QStringLiteral("Enumeration Error"),
         QStringLiteral("KXA reports 0 children."), 3, 0, false},
        {"still enumerating", {kKxaFa}, 30, true, 1, false, QStringLiteral("Enumeration Error"),
         QStringLiteral("KXA is still enumerating."), 21, 0, false},
    };
    quint32 sn = kAdapterSn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++sn;  // a fresh adapter for each case
        prompts.asked.clear();
        prompts.chooserShown = 0;
        prompts.confirm = c.confirm;
        prompts.choice = c.choice;
        log.clear();
        fwpeer::FixtureUnit& unit = fixture(sn, kKxaFa);
        for (quint32 code : c.children) {
            fwpeer::DaliChild child;
            child.answers = code != 0;
            child.setIdentity(code, 0x0100, 0x1000 + quint32(unit.dali().childCount()));
            unit.addDaliChild(child);
        }
        if (c.busyPolls < 0)
            unit.setRegister(0x68, QStringLiteral("%1").arg(c.children.size(), 2, 16, QLatin1Char('0')));
        else
            unit.setEnumerationBusyPolls(c.busyPolls);
        open();

        EXPECT_EQ(connectTo(sn), c.accepted);
        EXPECT_EQ(int(unit.requests().count(QStringLiteral("G0068"))), c.countReads);
        EXPECT_EQ(int(unit.requests().count(QStringLiteral("!Y"))), c.busyPolls < 0 ? 0 : 1);
        EXPECT_EQ(log.matching(QStringLiteral("Still Enumerating")).size(), qMax(0, qMin(c.busyPolls, 20)));
        EXPECT_EQ(int(unit.requests().filter(QStringLiteral("YFF")).size()), c.childrenRead);
        QStringList writes;
        for (const QString& r : unit.requests())
            if (r.startsWith(QLatin1Char('Y')) && !r.startsWith(QLatin1String("YFF")))
                writes << r;
        if (c.title.isEmpty()) {
            EXPECT_TRUE(prompts.asked.isEmpty());
        } else {
            ASSERT_EQ(prompts.asked.size(), 1);
            EXPECT_EQ(prompts.asked[0].title, c.title);
            EXPECT_EQ(prompts.asked[0].text, c.text);
        }
        const bool allCharacterizable = !c.children.isEmpty() && !c.children.contains(kXem) && !c.children.contains(0);
        EXPECT_EQ(prompts.chooserShown, allCharacterizable && c.busyPolls <= 20 ? 1 : 0);
        if (prompts.chooserShown) {
            EXPECT_EQ(prompts.shownDescription, QStringLiteral("Demo Fixture"));
            EXPECT_EQ(prompts.shownProdCode, 0u);
            EXPECT_EQ(prompts.shownChoices, int(dialog->fixtureCharacterizations().size()));
        }
        if (c.written) {
            const FixtureCharacterization* fc = dialog->fixtureCharacterizations().at(c.choice);
            for (int i = 0; i < c.children.size(); ++i) {
                const fwpeer::DaliChild child = unit.daliChild(i);
                EXPECT_EQ(int(child.minLevel), fc->m_mindim & 0xFF) << i;
                EXPECT_EQ(child.fadeTime, 2) << i;
                EXPECT_EQ(child.curve(), fc->m_curve.mid(0, 9)) << i;
            }
            EXPECT_EQ(log.matching(QStringLiteral("Wrote characterization data")).size(), 1);
        } else {
            EXPECT_TRUE(writes.isEmpty()) << qPrintable(writes.join(QLatin1Char(' ')));
        }
        std::unique_ptr<PMU> pmu(dialog->getPMU());
        EXPECT_EQ(pmu != nullptr, c.accepted);
        if (pmu) {
            EXPECT_EQ(int(pmu->m_daliChildCount), int(c.children.size()));
        }
        dialog.reset();
    }
}

// The catalogue's characterizations first, then the user's files in name
// order; a second Connect adds only what is new.
TEST_F(DemoFixtureDialogTest, CharacterizationsAreOfferedOnceEach)
{
    const QString folder = FixtureCharacterization::getPathToUserFixtureConfigurations();
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [&](const QString& name, const QString& fcName, const QString& uuid) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<?xml version=\"1.0\"?><KXFC version=\"1\"><FixtureCharacterization><uuid>%1</uuid>"
                               "<name>%2</name><curve>0, 1, 2, 3, 4, 5, 6, 7, 8, 36</curve><mindim>10</mindim>"
                               "</FixtureCharacterization></KXFC>")
                    .arg(uuid, fcName)
                    .toUtf8());
    };
    write(QStringLiteral("b.kxfc"), QStringLiteral("User B"), QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
    write(QStringLiteral("a.txt"), QStringLiteral("User A"), QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));

    fwpeer::FixtureUnit& unit = fixture(kAdapterSn, kKxaFa);
    fwpeer::DaliChild child;
    child.setIdentity(kKxaFa, 0x0100, 0x1000);
    unit.addDaliChild(child);
    unit.setRegister(0x68, QStringLiteral("01"));
    open();
    ASSERT_TRUE(connectTo(kAdapterSn));
    delete dialog->getPMU();
    QStringList names;
    for (const FixtureCharacterization* fc : dialog->fixtureCharacterizations())
        names << fc->m_name;
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList {QStringLiteral("User A"), QStringLiteral("User B")}));
    EXPECT_TRUE(names.contains(QStringLiteral("Default KXA-V")));

    write(QStringLiteral("c.kxfc"), QStringLiteral("User C"), QStringLiteral("{00000000-0000-0000-0000-00000000000c}"));
    dialog->show();
    ASSERT_TRUE(connectTo(kAdapterSn));
    delete dialog->getPMU();
    EXPECT_EQ(dialog->fixtureCharacterizations().size(), names.size() + 1);
    EXPECT_EQ(dialog->fixtureCharacterizations().last()->m_name, QStringLiteral("User C"));
    QDir(folder).removeRecursively();
}

}  // namespace
