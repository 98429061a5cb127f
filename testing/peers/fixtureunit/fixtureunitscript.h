#pragma once
// Scripted misbehaviour of a simulated fixture unit: for requests that begin
// with a given text, stay silent, answer late, answer in pieces, answer with
// other lines, or drop the connection.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

namespace fwpeer {

class FixtureUnitScript
{
public:
    struct Plan
    {
        enum Kind { Answer, Silence, Disconnect };
        Kind kind = Answer;
        int delayMs = 0;         // before the first byte of the answer
        int pieceBytes = 0;      // > 0: the answer goes out in pieces of this size
        int pieceGapMs = 0;      // pause between pieces
        bool replace = false;    // answer with lines instead of the unit's own
        QStringList lines;
    };

    // Each rule applies to the next `times` matching requests (-1: always).
    void silence(const QString& prefix, int times = 1);
    void disconnect(const QString& prefix);
    void delay(const QString& prefix, int ms, int times = 1);
    void split(const QString& prefix, int pieceBytes, int gapMs, int times = 1);
    void reply(const QString& prefix, const QStringList& lines, int times = 1);
    void clear();
    // Called with each request a rule leaves unanswered, on the thread that asks for its plan
    // and outside the script's lock: a test may let its reply waits run out from then on.
    void setOnSilence(std::function<void(const QString& request)> onSilence);

    // The plan for one request; uses up one turn of the first matching rule.
    Plan planFor(const QString& request);

private:
    struct Rule
    {
        QString prefix;
        int times;
        Plan plan;
    };
    void add(const QString& prefix, int times, const Plan& plan);

    QMutex m_lock;
    QList<Rule> m_rules;
    std::function<void(const QString&)> m_onSilence;
};

}  // namespace fwpeer
