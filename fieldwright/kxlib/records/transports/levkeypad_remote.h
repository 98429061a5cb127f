#pragma once
// A wireless keypad reached through a lighting gateway by its serial number:
// registers, programming from its map record, network change, text, blinking.

#include "levkeypad.h"
#include "remotedevice.h"

class LevKeypad_Remote : public LevKeypad
{
    Q_OBJECT

public:
    LevKeypad_Remote() = default;
    // Keeps the low 16 bits of the short address.
    LevKeypad_Remote(unsigned long serialNumber, unsigned int shortAddress);
    ~LevKeypad_Remote() override = default;

    void setGateway(Gateway* gateway);
    KXResult getRegister(unsigned long reg, QString& value) override;
    KXResult getRegister(unsigned long reg, unsigned long& value) override;
    KXResult setRegister(unsigned long reg, const QString& value) override;
    KXResult setRegister(unsigned long reg, unsigned long value, bool wide) override;
    KXResult toPhysicalLevKeypad(RVModel* model, LevKeypad* mapRecord) override;
    KXResult setText(const QString& text);
    KXResult changeNetwork(int role, unsigned long long extPanId, unsigned long chmask, unsigned int shortAddress,
                           bool plainCommand);
    // true: saves the LED state and writes the blink pattern; false: writes the saved state back.
    KXResult setBlinking(bool on);

    static constexpr unsigned long s_ledStateRegister = 24;
    static constexpr unsigned long s_blinkPattern = 0x2222;

    quint32 m_savedLedState = 0;

private:
    RemoteDevice::Target target() const { return {m_gateway, m_EEsn, true}; }
};
