#pragma once
// The fixture record that a map file makes while no transport maker is
// installed: it keeps every field of its element, and every device operation
// reports that no link is there.

#include "pmu.h"

class OfflineFixture : public PMU
{
    Q_OBJECT

public:
    OfflineFixture() = default;

    KXResult readProtocolVersion(QString&) override { return none(); }
    KXResult setAutoNet(int) override { return none(); }
    void setGateway(Gateway* g) override { m_gateway = g; }
    KXResult getRegister(unsigned long, unsigned long&) override { return none(); }
    KXResult setRegister(unsigned long, unsigned long, bool) override { return none(); }
    KXResult getRegister(unsigned long, QString&) override { return none(); }
    KXResult setRegister(unsigned long, const QString&) override { return none(); }
    KXResult getPowerRegister(unsigned char, unsigned long&) override { return none(); }
    KXResult setPowerRegister(unsigned char, unsigned long) override { return none(); }
    KXResult getLightBarFirmwareCode(unsigned char, unsigned long&) override { return none(); }
    KXResult getLightBarRegister(unsigned char, unsigned char, unsigned long&) override { return none(); }
    KXResult setLightBarRegister(unsigned char, unsigned char, unsigned long) override { return none(); }
    KXResult getBatteryFirmwareCode(unsigned char, unsigned long&) override { return none(); }
    KXResult getBatteryRegister(unsigned char, unsigned char, unsigned long&) override { return none(); }
    KXResult getText(QString&) override { return none(); }
    KXResult setText(const QString&) override { return none(); }
    KXResult getLogEntry(int, logEntry&) override { return none(); }
    KXResult getEmberLogEntry(int, QString&) override { return none(); }
    KXResult resetUsage() override { return none(); }
    KXResult resetLog() override { return none(); }
    KXResult resetNewLog() override { return none(); }
    KXResult reboot() override { return none(); }
    KXResult rebootWireless() override { return none(); }
    KXResult changeNetwork(int, unsigned long long, unsigned long, unsigned int, bool) override { return none(); }
    KXResult setBootloaderImagePage(unsigned short, const QString&) override { return none(); }
    KXResult getBootloaderImageChecksum(unsigned long, unsigned long&) override { return none(); }
    KXResult bootloadPIC() override { return none(); }
    KXResult bootloadWireless() override { return none(); }
    KXResult bootloadPower() override { return none(); }
    KXResult bootloadLightBar(unsigned int) override { return none(); }
    KXResult bootloadPGEDriverBoard(unsigned int) override { return none(); }
    KXResult bootloadBattery(unsigned int) override { return none(); }
    KXResult enumerateKXA() override { return none(); }
    KXResult analyzePowerForKXA() override { return none(); }
    KXResult readDaliMemoryBank(unsigned char, unsigned char, unsigned char, unsigned char, QString&) override
    {
        return none();
    }
    KXResult readDaliMinDim(QString&) override { return none(); }
    KXResult writeDaliDimCurve(unsigned char, QList<int>&, QString&) override { return none(); }
    KXResult setup_set_dtr(unsigned char, QString&) override { return none(); }
    KXResult setup_set_dtr1(unsigned char, QString&) override { return none(); }
    KXResult dali_command(unsigned char, unsigned char, unsigned char, QString&) override { return none(); }

private:
    static KXResult none() { return KXResult::NetworkDisconnected; }
};
