#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "dialogdriver.h"
#include "mbgateway.h"
#include "mbgatewaydialog.h"
#include "rvmodel.h"
#include "scriptedprompts.h"

namespace {

const QString kInvalidMac = QStringLiteral("Invalid MAC Address");

class MBGatewayDialogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MBGateway* gateway(const QString& name = QString(), quint64 mac = 0, const QString& ip = QString())
    {
        const QUuid uuid = QUuid::createUuid();
        model.createMBGateway(uuid);
        MBGateway* g = model.getMBGatewayByUUID(uuid);
        g->m_mapName = name;
        g->m_macAddress = mac;
        g->m_ipAddress = ip;
        return g;
    }
    // Presses OK; the title of the box it showed, or empty when it accepted.
    QString pressOk(MBGatewayDialog& d)
    {
        const qsizetype before = prompts.asked.size();
        d.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        if (prompts.asked.size() > before)
            return prompts.asked.last().title;
        return d.result() == QDialog::Accepted ? QString() : QStringLiteral("<neither>");
    }

    ScriptedPrompts prompts;
    RVModel model;
};

TEST(MBGatewayMac, SeparatorsMixedOrMissing)
{
    const quint64 number = 0x001122334455ull;
    const QList<QPair<QString, bool>> cases = {
        {"001122334455", true},       {"00:11:22:33:44:55", true},  {"00-11.22:33-44.55", true},
        {"00.11.22.33.44.55", true},  {"aA:bB:cC:dD:eE:fF", true},  {"00:11:22:33:44", false},
        {"00:11:22:33:44:55:66", false}, {"00::11:22:33:44:55", false}, {"0011223344556", false},
        {"00:11:22:33:44:55:", false}, {"g0:11:22:33:44:55", false}, {"", false},
        {" 00:11:22:33:44:55", false},
    };
    for (const auto& [text, valid] : cases) {
        quint64 mac = 0;
        EXPECT_EQ(MBGatewayDialog::parseMACAddress(text, mac), valid) << text.toStdString();
        if (valid && text.startsWith(QLatin1String("00"))) {
            EXPECT_EQ(mac, number) << text.toStdString();
        }
    }
    quint64 mac = 0;
    ASSERT_TRUE(MBGatewayDialog::parseMACAddress(QStringLiteral("aA:bB:cC:dD:eE:fF"), mac));
    EXPECT_EQ(mac, 0xAABBCCDDEEFFull);
}

// The MAC table through the dialog: the three forms store one number; the
// refused ones show their box and leave the record as it was.
TEST_F(MBGatewayDialogTest, MacFormsThroughOk)
{
    const QList<QPair<QString, QString>> cases = {
        {"001122334455", ""},          {"00:11:22:33:44:55", ""}, {"00-11.22:33-44.55", ""},
        {"00:11:22:33:44", kInvalidMac}, {"00:11:22:33:44:55:66", kInvalidMac}, {"00::11:22:33:44:55", kInvalidMac},
    };
    for (const auto& [text, box] : cases) {
        MBGateway* g = gateway(QStringLiteral("GW"), 0xABC);
        MBGatewayDialog d(&model, g, true);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("macAddress_lineEdit"), text);
        EXPECT_EQ(pressOk(d), box) << text.toStdString();
        EXPECT_EQ(g->m_macAddress, box.isEmpty() ? 0x001122334455ull : 0xABCull) << text.toStdString();
        if (!box.isEmpty()) {
            EXPECT_EQ(prompts.asked.last().text,
                      QStringLiteral("Please enter a valid MAC address, which must take this form:\n\nNN:NN:NN:NN:NN:NN"));
        }
        model.deleteMBGateway(g->m_uuid);
    }
}

// A new gateway: the initial form; DHCP stores "0.0.0.0" whatever the
// address field holds; the record takes every entry.
TEST_F(MBGatewayDialogTest, NewGatewayWithDhcp)
{
    MBGateway* g = gateway();
    MBGatewayDialog d(&model, g, true);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Power Gateway"));
    EXPECT_EQ(drive.text(QStringLiteral("name_lineEdit")), QStringLiteral("Power Gateway"));
    EXPECT_EQ(d.ui->name_lineEdit->maxLength(), 32);
    EXPECT_EQ(drive.text(QStringLiteral("type_label")), QStringLiteral("MGate-MB3170"));
    EXPECT_TRUE(d.ui->dhcp_radioButton->isChecked());
    EXPECT_FALSE(d.ui->ipAddress_lineEdit->isEnabled());
    drive.setChecked(QStringLiteral("staticIP_radioButton"), true);
    EXPECT_TRUE(d.ui->ipAddress_lineEdit->isEnabled());
    drive.type(QStringLiteral("ipAddress_lineEdit"), QStringLiteral("not an address"));
    drive.setChecked(QStringLiteral("dhcp_radioButton"), true);
    EXPECT_FALSE(d.ui->ipAddress_lineEdit->isEnabled());
    drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Plant room"));
    drive.type(QStringLiteral("macAddress_lineEdit"), QStringLiteral("00:90:e8:01:02:03"));
    d.ui->description_textEdit->setPlainText(QStringLiteral("Behind panel B"));
    d.show();
    drive.screenshot(QStringLiteral("mbgatewaydialog-new"));
    ASSERT_EQ(pressOk(d), QString());
    EXPECT_EQ(g->m_ipAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(g->m_mapName, QStringLiteral("Plant room"));
    EXPECT_EQ(g->m_macAddress, 0x0090E8010203ull);
    EXPECT_EQ(g->m_mbgwType, QStringLiteral("MGate-MB3170"));
    EXPECT_EQ(g->m_description, QStringLiteral("Behind panel B"));
}

// Editing: the form from the record; unchanged, its own address and MAC
// pass; another gateway's address or MAC is refused, in the check order.
TEST_F(MBGatewayDialogTest, EditChecksUniquenessAgainstOthers)
{
    MBGateway* other = gateway(QStringLiteral("Other"), 0x0A0B0C0D0E0Full, QStringLiteral("127.0.0.20"));
    MBGateway* g = gateway(QStringLiteral("Mine"), 0x001122334455ull, QStringLiteral("127.0.0.10"));
    g->m_description = QStringLiteral("Roof");
    {
        MBGatewayDialog d(&model, g, false);
        fwtest::DialogDriver drive(&d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Power Gateway"));
        EXPECT_EQ(drive.text(QStringLiteral("macAddress_lineEdit")), QStringLiteral("00:11:22:33:44:55"));
        EXPECT_TRUE(d.ui->staticIP_radioButton->isChecked());
        EXPECT_TRUE(d.ui->ipAddress_lineEdit->isEnabled());
        EXPECT_EQ(drive.text(QStringLiteral("ipAddress_lineEdit")), QStringLiteral("127.0.0.10"));
        d.show();
        drive.screenshot(QStringLiteral("mbgatewaydialog-edit"));
        EXPECT_EQ(pressOk(d), QString());
        EXPECT_EQ(g->m_ipAddress, QStringLiteral("127.0.0.10"));
        EXPECT_EQ(g->m_macAddress, 0x001122334455ull);
    }
    struct Case
    {
        QString mac;
        QString ip;
        QString box;
        QString text;
    };
    const QList<Case> cases = {
        {"00:11:22:33:44:55", "127.0.0.20", "Duplicate IP Address",
         "The IP address \"127.0.0.20\" has already been used. Static IP addresses must be unique."},
        {"00:11:22:33:44:55", "127.0.0.256", "Invalid IP Address",
         "Please enter a valid IP address (in the form 'N.N.N.N')"},
        {"00:11:22:33:44:55", "127.0.0.01", "Invalid IP Address",
         "Please enter a valid IP address (in the form 'N.N.N.N')"},
        {"0a-0b-0c-0d-0e-0f", "127.0.0.11", "Duplicate MAC Address",
         "A Power Gateway with this MAC address (0a0b0c0d0e0f) already exists. Every device must have a unique MAC "
         "address."},
    };
    for (const Case& c : cases) {
        MBGatewayDialog d(&model, g, false);
        fwtest::DialogDriver drive(&d);
        drive.type(QStringLiteral("macAddress_lineEdit"), c.mac);
        drive.type(QStringLiteral("ipAddress_lineEdit"), c.ip);
        EXPECT_EQ(pressOk(d), c.box) << c.ip.toStdString();
        EXPECT_EQ(prompts.asked.last().text, c.text);
        EXPECT_TRUE(d.result() != QDialog::Accepted);
        EXPECT_EQ(g->m_ipAddress, QStringLiteral("127.0.0.10"));
        EXPECT_EQ(g->m_macAddress, 0x001122334455ull);
    }
    EXPECT_EQ(other->m_ipAddress, QStringLiteral("127.0.0.20"));
}

// A stored empty address opens as a static one; a new gateway in static mode
// with an empty field meets its own empty address first.
TEST_F(MBGatewayDialogTest, EmptyAddressIsStatic)
{
    MBGateway* g = gateway(QStringLiteral("GW"), 0x1);
    {
        MBGatewayDialog d(&model, g, false);
        EXPECT_TRUE(d.ui->staticIP_radioButton->isChecked());
        EXPECT_EQ(d.ui->ipAddress_lineEdit->text(), QString());
    }
    MBGatewayDialog d(&model, g, true);
    fwtest::DialogDriver drive(&d);
    drive.type(QStringLiteral("macAddress_lineEdit"), QStringLiteral("001122334455"));
    drive.setChecked(QStringLiteral("staticIP_radioButton"), true);
    EXPECT_EQ(pressOk(d), QStringLiteral("Duplicate IP Address"));
    EXPECT_EQ(prompts.asked.last().text,
              QStringLiteral("The IP address \"\" has already been used. Static IP addresses must be unique."));
}

TEST_F(MBGatewayDialogTest, DescriptionOf256Passes257IsRefusedWithTheCount)
{
    MBGateway* g = gateway(QStringLiteral("GW"), 0x1, QStringLiteral("0.0.0.0"));
    for (int length : {257, 256}) {
        MBGatewayDialog d(&model, g, false);
        d.ui->description_textEdit->setPlainText(QString(length, QLatin1Char('d')));
        if (length == 257) {
            EXPECT_EQ(pressOk(d), QStringLiteral("Description Too Long"));
            EXPECT_EQ(prompts.asked.last().text,
                      QStringLiteral("This description has 257 characters; the maximum is 256 letters."));
            EXPECT_TRUE(g->m_description.isEmpty());
        } else {
            EXPECT_EQ(pressOk(d), QString());
            EXPECT_EQ(g->m_description.size(), 256);
        }
    }
}

// Cancel leaves the record as it was.
TEST_F(MBGatewayDialogTest, CancelTouchesNothing)
{
    MBGateway* g = gateway(QStringLiteral("GW"), 0x1, QStringLiteral("0.0.0.0"));
    MBGatewayDialog d(&model, g, false);
    fwtest::DialogDriver drive(&d);
    drive.type(QStringLiteral("name_lineEdit"), QStringLiteral("Changed"));
    d.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(g->m_mapName, QStringLiteral("GW"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

}  // namespace
