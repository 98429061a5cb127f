#pragma once
// The usage-log export of a downloaded fixture log: header, usage counters,
// settings, the usage analysis (active seconds per hour of each day and the
// projected active share for longer sensor delays), every event with its
// description and the raw values. Latin-1 text with CRLF line ends.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

#include "downloadlogthread.h"

class UsageLogExport
{
public:
    enum SpanKind { None, On, Off, PowerOff };
    struct Span
    {
        qint32 duration = 0;
        SpanKind kind = None;
    };

    // What the export is made of, all read before it is written.
    struct Input
    {
        QString name;
        QString firmware;
        bool ember = false;
        DownloadLogThread::Registers registers {};
        QList<ember_log_entry> events;
        QDateTime exportTime;
        // The fixture's hardware level to a percentage (PMU::swDimFromHwDim).
        std::function<unsigned long(unsigned long)> swDimFromHwDim;
        quint64 delayOffset = 0;
        QString catalogueRelease;
        quint32 catalogueChecksum = 0;
        QString appVersion;
        QString appBuild;
        QString libraryBuild;
    };

    // The extra sensor delays of the projection, in seconds.
    static const QList<int>& extraDelays();

    explicit UsageLogExport(Input input);

    // The whole file.
    QByteArray csv() const;

    // The newest run of events whose times never decrease, in download order.
    static QList<ember_log_entry> whatIfList(const QList<ember_log_entry>& events);
    static QList<Span> spans(const QList<ember_log_entry>& whatIf);
    // Seconds the light was on per hour of each local day (day 0: the first event's date);
    // lastEnd: where the last on span ends (the fixture's clock).
    static QVector<qint32> hourTable(const QList<ember_log_entry>& whatIf, quint32 lastEnd, QDate& firstDay);

    // A text cell as written: a leading apostrophe before =, +, - or @, and quoted
    // (quotes doubled) when it holds a comma, a quote or a line break or begins so.
    static QString textCell(const QString& text);

private:
    quint64 reg(unsigned long r) const { return m_in.registers.at(r - DownloadLogThread::s_firstRegister); }
    void writeAnalysis(QString& out, const QList<ember_log_entry>& whatIf) const;
    void writeEvents(QString& out) const;

    Input m_in;
};
