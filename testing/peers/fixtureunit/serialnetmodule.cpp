/*
 * Answers one AT command at a time with the lines of its reply, the last being OK or ERROR. Fixed
 * commands are matched whole first; the rest must fit the AT+NAME pattern and are read as query,
 * assignment or bare action, in that order. Values, echo, joined state and the reset count last
 * between calls.
 */
#include "serialnetmodule.h"

#include <QRegularExpression>

namespace fwpeer {

SerialNetModule::SerialNetModule()
{
    m_values.insert(QStringLiteral("WPANID"), QStringLiteral("00000000DECAFBAD"));
    m_values.insert(QStringLiteral("WCHMASK"), QStringLiteral("00100000"));
    m_values.insert(QStringLiteral("WROLE"), QStringLiteral("1"));
    m_values.insert(QStringLiteral("WSRC"), QStringLiteral("0000"));
    m_values.insert(QStringLiteral("WAUTONET"), QStringLiteral("1"));
}

QStringList SerialNetModule::handle(const QString& command)
{
    static const QStringList ok {QStringLiteral("OK")};
    static const QStringList error {QStringLiteral("ERROR")};
    // Group 2 tells the forms apart: "?" for AT+WSRC?, "=0001" for AT+WSRC=0001 with 0001 in group
    // 3, empty for a bare AT+WSRC. Lower-case names don't match and get ERROR.
    static const QRegularExpression plus(QStringLiteral("^AT\\+([A-Z]+)(\\?|=(.*))?$"));

    if (command == QLatin1String("AT") || command == QLatin1String("ATX1"))
        return ok;
    if (command == QLatin1String("ATZ")) {
        // Only counted: stored values and the joined state survive.
        ++m_resets;
        return ok;
    }
    if (command == QLatin1String("ATE0") || command == QLatin1String("ATE1")) {
        m_echo = command.endsWith(QLatin1Char('1'));
        return ok;
    }
    if (command == QLatin1String("ATI"))
        return {QStringLiteral("Atmel SerialNet v.") + m_version, QStringLiteral("OK")};

    const QRegularExpressionMatch m = plus.match(command);
    if (!m.hasMatch())
        return error;
    const QString name = m.captured(1);
    if (m.captured(2) == QLatin1String("?")) {
        if (!m_values.contains(name))
            return error;
        return {QStringLiteral("+") + name + QStringLiteral(": ") + m_values.value(name), QStringLiteral("OK")};
    }
    if (!m.captured(2).isEmpty()) {
        // An unknown name is accepted too, and can be queried from then on.
        m_values.insert(name, m.captured(3));
        return ok;
    }
    if (name == QLatin1String("WJOIN")) {
        m_joined = true;
        return ok;
    }
    if (name == QLatin1String("WLEAVE") || name == QLatin1String("WNWK")) {
        if (!m_joined)
            return error;
        if (name == QLatin1String("WLEAVE"))
            m_joined = false;
        return ok;
    }
    if (m_values.contains(name))
        return ok;
    return error;
}

}  // namespace fwpeer
