#pragma once
// The floor-plan item of a lighting gateway: three wedges pointing up.

#include "mapitemdevice.h"

class Gateway;

class MapItemGateway : public MapItemDevice
{
public:
    enum { Type = UserType + 7 };

    explicit MapItemGateway(unsigned int id);
    ~MapItemGateway() override = default;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setGateway(Gateway* record) { m_record = record; }
    Gateway* record() const { return m_record; }

    // The tool tip and label of the record's current values.
    QString toolTipText() const;
    QString label() const;

    static constexpr int s_defaultGatewayWidth = 28;
    static constexpr int s_defaultGatewayHeight = 14;
    static constexpr int s_defaultLabelHeight = 26;
    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    Gateway* m_record = nullptr;
};
