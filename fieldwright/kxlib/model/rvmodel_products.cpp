// Product names and numbers of RVModel's records, from the fixture catalogue.

#include "gateway.h"
#include "platform.h"
#include "platformmap.h"
#include "pmu.h"
#include "rvmodel.h"

// Reads only the low 32 bits of the code and replaces both placeholders. Code 0x12305 gives number
// 0x123 = 291 and revision "05"; the catalogue name takes the number's place only when the row is
// known and bit 31 is set.
void RVModel::productNameAndRevFromProdCode(quint64 code, QString& number, QString& rev)
{
    number = QStringLiteral("N.A.");
    rev = QStringLiteral("N.A.");
    const auto low = quint32(code & 0xFFFFFFFFu);
    platform row;
    const bool known = platformmap_get_platform(row, low, nullptr);
    rev = QStringLiteral("%1").arg(low & 0xFF, 2, 10, QLatin1Char('0'));
    if (known && (low & 0x80000000u))
        number = row.name;
    else
        number = QString::number(low >> 8);
}

// Any record that is not a PMU, null included, leaves "N.A." in both results.
void RVModel::pmuNameAndRevForDatabaseExport(QObject* record, QString& number, QString& rev)
{
    number = QStringLiteral("N.A.");
    rev = QStringLiteral("N.A.");
    if (auto* pmu = qobject_cast<PMU*>(record))
        productNameAndRevFromProdCode(pmu->m_EEprodCode, number, rev);
}

QString RVModel::productName(QObject* record)
{
    if (auto* pmu = qobject_cast<PMU*>(record)) {
        const quint64 code = pmu->m_EEprodCode;
        // All 64 bits are tested here, while the catalogue lookup below uses the low half.
        if (code == 0)
            return QStringLiteral("Karvex light fixture");
        const auto low = quint32(code & 0xFFFFFFFFu);
        platform row;
        if (platformmap_get_platform(row, low, nullptr))
            return row.name;
        // A code the catalogue lacks is spelled out: 0x12305 becomes "291-05".
        return QStringLiteral("%1-%2").arg(low >> 8).arg(low & 0xFF, 2, 10, QLatin1Char('0'));
    }
    if (qobject_cast<Gateway*>(record))
        return QStringLiteral("Ruvela Network Gateway");
    return QStringLiteral("Unknown Karvex Product");
}
