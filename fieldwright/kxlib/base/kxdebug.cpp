#include "kxdebug.h"

#include <QMessageLogContext>
#include <QTime>

#include <atomic>
#include <new>

#include "kxloglevel.h"

int g_kxlibDebugLevel = 0;
bool g_kxlibDebugRestrictByTags = true;
QStringList g_kxlibDebugTags;
bool g_kxlibDebugUseTimeStamp = true;

int kxLogLevel()
{
    return std::atomic_ref<int>(g_kxlibDebugLevel).load(std::memory_order_relaxed);
}

void kxSetLogLevel(int level)
{
    std::atomic_ref<int>(g_kxlibDebugLevel).store(level, std::memory_order_relaxed);
}

KXDebug::KXDebug(int level, const char* function) : m_level(level)
{
    if (level <= kxLogLevel())
        start(QString::fromLatin1(function) + QStringLiteral(": "));
}

KXDebug::KXDebug(int level, const QString& function) : m_level(level)
{
    if (level <= kxLogLevel())
        start(function + QStringLiteral(": "));
}

KXDebug::KXDebug(int level, void* address, const char* function) : m_level(level)
{
    if (level <= kxLogLevel())
        start(QString::number(reinterpret_cast<quintptr>(address)) + QStringLiteral(": ")
              + QString::fromLatin1(function) + QStringLiteral(": "));
}

KXDebug::KXDebug(int level, void* address, const QString& function) : m_level(level)
{
    if (level <= kxLogLevel())
        start(QString::number(reinterpret_cast<quintptr>(address)) + QStringLiteral(": ") + function
              + QStringLiteral(": "));
}

KXDebug::KXDebug(int level, const QString& function, const QString& tag) : m_level(level)
{
    if (level <= kxLogLevel()) {
        m_tag = tag;
        start(function + QStringLiteral(" #") + tag + QStringLiteral(": "));
    }
}

KXDebug::KXDebug(const QString& function, const QString& tag) : m_level(0), m_tag(tag)
{
    start(function + QStringLiteral(" #") + tag + QStringLiteral(": "));
}

KXDebug::KXDebug(const KXDebug& other) : m_level(other.m_level), m_tag(other.m_tag), m_msg(other.m_msg)
{
    if (m_msg)
        ++m_msg->refs;
}

KXDebug& KXDebug::operator=(const KXDebug& other)
{
    if (this != &other) {
        if (other.m_msg)
            ++other.m_msg->refs;
        release();
        m_level = other.m_level;
        m_tag = other.m_tag;
        m_msg = other.m_msg;
    }
    return *this;
}

KXDebug::~KXDebug()
{
    release();
}

void KXDebug::start(const QString& prefix)
{
    m_msg = new (std::nothrow) Message;
    if (m_msg)
        m_msg->text = prefix;
}

void KXDebug::release()
{
    Message* msg = m_msg;
    m_msg = nullptr;
    if (!msg || --msg->refs > 0)
        return;
    const bool tagOk = !g_kxlibDebugRestrictByTags || g_kxlibDebugTags.isEmpty()
                       || g_kxlibDebugTags.contains(m_tag);
    if (m_level <= kxLogLevel() && tagOk) {
        try {
            QString line;
            if (g_kxlibDebugUseTimeStamp)
                line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz AP "));
            line += msg->text;
            qt_message_output(QtDebugMsg, QMessageLogContext(), line);
        } catch (const std::bad_alloc&) {
            // Out of memory: the line is dropped.
        }
    }
    delete msg;
}

void KXDebug::append(const QString& item)
{
    m_msg->text += item;
    if (m_msg->space)
        m_msg->text += QLatin1Char(' ');
}

void KXDebug::writeRaw(const QString& s)
{
    if (m_msg)
        m_msg->text += s;
}

void KXDebug::setSpace(bool on)
{
    if (m_msg)
        m_msg->space = on;
}

static QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

KXDebug& KXDebug::operator<<(const char* s)
{
    if (m_msg)
        append(quoted(QString::fromLatin1(s ? s : "")));
    return *this;
}

KXDebug& KXDebug::operator<<(const QString& s)
{
    if (m_msg)
        append(quoted(s));
    return *this;
}

KXDebug& KXDebug::operator<<(const QByteArray& s)
{
    if (m_msg)
        append(quoted(QString::fromUtf8(s)));
    return *this;
}

KXDebug& KXDebug::operator<<(char c)
{
    if (m_msg)
        append(QString(QLatin1Char(c)));
    return *this;
}

KXDebug& KXDebug::operator<<(QChar c)
{
    if (m_msg)
        append(QString(c));
    return *this;
}

#define KXDEBUG_NUMBER(T)                          \
    KXDebug& KXDebug::operator<<(T v)              \
    {                                              \
        if (m_msg)                                 \
            append(QString::number(v));            \
        return *this;                              \
    }
KXDEBUG_NUMBER(int)
KXDEBUG_NUMBER(unsigned int)
KXDEBUG_NUMBER(short)
KXDEBUG_NUMBER(unsigned short)
KXDEBUG_NUMBER(long)
KXDEBUG_NUMBER(unsigned long)
KXDEBUG_NUMBER(long long)
KXDEBUG_NUMBER(unsigned long long)
#undef KXDEBUG_NUMBER

KXDebug& KXDebug::operator<<(float v)
{
    if (m_msg)
        append(QString::number(double(v), 'g', 6));
    return *this;
}

KXDebug& KXDebug::operator<<(double v)
{
    if (m_msg)
        append(QString::number(v, 'g', 6));
    return *this;
}

KXDebug& KXDebug::operator<<(bool v)
{
    if (m_msg)
        append(v ? QStringLiteral("true") : QStringLiteral("false"));
    return *this;
}

KXDebug& KXDebug::operator<<(const void* p)
{
    if (m_msg)
        append(QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(p), 16));
    return *this;
}

KXDebug& KXDebug::operator<<(const QUuid& u)
{
    if (m_msg)
        append(u.toString(QUuid::WithBraces));
    return *this;
}

template <typename T>
static KXDebug streamList(KXDebug d, const QList<T>& list)
{
    if (!d.isCollecting())
        return d;
    d.setSpace(false);
    d.writeRaw(QStringLiteral("("));
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            d << ", ";
        d << list.at(i);
    }
    d.writeRaw(QStringLiteral(")"));
    d.setSpace(true);
    d.writeRaw(QStringLiteral(" "));
    return d;
}

KXDebug operator<<(KXDebug d, const QList<int>& list)
{
    return streamList(d, list);
}

KXDebug operator<<(KXDebug d, const QList<float>& list)
{
    return streamList(d, list);
}

KXDebug operator<<(KXDebug d, const QList<QString>& list)
{
    return streamList(d, list);
}

QString KXDebug::EscapeString(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u >= 32 && u <= 255)
            out += ch;
        else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else
            out += QStringLiteral("%1[U+%2]").arg(ch).arg(u, 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString KXDebug::HexString(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString KXResult::toString() const
{
    switch (m_code) {
    case Timeout: return QStringLiteral("timeout");
    case Unexpected: return QStringLiteral("unexpected");
    case Success: return QStringLiteral("success");
    case Failure: return QStringLiteral("failure");
    case UsbDisconnected: return QStringLiteral("USB disconnected");
    case PmuError: return QStringLiteral("error from PMU");
    case NetworkDisconnected: return QStringLiteral("network disconnected");
    case NoAddressForSerial: return QStringLiteral("no address for sn");
    case BifurcatedNetwork: return QStringLiteral("bifurcated network detected");
    case IllegalSerialNumber: return QStringLiteral("illegal serial number");
    case LightbarFailure: return QStringLiteral("lightbar failure");
    default: return QStringLiteral("THIS IS A BUG");
    }
}

KXDebug& operator<<(KXDebug& d, const KXResult& r)
{
    return d << r.toString();
}
