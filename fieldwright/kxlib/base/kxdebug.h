#pragma once
// Leveled log stream of the device library, and the result of device operations.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// Process-wide settings of the log stream.
extern int g_kxlibDebugLevel;              // a message is written when its level is at or below this
extern bool g_kxlibDebugRestrictByTags;    // with a non-empty tag list, only listed tags are written
extern QStringList g_kxlibDebugTags;
extern bool g_kxlibDebugUseTimeStamp;      // each line begins with the time of day

// One log line, filled with operator<< and written when the last copy ends.
// A message above the log level allocates nothing.
class KXDebug
{
public:
    KXDebug(int level, const char* function);
    KXDebug(int level, const QString& function);
    KXDebug(int level, void* address, const char* function);
    KXDebug(int level, void* address, const QString& function);
    KXDebug(int level, const QString& function, const QString& tag);
    KXDebug(const QString& function, const QString& tag);
    KXDebug(const KXDebug& other);
    KXDebug& operator=(const KXDebug& other);
    ~KXDebug();

    KXDebug& operator<<(const char* s);
    KXDebug& operator<<(const QString& s);
    KXDebug& operator<<(const QByteArray& s);
    KXDebug& operator<<(char c);
    KXDebug& operator<<(QChar c);
    KXDebug& operator<<(int v);
    KXDebug& operator<<(unsigned int v);
    KXDebug& operator<<(short v);
    KXDebug& operator<<(unsigned short v);
    KXDebug& operator<<(long v);
    KXDebug& operator<<(unsigned long v);
    KXDebug& operator<<(long long v);
    KXDebug& operator<<(unsigned long long v);
    KXDebug& operator<<(float v);
    KXDebug& operator<<(double v);
    KXDebug& operator<<(bool v);
    KXDebug& operator<<(const void* p);
    KXDebug& operator<<(const QUuid& u);

    bool isCollecting() const { return m_msg != nullptr; }
    void setSpace(bool on);
    // Appends text as it stands: no quotes, no space after it.
    void writeRaw(const QString& s);

    // Device traffic in a readable form: control characters spelt out.
    static QString EscapeString(const QString& s);
    // Bytes as upper-case hex pairs separated by single spaces.
    static QString HexString(const QByteArray& bytes);

private:
    struct Message
    {
        QString text;
        int refs = 1;
        bool space = true;
    };

    void start(const QString& prefix);
    void append(const QString& item);
    void release();

    int m_level = 0;
    QString m_tag;
    Message* m_msg = nullptr;
};

KXDebug operator<<(KXDebug d, const QList<int>& list);
KXDebug operator<<(KXDebug d, const QList<float>& list);
KXDebug operator<<(KXDebug d, const QList<QString>& list);

// Result of every device and gateway operation; only Success means it worked.
class KXResult
{
public:
    enum Code : int {
        Timeout = 0,
        Unexpected = 1,
        Success = 2,
        Failure = 3,
        UsbDisconnected = 4,
        PmuError = 5,
        NetworkDisconnected = 6,
        NoAddressForSerial = 7,
        BifurcatedNetwork = 8,
        IllegalSerialNumber = 9,
        LightbarFailure = 10,
    };

    constexpr KXResult() = default;
    constexpr KXResult(Code c) : m_code(c) {}
    constexpr explicit KXResult(int c) : m_code(c) {}

    constexpr int code() const { return m_code; }
    constexpr bool isSuccess() const { return m_code == Success; }
    constexpr bool operator==(const KXResult& o) const { return m_code == o.m_code; }
    constexpr bool operator==(Code c) const { return m_code == c; }

    QString toString() const;
    operator QString() const { return toString(); }

private:
    int m_code = Failure;
};

KXDebug& operator<<(KXDebug& d, const KXResult& r);
