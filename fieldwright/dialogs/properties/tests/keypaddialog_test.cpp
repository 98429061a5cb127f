// The Ethernet keypad dialog: its checks on OK in order, what it writes, and
// "Discover..." over the configuration dialog and the simulated keypad.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "keypad.h"
#include "keypadconfigdialog.h"
#include "keypaddialog.h"
#include "keypadpeer.h"
#include "logcapture.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "workerkit.h"

namespace {

// Runs KeypadDialog against an in-memory RVModel. A test makes keypad records through keypad(),
// opens the dialog on one, fills the form with submit() and then reads the record's fields to see
// what OK wrote. ScriptedPrompts stands in for the message boxes and keeps each question in
// prompts.asked, where lastTitle() and lastText() find the reason for a refusal. The dialogs live
// inside the test bodies, so they are gone before TearDown purges the model whose records they
// edit.
class KeypadDialogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        model.purge();
        // Objects given to deleteLater() wait for an event loop, and none runs between tests.
        // Sending the DeferredDelete events by hand destroys them now, so they don't linger into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Returns the model's own record, so a test sees through this pointer what the dialog writes
    // later. Serial 0 and an empty address stand for a keypad not yet set up.
    Keypad* keypad(quint32 id, quint32 sn, const QString& ip, const QString& name = QStringLiteral("Lobby"))
    {
        EXPECT_TRUE(model.createKeypad(id, name, sn, ip, QStringLiteral("By the door")));
        return model.getKeypadByID(id);
    }
    // Fills the form and presses OK; true when the dialog closed accepted.
    static bool submit(KeypadDialog& d, const QString& sn, const QString& ip, const QString& description = QString())
    {
        // The name field is left as it is, but the description is replaced every time, with an
        // empty one when the argument is omitted. click() runs the OK handler before it returns,
        // so the result can be read at once. A refusal doesn't touch result(), so a dialog
        // accepted once would go on reporting true; use a dialog here only up to its first
        // acceptance.
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("serialNumber_lineEdit"), sn);
        drive.type(QStringLiteral("ipAddress_lineEdit"), ip);
        d.ui->description_textEdit->setPlainText(description);
        d.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        return d.result() == QDialog::Accepted;
    }
    // Empty when nothing was asked. The list grows through a test, so without a clear() this may
    // be the title of an earlier box.
    QString lastTitle() const { return prompts.asked.isEmpty() ? QString() : prompts.asked.last().title; }
    QString lastText() const { return prompts.asked.isEmpty() ? QString() : prompts.asked.last().text; }

    ScriptedPrompts prompts;
    RVModel model;
};

// A new keypad: the form as it opens, and what OK writes and logs.
TEST_F(KeypadDialogTest, NewKeypadIsFilledIn)
{
    Keypad* k = keypad(1, 0, QString(), QStringLiteral("Undefined"));
    fwtest::LogCapture log(100);
    KeypadDialog d(&model, k, true, QPointF(0, 0));
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Keypad"));
    // The record is called "Undefined", yet a new keypad's form proposes "Keypad".
    EXPECT_EQ(drive.text(QStringLiteral("name_lineEdit")), QStringLiteral("Keypad"));
    EXPECT_EQ(d.ui->name_lineEdit->maxLength(), 32);
    EXPECT_EQ(drive.text(QStringLiteral("type_label")), QStringLiteral("Philips Ethernet Controller Keypad"));
    EXPECT_EQ(drive.text(QStringLiteral("model_label")), QStringLiteral("418-000061-00"));
    // Serial number 0 shows as an empty field, not as "0".
    EXPECT_TRUE(drive.text(QStringLiteral("serialNumber_lineEdit")).isEmpty());
    EXPECT_TRUE(drive.text(QStringLiteral("ipAddress_lineEdit")).isEmpty());
    EXPECT_FALSE(d.ui->description_textEdit->acceptRichText());
    EXPECT_EQ(drive.text(QStringLiteral("discover_pushButton")), QStringLiteral("Discover..."));
    d.show();
    drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Front desk"));
    ASSERT_TRUE(submit(d, QStringLiteral("1A2B3C4D"), QStringLiteral("10.0.0.7"), QStringLiteral("North wall")))
        << lastText().toStdString();
    EXPECT_FALSE(drive.screenshot(QStringLiteral("keypaddialog")).isEmpty());
    EXPECT_EQ(k->m_name, QStringLiteral("Front desk"));
    // The text is read as hexadecimal: "1A2B3C4D" becomes 0x1a2b3c4d, or 439041101.
    EXPECT_EQ(k->m_sn, 0x1a2b3c4du);
    EXPECT_EQ(k->m_ipAddress, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(k->m_description, QStringLiteral("North wall"));
    EXPECT_EQ(k->m_typeName, QStringLiteral("Philips Ethernet Controller Keypad"));
    EXPECT_EQ(k->m_modelName, QStringLiteral("418-000061-00"));
    EXPECT_EQ(log.matching(QStringLiteral("\"Keypad 1a2b3c4d set to:\" \"Front desk\" \"Philips Ethernet Controller "
                                          "Keypad\" \"418-000061-00\" \"10.0.0.7\" \"North wall\""))
                  .size(),
              1);

    // Edited later, the serial number reads back in lower case without leading zeros.
    KeypadDialog again(&model, k, false, QPointF(0, 0));
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Edit Keypad"));
    EXPECT_EQ(again.getSerialNumber(), QStringLiteral("1a2b3c4d"));
    EXPECT_EQ(again.getIPAddress(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(again.getDescription(), QStringLiteral("North wall"));
}

// Each check, in order, with its box; the dialog stays open and the record as it was.
TEST_F(KeypadDialogTest, ChecksRefuseBadInput)
{
    keypad(1, 0x11, QStringLiteral("10.0.0.1"), QStringLiteral("Other"));
    Keypad* k = keypad(2, 0x22, QStringLiteral("10.0.0.2"));
    const QString ipTitle = QStringLiteral("Invalid IP Address");
    const QString snTitle = QStringLiteral("Invalid Serial Number");
    const struct
    {
        QString sn;
        QString ip;
        int descriptionLength;
        QString title;  // empty: accepted
        // Empty: only the title is compared.
        QString text;
    } cases[] = {
        {QStringLiteral("22"), QStringLiteral("0.1.2.3"), 0, ipTitle, QStringLiteral("Please enter a valid IP address.")},
        {QStringLiteral("22"), QStringLiteral("10.0.0.01"), 0, ipTitle, {}},
        {QStringLiteral("22"), QStringLiteral("256.1.1.1"), 0, ipTitle, {}},
        {QStringLiteral("22"), QStringLiteral(" 10.0.0.2"), 0, ipTitle, {}},
        {QStringLiteral("xyz"), QStringLiteral("10.0.0.2"), 0, snTitle, QStringLiteral("Please enter a valid serial number.")},
        {QStringLiteral("1A2B3C4D5"), QStringLiteral("10.0.0.2"), 0, snTitle, {}},
        {QStringLiteral("000000022"), QStringLiteral("10.0.0.2"), 0, snTitle, {}},
        {QStringLiteral("11"), QStringLiteral("10.0.0.2"), 0, QStringLiteral("Duplicate Serial Number"),
         QStringLiteral("A keypad with this serial number already exists. Please enter a valid serial number.")},
        {QStringLiteral("22"), QStringLiteral("10.0.0.1"), 0, QStringLiteral("Duplicate IP Address"),
         QStringLiteral("A keypad with this IP address (10.0.0.1) already exists. Please enter a unique IP address.")},
        {QStringLiteral("22"), QStringLiteral("10.0.0.2"), 257, QStringLiteral("Description Too Long"),
         QStringLiteral("This description has 257 characters; the maximum is 256 letters.")},
        {QStringLiteral("22"), QStringLiteral("10.0.0.0"), 256, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.sn + QLatin1Char(' ') + c.ip).toStdString());
        // Otherwise the accepted row, which asks nothing, would read the title left by the row
        // before it.
        prompts.asked.clear();
        KeypadDialog d(&model, k, false, QPointF(0, 0));
        const bool accepted = submit(d, c.sn, c.ip, QString(c.descriptionLength, QLatin1Char('x')));
        EXPECT_EQ(accepted, c.title.isEmpty());
        EXPECT_EQ(lastTitle(), c.title);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(lastText(), c.text);
        }
        if (!accepted) {
            EXPECT_EQ(k->m_sn, 0x22u);
            EXPECT_EQ(k->m_ipAddress, QStringLiteral("10.0.0.2"));
        }
    }
    EXPECT_EQ(k->m_ipAddress, QStringLiteral("10.0.0.0"));
    EXPECT_EQ(k->m_description.size(), 256);
}

// Editing without changes passes the duplicate checks; a new keypad meets
// itself in the map, so its first values count as taken.
TEST_F(KeypadDialogTest, DuplicatesCountOtherKeypadsAndTheNewOneItself)
{
    Keypad* k = keypad(1, 0x11, QStringLiteral("10.0.0.1"));
    {
        KeypadDialog d(&model, k, false, QPointF(0, 0));
        d.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << lastText().toStdString();
    }
    KeypadDialog d(&model, k, true, QPointF(0, 0));
    EXPECT_FALSE(submit(d, QStringLiteral("11"), QStringLiteral("10.0.0.9")));
    EXPECT_EQ(lastTitle(), QStringLiteral("Duplicate Serial Number"));
    EXPECT_FALSE(submit(d, QStringLiteral("12"), QStringLiteral("10.0.0.1")));
    EXPECT_EQ(lastTitle(), QStringLiteral("Duplicate IP Address"));
    EXPECT_TRUE(submit(d, QStringLiteral("12"), QStringLiteral("10.0.0.9")));
}

// Cancel writes nothing.
TEST_F(KeypadDialogTest, CancelLeavesTheRecord)
{
    Keypad* k = keypad(1, 0x11, QStringLiteral("10.0.0.1"));
    KeypadDialog d(&model, k, false, QPointF(0, 0));
    fwtest::DialogDriver(&d).type(QStringLiteral("name_lineEdit"), QStringLiteral("Changed"));
    d.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(k->m_name, QStringLiteral("Lobby"));
}

// "Discover..." runs the configuration dialog; the keypad chosen there fills
// the address and the serial number in 8 digits; Cancel there changes nothing.
TEST_F(KeypadDialogTest, DiscoverTakesTheChosenKeypad)
{
    fwpeer::KeypadPeer peer;
    // The leading zeros matter: the chosen keypad must appear as "00a1b2c3", whereas the record's
    // 0x11 loads as plain "11".
    peer.setSerialNumber(0x00a1b2c3);
    QSettings().setValue(QStringLiteral("udp_port"), peer.port());
    DiscoveryAgent::setInterfaceLister([] {
        EthernetInterface e;
        e.humanReadableName = QStringLiteral("Ethernet");
        e.ip = QHostAddress(QStringLiteral("127.0.0.2"));
        e.netmask = QHostAddress(QStringLiteral("255.255.255.0"));
        // The form is expected to show this address after the keypad is chosen, so change it
        // together with the check below.
        e.broadcast = QHostAddress(QStringLiteral("127.0.0.5"));
        return QList<EthernetInterface> {e};
    });
    fwtest::LogCapture log(100);
    Keypad* k = keypad(1, 0x11, QStringLiteral("10.0.0.1"));
    KeypadDialog d(&model, k, false, QPointF(0, 0));
    d.show();
    fwtest::DialogDriver drive(&d);

    // Cancel goes first, while the form still holds the record's values; the accepted round
    // overwrites them.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        bool seen = false;
        // Set up before the click, because the click returns only when the modal dialog has
        // closed. The handler runs meanwhile, so its references to this round's variables stay
        // valid.
        fwtest::whenModalShows([&](QWidget* modal) {
            auto* config = qobject_cast<KeypadConfigDialog*>(modal);
            ASSERT_NE(config, nullptr);
            // A failed ASSERT leaves only this lambda, not the test. The flag lets the test check
            // after the click that the right dialog really came up.
            seen = true;
            fwtest::DialogDriver(config).click(QStringLiteral("m_discoverButton"));
            // The reply arrives through the event loop, so OK must wait until the combo box has an
            // entry to choose.
            EXPECT_TRUE(fwtest::pumpUntil([&] { return config->ui->m_keypadCombo->count() == 1; }));
            if (accept) {
                EXPECT_FALSE(fwtest::saveScreenshot(config, QStringLiteral("keypaddialog_discover")).isEmpty());
            }
            config->ui->buttonBox->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        ASSERT_TRUE(drive.click(QStringLiteral("discover_pushButton")));
        EXPECT_TRUE(seen);
        EXPECT_EQ(drive.text(QStringLiteral("ipAddress_lineEdit")), accept ? QStringLiteral("127.0.0.5") : QStringLiteral("10.0.0.1"));
        EXPECT_EQ(drive.text(QStringLiteral("serialNumber_lineEdit")), accept ? QStringLiteral("00a1b2c3") : QStringLiteral("11"));
    }
    // One line per round. The closing line reads "dialog closed", so this text doesn't match it
    // and the two counts stay separate.
    EXPECT_EQ(log.matching(QStringLiteral("========== UI: Discover Keypad dialog ==========")).size(), 2);
    EXPECT_EQ(log.matching(QStringLiteral("========== UI: Discover Keypad dialog closed ==========\n")).size(), 2);
    // The lister and the settings outlast this test, so both are reset for the tests that follow.
    // clear() empties all the application's settings, not just the port.
    DiscoveryAgent::setInterfaceLister({});
    QSettings().clear();
}

}  // namespace
