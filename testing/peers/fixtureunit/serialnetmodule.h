#pragma once
// The SerialNet radio module of an older simulated fixture: answers the AT
// commands that the unit passes through from its "W" requests.

#include <QMap>
#include <QString>
#include <QStringList>

namespace fwpeer {

class SerialNetModule
{
public:
    SerialNetModule();

    // Answer lines to one AT command ("AT+WPANID?", "ATZ", ...).
    QStringList handle(const QString& command);

    QString value(const QString& name) const { return m_values.value(name); }
    void setValue(const QString& name, const QString& value) { m_values.insert(name, value); }
    bool joined() const { return m_joined; }
    void setJoined(bool on) { m_joined = on; }
    int resets() const { return m_resets; }
    bool echo() const { return m_echo; }
    void setVersion(const QString& version) { m_version = version; }

private:
    QMap<QString, QString> m_values;
    QString m_version = QStringLiteral("2.4.1");
    bool m_joined = true;
    bool m_echo = true;
    int m_resets = 0;
};

}  // namespace fwpeer
