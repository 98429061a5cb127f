/*
 * Fills a fresh remote record from a map record, starting from its serial number and wireless
 * source, then binds it to the given gateway.
 */
#include "fixtureunitcopy.h"

#include <algorithm>
#include <iterator>

FixtureUnitCopy::FixtureUnitCopy(const PMU& from, Gateway* gateway) : PMU_Remote(from.m_EEsn, from.m_wsrc)
{
    m_EEfwRevDate = from.m_EEfwRevDate;
    m_lastCommandState = from.m_lastCommandState;
    m_isKXA = from.m_isKXA;
    m_isKXAV = from.m_isKXAV;
    m_isKXAV_S_01 = from.m_isKXAV_S_01;
    m_isDaliKind15 = from.m_isDaliKind15;
    m_isDaliKind16 = from.m_isDaliKind16;
    m_isQPM = from.m_isQPM;
    m_isGen3 = from.m_isGen3;
    m_isGen2Ember = from.m_isGen2Ember;
    setDaliChildCount(from.m_daliChildCount);
    // Both child arrays are copied over their full length, whatever the child count says.
    std::copy(std::begin(from.m_daliChildProdCode), std::end(from.m_daliChildProdCode), std::begin(m_daliChildProdCode));
    std::copy(std::begin(from.m_daliChildSN), std::end(from.m_daliChildSN), std::begin(m_daliChildSN));
    setGateway(gateway);
}
