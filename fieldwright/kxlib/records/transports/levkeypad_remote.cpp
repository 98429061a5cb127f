/*
 * Reads, writes and programs a keypad through a gateway that finds it by serial number. The
 * register, text and network calls return unexpected without a gateway; otherwise they hand
 * target(), built anew from the current gateway and m_EEsn, to RemoteDevice. toPhysicalLevKeypad()
 * chains them to copy the device's identity into the map record and then move the keypad to its
 * zone's network, ending at the first failure. setBlinking() keeps the LED state in the object
 * between its on and off calls, so both must be made on the same object.
 */
#include "levkeypad_remote.h"

#include "devicepause.h"
#include "elementform.h"
#include "gateway.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "shortaddresscache.h"

LevKeypad_Remote::LevKeypad_Remote(unsigned long serialNumber, unsigned int shortAddress)
{
    m_EEsn = serialNumber;
    m_wsrc = static_cast<quint16>(shortAddress & 0xFFFF);
}

void LevKeypad_Remote::setGateway(Gateway* gateway)
{
    m_gateway = gateway;
    if (!gateway)
        return;
    // The lookup goes by m_EEsn, so the serial number must be set before the gateway. A result of
    // 0 means no cached address, and m_wsrc then keeps the value it had.
    const unsigned short cached = ShortAddressCache::Instance()->getAddressForSN(m_EEsn);
    if (cached != 0)
        m_wsrc = cached;
}

KXResult LevKeypad_Remote::getRegister(unsigned long reg, QString& value)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    return RemoteDevice::readRegister(target(), Q_FUNC_INFO, reg, value);
}

KXResult LevKeypad_Remote::getRegister(unsigned long reg, unsigned long& value)
{
    QString text;
    const KXResult r = getRegister(reg, text);
    return r.isSuccess() ? RemoteDevice::toNumber(text, value) : r;
}

KXResult LevKeypad_Remote::setRegister(unsigned long reg, const QString& value)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    return RemoteDevice::writeRegister(target(), Q_FUNC_INFO, reg, value);
}

KXResult LevKeypad_Remote::setRegister(unsigned long reg, unsigned long value, bool wide)
{
    return setRegister(reg, ElementForm::hex(value, wide ? 8 : 4));
}

KXResult LevKeypad_Remote::setText(const QString& text)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    const QString command = QStringLiteral("T ") + text;
    QString reply;
    const KXResult r = RemoteDevice::send(target(), Q_FUNC_INFO, command, int(command.size()), reply);
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, true);
    if (!r.isSuccess())
        KXDebug(200, Q_FUNC_INFO) << "issuePMUCommand failed";
    return r;
}

KXResult LevKeypad_Remote::changeNetwork(int role, unsigned long long extPanId, unsigned long chmask,
                                         unsigned int shortAddress, bool plainCommand)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    QString command;
    const KXResult prepared = prepareToChangeNetwork(role, extPanId, chmask, shortAddress, command, plainCommand);
    if (!prepared.isSuccess())
        return prepared;
    QString reply;
    const KXResult r = RemoteDevice::send(target(), Q_FUNC_INFO, command, int(command.size()), reply);
    // The cached short address dates from before the change, so it is dropped; a failed change
    // keeps it.
    if (r.isSuccess())
        ShortAddressCache::Instance()->removeAddressForSN(m_EEsn);
    RemoteDevice::logResult(Q_FUNC_INFO, r, command, reply, true);
    // The pause follows a refused change as well as an accepted one, so a caller's next command
    // never goes out at once.
    DevicePause::wait(1000);
    return r;
}

KXResult LevKeypad_Remote::toPhysicalLevKeypad(RVModel* model, LevKeypad* mapRecord)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    // The scope lasts until the method returns, so on an Ember gateway the 20000 ms cover every
    // exchange below, the network change included.
    const Gateway::DeviceTimeoutScope longer(m_gateway->isEmberGateway() ? m_gateway : nullptr, 20000);

    QString text;
    KXResult r = getRegister(0, text);
    if (!r.isSuccess())
        return r;
    unsigned long value = 0;
    if (!RemoteDevice::toNumber(text, value).isSuccess())
        return KXResult::Unexpected;
    mapRecord->m_EEfwRevDate = value;

    r = getRegister(1, value);
    if (!r.isSuccess())
        return r;
    m_EEprodCode = value;
    mapRecord->m_EEprodCode = value;

    r = getRegister(2, value);
    if (!r.isSuccess())
        return r;
    m_EEsn = value;  // from here on the commands go to the serial number the keypad reported
    mapRecord->m_EEsn = value;

    r = setRegister(32, 0xFFFFul, false);
    if (!r.isSuccess())
        return r;

    r = getRegister(58, value);
    if (!r.isSuccess())
        return r;
    m_EEhwRev = value;
    mapRecord->m_EEhwRev = value;

    // By this point the map record's identity fields are filled and register 32 is written; a
    // missing model, zone or network ends the run without undoing them.
    RVZone* zone = model ? model->getRVZonebyID(mapRecord->m_zoneId) : nullptr;
    RVNetwork* network = zone ? model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
    if (!network)
        return KXResult::Failure;
    r = changeNetwork(0, network->panid(), static_cast<unsigned long>(network->chmask()), m_wsrc, false);
    if (!r.isSuccess())
        return r;
    // Set after the change succeeded, so a failed one leaves the map record naming its former
    // network.
    mapRecord->m_networkId =
        RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
    return KXResult::Success;
}

KXResult LevKeypad_Remote::setBlinking(bool on)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    if (!on) {
        // Before the first successful read of the state this writes the initial 0. The write is
        // wide because the saved state may use all 32 bits.
        const KXResult r = setRegister(s_ledStateRegister, m_savedLedState, true);
        if (!r.isSuccess()) {
            KXDebug(200, Q_FUNC_INFO) << "LevKeypad_Remote setRegister failed, state not restored";
            return r;
        }
        return KXResult::Success;
    }
    QString text;
    getRegister(s_ledStateRegister, text);  // a failed read leaves the text empty, which is refused below
    bool ok = false;
    const quint64 state = text.toULongLong(&ok, 16);
    // A reply such as 100000000 is valid hexadecimal but needs 33 bits; the cast below would cut
    // it to 0, so it is refused here.
    if (!ok || state > 0xFFFFFFFFull) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: keypad returned" << text << "for current state";
        return KXResult::Unexpected;
    }
    // Saved before the pattern is written, so that switching off can restore the state even when
    // the write below reports a failure.
    m_savedLedState = static_cast<quint32>(state);
    KXDebug(1, Q_FUNC_INFO) << "Saved keypad state:" << text;
    const KXResult r = setRegister(s_ledStateRegister, s_blinkPattern, true);
    if (!r.isSuccess()) {
        KXDebug(1, Q_FUNC_INFO) << "LevKeypad_Remote setRegister failed, blinking not started";
        return r;
    }
    return KXResult::Success;
}
