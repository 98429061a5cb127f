/*
 * Drives the encryption, generator mode and gateway dialogs through their widgets and checks what
 * they show and what they leave in an in-memory RVModel. A test fills the model first and builds
 * the dialog over it afterwards, because the widgets take their starting state from the model when
 * the dialog is constructed. Widgets are looked up by object name, so renaming one in a form
 * breaks these tests. Settings changed by a dialog are read back from the model after OK; the
 * gateway move is also saved and read back from the file with xmllint, which has to be installed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include "dialogdriver.h"
#include "encryptiondialog.h"
#include "gateway.h"
#include "gatewaydialog.h"
#include "generatormodedialog.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "testhome.h"

namespace {

// Packs a version so that plain integer comparison orders versions: 2.1.9 becomes 0x020109000000,
// above 2.1.8 and below 2.2.0. This holds while minor and patch each fit in eight bits; the low 24
// bits stay zero.
constexpr quint64 version(quint64 major, quint64 minor, quint64 patch)
{
    return major << 40 | minor << 32 | patch << 24;
}

// xmllint's answer to an XPath expression over the file, trimmed.
QString xpath(const QString& file, const QString& expression)
{
    // The arguments go to the program as a list without a shell, so the quotes and brackets of an
    // XPath expression need no escaping.
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    // Also false when xmllint could not be started. The text returned then is no valid uuid, so
    // comparing it with a gateway's uuid fails and the message shows why.
    if (!p.waitForFinished(30000))
        return QStringLiteral("<xmllint did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The dialog must have a box named buttonBox with an OK button, as neither lookup is checked.
// click() runs the connected slots before it returns, so callers can read the result and the model
// on the next line.
void clickOk(QDialog& d)
{
    d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

// GoogleTest builds a new fixture object for each test, so every test here starts with an empty
// model. Dialogs are locals of the test bodies and are therefore destroyed before the model they
// point to.
class Encryption : public ::testing::Test
{
protected:
    // A fixture of an older radio: serial number and firmware below the Ember range.
    PMU* addOldRadio(quint32 sn)
    {
        // The second argument is the low 16 bits of the serial number: 0x00100001 gives 1, so
        // consecutive serial numbers get different values. Firmware and product code stay as the
        // constructor left them.
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        model.m_pmus.append(p);
        return p;
    }
    PMU* addEmber(quint32 sn, quint64 firmware, quint64 prodCode)
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_EEfwRevDate = firmware;
        p->m_EEprodCode = prodCode;
        model.m_pmus.append(p);
        return p;
    }
    RVModel model;
};

// Eleven fixtures of older radios: the count, nine serial numbers and "...";
// with the setting off the box cannot be checked.
TEST_F(Encryption, ElevenOlderRadiosListNineAndDisableTheBox)
{
    // The expected list is written as the dialog writes it, in eight upper-case hex digits:
    // 00100001 to 00100009. The last two, 0010000A and 0010000B, count towards the eleven but
    // appear only as the dots.
    QStringList nine;
    for (quint32 i = 1; i <= 11; ++i) {
        addOldRadio(0x00100000 + i);
        if (i <= 9)
            nine << QStringLiteral("%1").arg(0x00100000 + i, 8, 16, QLatin1Char('0')).toUpper();
    }
    EncryptionDialog d(&model);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("AES Encryption"));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("enableEncryption_checkBox")));
    EXPECT_EQ(drive.find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
              QStringLiteral("page_2"));
    EXPECT_EQ(drive.text(QStringLiteral("error1_label")),
              QStringLiteral("11 fixtures in this map do not support encryption:\n") + nine.join(QStringLiteral(", "))
                  + QStringLiteral("..."));
    // isHidden() asks whether the label itself is hidden. These fixtures count as older radios and
    // not as having old firmware, so the second message has nothing to list.
    EXPECT_TRUE(drive.find<QLabel>(QStringLiteral("error2_label"))->isHidden());
    drive.screenshot(QStringLiteral("encryptiondialog_errors"));
}

// One fixture of an older radio: off, the box is disabled; on, it stays enabled and
// checked so that encryption can be switched off. No fixtures: the warnings page.
TEST_F(Encryption, TheBoxIsDisabledOnlyWhileTheSettingIsOff)
{
    {
        // The inner block ends this dialog before a fixture is added to the model it points to.
        EncryptionDialog empty(&model);
        fwtest::DialogDriver drive(&empty);
        EXPECT_TRUE(drive.isEnabled(QStringLiteral("enableEncryption_checkBox")));
        EXPECT_EQ(drive.find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
                  QStringLiteral("page_1"));
        empty.show();
        drive.screenshot(QStringLiteral("encryptiondialog"));
    }
    addOldRadio(0x00012345);
    for (bool on : {false, true}) {
        model.m_encryptionEnabled = on;
        // A new dialog for each setting, and none of them is shown: box, page and text are already
        // right after construction.
        EncryptionDialog d(&model);
        fwtest::DialogDriver drive(&d);
        auto* box = drive.find<QCheckBox>(QStringLiteral("enableEncryption_checkBox"));
        EXPECT_EQ(box->isEnabled(), on) << on;
        EXPECT_EQ(box->isChecked(), on) << on;
        EXPECT_EQ(d.encryptionEnabled(), on);
        EXPECT_EQ(drive.text(QStringLiteral("error1_label")),
                  QStringLiteral("1 fixtures in this map do not support encryption:\n00012345"));
        if (on) {
            // encryptionEnabled() follows the box and not the model, which was set to true above.
            // The page stays on the errors because the old fixture is still in the map.
            box->setChecked(false);
            EXPECT_FALSE(d.encryptionEnabled());
            EXPECT_EQ(drive.find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
                      QStringLiteral("page_2"));
        }
    }
}

// Which firmware is too old: the adapter kinds need 2.1.9, the others 2.1.0; a version
// or product code of 0 never counts; the radio is not looked at.
TEST_F(Encryption, TooOldFirmwareByKind)
{
    // One fixture per row: what it reports, then how many fixtures the firmware count (old) and
    // the older radio count (snet) must find. The rows are filled by position, so the order of the
    // fields matters.
    struct Case
    {
        const char* name;
        quint64 firmware;
        quint64 prodCode;
        bool adapter;
        int old;
        int snet;
    };
    // The rows sit on both sides of each limit: 2.1.8 and 2.1.9 for adapters, 2.0.9 and 2.1.0 for
    // the others. Version 1.2.3 is found by both counts, although its serial number is the same as
    // in the other rows.
    const Case cases[] = {
        {"adapter 2.1.8", version(2, 1, 8), 7, true, 1, 0},
        {"adapter 2.1.9", version(2, 1, 9), 7, true, 0, 0},
        {"plain 2.1.0", version(2, 1, 0), 7, false, 0, 0},
        {"plain 2.0.9", version(2, 0, 9), 7, false, 1, 0},
        {"no product code", version(2, 0, 9), 0, false, 0, 0},
        {"never read", 0, 7, true, 0, 0},
        {"old radio 1.2.3", version(1, 2, 3), 7, false, 1, 1},
    };
    for (const Case& c : cases) {
        // A model of its own for each row, so that a fixture from an earlier row does not add to
        // the counts.
        RVModel m;
        auto* p = new PMU_Remote(0x04000001, 1);
        p->m_EEfwRevDate = c.firmware;
        p->m_EEprodCode = c.prodCode;
        p->m_isKXA = c.adapter;
        m.m_pmus.append(p);
        EncryptionDialog d(&m);
        QString list;
        EXPECT_EQ(d.countOldFwFixtures(list), c.old) << c.name;
        // Checked before the next call is handed the same string.
        EXPECT_EQ(list, c.old ? QStringLiteral("04000001") : QString()) << c.name;
        EXPECT_EQ(d.countSnetFixtures(list), c.snet) << c.name;
        // One fixture in either count is enough to disable the box while the setting is off: 2.1.8
        // gives 1 + 0 and disables it, a version never read gives 0 + 0 and leaves it enabled.
        EXPECT_EQ(d.findChild<QCheckBox*>(QStringLiteral("enableEncryption_checkBox"))->isEnabled(), c.old + c.snet == 0)
            << c.name;
        if (c.old) {
            EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("error2_label"))->text(),
                      QStringLiteral("1 fixtures in this map have a firmware version that does not support "
                                     "encryption:\n04000001"))
                << c.name;
        }
    }
}

// Levels 0 to 100 and durations 0 to 999 pass into the map; anything else shows its
// box (the level first) and keeps the dialog open with what was typed.
TEST(GeneratorMode, ChecksLevelThenDuration)
{
    struct Case
    {
        const char* level;
        const char* duration;
        const char* title;  // null: accepted
    };
    // "x" with "1000" is wrong twice, yet one box is expected, so a bad level ends the check
    // before the duration is looked at. An empty duration is refused and not taken as 0.
    const Case cases[] = {
        {"100", "999", nullptr}, {"0", "0", nullptr},        {"101", "90", "Illegal Light Level"},
        {"-5", "90", "Illegal Light Level"}, {"x", "1000", "Illegal Light Level"}, {"50", "1000", "Illegal Duration"},
        {"50", "", "Illegal Duration"},
    };
    for (const Case& c : cases) {
        // Prompts and model are new in each row: asked starts out empty, and the values accepted
        // in one row do not become the starting values of the next.
        ScriptedPrompts prompts;
        RVModel model;
        GeneratorModeDialog d(&model);
        fwtest::DialogDriver drive(&d);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Generator Mode"));
        EXPECT_EQ(drive.text(QStringLiteral("generatorLevel_lineEdit")), QStringLiteral("100"));
        EXPECT_EQ(drive.text(QStringLiteral("generatorDuration_lineEdit")), QStringLiteral("90"));
        drive.type(QStringLiteral("generatorLevel_lineEdit"), QString::fromLatin1(c.level));
        drive.type(QStringLiteral("generatorDuration_lineEdit"), QString::fromLatin1(c.duration));
        clickOk(d);
        if (!c.title) {
            EXPECT_TRUE(prompts.asked.isEmpty()) << c.level;
            EXPECT_EQ(d.result(), QDialog::Accepted) << c.level;
            EXPECT_EQ(model.m_generatorModeLevel, QString::fromLatin1(c.level).toUInt()) << c.level;
            EXPECT_EQ(model.m_generatorModeTime, QString::fromLatin1(c.duration).toUInt()) << c.level;
            continue;
        }
        // An ASSERT, because the lines below read asked[0] and must not run on an empty list.
        ASSERT_EQ(prompts.asked.size(), 1) << c.level << c.duration;
        EXPECT_EQ(prompts.asked[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(prompts.asked[0].text,
                  QString::fromLatin1(c.title) == QLatin1String("Illegal Duration")
                      ? QStringLiteral("The Generator Mode Duration must a positive integer. 999 minutes is the maximum.")
                      : QStringLiteral("The Generator Light Level is a percentage that must be in the range 0-100."));
        EXPECT_TRUE(d.isVisible()) << c.level;
        EXPECT_EQ(drive.text(QStringLiteral("generatorLevel_lineEdit")), QString::fromLatin1(c.level));
        // Nothing is stored unless both fields pass: with "50" and "1000" the level is valid by
        // itself, but the model still holds 100 and 90.
        EXPECT_EQ(model.m_generatorModeLevel, 100u);
        EXPECT_EQ(model.m_generatorModeTime, 90u);
        if (QString::fromLatin1(c.level) == QLatin1String("x"))
            drive.screenshot(QStringLiteral("generatormodedialog"));
    }
}

// Four networks, two of them with a gateway: "Lobby" on A01, the one being edited, and "Other" on
// B03. A02E and C12 are free to move to.
class GatewayEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created out of order on purpose of the list test, where the combo box must show them
        // sorted. They must exist before addGateway() links a gateway to one.
        for (const char* nwid : {"C12", "A01", "B03", "A02E"})
            model.createRVNetwork(QString::fromLatin1(nwid));
        own = addGateway("A01", 0xABCDEF, "Lobby");
        addGateway("B03", 0x123456, "Other");
    }
    Gateway* addGateway(const char* nwid, quint64 sn, const char* name)
    {
        // createGateway() fills in the uuid, which then finds the new gateway. The link is kept on
        // both sides, the network id in the gateway and the uuid in the network, and the two must
        // agree. The network is used without a null check, so nwid must name one already created.
        QUuid uuid;
        model.createGateway(uuid);
        Gateway* g = model.getGatewaybyUUID(uuid);
        g->m_networkId = QString::fromLatin1(nwid);
        g->m_sn = sn;
        g->setName(QString::fromLatin1(name));
        model.getRVNetworkByNwid(g->m_networkId)->m_gatewayUuid = uuid;
        return g;
    }
    QStringList items(fwtest::DialogDriver& drive) const
    {
        // Keeps the order of the combo box, so comparing the result checks the sorting as well as
        // the entries.
        QStringList out;
        auto* combo = drive.find<QComboBox>(QStringLiteral("gatewayNetwork_comboBox"));
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    RVModel model;
    // Points to the gateway on A01, which is reached through the model; set by SetUp() and not
    // deleted here.
    Gateway* own = nullptr;
};

// The gateway's own network and every network without a gateway, sorted, its
// own selected; the serial number in lower case; the firmware's three low bytes.
TEST_F(GatewayEdit, ListsItsOwnNetworkAndTheFreeOnes)
{
    // The bytes 03, 04 and 0C are shown in decimal, as 3.4.12.
    own->m_fwVersion = 0x03040C;
    GatewayDialog d(QStringLiteral("A01"), &model);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Gateway"));
    // B03 is left out because it has a gateway. A01 has one too but stays, or the dialog could not
    // show where the gateway is now.
    EXPECT_EQ(items(drive), (QStringList{QStringLiteral("A01"), QStringLiteral("A02E"), QStringLiteral("C12")}));
    EXPECT_EQ(drive.find<QComboBox>(QStringLiteral("gatewayNetwork_comboBox"))->currentText(), QStringLiteral("A01"));
    EXPECT_EQ(drive.text(QStringLiteral("gatewayName_lineEdit")), QStringLiteral("Lobby"));
    EXPECT_EQ(drive.text(QStringLiteral("gatewaySN_label")), QStringLiteral("00abcdef"));
    EXPECT_EQ(drive.text(QStringLiteral("gatewayFW_label")), QStringLiteral("3.4.12"));
    EXPECT_EQ(drive.find<QLineEdit>(QStringLiteral("gatewayName_lineEdit"))->maxLength(), 32);
    drive.screenshot(QStringLiteral("gatewaydialog"));

    // Version 0 is shown as a word and not as 0.0.0.
    own->m_fwVersion = 0;
    GatewayDialog unknown(QStringLiteral("A01"), &model);
    EXPECT_EQ(unknown.findChild<QLabel*>(QStringLiteral("gatewayFW_label"))->text(), QStringLiteral("Unknown"));
    // A network without a gateway: empty fields, the dialog opens anyway.
    GatewayDialog none(QStringLiteral("C12"), &model);
    EXPECT_EQ(none.findChild<QLabel*>(QStringLiteral("gatewaySN_label"))->text(), QString());
}

// Moving to C12 moves the gateway's uuid from A01 to C12, in the saved map too.
TEST_F(GatewayEdit, MovingToAnotherNetworkMovesTheUuid)
{
    // Copied before the move, to be found again on the new network afterwards.
    const QUuid uuid = own->m_uuid;
    GatewayDialog d(QStringLiteral("A01"), &model);
    fwtest::DialogDriver drive(&d);
    QSignalSpy changed(&d, &GatewayDialog::sigMapChanged);
    d.show();
    // Must succeed for the rest to mean anything: with A01 still selected, OK would move nothing.
    ASSERT_TRUE(drive.choose(QStringLiteral("gatewayNetwork_comboBox"), QStringLiteral("C12")));
    clickOk(d);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(changed.count(), 1);
    // A move changes three places: the gateway's network id, the uuid of the network it left and
    // the uuid of the network it joined.
    EXPECT_EQ(own->getNetworkID(), QStringLiteral("C12"));
    EXPECT_TRUE(model.getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid.isNull());
    EXPECT_EQ(model.getRVNetworkByNwid(QStringLiteral("C12"))->m_gatewayUuid, uuid);

    const QString file = QString::fromStdString(fwtest::freshDir("gatewaydialog").string()) + QStringLiteral("/g.map");
    ASSERT_EQ(model.save(file), kxsavestatus::Success) << qPrintable(file);
    // Elements that also carry a serial number are passed over by not(@sn). string() gives empty
    // text when the attribute is absent.
    const QString a01 = xpath(file, QStringLiteral("string(//*[@networkid='A01' and not(@sn)]/@gateway_uuid)"));
    const QString c12 = xpath(file, QStringLiteral("string(//*[@networkid='C12' and not(@sn)]/@gateway_uuid)"));
    // An absent attribute, an empty one and a null uuid all count as no gateway.
    EXPECT_TRUE(a01.isEmpty() || QUuid(a01).isNull()) << qPrintable(a01);
    // Compared as uuids, so braces or letter case in the file make no difference.
    EXPECT_EQ(QUuid(c12), uuid) << qPrintable(c12);
}

// Only the name: one signal, both uuids kept; nothing changed: no signal.
TEST_F(GatewayEdit, RenamingAloneKeepsTheNetworks)
{
    // The order matters, as the model carries over from pass to pass: "Lobby" is the name already
    // set and gives no signal, then "Hall" is a real change and gives one.
    for (const char* name : {"Lobby", "Hall"}) {
        GatewayDialog d(QStringLiteral("A01"), &model);
        fwtest::DialogDriver drive(&d);
        QSignalSpy changed(&d, &GatewayDialog::sigMapChanged);
        d.show();
        drive.type(QStringLiteral("gatewayName_lineEdit"), QString::fromLatin1(name));
        clickOk(d);
        EXPECT_EQ(changed.count(), QString::fromLatin1(name) == QLatin1String("Hall") ? 1 : 0) << name;
        EXPECT_EQ(own->getName(), QString::fromLatin1(name));
        EXPECT_EQ(model.getRVNetworkByNwid(QStringLiteral("A01"))->m_gatewayUuid, own->m_uuid);
        EXPECT_TRUE(model.getRVNetworkByNwid(QStringLiteral("C12"))->m_gatewayUuid.isNull());
    }
}

}  // namespace
