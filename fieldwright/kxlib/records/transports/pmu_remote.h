#pragma once
// Fixture record whose device operations travel through a lighting gateway,
// which finds the unit by its serial number. The kind of record the site map
// keeps for every fixture.

#include "pmucommandset.h"

class PMU_Remote : public PMUCommandSet
{
    Q_OBJECT

public:
    PMU_Remote();
    // With this uuid in place of a new one (a record about to be read takes its own).
    explicit PMU_Remote(const QUuid& uuid);
    // Keeps the low 16 bits of the short address.
    PMU_Remote(unsigned long serialNumber, unsigned int shortAddress);
    ~PMU_Remote() override = default;

    // None is allowed: every command then returns unexpected (1). A unit of firmware 2 or
    // later takes its short address from the short-address cache when one is cached.
    void setGateway(Gateway* gateway) override;
    KXResult readProtocolVersion(QString& version) override;
    // Automatic networking exists only on the cable: always failure (3).
    KXResult setAutoNet(int on) override;
    KXResult toPhysicalFixture(RVModel* model, PMU_Remote* mapRecord) override;
    KXResult fromPhysicalFixture() override;

protected:
    QString attributeType() const override { return QStringLiteral("PMU_Remote"); }
    KXResult exchange(const QString& request, int prefixLength, QString& reply, int timeoutMs) override;
};
