/*
 * Keeps an ordered list of rules and turns each request into a plan that says how to answer it.
 * The rule-making methods fill in just the plan fields they need and pass through add(); planFor()
 * then takes the first rule whose prefix fits. One lock guards rules and callback, so a test may
 * change them while a reader thread asks for plans.
 */
#include "fixtureunitscript.h"

namespace fwpeer {

void FixtureUnitScript::add(const QString& prefix, int times, const Plan& plan)
{
    QMutexLocker locker(&m_lock);
    m_rules.append(Rule {prefix, times, plan});
}

void FixtureUnitScript::silence(const QString& prefix, int times)
{
    Plan p;
    p.kind = Plan::Silence;
    add(prefix, times, p);
}

void FixtureUnitScript::disconnect(const QString& prefix)
{
    Plan p;
    p.kind = Plan::Disconnect;
    add(prefix, 1, p);
}

void FixtureUnitScript::delay(const QString& prefix, int ms, int times)
{
    Plan p;
    p.delayMs = ms;
    add(prefix, times, p);
}

void FixtureUnitScript::split(const QString& prefix, int pieceBytes, int gapMs, int times)
{
    Plan p;
    p.pieceBytes = pieceBytes;
    p.pieceGapMs = gapMs;
    add(prefix, times, p);
}

void FixtureUnitScript::reply(const QString& prefix, const QStringList& lines, int times)
{
    Plan p;
    p.replace = true;
    p.lines = lines;
    add(prefix, times, p);
}

void FixtureUnitScript::clear()
{
    QMutexLocker locker(&m_lock);
    m_rules.clear();
}

void FixtureUnitScript::setOnSilence(std::function<void(const QString& request)> onSilence)
{
    QMutexLocker locker(&m_lock);
    m_onSilence = std::move(onSilence);
}

FixtureUnitScript::Plan FixtureUnitScript::planFor(const QString& request)
{
    Plan plan;
    std::function<void(const QString&)> onSilence;
    {
        QMutexLocker locker(&m_lock);
        for (qsizetype i = 0; i < m_rules.size(); ++i) {
            Rule& rule = m_rules[i];
            if (!request.startsWith(rule.prefix))
                continue;
            plan = rule.plan;
            // The plan is copied first, since removeAt() ends the life of rule. With times 2 the
            // first match leaves 1 and the second removes the rule; 0 or below never counts down.
            if (rule.times > 0 && --rule.times == 0)
                m_rules.removeAt(i);
            break;
        }
        if (plan.kind == Plan::Silence)
            onSilence = m_onSilence;
    }
    // Called on a copy after unlocking, so the callback may itself add or clear rules without
    // deadlock.
    if (onSilence)
        onSilence(request);
    return plan;
}

}  // namespace fwpeer
