#pragma once
// The floor-plan item of a Modbus power gateway: a box with a small bus
// diagram.

#include "mapitemdevice.h"

class MBGateway;

class MapItemMBGateway : public MapItemDevice
{
public:
    enum { Type = UserType + 9 };

    explicit MapItemMBGateway(unsigned int id);
    ~MapItemMBGateway() override = default;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setMBGateway(MBGateway* record) { m_record = record; }
    MBGateway* record() const { return m_record; }
    void fixRect();

    QString toolTipText() const;
    QString label() const;

    static constexpr int s_defaultMBGatewayWidth = 21;
    static constexpr int s_defaultMBGatewayHeight = 14;
    static constexpr int s_defaultLabelWidth = 29;
    static constexpr int s_defaultLabelHeight = 25;
    static constexpr int s_heightForText = 11;
    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    MBGateway* m_record = nullptr;
};
