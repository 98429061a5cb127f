#pragma once
// A fixture record with no transport: every device operation fails.

#include "pmu.h"

class TestPMU : public PMU
{
public:
    explicit TestPMU(quint64 sn = 0, const QString& name = QString())
    {
        m_EEsn = sn;
        m_mapName = name;
    }

    KXResult readProtocolVersion(QString&) override { return KXResult::Failure; }
    KXResult setAutoNet(int) override { return KXResult::Failure; }
    void setGateway(Gateway* g) override { m_gateway = g; }
    KXResult getRegister(unsigned long, unsigned long&) override { return KXResult::Failure; }
    KXResult setRegister(unsigned long, unsigned long, bool) override { return KXResult::Failure; }
    KXResult getRegister(unsigned long, QString&) override { return KXResult::Failure; }
    KXResult setRegister(unsigned long, const QString&) override { return KXResult::Failure; }
    KXResult getPowerRegister(unsigned char, unsigned long&) override { return KXResult::Failure; }
    KXResult setPowerRegister(unsigned char, unsigned long) override { return KXResult::Failure; }
    KXResult getLightBarFirmwareCode(unsigned char, unsigned long&) override { return KXResult::Failure; }
    KXResult getLightBarRegister(unsigned char, unsigned char, unsigned long&) override { return KXResult::Failure; }
    KXResult setLightBarRegister(unsigned char, unsigned char, unsigned long) override { return KXResult::Failure; }
    KXResult getBatteryFirmwareCode(unsigned char, unsigned long&) override { return KXResult::Failure; }
    KXResult getBatteryRegister(unsigned char, unsigned char, unsigned long&) override { return KXResult::Failure; }
    KXResult getText(QString&) override { return KXResult::Failure; }
    KXResult setText(const QString&) override { return KXResult::Failure; }
    KXResult getLogEntry(int, logEntry&) override { return KXResult::Failure; }
    KXResult getEmberLogEntry(int, QString&) override { return KXResult::Failure; }
    KXResult resetUsage() override { return KXResult::Failure; }
    KXResult resetLog() override { return KXResult::Failure; }
    KXResult resetNewLog() override { return KXResult::Failure; }
    KXResult reboot() override { return KXResult::Failure; }
    KXResult rebootWireless() override { return KXResult::Failure; }
    KXResult changeNetwork(int, unsigned long long, unsigned long, unsigned int, bool) override
    {
        return KXResult::Failure;
    }
    KXResult setBootloaderImagePage(unsigned short, const QString&) override { return KXResult::Failure; }
    KXResult getBootloaderImageChecksum(unsigned long, unsigned long&) override { return KXResult::Failure; }
    KXResult bootloadPIC() override { return KXResult::Failure; }
    KXResult bootloadWireless() override { return KXResult::Failure; }
    KXResult bootloadPower() override { return KXResult::Failure; }
    KXResult bootloadLightBar(unsigned int) override { return KXResult::Failure; }
    KXResult bootloadPGEDriverBoard(unsigned int) override { return KXResult::Failure; }
    KXResult bootloadBattery(unsigned int) override { return KXResult::Failure; }
    KXResult enumerateKXA() override { return KXResult::Failure; }
    KXResult analyzePowerForKXA() override { return KXResult::Failure; }
    KXResult readDaliMemoryBank(unsigned char, unsigned char, unsigned char, unsigned char, QString&) override
    {
        return KXResult::Failure;
    }
    KXResult readDaliMinDim(QString&) override { return KXResult::Failure; }
    KXResult writeDaliDimCurve(unsigned char, QList<int>&, QString&) override { return KXResult::Failure; }
    KXResult setup_set_dtr(unsigned char, QString&) override { return KXResult::Failure; }
    KXResult setup_set_dtr1(unsigned char, QString&) override { return KXResult::Failure; }
    KXResult dali_command(unsigned char, unsigned char, unsigned char, QString&) override
    {
        return KXResult::Failure;
    }
};
