#include "elementform.h"

#include <QCoreApplication>
#include <QDate>
#include <QUuid>

#include "kxitem.h"
#include "rvnetwork.h"

QString ElementForm::hex(quint64 value, int width, bool lower)
{
    const QString text = QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
    return lower ? text : text.toUpper();
}

QString ElementForm::fixed2(double value)
{
    return QString::number(value, 'f', 2);
}

QString ElementForm::uuid(const QUuid& id)
{
    return id.toString(QUuid::WithBraces);
}

bool ElementForm::toUnsigned(const QString& text, int base, quint64 max, quint64& value)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, base);
    if (!ok || v > max)
        return false;
    value = v;
    return true;
}

QString ElementForm::fwRevDateText(quint64 value)
{
    if (value == 0)
        return QCoreApplication::translate("Sensor", "N.A.");
    auto byte = [value](int n) { return int((value >> (8 * n)) & 0xFF); };
    const QDate date(2000 + byte(2), byte(1), byte(0));
    const QString dateText = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    return QStringLiteral("%1.%2.%3 (%4)").arg(byte(5)).arg(byte(4)).arg(byte(3)).arg(dateText);
}

QString ElementForm::hwRevText(quint64 value)
{
    if (value >= 0x0100 && value <= 0x1AFF)
        return QChar(char16_t(0x40 + (value >> 8))) + QString::number(value & 0xFF);
    return QStringLiteral("0x") + QString::number(value, 16);
}

bool ElementForm::networkKeyText(quint64 extPanId, QString& key, int& index)
{
    index = 0;
    if (extPanId == 0xDECAFBAD || !(extPanId & 0x8000)) {
        key = QString(32, QLatin1Char('0'));
        return true;
    }
    index = int(extPanId & 0xFF);
    if (index < 1 || index >= RVNetwork::s_EncryptionKeys.size())
        return false;
    const QString entry = RVNetwork::s_EncryptionKeys.at(index);
    QString reversed;
    for (qsizetype i = entry.size() - 2; i >= 0; i -= 2)
        reversed += entry.mid(i, 2);
    key = reversed;
    return true;
}
