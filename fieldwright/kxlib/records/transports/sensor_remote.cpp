#include "sensor_remote.h"

#include "devicepause.h"
#include "elementform.h"
#include "gateway.h"
#include "remotedevice.h"
#include "sensorprogramming.h"
#include "shortaddresscache.h"

Sensor_Remote::Sensor_Remote() = default;

Sensor_Remote::Sensor_Remote(unsigned long serialNumber, unsigned int shortAddress)
{
    m_EEsn = serialNumber;
    m_wsrc = static_cast<quint16>(shortAddress & 0xFFFF);
}

void Sensor_Remote::setGateway(Gateway* gateway)
{
    m_gateway = gateway;
    if (!gateway)
        return;
    const unsigned short cached = ShortAddressCache::Instance()->getAddressForSN(m_EEsn);
    if (cached != 0)
        m_wsrc = cached;
}

bool Sensor_Remote::hasGateway(const char* function) const
{
    if (m_gateway)
        return true;
    if (function)
        KXDebug(200, function) << "m_gateway is null for " << ElementForm::hex(m_EEsn, 8);
    return false;
}

RemoteDevice::Target Sensor_Remote::target() const
{
    return {m_gateway, m_EEsn, false};
}

KXResult Sensor_Remote::getRegister(unsigned long reg, QString& value)
{
    if (!hasGateway(Q_FUNC_INFO))
        return KXResult::Unexpected;
    return RemoteDevice::readRegister(target(), Q_FUNC_INFO, reg, value);
}

KXResult Sensor_Remote::getRegister(unsigned long reg, unsigned long& value)
{
    QString text;
    const KXResult r = getRegister(reg, text);
    return r.isSuccess() ? RemoteDevice::toNumber(text, value) : r;
}

KXResult Sensor_Remote::setRegister(unsigned long reg, const QString& value)
{
    if (!hasGateway(Q_FUNC_INFO))
        return KXResult::Unexpected;
    return RemoteDevice::writeRegister(target(), Q_FUNC_INFO, reg, value);
}

KXResult Sensor_Remote::setRegister(unsigned long reg, unsigned long value, bool wide)
{
    return setRegister(reg, ElementForm::hex(value, wide ? 8 : 4));
}

KXResult Sensor_Remote::setText(const QString& text)
{
    if (!hasGateway(Q_FUNC_INFO))
        return KXResult::Unexpected;
    const QString command = QStringLiteral("T ") + text;
    QString reply;
    const KXResult r = RemoteDevice::send(target(), Q_FUNC_INFO, command, int(command.size()), reply);
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, true);
    if (!r.isSuccess())
        KXDebug(200, Q_FUNC_INFO) << "issuePMUCommand failed";
    return r;
}

KXResult Sensor_Remote::getText(QString& text)
{
    if (!hasGateway(Q_FUNC_INFO))
        return KXResult::Unexpected;
    const QString command = QStringLiteral("T");
    QString reply;
    const KXResult r = RemoteDevice::send(target(), Q_FUNC_INFO, command, 1, reply);
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, r.isSuccess());
    if (r.isSuccess())
        text = reply;
    return r;
}

KXResult Sensor_Remote::changeNetwork(int role, unsigned long long panid, unsigned long chmask,
                                      unsigned int shortAddress, bool plainCommand)
{
    if (!hasGateway(Q_FUNC_INFO))
        return KXResult::Unexpected;
    QString command;
    const KXResult prepared = prepareToChangeNetwork(role, panid, chmask, shortAddress, command, plainCommand);
    if (!prepared.isSuccess())
        return prepared;
    QString reply;
    const KXResult r = RemoteDevice::send(target(), Q_FUNC_INFO, command, int(command.size()), reply);
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, true);
    if (r.isSuccess())
        ShortAddressCache::Instance()->removeAddressForSN(m_EEsn);
    DevicePause::wait(1000);
    return r;
}

KXResult Sensor_Remote::setBootloaderImagePage(unsigned short page, const QString& data)
{
    if (!m_gateway || !SensorProgramming::isPageText(data, Q_FUNC_INFO))
        return KXResult::Unexpected;
    const QString command = QStringLiteral("B") + ElementForm::hex(page, 4) + QLatin1Char(' ') + data;
    QString reply;
    const KXResult r = RemoteDevice::send(target(), Q_FUNC_INFO, command, int(command.size()), reply, 900);
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, true, 700);
    if (!r.isSuccess()) {
        KXDebug(100, Q_FUNC_INFO) << "issuePMUCommand failed";
        return r;
    }
    return SensorProgramming::checkPageEcho(data, reply, Q_FUNC_INFO);
}

KXResult Sensor_Remote::getBootloaderImageChecksum(unsigned long length, unsigned long& checksum)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    const QString command = QStringLiteral("C") + ElementForm::hex(length, 8);
    QString reply;
    KXResult r;
    {
        // The device sums the whole image before it answers.
        const Gateway::DeviceTimeoutScope longer(m_gateway, 80000, Q_FUNC_INFO);
        r = RemoteDevice::send(target(), Q_FUNC_INFO, command, int(command.size()), reply);
    }
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, r.isSuccess());
    if (!r.isSuccess())
        return r;
    bool ok = false;
    const quint64 v = reply.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    checksum = static_cast<unsigned long>(v);
    return KXResult::Success;
}

KXResult Sensor_Remote::bootloadPIC()
{
    if (!m_gateway)
        return KXResult::Unexpected;
    const Gateway::DeviceTimeoutScope longer(m_gateway, 60000, Q_FUNC_INFO);
    QString command = QStringLiteral("!B");
    return sendBootloadCommand(command);
}

KXResult Sensor_Remote::sendBootloadCommand(QString& command)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    QString reply;
    KXResult r;
    for (int attempt = 1; attempt <= 10; ++attempt) {
        r = RemoteDevice::send(target(), Q_FUNC_INFO, command, int(command.size()), reply);
        if (r.isSuccess() || !DevicePause::wait(2000))
            break;  // done, or stopped: no more tries
        KXDebug(800, Q_FUNC_INFO) << "Error, retry" << attempt;
    }
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, true);
    return r;
}

KXResult Sensor_Remote::toPhysicalSensor(RVModel* model, Sensor* mapRecord)
{
    return programFrom(model, mapRecord, 0);
}

KXResult Sensor_Remote::programFrom(RVModel* model, Sensor* mapRecord, unsigned int vibrationMode)
{
    // An EZSP gateway gets more time for each reply while the sensor is programmed.
    const Gateway::DeviceTimeoutScope longer(m_gateway && m_gateway->isEmberGateway() ? m_gateway : nullptr, 20000);
    const SensorProgramming::Road road {
        this, true, [](Sensor* s, const QString& text) { return static_cast<Sensor_Remote*>(s)->setText(text); },
        [](Sensor* s, QString& text) { return static_cast<Sensor_Remote*>(s)->getText(text); }, &m_written,
        vibrationMode};
    return SensorProgramming::program(road, model, mapRecord);
}
