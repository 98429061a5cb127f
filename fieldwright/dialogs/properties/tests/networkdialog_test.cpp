/*
 * Opens NetworkDialog on a network of an in-memory RVModel and checks the labels it shows, the
 * limit on its description and the gateway removal that Delete marks and OK carries out. SetUp
 * puts one network in the map, and assignGateway adds a gateway and links the two in both
 * directions. Tests close the dialog with OK or Cancel, then look at the network, the model and,
 * for the removal, the saved map. The model outlives the dialogs, so what one dialog writes is
 * what the next one in the same test starts from.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "dialogdriver.h"
#include "gateway.h"
#include "networkdialog.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "testhome.h"

namespace {

// The queries on the saved map spell this id out as 'A05', so a change here has to be made there
// too.
const QString kNwid = QStringLiteral("A05");

class NetworkDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.createRVNetwork(kNwid);
        // Points at the model's own record, so tests can prepare it before a dialog opens and read
        // the dialog's writes through it afterwards.
        network = model.getRVNetworkByNwid(kNwid);
        network->m_description = QStringLiteral("Warehouse");
    }
    void TearDown() override
    {
        model.purge();
        // Delivers pending deleteLater requests, which would otherwise wait for an event loop that
        // does not run between tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The defaults are chosen to be recognisable in the form: 0x1A2B shows as "00001a2b", padded
    // to eight digits, and 0x02012C as "2.1.44".
    Gateway* assignGateway(quint64 sn = 0x1A2B, quint64 fw = 0x02012C)
    {
        // Starts out null and serves as the key for the lookup below, so this relies on
        // createGateway filling it in.
        QUuid uuid;
        model.createGateway(uuid);
        Gateway* g = model.getGatewaybyUUID(uuid);
        g->m_name = QStringLiteral("Dock gateway");
        g->m_sn = sn;
        g->m_fwVersion = fw;
        // The link has two ends: the gateway names its network by id, and the network holds the
        // gateway's uuid. Some tests change just one of them.
        g->m_networkId = kNwid;
        network->m_gatewayUuid = uuid;
        return g;
    }
    static bool pressOk(NetworkDialog& d)
    {
        d.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        return d.result() == QDialog::Accepted;
    }
    QString save()
    {
        const QString path = QString::fromStdString((fwtest::freshDir("map") / "site.map").string());
        EXPECT_EQ(int(model.save(path)), 0) << qPrintable(model.lastSaveError());
        return path;
    }
    static QString xpath(const QString& path, const QString& query)
    {
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), query, path});
        // Also false when xmllint cannot be started, so the marker tells that apart from a query
        // with an empty result.
        if (!p.waitForFinished(20000))
            return QStringLiteral("<xmllint did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Name, serial number and firmware, in that order, so that one comparison covers all three
    // labels.
    QStringList gatewayLabels(const fwtest::DialogDriver& drive) const
    {
        return {drive.text(QStringLiteral("gatewayName_label")), drive.text(QStringLiteral("gatewaySN_label")),
                drive.text(QStringLiteral("gatewayFW_label"))};
    }

    ScriptedPrompts prompts;
    RVModel model;
    RVNetwork* network = nullptr;
};

// Needs no fixture, because firmwareText is called without a dialog or a model.
TEST(NetworkDialogFirmware, VersionWordAsText)
{
    // Each part is one byte of the low 24 bits: 0x02012C is 2, 1 and 0x2C = 44. Higher bits are
    // ignored, so 0x1000A0B0C gives 10.11.12, and a word of 0 reads "Unknown" instead of "0.0.0".
    const QList<QPair<quint64, QString>> cases = {
        {0, "Unknown"}, {0x02012C, "2.1.44"}, {0x000001, "0.0.1"}, {0xFFFFFF, "255.255.255"}, {0x1000A0B0C, "10.11.12"},
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(NetworkDialog::firmwareText(word), text) << std::hex << word;
}

// The network with its gateway, as the form shows them.
TEST_F(NetworkDialogTest, ShowsTheNetworkAndItsGateway)
{
    assignGateway();
    NetworkDialog d(kNwid, &model);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Network Configuration"));
    EXPECT_EQ(drive.text(QStringLiteral("networkName_label")), kNwid);
    EXPECT_TRUE(d.ui->networkName_label->font().bold());
    EXPECT_EQ(gatewayLabels(drive), (QStringList{"Dock gateway", "00001a2b", "2.1.44"}));
    EXPECT_EQ(d.ui->gatewaySN_label->font().pointSizeF(), d.font().pointSizeF() - 2);
    EXPECT_EQ(drive.text(QStringLiteral("delete_pushButton")), QStringLiteral("Delete"));
    EXPECT_EQ(d.ui->networkDesc_plainTextEdit->toPlainText(), QStringLiteral("Warehouse"));
    EXPECT_TRUE(d.ui->networkDesc_plainTextEdit->tabChangesFocus());
    d.show();
    EXPECT_FALSE(drive.screenshot(QStringLiteral("networkdialog")).isEmpty());
}

TEST_F(NetworkDialogTest, UnknownFirmwareAndNoGateway)
{
    assignGateway(0x1A2B, 0);
    {
        NetworkDialog d(kNwid, &model);
        EXPECT_EQ(d.ui->gatewayFW_label->text(), QStringLiteral("Unknown"));
    }
    // Clears the network's end only; the gateway stays in the model and still names this network.
    // The labels must follow m_gatewayUuid and show "None".
    network->m_gatewayUuid = QUuid();
    NetworkDialog d(kNwid, &model);
    fwtest::DialogDriver drive(&d);
    // A child of a window that is not shown is never visible, so without this the check on the
    // Delete button would pass for the wrong reason.
    d.show();
    EXPECT_EQ(gatewayLabels(drive), (QStringList{"None", "None", "None"}));
    EXPECT_FALSE(d.ui->delete_pushButton->isVisible());
    d.ui->networkDesc_plainTextEdit->setPlainText(QStringLiteral("Cold store"));
    ASSERT_TRUE(pressOk(d));
    EXPECT_EQ(network->m_description, QStringLiteral("Cold store"));
    // OK without a pending delete leaves the unlinked gateway in the map.
    EXPECT_EQ(model.m_gateways.size(), 1);
}

// Delete then OK takes the gateway out and clears the network's link to it
// in the saved map; Delete, Undelete, OK keeps both; Delete then Cancel
// changes nothing, the description included.
TEST_F(NetworkDialogTest, PendingDeleteTakesEffectOnlyOnOk)
{
    struct Case
    {
        const char* what;
        QStringList clicks;
        bool ok;
        bool gone;
    };
    // The case that removes the gateway comes last, so the two before it can share the gateway
    // made in the first round.
    const QList<Case> cases = {
        {"delete, cancel", {"delete_pushButton"}, false, false},
        {"delete, undelete, ok", {"delete_pushButton", "delete_pushButton"}, true, false},
        {"delete, ok", {"delete_pushButton"}, true, true},
    };
    for (const Case& c : cases) {
        Gateway* g = model.m_gateways.isEmpty() ? assignGateway() : model.m_gateways.first();
        const QUuid uuid = g->m_uuid;
        // The second case accepts "Edited" into the record, so each round puts the old text back
        // before its dialog reads it.
        network->m_description = QStringLiteral("Warehouse");
        NetworkDialog d(kNwid, &model);
        fwtest::DialogDriver drive(&d);
        d.show();
        d.ui->networkDesc_plainTextEdit->setPlainText(QStringLiteral("Edited"));
        for (const QString& button : c.clicks)
            ASSERT_TRUE(drive.click(button)) << c.what;
        // One click leaves the removal pending, and a second click on the same button, now
        // "Undelete", withdraws it. The labels follow at once, before the model changes.
        if (c.clicks.size() == 1) {
            EXPECT_EQ(gatewayLabels(drive), (QStringList{"None", "None", "None"})) << c.what;
            EXPECT_EQ(drive.text(QStringLiteral("delete_pushButton")), QStringLiteral("Undelete")) << c.what;
            drive.screenshot(QStringLiteral("networkdialog-delete-pending"));
        } else {
            EXPECT_EQ(gatewayLabels(drive), (QStringList{"Dock gateway", "00001a2b", "2.1.44"})) << c.what;
            EXPECT_EQ(drive.text(QStringLiteral("delete_pushButton")), QStringLiteral("Delete")) << c.what;
        }
        if (c.ok) {
            ASSERT_TRUE(pressOk(d)) << c.what;
        } else {
            d.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
            EXPECT_EQ(d.result(), QDialog::Rejected);
        }
        EXPECT_EQ(network->m_description, c.ok ? QStringLiteral("Edited") : QStringLiteral("Warehouse")) << c.what;
        EXPECT_EQ(model.getGatewaybyUUID(uuid) == nullptr, c.gone) << c.what;
        EXPECT_EQ(network->m_gatewayUuid.isNull(), c.gone) << c.what;
        const QString path = save();
        EXPECT_EQ(xpath(path, QStringLiteral("count(//Gateway)")), c.gone ? "0" : "1") << c.what;
        // string() is empty for a missing attribute, an empty one and a missing network alike, so
        // the count below makes sure the network itself is still there.
        EXPECT_EQ(xpath(path, QStringLiteral("string(//Network[@networkid='A05']/@gateway_uuid)")),
                  c.gone ? QString() : uuid.toString())
            << c.what;
        EXPECT_EQ(xpath(path, QStringLiteral("count(//Network[@networkid='A05'])")), "1") << c.what;
    }
}

// A link to a gateway that names another network as its own is cleared too.
TEST_F(NetworkDialogTest, DeleteClearsALinkTheMapDoesNot)
{
    Gateway* g = assignGateway();
    // The two ends now disagree: A05 links to a gateway that names B01. Clearing links by the
    // gateway's own network id would leave A05 pointing at a gateway that is gone.
    g->m_networkId = QStringLiteral("B01");
    NetworkDialog d(kNwid, &model);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click(QStringLiteral("delete_pushButton")));
    ASSERT_TRUE(pressOk(d));
    EXPECT_TRUE(model.m_gateways.isEmpty());
    EXPECT_TRUE(network->m_gatewayUuid.isNull());
}

// Pasting 300 characters into the empty box keeps the first 256; a stored
// text that is too long is cut on load but kept in the map until OK.
TEST_F(NetworkDialogTest, DescriptionKeeps256Characters)
{
    network->m_description.clear();
    {
        NetworkDialog d(kNwid, &model);
        d.show();
        // Two letters make the place of the cut visible: of the 300 characters, the 256 that stay
        // are all 'a' and the 44 that go are all 'b'.
        const QString pasted = QString(256, QLatin1Char('a')) + QString(44, QLatin1Char('b'));
        QApplication::clipboard()->setText(pasted);
        d.ui->networkDesc_plainTextEdit->setFocus();
        d.ui->networkDesc_plainTextEdit->paste();
        EXPECT_EQ(d.ui->networkDesc_plainTextEdit->toPlainText(), pasted.left(256));
        // Typing into a full box must add nothing, so the limit covers keys as well as pasting.
        QTest::keyClicks(d.ui->networkDesc_plainTextEdit, QStringLiteral("zz"));
        EXPECT_EQ(d.ui->networkDesc_plainTextEdit->toPlainText(), pasted.left(256));
    }
    network->m_description = QString(300, QLatin1Char('c'));
    NetworkDialog d(kNwid, &model);
    EXPECT_EQ(d.ui->networkDesc_plainTextEdit->toPlainText().size(), 256);
    // Opening the dialog cuts only the text in the box. OK then writes those 256 characters back,
    // so the last 44 are lost even if nobody edited the text.
    EXPECT_EQ(network->m_description.size(), 300);
    ASSERT_TRUE(pressOk(d));
    EXPECT_EQ(network->m_description.size(), 256);
}

// An id that names no network of the map: nothing to show, nothing written.
TEST_F(NetworkDialogTest, UnknownNetworkShowsNoneAndWritesNothing)
{
    NetworkDialog d(QStringLiteral("H15"), &model);
    EXPECT_EQ(d.ui->networkName_label->text(), QStringLiteral("H15"));
    EXPECT_EQ(d.ui->gatewayName_label->text(), QStringLiteral("None"));
    // OK still closes the dialog when the id is not found. The single network counted below is the
    // one from SetUp, so none was made for "H15".
    EXPECT_TRUE(pressOk(d));
    EXPECT_EQ(model.m_networks.size(), 1);
}

}  // namespace
