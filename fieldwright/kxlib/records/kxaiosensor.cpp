#include "kxaiosensor.h"

#include <climits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "kxservices.h"

namespace {

QString numberText(double v)
{
    return QString::number(v, 'g', 6);
}

void writeChannel(QJsonObject& o, const QString& prefix, const WioChannel& c)
{
    o.insert(prefix + QStringLiteral("name"), c.name);
    o.insert(prefix + QStringLiteral("mode"), QString::number(c.mode));
    o.insert(prefix + QStringLiteral("gain"), numberText(c.gain));
    o.insert(prefix + QStringLiteral("offset"), numberText(c.offset));
    o.insert(prefix + QStringLiteral("units"), c.units);
    o.insert(prefix + QStringLiteral("rangemin"), numberText(c.rangeMin));
    o.insert(prefix + QStringLiteral("rangemax"), numberText(c.rangeMax));
}

bool readNumber(const QJsonObject& o, const QString& key, double& field)
{
    bool ok = false;
    const float v = o.value(key).toString().toFloat(&ok);
    if (ok)
        field = double(v);
    return ok;
}

// Fields read before a failure keep their new values.
bool readChannel(const QJsonObject& o, const QString& prefix, WioChannel& c)
{
    c.name = o.value(prefix + QStringLiteral("name")).toString();
    const QString mode = o.value(prefix + QStringLiteral("mode")).toString();
    if (mode.isEmpty()) {
        c.mode = 1;
    } else {
        bool ok = false;
        const int m = mode.toInt(&ok, 10);
        if (!ok)
            return false;
        c.mode = m;
    }
    if (!readNumber(o, prefix + QStringLiteral("gain"), c.gain))
        return false;
    if (!readNumber(o, prefix + QStringLiteral("offset"), c.offset))
        return false;
    c.units = o.value(prefix + QStringLiteral("units")).toString();
    if (!readNumber(o, prefix + QStringLiteral("rangemin"), c.rangeMin))
        return false;
    return readNumber(o, prefix + QStringLiteral("rangemax"), c.rangeMax);
}

}  // namespace

KXAIOSensor::KXAIOSensor()
{
    init();
}

KXAIOSensor::KXAIOSensor(QUuid uuid) : Sensor(uuid)
{
    init();
}

KXAIOSensor::~KXAIOSensor()
{
    clearModbusChannels();
}

void KXAIOSensor::init()
{
    makeMapItem(KXServices::KXAIOSensor, this);
    m_sensorType = 4;
    m_typeName = QStringLiteral("VTN-WIO");
    m_mapFrequency = 60;
    m_EEfrequency = 60;
    setChannelValuesToDefaults(m_ch1);
    setChannelValuesToDefaults(m_ch2);
}

void KXAIOSensor::setChannelValuesToDefaults(WioChannel& channel)
{
    channel.mode = 1;
    channel.name.clear();
    channel.units.clear();
    channel.gain = 0;
    channel.offset = 0;
    channel.rangeMin = 0;
    channel.rangeMax = 0;
}

void KXAIOSensor::copyChannel(WioChannel& from, WioChannel& to)
{
    to = from;
}

void KXAIOSensor::setCh1(WioChannel& channel)
{
    copyChannel(channel, m_ch1);
}

void KXAIOSensor::setCh2(WioChannel& channel)
{
    copyChannel(channel, m_ch2);
}

void KXAIOSensor::setModbusChannel(ModbusChannel* channel)
{
    if (!channel)
        return;
    ModbusChannel* old = m_modbusChannels.value(channel->channel, nullptr);
    if (old != channel)
        delete old;
    m_modbusChannels.insert(channel->channel, channel);
}

void KXAIOSensor::clearModbusChannels()
{
    qDeleteAll(m_modbusChannels);
    m_modbusChannels.clear();
}

QString KXAIOSensor::getPrivateElementsAsJSON()
{
    QJsonObject o;
    writeChannel(o, QStringLiteral("ch1"), m_ch1);
    writeChannel(o, QStringLiteral("ch2"), m_ch2);
    QJsonArray channels;
    for (const ModbusChannel* c : std::as_const(m_modbusChannels)) {
        QJsonObject e;
        e.insert(QStringLiteral("channel"), c->channel);
        e.insert(QStringLiteral("name"), c->name);
        channels.append(e);
    }
    o.insert(QStringLiteral("modbusChannels"), channels);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

RVOpenStatus KXAIOSensor::setPrivateElementsFromJSON(const QString& json)
{
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    if (!readChannel(o, QStringLiteral("ch1"), m_ch1) || !readChannel(o, QStringLiteral("ch2"), m_ch2))
        return RVOpenStatus::ContentError;
    const QJsonArray channels = o.value(QStringLiteral("modbusChannels")).toArray();
    for (const QJsonValue& v : channels) {
        const QJsonObject e = v.toObject();
        auto* c = new ModbusChannel;
        const QJsonValue number = e.value(QStringLiteral("channel"));
        const double d = number.toDouble(0.5);
        c->channel = (number.isDouble() && d == double(qint64(d)) && d >= INT_MIN && d <= INT_MAX) ? int(d) : 0;
        c->name = e.value(QStringLiteral("name")).toString();
        setModbusChannel(c);
    }
    return RVOpenStatus::Success;
}
