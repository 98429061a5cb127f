#pragma once
// The floor-plan item of a Modbus power gateway.

#include "mapitemdevice.h"

class MBGateway;

class MapItemMBGateway : public MapItemDevice
{
public:
    enum { Type = UserType + 9 };

    explicit MapItemMBGateway(unsigned int id);
    ~MapItemMBGateway() override = default;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setMBGateway(MBGateway* record) { m_record = record; }
    MBGateway* record() const { return m_record; }
    void fixRect();

    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    MBGateway* m_record = nullptr;
};
