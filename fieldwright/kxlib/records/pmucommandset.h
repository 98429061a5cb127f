#pragma once
// The fixture-unit command set, once for both roads: the request lines, the
// prefix of their replies, the reading of the value, the retries and the
// results. A road (the USB cable, a gateway) only carries one request.

#include "pmu.h"

class PMUCommandSet : public PMU
{
    Q_OBJECT

public:
    ~PMUCommandSet() override = default;

    KXResult getRegister(unsigned long reg, unsigned long& value) override;
    KXResult setRegister(unsigned long reg, unsigned long value, bool wide) override;
    KXResult getRegister(unsigned long reg, QString& value) override;
    KXResult setRegister(unsigned long reg, const QString& value) override;
    KXResult getPowerRegister(unsigned char reg, unsigned long& value) override;
    KXResult setPowerRegister(unsigned char reg, unsigned long value) override;
    KXResult getLightBarFirmwareCode(unsigned char bar, unsigned long& code) override;
    KXResult getLightBarRegister(unsigned char bar, unsigned char reg, unsigned long& value) override;
    KXResult setLightBarRegister(unsigned char bar, unsigned char reg, unsigned long value) override;
    KXResult getBatteryFirmwareCode(unsigned char battery, unsigned long& code) override;
    KXResult getBatteryRegister(unsigned char battery, unsigned char reg, unsigned long& value) override;
    KXResult getText(QString& text) override;
    KXResult setText(const QString& text) override;
    KXResult reboot() override;
    KXResult rebootWireless() override;
    KXResult getLogEntry(int index, logEntry& entry) override;
    KXResult getEmberLogEntry(int index, QString& entry) override;
    KXResult resetUsage() override;
    KXResult resetLog() override;
    KXResult resetNewLog() override;
    KXResult changeNetwork(int role, unsigned long long panid, unsigned long chmask, unsigned int shortAddress,
                           bool form) override;
    KXResult setBootloaderImagePage(unsigned short page, const QString& data) override;
    KXResult getBootloaderImageChecksum(unsigned long length, unsigned long& checksum) override;
    KXResult bootloadPIC() override;
    KXResult bootloadWireless() override;
    KXResult bootloadPower() override;
    KXResult bootloadLightBar(unsigned int bar) override;
    KXResult bootloadPGEDriverBoard(unsigned int board) override;
    KXResult bootloadBattery(unsigned int battery) override;
    KXResult enumerateKXA() override;
    KXResult analyzePowerForKXA() override;
    KXResult readDaliMemoryBank(unsigned char child, unsigned char bank, unsigned char offset, unsigned char length,
                                QString& reply) override;
    KXResult readDaliMinDim(QString& reply) override;
    KXResult writeDaliDimCurve(unsigned char child, QList<int>& curve, QString& reply) override;
    KXResult setup_set_dtr(unsigned char value, QString& reply) override;
    KXResult setup_set_dtr1(unsigned char value, QString& reply) override;
    KXResult dali_command(unsigned char child, unsigned char command, unsigned char kind, QString& reply) override;
    KXResult readDaliChildMinDim(unsigned char child, QString& reply) override;
    // Writes count bytes into a DALI child's memory bank.
    KXResult writeDaliMemoryBank(unsigned char child, unsigned char bank, unsigned char offset, unsigned char count,
                                 const quint8* data, QString& reply);
    // Sends a bootload request, up to ten times, 2 s apart (timeoutMs 0: the road's own time-out).
    KXResult sendBootloadCommand(const QString& request, int timeoutMs = 0);

    // EZSP radio on a platform that is neither Gen3 nor Gen2-Ember: power board and battery
    // are reached with "Q" requests.
    bool isQFormUnit() const;
    // Serial number text begins with 0A, 0B, 10 or 11.
    bool isFirstFamilyUnit() const;

protected:
    enum class Road { Cable, Gateway };
    explicit PMUCommandSet(Road road) : m_road(road) {}
    PMUCommandSet(Road road, const QUuid& uuid) : PMU(uuid), m_road(road) {}

    // Carries one request (without its line end) and hands back the reply's value text.
    // timeoutMs 0 waits the road's own reply time-out.
    virtual KXResult exchange(const QString& request, int prefixLength, QString& reply, int timeoutMs) = 0;
    // The exchange of the "Y" requests: on the cable the transport's issueCommand,
    // with its own result line; elsewhere the plain exchange.
    virtual KXResult issuedExchange(const QString& request, int prefixLength, QString& reply)
    {
        return exchange(request, prefixLength, reply, 0);
    }
    // How the request log line names the unit: " from port ..." or " from sn ...".
    virtual QString origin() const;

    bool onCable() const { return m_road == Road::Cable; }

    struct Step
    {
        Step(const char* fn, const QString& text, int prefix) : function(fn), request(text), prefixLength(prefix) {}
        const char* function;
        QString request;
        int prefixLength;
        int timeoutMs = 0;
        QString logHead;            // put before the request in its log line
        bool gatewayWording = false;  // a cable request logged as the gateway road logs it
        bool namesSn = false;         // the request line names the serial number on the cable too
        bool replyAlways = false;     // the result line shows the reply whatever the result
        bool issued = false;          // a "Y" request: issuedExchange, and an error reply's text handed back
        bool requestLine = true;
        bool resultLine = true;
        int logLevel = 200;           // of the request line
        int resultLevel = 200;
    };
    // The common procedure: gateway check, request log, exchange, result log. The reply is
    // written on success, and for an issued step after an error reply too.
    KXResult run(const Step& step, QString& reply);
    // The same, reading the reply as an unsigned hexadecimal number.
    KXResult runNumber(const Step& step, unsigned long& value);
    // Reads a value text as an unsigned hexadecimal number; unexpected (1) when it does not.
    static KXResult toNumber(const QString& text, unsigned long& value);

    // A request answered by a bang reply, prefix the whole request.
    KXResult runBang(const char* function, const QString& request, const QString& logHead = QString());
    // The road's reply time-out as it stands (for the log).
    virtual int replyTimeoutMs() const;

private:
    KXResult runDali(const char* function, const QString& request, QString& reply);
    KXResult sendLongBootloadCommand(const char* function, const QString& request);
    KXResult lightBarRule(KXResult result) const;
    Road m_road;
};
