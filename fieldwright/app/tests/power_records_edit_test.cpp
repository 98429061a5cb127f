#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "dialogdriver.h"
#include "editwindowtest.h"
#include "gateway.h"
#include "mbgateway.h"
#include "mbgatewaydialog.h"
#include "meter.h"
#include "meterdialog.h"
#include "networkdialog.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "sensorgroup.h"
#include "widgetdialogfactory.h"

namespace {

// The real network, power gateway and meter dialogs behind the window's
// actions; everything else scripted.
class RealRecordDialogs : public ScriptedPrompts
{
public:
    bool runNetworkDialog(QWidget* parent, const QString& nwid) override
    {
        return WidgetDialogFactory().runNetworkDialog(parent, nwid);
    }
    bool runMBGatewayDialog(QWidget* parent, MBGateway* gateway, bool isNew) override
    {
        return WidgetDialogFactory().runMBGatewayDialog(parent, gateway, isNew);
    }
    bool runMeterDialog(QWidget* parent, Meter* meter, bool isNew) override
    {
        return WidgetDialogFactory().runMeterDialog(parent, meter, isNew);
    }
};

class PowerRecordsEditTest : public EditWindowTest<RealRecordDialogs>
{
protected:
    // Lets act drive the next modal dialog of type D; a dialog still open afterwards is rejected.
    template <class D>
    static void whenShown(std::function<void(D*)> act)
    {
        fwtest::whenModalShows([act](QWidget* modal) {
            auto* d = qobject_cast<D*>(modal);
            ASSERT_NE(d, nullptr);
            act(d);
            if (d->isVisible())
                d->reject();
        });
    }
    static void pressOk(QDialog* d)
    {
        d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        w->flushAutoSave();
    }
};

// The network edit: Delete then OK takes the gateway out of the map and
// the autosave copy, and the network keeps no link to it.
TEST_F(PowerRecordsEditTest, NetworkEditDeletesItsGateway)
{
    QUuid zone;
    model->createRVZone(zone);
    model->getRVZonebyUUID(zone)->m_networkId = QStringLiteral("B07");
    if (!model->getRVNetworkByNwid(QStringLiteral("B07")))
        model->createRVNetwork(QStringLiteral("B07"));
    RVNetwork* n = model->getRVNetworkByNwid(QStringLiteral("B07"));
    QUuid uuid;
    model->createGateway(uuid);
    Gateway* g = model->getGatewaybyUUID(uuid);
    g->m_networkId = QStringLiteral("B07");
    n->m_gatewayUuid = uuid;
    settle();
    ASSERT_TRUE(autoSaved().contains(uuid.toString().toUtf8()));

    whenShown<NetworkDialog>([](NetworkDialog* d) {
        fwtest::DialogDriver(d).click(QStringLiteral("delete_pushButton"));
        pressOk(d);
    });
    w->slotEditNetwork(QStringLiteral("B07"));
    settle();
    EXPECT_EQ(model->getGatewaybyUUID(uuid), nullptr);
    ASSERT_EQ(model->getRVNetworkByNwid(QStringLiteral("B07")), n);  // its zone keeps it
    EXPECT_TRUE(n->m_gatewayUuid.isNull());
    EXPECT_FALSE(autoSaved().contains(uuid.toString().toUtf8())) << autoSaved().toStdString();
}

// A new power gateway and a new meter from the menu: a cancelled dialog takes
// the record back, an accepted one keeps it with its entries.
TEST_F(PowerRecordsEditTest, NewPowerGatewayAndMeter)
{
    whenShown<MBGatewayDialog>([](MBGatewayDialog* d) { d->reject(); });
    w->on_actionAddModbusGateway_triggered();
    EXPECT_TRUE(model->m_mbGateways.isEmpty());

    whenShown<MBGatewayDialog>([](MBGatewayDialog* d) {
        fwtest::DialogDriver(d).type(QStringLiteral("macAddress_lineEdit"), QStringLiteral("00-90-E8-00-00-01"));
        pressOk(d);
    });
    w->on_actionAddModbusGateway_triggered();
    ASSERT_EQ(model->m_mbGateways.size(), 1);
    MBGateway* gateway = model->m_mbGateways.first();
    EXPECT_EQ(gateway->m_macAddress, 0x0090E8000001ull);
    EXPECT_EQ(gateway->m_ipAddress, QStringLiteral("0.0.0.0"));

    whenShown<MeterDialog>([](MeterDialog* d) { d->reject(); });
    w->on_actionAddPowerMeter_triggered();
    EXPECT_TRUE(model->m_meters.isEmpty());

    whenShown<MeterDialog>([](MeterDialog* d) {
        fwtest::DialogDriver drive(d);
        drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("c0ffee"));
        drive.type(QStringLiteral("modbusAddr_lineEdit"), QStringLiteral("7"));
        pressOk(d);
    });
    w->on_actionAddPowerMeter_triggered();
    settle();
    ASSERT_EQ(model->m_meters.size(), 1);
    Meter* m = model->m_meters.first();
    EXPECT_EQ(m->m_EEsn, 0xC0FFEEull);
    EXPECT_EQ(m->m_mbGatewayUuid, gateway->m_uuid);
    ASSERT_NE(model->getSensorGroupByID(m->m_groupId), nullptr);
    EXPECT_EQ(model->getSensorGroupByID(m->m_groupId)->m_name, QStringLiteral("Default Group"));
    EXPECT_TRUE(autoSaved().contains("Default Group"));
}

}  // namespace
