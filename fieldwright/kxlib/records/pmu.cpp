/*
 * Holds the record of one fixture: it works out what family the fixture belongs to, judges whether
 * the values read from the device match what the map wants, and converts the record to and from
 * XML attributes. On reading, fromDomElementWorker fills identity and codes, calls
 * prodCodeWasUpdated to derive the family flags, and from version 7 on hands over to
 * readVersion7Values. The support queries and the comm state rest on those flags, so they are
 * meaningful only once prodCodeWasUpdated has run for the current codes. On writing, the record is
 * first copied into a Values object, and the texts are made from that copy.
 */
#include "pmu.h"

#include <QDate>
#include <QStringList>
#include <cmath>

#include "fixturecharacterization.h"
#include "kxloglevel.h"
#include "kxservices.h"
#include "platformmap.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"

PMU::PMU() : PMU(QUuid::createUuid())
{
}

PMU::PMU(const QUuid& uuid) : m_uuid(uuid)
{
    makeMapItem(KXServices::Fixture, this);
}

PMU::~PMU() = default;

// Zero padding and upper case both matter here, because prodCodeWasUpdated matches the first two
// characters: 0x05001234 must read "05001234", not "5001234", and a prefix such as "0D" must not
// come out as "0d".
QString PMU::getEESNStr() const
{
    return QStringLiteral("%1").arg(m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
}

void PMU::setFillColor(const QColor& color)
{
    m_fillColor = color;
    kxServices().setItemFillColor(m_mapItem, color);
}

void PMU::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

// The firmware word decides when it is known; the serial number is consulted only while that word
// is still 0.
bool PMU::isEmber() const
{
    static const char* const fn = "bool PMU::isEmber()";
    // Asked for every cell and count; the trace text is made only when it is written.
    const bool trace = kxLogLevel() >= 10000;
    if (m_EEfwRevDate != 0) {
        if (trace)
            KXDebug(10000, fn) << QStringLiteral("FW: %1").arg(m_EEfwRevDate, 16, 16, QLatin1Char('0'));
        // The word holds major, minor and patch in its top three bytes and the date in the low 24
        // bits. The limit is version 1.255.255 with the highest date bits, so this is true from
        // major version 2 on.
        return m_EEfwRevDate > 0x1FFFFFFFFFFull;
    }
    if (trace)
        KXDebug(10000, fn) << QStringLiteral("SN: %1").arg(m_EEsn, 8, 16, QLatin1Char('0'));
    // True for serials from 0x04000000 upwards.
    return m_EEsn > 0x3FFFFFF;
}

// Also raises the firmware version that supportsEncryption asks for, so a flag added here changes
// that answer too.
bool PMU::supportsKXACalibration() const
{
    return m_isKXA || m_isKXAV_S_01 || m_isKXAV || m_isDaliKind15 || m_isDaliKind16 || m_isQPM;
}

bool PMU::supportsEncryption() const
{
    if (!isEmber())
        return false;
    // Without a firmware word there is no version to test, so a fixture accepted by its serial
    // number alone counts as supporting encryption.
    if (m_EEfwRevDate == 0)
        return true;
    // The shift below drops the 24 date bits and leaves three version bytes: 0x020109 means 2.1.9
    // and 0x020100 means 2.1.0. A word starting 02 01 05 therefore passes for a fixture of the
    // second group and fails for one of the first.
    const quint64 needed = (supportsKXACalibration() || m_isGen2Ember) ? 0x020109 : 0x020100;
    return (m_EEfwRevDate >> 24) >= needed;
}

// True while calibration data is incomplete: either the number of DALI children does not match the
// expected one, or one of the three power readings is absent.
bool PMU::needsKXACalibration() const
{
    if (!supportsKXACalibration() || isSensorOnly())
        return false;
    // No children at all counts as incomplete even when none are expected. A fixture with m_isKXAV
    // set skips the child test and is judged by its power values alone.
    if (!m_isKXAV && (m_daliChildCount == 0 || m_daliChildCount != m_expectedDaliChildCount))
        return true;
    // 0xFFFFFF stands for a power value that is not there; readVersion7Values stores it for an
    // empty attribute, and the writer leaves such a value out.
    return m_powerAt0 == 0xFFFFFF || m_powerAt1 == 0xFFFFFF || m_powerAt100 == 0xFFFFFF;
}

// True when the children, at least one of them, all carry a matching product code, or failing that
// when m_isKXAV is set. The answer also decides whether the characterization attributes are
// written.
bool PMU::usesFixtureCharacterization() const
{
    if (m_daliChildCount > 0) {
        bool all = true;
        for (int i = 0; i < m_daliChildCount; ++i) {
            // Codes are looked up for the first sixteen children. A higher index stands as 0,
            // which fails the mask, so a count above 16 falls through to the m_isKXAV answer.
            const quint64 code = i < 16 ? m_daliChildProdCode[i] : 0;
            // The mask drops the lowest bit of the top byte, so codes 0x86000000 to 0x87FFFFFF
            // match and 0x88000000 does not. Bits above the low 32 are ignored.
            if ((code & 0xFE000000) != 0x86000000) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return m_isKXAV;
}

// A failure does not replace state 1; that state is left here only through a success.
// commStateWithoutZone turns state 1 into comm state 0 and state 3 into comm state 4.
void PMU::setLastCommandSucceeded(bool ok)
{
    if (ok)
        m_lastCommandState = 2;
    else if (m_lastCommandState != 1)
        m_lastCommandState = 3;
}

// Gives 0 for an index at or past the child count, so a caller cannot tell that case from a stored
// 0.
unsigned int PMU::getDaliChildSerialNumber(unsigned char n) const
{
    return (n > 15 || n >= m_daliChildCount) ? 0 : m_daliChildSN[n];
}

unsigned long long PMU::getDaliChildProdCode(unsigned char n) const
{
    return (n > 15 || n >= m_daliChildCount) ? 0 : m_daliChildProdCode[n];
}

// The child count has to be set first: an index at or beyond it is refused and nothing is stored.
bool PMU::setDaliChildSerialNumber(unsigned char n, unsigned int sn)
{
    if (n > 15 || n >= m_daliChildCount)
        return false;
    m_daliChildSN[n] = sn;
    return true;
}

bool PMU::setDaliChildProdCode(unsigned char n, unsigned long long code)
{
    if (n > 15 || n >= m_daliChildCount)
        return false;
    m_daliChildProdCode[n] = code;
    return true;
}

namespace {

// The lowest byte is not shown: 0x02010500 gives "2.1.5", and so does 0x020105FF.
QString versionText(quint64 v)
{
    return QStringLiteral("%1.%2.%3").arg((v >> 24) & 0xFF).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF);
}

QString codeText(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

// Hexadecimal digits, zero-filled to at least width.
QString hexText(quint64 v, int width, const char* digits)
{
    // Sixteen places are just enough for 64 bits. The digits are filled in from the end: 0x2A with
    // width 4 puts 'A' and '2' in the last two places, two zeros go in front, and "002A" is taken
    // from the tail.
    char buf[16];
    int n = 0;
    // Testing at the end of the loop makes the value 0 yield one digit instead of an empty text.
    do {
        buf[15 - n++] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    // The width is a minimum: a longer number is never cut, and a width above 16 is held to the
    // size of the buffer.
    while (n < width && n < 16)
        buf[15 - n++] = '0';
    return QString::fromLatin1(buf + 16 - n, n);
}

QString hexUpper(quint64 v, int width)
{
    return hexText(v, width, "0123456789ABCDEF");
}

QString hexLower(quint64 v, int width)
{
    return hexText(v, width, "0123456789abcdef");
}

QString hexSigned(qint32 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0'));
}

// Marks an entry that is shown as an error. The reader cuts these entries to 32 bits, so the
// marker stays comparable although the fields are 64 bits wide.
constexpr quint64 kFailed = 0xFFFFFFFF;

} // namespace

// Upper bytes 02 01 09 read "2.1.9". The year byte counts from 2000, and a date that does not
// exist leaves the brackets empty while the version is still shown.
QString PMU::getEEfwRevDateStr() const
{
    if (m_EEfwRevDate == 0)
        return tr("N.A.");
    const quint64 v = m_EEfwRevDate;
    const QDate date(2000 + int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
    return QStringLiteral("%1.%2.%3 (%4)")
        .arg((v >> 40) & 0xFF)
        .arg((v >> 32) & 0xFF)
        .arg((v >> 24) & 0xFF)
        .arg(date.isValid() ? date.toString(Qt::ISODate) : QString());
}

QString PMU::getEEPowerFWStr() const
{
    if (!m_hasPowerFW || m_EEpowerFW == 0)
        return tr("N.A.");
    return versionText(m_EEpowerFW);
}

QString PMU::getEEWirelessFWStr() const
{
    return m_EEwirelessFW.isEmpty() ? QStringLiteral("N.A.") : m_EEwirelessFW;
}

QString PMU::getEEhwRevStr() const
{
    // An upper byte of 1 to 26 becomes a letter A to Z and the lower byte a decimal number: 0x801
    // gives 'H' and 1, so "H1". Values outside that range are written as plain decimals of at
    // least two digits, 7 as "07".
    if (m_EEhwRev >= 0x100 && m_EEhwRev <= 0x1AFF)
        return QStringLiteral("%1%2").arg(QChar(char16_t(0x40 + (m_EEhwRev >> 8)))).arg(m_EEhwRev & 0xFF);
    return QStringLiteral("%1").arg(m_EEhwRev, 2, 10, QLatin1Char('0'));
}

// Unlike joinEntries, a first entry of 0 does not end the text here, and later zeros read "N.A."
// too: the versions 0x02010500 and 0 give "2.1.5/N.A.". Bars that all agree are shown once.
QString PMU::getEELightBarFWVersionStr() const
{
    // The arrays are walked for at most sixteen bars, whatever the count says.
    const quint32 n = qMin<quint32>(m_numLightBars, 16);
    if (n == 0)
        return tr("N.A.");
    const auto part = [&](quint64 v) {
        return v == kFailed ? tr("Error") : v == 0 ? tr("N.A.") : versionText(v);
    };
    QString text = part(m_EELightBarFWVer[0]);
    bool allSame = true;
    for (quint32 i = 1; i < n; ++i)
        allSame = allSame && m_EELightBarFWVer[i] == m_EELightBarFWVer[0];
    if (n < 2 || allSame)
        return text;
    for (quint32 i = 1; i < n; ++i) {
        const quint64 v = m_EELightBarFWVer[i];
        text += v == kFailed ? tr("/Error") : v == 0 ? tr("/N.A.") : QStringLiteral("/") + versionText(v);
    }
    return text;
}

// Light-bar codes, battery serials and battery versions: a first entry of 0
// gives "N.A." alone, later zeros are written as numbers.
static QString joinEntries(const quint64* values, quint32 n, QString (*form)(quint64), const QString& na,
                           const QString& error)
{
    if (n == 0 || values[0] == 0)
        return na;
    QString text = values[0] == kFailed ? error : form(values[0]);
    bool allSame = true;
    for (quint32 i = 1; i < n; ++i)
        allSame = allSame && values[i] == values[0];
    // Equal entries collapse into one. With codeText, two codes of 0x10 give "00000010", while
    // 0x10 followed by 0 gives "00000010/00000000".
    if (n < 2 || allSame)
        return text;
    for (quint32 i = 1; i < n; ++i)
        text += QStringLiteral("/") + (values[i] == kFailed ? error : form(values[i]));
    return text;
}

QString PMU::getEELightBarFwCodeStr() const
{
    if (!m_isGen3)
        return tr("N.A.");
    return joinEntries(m_EELightBarFwCode, qMin<quint32>(m_numLightBars, 16), codeText, tr("N.A."), tr("Error"));
}

QString PMU::getEEBatterySNStr() const
{
    // Bit 0x80 of the flags stands for battery data; without it the text is empty, not "N.A.". The
    // same bit decides whether battery_backup_light_level is written.
    if (!(m_flags & 0x80))
        return QString();
    return joinEntries(m_EEBatterySN, qMin<quint32>(m_numBatteries, 2), codeText, tr("N.A."), tr("Error"));
}

QString PMU::getEEBatteryFWVersionStr() const
{
    if (!(m_flags & 0x80))
        return QString();
    return joinEntries(m_EEBatteryFWVer, qMin<quint32>(m_numBatteries, 2), versionText, tr("N.A."), tr("Error"));
}

// Derives the family flags in three steps: first from the firmware code, then from the catalogue
// row of the product code, and if there is no such row, from the serial number's prefix. Call it
// again whenever one of these three changes, since the support queries and the comm state read
// only the stored flags.
void PMU::prodCodeWasUpdated()
{
    static const char* const fn = "void PMU::prodCodeWasUpdated()";
    const quint64 pic = m_EEpicFwCode;
    // These flags are set from the firmware code on each call. The two kind flags are final when a
    // catalogue row is found, whereas m_isKXAV, m_isKXAV_S_01 and m_isQPM are then overwritten by
    // the row.
    m_isPic5DC00001 = pic == 0x5DC00001;
    m_isDaliKind15 = pic == 0x7D070000 || pic == 0x7D080000;
    m_isDaliKind16 = pic == 0x7D070100 || pic == 0x7D080100;
    m_isKXAV = pic == 0x7D030000 || pic == 0x7D030001 || pic == 0x7D030002;
    m_isKXAV_S_01 = pic == 0x7D060000;
    m_isQPM = pic == 0x7E000000;

    platform row;
    if (m_EEprodCode != 0 && platformmap_get_platform(row, unsigned(m_EEprodCode))) {
        const QString& t = row.type;
        m_supportsDaylightHarvesting = t != QLatin1String("Gen1") && t != QLatin1String("QPM");
        // A count that is already known wins over the catalogue's.
        if (m_numLightBars == 0)
            setNumLightBars(row.lightbars);
        m_hasPowerFW = t == QLatin1String("Gen2") || t == QLatin1String("HYV") || t == QLatin1String("WQL2");
        m_hasOldPowerFW = t == QLatin1String("Gen2");
        m_hasWirelessFW = row.wirelessType == QLatin1String("ZigBit");
        // The exclusions keep m_isKXA from being set together with m_isKXAV, m_isKXAV_S_01 or
        // m_isDaliKind15. The row is asked directly because the member flags still hold the values
        // from the firmware code at this point.
        m_isKXA = (t == QLatin1String("KXA") || row.isXEMDALI()) && !row.isKXAV() && !row.isKXAV_S_01() &&
                  !m_isDaliKind15;
        m_isKXAV = row.isKXAV();
        m_isKXAV_S_01 = row.isKXAV_S_01();
        m_isGen3 = t == QLatin1String("Gen3");
        m_isGen4 = t == QLatin1String("Gen4");
        m_isGen2Ember = t == QLatin1String("Gen2") && row.wirelessType == QLatin1String("Ember");
        m_isQPM = t == QLatin1String("QPM");
        m_platformName = row.name;
        if (m_isGen3)
            m_catalogIsenseThreshold = qint32(row.iSenseThreshold);
        // A catalogue row settles the family, so the serial prefix is not looked at.
        return;
    }
    // The serial number's text, made once for the log line and the kind below.
    const QString sn = getEESNStr();
    if (m_EEprodCode != 0)
        KXDebug(500, fn) << "platformmap_get_platform for" << sn << "failed to find m_EEprodCode:"
                         << hexUpper(m_EEprodCode, 8);
    else
        KXDebug(900, fn) << "m_EEprodCode is 0 for" << sn;

    m_supportsDaylightHarvesting = !m_isQPM;
    m_platformName.clear();
    m_numLightBars = 0;
    // None of these four is set from the firmware code, so old values must be cleared here. The
    // flags the firmware code did set above are kept, and the prefix can add to them.
    m_isKXA = m_isGen3 = m_isGen4 = m_isGen2Ember = false;
    // The prefix is the top byte of the eight-digit serial: 0x0A001234 reads "0A001234" and
    // selects m_isGen4. The branches exclude one another, and "03" is accepted without setting a
    // flag.
    const auto starts = [&](const char* prefix) { return sn.startsWith(QLatin1String(prefix)); };
    if (starts("03")) {
    } else if (starts("04") && !m_isPic5DC00001) {
        m_isGen3 = true;
        m_catalogIsenseThreshold = 214;
    } else if (starts("05")) {
        m_isGen2Ember = true;
    } else if (starts("06") || starts("0D")) {
        m_isKXA = true;
    } else if (starts("0A") || starts("0B")) {
        m_isGen4 = true;
    } else if (starts("0C")) {
        m_isKXAV = true;
    } else if (starts("15") && pic == 0) {
        // For prefixes "15" and "16" the serial decides only when there is no firmware code; a
        // known code has already set or withheld the kind flag above.
        m_isDaliKind15 = true;
    } else if (starts("16") && pic == 0) {
        m_isDaliKind16 = true;
        // Kind 16 counts as KXA as well, in line with the catalogue branch, which keeps only kind
        // 15 out of m_isKXA.
        m_isKXA = true;
    } else if (starts("19")) {
        m_isQPM = true;
    }
}

bool PMU::supportsDimRamp() const
{
    // The limits end in the highest date bits, so they compare versions: 2.1.0 or later for an
    // Ember fixture, 1.2.23 or later for another. An unknown firmware word of 0 gives false.
    return isEmber() ? m_EEfwRevDate > 0x200FFFFFFFFull : m_EEfwRevDate > 0x10216FFFFFFull;
}

bool PMU::supportsGeneratorMode() const
{
    // True from version 2.1.26 on, since 0x020119 is 2.1.25 with the highest date bits behind it.
    return m_EEfwRevDate > 0x20119FFFFFFull;
}

// Turns a device level into percent. The device scale runs backwards: 0 is 100 percent, m_EEminDim
// is 1 percent, and 0x8001 is a separate code for off. An unknown scale of 0xFFFFFFFF is passed on
// as an unknown level.
unsigned long PMU::swDimFromHwDim(unsigned long hw) const
{
    if (m_EEminDim == 0xFFFFFFFF)
        return 0xFFFFFFFF;
    if (hw == 0x8001)
        return 0;
    // With m_EEminDim at 0x6C00, which is 27648, a level of 13824 is half the scale: 100 - 99 *
    // 0.5 = 50.5, cut to 50. The fused operation rounds once, which matters because the result is
    // truncated and not rounded.
    const double p = std::fma(-99.0, double(hw) / double(m_EEminDim), 100.0);
    // A zero scale gives NaN or minus infinity; both count as no light.
    if (!(p > 0.0))
        return 0;
    return static_cast<unsigned long>(p);
}

// The inverse of swDimFromHwDim, with the same codes for off and for an unknown scale.
unsigned long PMU::hwDimFromSwDim(unsigned long percent) const
{
    if (m_EEminDim == 0xFFFFFFFF)
        return 0xFFFFFFFF;
    if (percent == 0)
        return 0x8001;
    // For 50 percent on a scale of 27648 the step is 50/99 and the level 13963, which
    // swDimFromHwDim turns back into 50. Being volatile, the quotient is stored as a double before
    // it is multiplied, so no extra precision carries over into the truncated result.
    volatile double step = (100.0 - double(percent)) / 99.0;
    const double hw = step * double(m_EEminDim);
    // 100 percent gives 0, and a percentage above 100 gives a negative product that ends up as 0
    // too.
    if (!(hw > 0.0))
        return 0;
    return static_cast<unsigned long>(hw);
}

// Settles the states that need neither zone nor rule; -1 means undecided, and the caller goes on
// to compare values. The results 0 to 4 are the ones getIcon maps to icons.
int PMU::commStateWithoutZone() const
{
    if (m_EEsn == 0)
        return 0;
    if (m_lastCommandState == 1)
        return 0;
    if (m_lastCommandState == 3)
        return 4;
    // Such a fixture counts as matching without any comparison with its zone.
    if (m_isKXA && m_networkId == QLatin1String("Z01"))
        return 1;
    return -1;
}

// Without a model no zone is looked up, and commStateInZone answers 0. The other overloads are for
// callers that already hold the zone, or the rule and the characterization as well.
int PMU::getCommState(RVModel* model) const
{
    const int early = commStateWithoutZone();
    if (early >= 0)
        return early;
    return commStateInZone(model, model ? model->getRVZonebyID(m_zoneId) : nullptr);
}

// The zone is taken as given and is not checked against m_zoneId.
int PMU::getCommState(RVModel* model, const RVZone* zone) const
{
    const int early = commStateWithoutZone();
    return early >= 0 ? early : commStateInZone(model, zone);
}

int PMU::getCommState(const RVZone* zone, const RVRule* rule, const FixtureCharacterization* characterization,
                      quint32 generatorLevel, quint32 generatorTime) const
{
    const int early = commStateWithoutZone();
    return early >= 0 ? early : commStateInZone(zone, rule, characterization, generatorLevel, generatorTime);
}

int PMU::commStateInZone(RVModel* model, const RVZone* zone) const
{
    // A null zone or model leaves the rule null, so the return below also protects the uses of
    // model that follow.
    const RVRule* rule = zone && model ? model->getRVRulebyUUID(zone->m_ruleUuid) : nullptr;
    if (!rule)
        return 0;
    // The characterization is looked up only for a fixture that uses one; null makes the
    // comparison skip it.
    const FixtureCharacterization* characterization =
        usesFixtureCharacterization() ? model->getFixtureCharacterizationByUUID(m_fixtureCharacterizationUuid) : nullptr;
    return commStateInZone(zone, rule, characterization, model->m_generatorModeLevel, model->m_generatorModeTime);
}

// Compares what the device reported with what the map wants and returns 2 at the first difference.
// If nothing differs, the answer is 3 when calibration is still needed and 1 otherwise. A value
// added to the comparison belongs before the sensor-only return, or sensors would not be checked
// for it.
int PMU::commStateInZone(const RVZone* zone, const RVRule* rule, const FixtureCharacterization* characterization,
                         quint32 generatorLevel, quint32 generatorTime) const
{
    if (!zone || !rule)
        return 0;
    // The device counts ramp speed in steps 128 times finer than the zone does: a zone speed of 5
    // matches a stored 640.
    if (supportsDimRamp() &&
        (m_EErampUpSpeed != zone->m_rampUpSpeed * 128 || m_EErampDownSpeed != zone->m_rampDownSpeed * 128))
        return 2;
    // A characterization that could not be found is not a difference; the test is left out.
    if (usesFixtureCharacterization() && characterization) {
        if (characterization->m_mindim != m_EEDaliMinDim || characterization->m_curve != m_EEDaliDimCurve)
            return 2;
    }
    // 0xFFFF in the zone means there is no demand on the threshold. Otherwise a stored 0 fits only
    // the zone value 2, a stored value above 0 fits only the zone value 1, and a stored 0xFFFF
    // fits neither.
    if (m_isGen3 && !m_isPic5DC00001 && zone->temperature() != 0xFFFF) {
        if (m_isenseThreshold == 0xFFFF || (zone->temperature() != 2 && m_isenseThreshold == 0) ||
            (zone->temperature() != 1 && m_isenseThreshold > 0))
            return 2;
    }
    // The reader cuts both names to 32 characters, so a longer name in the file does not show up
    // as a difference here.
    if (m_EEname != m_mapName)
        return 2;
    if (m_networkId != zone->m_networkId)
        return 2;
    if (m_supportsDaylightHarvesting &&
        (m_mapDaylight != getEEDaylightHarvestingEnabled() || m_EEAmbActLev != m_mapAmbActLev ||
         m_EEAmbInactLev != m_mapAmbInactLev || m_EEAmbOnHyst != m_mapAmbOnHyst ||
         m_EEAmbOffHyst != m_mapAmbOffHyst || m_EEAmbientEnvironmentGain != m_mapAmbEnvGain))
        return 2;
    // With an unknown scale the device levels cannot be turned into percent, so the inactive level
    // stays 0xFFFFFFFF and matches only a rule that holds the same mark. The active level is
    // treated the same way below.
    unsigned long inactive = 0xFFFFFFFF;
    if (m_EEminDim == 0xFFFFFFFF) {
        if (rule->m_activeLevel != 0xFFFFFFFF)
            return 2;
    } else {
        if (swDimFromHwDim(m_EEactive) != rule->m_activeLevel)
            return 2;
        inactive = swDimFromHwDim(m_EEinactive);
    }
    if (inactive != rule->m_inactiveLevel)
        return 2;
    if (m_EEdelay != deviceDelayFor(rule->m_delay))
        return 2;
    if (supportsGeneratorMode()) {
        // 0xFFFF is a difference whatever the map asks for, so it is tested before the time is
        // divided.
        if (m_EEgenTime == 0xFFFF)
            return 2;
        if (usesGeneratorLevels()) {
            const unsigned long gen = m_EEminDim == 0xFFFFFFFF ? 0xFFFFFFFF : swDimFromHwDim(m_EEgenOutput);
            // The division by 60 brings the stored time to the unit of the map and drops the
            // remainder: 3600 and 3659 both count as 60.
            if (gen != generatorLevel || m_EEgenTime / 60 != generatorTime)
                return 2;
        } else if (m_EEgenTime != 0) {
            // A fixture that does not use generator levels must have its time at 0.
            return 2;
        }
    }
    // Sensors stop here, because the calibration states below do not apply to them.
    if (isSensorOnly())
        return 1;
    if (needsKXACalibration())
        return 3;
    if (!supportsKXACalibration())
        return 1;
    // 255 is what the reader stores when the method is absent, so a fixture with complete power
    // values still reports 3 until a method is known.
    return m_powerMeterMethod == 255 ? 3 : 1;
}

// m_tbv picks the second icon of a pair for states 1 and 2; states 3 and 4 have one icon each, and
// state 0 gives icon 0.
int PMU::getIcon(RVModel* model) const
{
    switch (getCommState(model)) {
    case 1:
        return m_tbv ? 2 : 1;
    case 2:
        return m_tbv ? 4 : 3;
    case 3:
        return 5;
    case 4:
        return 6;
    default:
        return 0;
    }
}

// Serial blocks of the first fixture family, keyed by the upper 24 bits of the
// product code. SAMPLE VALUES: the maker's own table replaces these rows.
namespace {
struct WqlSerialBlock
{
    // The product code without its low byte: 0x526C01 is looked up as 0x526C and gives block 30.
    quint32 prodCodeHigh;
    // Goes into bits 16 to 23 of the new serial, so it must stay below 0x100 to leave the top byte
    // alone.
    quint32 block;
};
constexpr WqlSerialBlock kSampleWqlSerialBlocks[30] = {
    {0x5201, 1},  {0x5202, 2},  {0x5203, 3},  {0x5204, 4},  {0x5205, 5},  {0x5206, 6},
    {0x5207, 7},  {0x5208, 8},  {0x5209, 9},  {0x520A, 10}, {0x5211, 11}, {0x5212, 12},
    {0x5213, 13}, {0x5214, 14}, {0x5215, 15}, {0x5216, 16}, {0x5217, 17}, {0x5218, 18},
    {0x5219, 19}, {0x521A, 20}, {0x5261, 21}, {0x5262, 22}, {0x5263, 23}, {0x5264, 24},
    {0x5265, 25}, {0x5266, 26}, {0x5267, 27}, {0x5268, 28}, {0x526B, 29}, {0x526C, 30},
};
} // namespace

bool PMU::isBadWQLSerial(const unsigned long sn, const unsigned long prodCode)
{
    if (prodCode == 0)
        KXDebug(100, "static bool PMU::isBadWQLSerial(const unsigned long, const unsigned long)")
            << "Error: prodcode is 0";
    // The mask leaves bits 0 to 12 and 16 to 23 free: 0x0A121FFF passes and 0x0A122000 does not.
    // The serial is widened first because unsigned long has 32 bits on some platforms. A product
    // code of 0 is logged and then fails, as its low byte is not 5.
    return (quint64(sn) & 0xFFFFFFFFFF00E000ull) == 0x0A000000 && (prodCode & 0xFF) == 5;
}

// Recognizes the top byte that convertOldWQLSerialToNew puts in.
bool PMU::isConvertedFromBadWQLSerial(const unsigned long sn)
{
    return (sn & 0xFF000000) == 0x0B000000;
}

// Adds the block number of the product to the serial. For 0x0A001234 and product code 0x526C01 the
// block is 30, or 0x1E, and the result is 0x0B1E1234. With a product code that is 0 or not in the
// table the serial comes back unchanged.
unsigned long PMU::convertOldWQLSerialToNew(const unsigned long sn, const unsigned long prodCode)
{
    static const char* const fn =
        "static unsigned long PMU::convertOldWQLSerialToNew(const unsigned long, const unsigned long)";
    if (prodCode == 0) {
        KXDebug(1, fn) << "Bug: product code is 0x00000000";
        return sn;
    }
    for (const WqlSerialBlock& row : kSampleWqlSerialBlocks)
        if (row.prodCodeHigh == (prodCode >> 8))
            return sn | (static_cast<unsigned long>(row.block) << 16) | 0x0B000000;
    KXDebug(1, fn) << "Bug: Unexpected product code!";
    return sn;
}

unsigned long PMU::convertNewWQLSerialToOld(const unsigned long sn)
{
    // Clears the block and the low half of the top byte, then sets the old prefix: 0x0B1E1234
    // becomes 0x0A001234. No product code is needed, because the block is simply dropped.
    return (sn & 0xF000FFFF) | 0x0A000000;
}

// Uses the same list as toAttributesWorker, so there is one place that decides what is written. A
// QDomElement is a shared handle, so attributes set on this by-value copy appear in the caller's
// element.
bool PMU::toDomElementWorker(QDomElement element, int version)
{
    QList<Attribute> attributes;
    const bool ok = toAttributesWorker(attributes, version);
    for (const Attribute& a : std::as_const(attributes))
        element.setAttribute(a.name, a.value);
    return ok;
}

// What the fixture's attribute list is made of, copied from the record.
struct PMU::Values final : KXItem::LaterAttributes
{
    QString type;
    QUuid uuid;
    quint64 sn = 0;
    QString mapName, name;
    quint16 zoneId = 0, groupId = 0, wsrc = 0, active = 0, inactive = 0, delay = 0;
    bool mapDaylight = false, tbv = false;
    QString networkId;
    quint64 minDim = 0, minDelay = 0;
    quint32 rampUpSpeed = 0, rampDownSpeed = 0;
    QString description;
    quint64 prodCode = 0, hwRev = 0, fwRevDate = 0, picFwCode = 0;
    QString wirelessFW;
    quint64 wirelessFwCode = 0, powerFW = 0, powerFwCode = 0;
    quint32 numLightBars = 0, numBatteries = 0;
    // Entries past the count stay 0 and are not written.
    quint64 lightBarFWVer[16] = {}, lightBarFwCode[16] = {};
    quint64 batterySN[2] = {}, batteryFWVer[2] = {};
    quint32 flags = 0;
    quint32 mapAmbActLev = 0, ambActLev = 0, mapAmbInactLev = 0, ambInactLev = 0, mapAmbEnvGain = 0,
            ambEnvGain = 0, mapAmbOffHyst = 0, ambOffHyst = 0, mapAmbOnHyst = 0, ambOnHyst = 0;
    QString dhMeterUnits;
    quint32 dhAmb0 = 0, dhAmb1 = 0, dhAmb100 = 0, dhMeter1 = 0, dhMeter100 = 0;
    quint32 mapDhActiveTargetLevel = 0, dhActiveTargetLevel = 0, mapDhInactiveTargetLevel = 0,
            dhInactiveTargetLevel = 0;
    bool characterized = false;
    QUuid characterizationUuid;
    qint32 daliMinDim = 0;
    QList<int> daliDimCurve;
    bool daliKind = false;
    quint8 daliChildCount = 0, expectedDaliChildCount = 0;
    quint32 daliChildSN[16] = {};
    quint64 daliChildProdCode[16] = {};
    quint8 powerMeterMethod = 0;
    quint32 powerAt0 = 0, powerAt1 = 0, powerAt100 = 0, batteryBackupLightLevel = 0;
    bool isenseWritten = false;
    qint32 isenseThreshold = 0, lastCommandState = 0;
    quint32 genOutput = 0, genTime = 0;
    double x = 0, y = 0;

    void toAttributesWorker(QList<Attribute>& out) const override;
};

// Copies values without making any text, so it stays cheap. Choices that depend on the family
// flags are settled here and stored as booleans, because Values has no link back to the record. A
// new field has to be added to Values, here and to the writer.
void PMU::takeValues(Values& v) const
{
    v.type = attributeType();
    v.uuid = m_uuid;
    v.sn = m_EEsn;
    v.mapName = m_mapName;
    v.name = m_EEname;
    v.zoneId = m_zoneId;
    v.groupId = m_groupId;
    v.mapDaylight = m_mapDaylight;
    v.wsrc = m_wsrc;
    v.networkId = m_networkId;
    v.minDim = m_EEminDim;
    v.minDelay = m_minDelay;
    v.active = m_EEactive;
    v.inactive = m_EEinactive;
    v.delay = m_EEdelay;
    v.rampUpSpeed = m_EErampUpSpeed;
    v.rampDownSpeed = m_EErampDownSpeed;
    v.description = m_description;
    v.tbv = m_tbv;
    v.prodCode = m_EEprodCode;
    v.hwRev = m_EEhwRev;
    v.fwRevDate = m_EEfwRevDate;
    v.picFwCode = m_EEpicFwCode;
    v.wirelessFW = m_EEwirelessFW;
    v.wirelessFwCode = m_EEwirelessFwCode;
    v.powerFW = m_EEpowerFW;
    v.powerFwCode = m_EEpowerFwCode;
    v.numLightBars = m_numLightBars;
    for (quint32 i = 0; i < m_numLightBars && i < 16; ++i) {
        v.lightBarFWVer[i] = m_EELightBarFWVer[i];
        v.lightBarFwCode[i] = m_EELightBarFwCode[i];
    }
    v.numBatteries = m_numBatteries;
    for (quint32 i = 0; i < m_numBatteries && i < 2; ++i) {
        v.batterySN[i] = m_EEBatterySN[i];
        v.batteryFWVer[i] = m_EEBatteryFWVer[i];
    }
    v.flags = m_flags;
    v.mapAmbActLev = m_mapAmbActLev;
    v.ambActLev = m_EEAmbActLev;
    v.mapAmbInactLev = m_mapAmbInactLev;
    v.ambInactLev = m_EEAmbInactLev;
    v.mapAmbEnvGain = m_mapAmbEnvGain;
    v.ambEnvGain = m_EEAmbientEnvironmentGain;
    v.mapAmbOffHyst = m_mapAmbOffHyst;
    v.ambOffHyst = m_EEAmbOffHyst;
    v.mapAmbOnHyst = m_mapAmbOnHyst;
    v.ambOnHyst = m_EEAmbOnHyst;
    v.dhMeterUnits = m_dhMeterUnits;
    v.dhAmb0 = m_dhAmb0;
    v.dhAmb1 = m_dhAmb1;
    v.dhAmb100 = m_dhAmb100;
    v.dhMeter1 = m_dhMeter1;
    v.dhMeter100 = m_dhMeter100;
    v.mapDhActiveTargetLevel = m_mapDhActiveTargetLevel;
    v.dhActiveTargetLevel = m_EEDhActiveTargetLevel;
    v.mapDhInactiveTargetLevel = m_mapDhInactiveTargetLevel;
    v.dhInactiveTargetLevel = m_EEDhInactiveTargetLevel;
    v.characterized = usesFixtureCharacterization();
    if (v.characterized) {
        v.characterizationUuid = m_fixtureCharacterizationUuid;
        v.daliMinDim = m_EEDaliMinDim;
        v.daliDimCurve = m_EEDaliDimCurve;
        // The writer drops a curve of the wrong length without a word, so the log line is made
        // here. An empty curve is normal and is not logged.
        if (m_EEDaliDimCurve.size() != 9 && !m_EEDaliDimCurve.isEmpty()) {
            KXDebug(1, "virtual bool PMU::toDomElementWorker(QDomElement, int)")
                << "Didn't write EE dali dim curve; wrong size:" << int(m_EEDaliDimCurve.size());
        }
    }
    v.daliKind = m_isKXA || m_isKXAV || m_isKXAV_S_01 || m_isDaliKind15 || m_isDaliKind16 || m_isQPM;
    v.daliChildCount = m_daliChildCount;
    for (unsigned n = 0; n < m_daliChildCount && n < 16; ++n) {
        v.daliChildSN[n] = m_daliChildSN[n];
        v.daliChildProdCode[n] = m_daliChildProdCode[n];
    }
    v.expectedDaliChildCount = m_expectedDaliChildCount;
    v.powerMeterMethod = m_powerMeterMethod;
    v.powerAt0 = m_powerAt0;
    v.powerAt1 = m_powerAt1;
    v.powerAt100 = m_powerAt100;
    v.batteryBackupLightLevel = m_batteryBackupLightLevel;
    // A threshold of 0xFFFF is not written; the condition on the family is the one commStateInZone
    // uses.
    v.isenseWritten = m_isGen3 && !m_isPic5DC00001 && m_isenseThreshold != 0xFFFF;
    v.isenseThreshold = m_isenseThreshold;
    v.lastCommandState = m_lastCommandState;
    v.genOutput = m_EEgenOutput;
    v.genTime = m_EEgenTime;
    v.x = x();
    v.y = y();
}

// Goes through the same Values object as attributesLaterWorker, so writing at once and writing
// later give the same attributes. The version argument has no influence.
bool PMU::toAttributesWorker(QList<Attribute>& out, int)
{
    Values v;
    takeValues(v);
    v.toAttributes(out);
    return true;
}

// The result owns its copies, so changes to the record after this call do not reach the text made
// from it.
std::unique_ptr<KXItem::LaterAttributes> PMU::attributesLaterWorker(int)
{
    auto v = std::make_unique<Values>();
    takeValues(*v);
    return v;
}

// A name set here must also stand in writtenAttributeNames; the reader uses that list to drop old
// copies, which would otherwise compete with the new value on the next save.
void PMU::Values::toAttributesWorker(QList<Attribute>& out) const
{
    out.reserve(out.size() + 64);
    const auto set = [&](const QString& name, const QString& value) { out.append({name, value}); };
    if (!type.isEmpty())
        set(QStringLiteral("type"), type);
    set(QStringLiteral("uuid"), uuid.toString(QUuid::WithBraces));
    set(QStringLiteral("sn"), hexUpper(sn, 8));
    set(QStringLiteral("map_name"), mapName);
    set(QStringLiteral("name"), name);
    set(QStringLiteral("map_zone_id"), hexLower(zoneId, 4));
    set(QStringLiteral("zone_id"), hexLower(zoneId, 4));
    set(QStringLiteral("group_id"), hexLower(groupId, 4));
    set(QStringLiteral("map_daylight"), mapDaylight ? QStringLiteral("1") : QStringLiteral("0"));
    set(QStringLiteral("wsrc"), hexUpper(wsrc, 4));
    set(QStringLiteral("networkid"), networkId);
    set(QStringLiteral("mindim"), hexUpper(minDim, 4));
    set(QStringLiteral("mindelay"), hexUpper(minDelay, 4));
    set(QStringLiteral("active"), hexUpper(active, 4));
    set(QStringLiteral("inactive"), hexUpper(inactive, 4));
    set(QStringLiteral("delay"), hexUpper(delay, 4));
    set(QStringLiteral("rampUpSpeed"), QString::number(rampUpSpeed));
    set(QStringLiteral("rampDownSpeed"), QString::number(rampDownSpeed));
    set(QStringLiteral("description"), description);
    set(QStringLiteral("tbv"), tbv ? QStringLiteral("1") : QStringLiteral("0"));
    set(QStringLiteral("prodcode"), hexUpper(prodCode, 8));
    set(QStringLiteral("hwrev"), hexUpper(hwRev, 8));
    set(QStringLiteral("fwrevdate"), hexUpper(fwRevDate, 12));
    set(QStringLiteral("picfwcode"), hexUpper(picFwCode, 8));
    set(QStringLiteral("wirelessfw"), wirelessFW);
    set(QStringLiteral("wirelessfwcode"), hexUpper(wirelessFwCode, 8));
    set(QStringLiteral("powerfw"), hexUpper(powerFW, 8));
    set(QStringLiteral("powerfwcode"), hexUpper(powerFwCode, 8));
    // The numbering starts at 0 and has no gaps, which the reader needs, as it stops at the first
    // pair that is not there.
    for (quint32 i = 0; i < numLightBars && i < 16; ++i) {
        set(QStringLiteral("lbfw%1").arg(i), hexUpper(lightBarFWVer[i] & 0xFFFFFFFF, 8));
        set(QStringLiteral("lbfwcode%1").arg(i), hexUpper(lightBarFwCode[i] & 0xFFFFFFFF, 8));
    }
    for (quint32 i = 0; i < numBatteries && i < 2; ++i) {
        set(QStringLiteral("batsn%1").arg(i), hexUpper(batterySN[i] & 0xFFFFFFFF, 8));
        set(QStringLiteral("batfw%1").arg(i), hexUpper(batteryFWVer[i] & 0xFFFFFFFF, 8));
    }
    set(QStringLiteral("flags"), QString::number(flags));
    set(QStringLiteral("map_amb_act_lev"), hexUpper(mapAmbActLev, 6));
    set(QStringLiteral("amb_act_lev"), hexUpper(ambActLev, 6));
    set(QStringLiteral("map_amb_inact_lev"), hexUpper(mapAmbInactLev, 6));
    set(QStringLiteral("amb_inact_lev"), hexUpper(ambInactLev, 6));
    set(QStringLiteral("map_amb_env_gain"), hexUpper(mapAmbEnvGain, 6));
    set(QStringLiteral("amb_env_gain"), hexUpper(ambEnvGain, 6));
    set(QStringLiteral("map_amb_off_hyst"), hexUpper(mapAmbOffHyst, 6));
    set(QStringLiteral("amb_off_hyst"), hexUpper(ambOffHyst, 6));
    set(QStringLiteral("map_amb_on_hyst"), hexUpper(mapAmbOnHyst, 6));
    set(QStringLiteral("amb_on_hyst"), hexUpper(ambOnHyst, 6));
    set(QStringLiteral("dh_meter_units"), dhMeterUnits);
    set(QStringLiteral("dh_amb_0"), hexUpper(dhAmb0, 6));
    set(QStringLiteral("dh_amb_1"), hexUpper(dhAmb1, 6));
    set(QStringLiteral("dh_amb_100"), hexUpper(dhAmb100, 6));
    set(QStringLiteral("dh_meter_1"), hexUpper(dhMeter1, 6));
    set(QStringLiteral("dh_meter_100"), hexUpper(dhMeter100, 6));
    set(QStringLiteral("map_dh_active_target_level"), hexUpper(mapDhActiveTargetLevel, 6));
    set(QStringLiteral("dh_active_target_level"), hexUpper(dhActiveTargetLevel, 6));
    set(QStringLiteral("map_dh_inactive_target_level"), hexUpper(mapDhInactiveTargetLevel, 6));
    set(QStringLiteral("dh_inactive_target_level"), hexUpper(dhInactiveTargetLevel, 6));

    if (characterized) {
        set(QStringLiteral("fixture_characterization_uuid"), characterizationUuid.toString(QUuid::WithBraces));
        set(QStringLiteral("ee_dali_mindim"), hexSigned(daliMinDim, 2));
        // Nine values are followed by their sum as a tenth: 1 to 9 are written as
        // "1,2,3,4,5,6,7,8,9,45". The reader refuses another length or a wrong sum. It adds the
        // values cut to 16 bits, so they have to lie between 0 and 65535 to read back.
        if (daliDimCurve.size() == 9) {
            QString curve;
            quint32 sum = 0;
            for (int v : daliDimCurve) {
                curve += QString::number(v) + QLatin1Char(',');
                sum += quint32(v);
            }
            set(QStringLiteral("ee_dali_dim_curve"), curve + QString::number(sum));
        }
    }

    if (daliKind) {
        if (daliChildCount != 0) {
            QString sns, codes;
            // Serials and product codes are matched by position, so both lists are built in one
            // loop and have the same length. Two children give, for example, "04000001,04000002".
            for (unsigned n = 0; n < daliChildCount && n < 16; ++n) {
                if (n > 0) {
                    sns += QLatin1Char(',');
                    codes += QLatin1Char(',');
                }
                sns += hexUpper(daliChildSN[n], 8);
                codes += hexUpper(daliChildProdCode[n], 12);
            }
            set(QStringLiteral("dali_child_ct"), hexLower(daliChildCount, 2));
            set(QStringLiteral("dali_sns"), sns);
            set(QStringLiteral("dali_prod_codes"), codes);
        }
        if (expectedDaliChildCount != 0)
            set(QStringLiteral("expected_dali_child_ct"), hexLower(expectedDaliChildCount, 2));
    }

    set(QStringLiteral("power_meter_method"), hexUpper(powerMeterMethod, 2));
    // Bit 0x20 stands for power data. The reader sets it again as soon as one of the three values
    // is present.
    if (flags & 0x20) {
        // The 0xFFFFFF mark is left out of the file, and the reader turns the absent attribute
        // back into it.
        if (powerAt0 != 0xFFFFFF)
            set(QStringLiteral("power_at_0"), hexUpper(powerAt0, 4));
        if (powerAt1 != 0xFFFFFF)
            set(QStringLiteral("power_at_1"), hexUpper(powerAt1, 4));
        if (powerAt100 != 0xFFFFFF)
            set(QStringLiteral("power_at_100"), hexUpper(powerAt100, 4));
    }
    if (flags & 0x80)
        set(QStringLiteral("battery_backup_light_level"), hexUpper(batteryBackupLightLevel, 4));
    if (isenseWritten)
        set(QStringLiteral("isense_threshold"), hexSigned(isenseThreshold, 4));
    set(QStringLiteral("lcr"), hexSigned(lastCommandState, 1));
    set(QStringLiteral("ee_gen_output"), hexLower(genOutput, 4));
    set(QStringLiteral("ee_gen_time"), hexLower(genTime, 4));
    set(QStringLiteral("x"), QString::number(x, 'f', 2));
    set(QStringLiteral("y"), QString::number(y, 'f', 2));
}

// Converts a level from files up to version 4 to today's scale: first to percent by the old rule,
// then to a device level. m_EEminDim must already be set. The result 0xFFFF means the level is
// unknown.
quint16 PMU::levelFromOldScale(quint16 v, int version) const
{
    const quint64 m = m_EEminDim;
    double p = 0.0;
    if (version == 1) {
        // Version 1 spreads 0 to 32769 over 100 to 0 percent: 0 gives 100, 16384 gives 50 and
        // 0x8001 gives 0.
        p = std::trunc((v / -32769.0 + 1.0) * 100.0);
    } else if (v == 0) {
        p = 100.0;
    } else if (v == 0x8001) {
        p = 0.0;
    } else {
        // A scale of 1 or less has no span to divide by: the level is unknown.
        if (m <= 1 || m == 0xFFFFFFFF)
            return 0xFFFF;
        // Versions 2 to 4 map 1 to m onto 99 to 1 percent. With m at 27648, the value 13825 gives
        // 99 - 49.002, cut to 49; the step below then yields 51/99 of 27648, which is 14242.
        p = std::trunc(99.0 - 98.0 * double(v - 1) / double(m - 1));
    }
    // Needed again here, because version 1 and the two fixed codes reach this point without having
    // looked at the scale.
    if (m == 0xFFFFFFFF)
        return 0xFFFF;
    // Off has its own code, so 0 percent must not go through the formula, which would give a level
    // beyond the scale.
    if (p == 0.0)
        return 0x8001;
    if (p < 0.0)
        return 0;
    const double level = std::trunc((100.0 - p) / 99.0 * double(m));
    // The large constant is 2 to the power of 64. Casting a double outside the range of quint64 is
    // undefined, so this comes before the cast, and the negated test also catches NaN.
    if (!(level >= 0.0) || level >= 18446744073709551616.0)
        return 0xFFFF;
    return quint16(static_cast<quint64>(level) & 0xFFFF);
}

namespace {

// Attribute conversions of the fixture element. The digits alone, as the
// writer writes them, are read here; any other text goes to Qt's parser,
// which gives the same value for them.
bool plainDigits(const QString& t, int base, qsizetype maxDigits, quint64& v)
{
    // The length limit replaces an overflow check: sixteen hexadecimal digits fit in 64 bits. An
    // empty text is refused, and v is written only on success.
    if (t.isEmpty() || t.size() > maxDigits)
        return false;
    quint64 r = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        // 16 is no digit in any base used here, so a character outside the three ranges fails the
        // test below. In base 10 the same test rejects the letters, whose values start at 10.
        unsigned d = 16;
        if (u >= u'0' && u <= u'9')
            d = unsigned(u - u'0');
        else if (u >= u'a' && u <= u'f')
            d = unsigned(u - u'a') + 10;
        else if (u >= u'A' && u <= u'F')
            d = unsigned(u - u'A') + 10;
        if (d >= unsigned(base))
            return false;
        r = r * unsigned(base) + d;
    }
    v = r;
    return true;
}

// Leaves v untouched when the text is no number or exceeds max, so callers can pass a field
// directly. An empty text fails.
bool toHex(const QString& t, quint64& v, quint64 max = ~0ull)
{
    bool ok = true;
    quint64 r = 0;
    if (!plainDigits(t, 16, 16, r))
        r = t.toULongLong(&ok, 16);
    if (!ok || r > max)
        return false;
    v = r;
    return true;
}

bool toSHex32(const QString& t, qint32& v)
{
    quint64 plain = 0;
    // Values from 0x80000000 do not fit a positive qint32. They are left to toInt, which refuses
    // what is out of range, so "FFFFFFFF" is an error here although toHex accepts it.
    if (plainDigits(t, 16, 8, plain) && plain <= 0x7FFFFFFF) {
        v = qint32(plain);
        return true;
    }
    bool ok = false;
    const qint32 r = t.toInt(&ok, 16);
    if (ok)
        v = r;
    return ok;
}

bool toDec32(const QString& t, quint32& v)
{
    quint64 plain = 0;
    // Nine digits is the longest text that always fits 32 bits, 999999999 being below 4294967295.
    // Ten digits go to Qt, which checks for overflow.
    if (plainDigits(t, 10, 9, plain)) {
        v = quint32(plain);
        return true;
    }
    bool ok = false;
    const quint32 r = t.toUInt(&ok, 10);
    if (ok)
        v = r;
    return ok;
}

// Names the writer sets; an old copy of one must never override its new value.
// Numbered names ("lbfw0", "lbfw1", ...), made once.
QStringList numberedNames(const char* pattern, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString::fromLatin1(pattern).arg(i);
    return names;
}

const QStringList& lightBarFirmwareNames()
{
    static const QStringList names = numberedNames("lbfw%1", 16);
    return names;
}

const QStringList& lightBarCodeNames()
{
    static const QStringList names = numberedNames("lbfwcode%1", 16);
    return names;
}

const QStringList& batterySerialNames()
{
    static const QStringList names = numberedNames("batsn%1", 2);
    return names;
}

const QStringList& batteryFirmwareNames()
{
    static const QStringList names = numberedNames("batfw%1", 2);
    return names;
}

// Has to cover the conditional names of the writer too. When a fixture changes and an attribute is
// no longer written, this is what keeps its old text out of the next save.
const QStringList& writtenAttributeNames()
{
    // Made once: every fixture read goes through them.
    static const QStringList all = [] {
        QStringList names = {
            "type", "uuid", "sn", "map_name", "name", "map_zone_id", "zone_id", "group_id", "map_daylight", "wsrc",
            "networkid", "mindim", "mindelay", "active", "inactive", "delay", "rampUpSpeed", "rampDownSpeed",
            "description", "tbv", "prodcode", "hwrev", "fwrevdate", "picfwcode", "wirelessfw", "wirelessfwcode",
            "powerfw", "powerfwcode", "flags", "map_amb_act_lev", "amb_act_lev", "map_amb_inact_lev",
            "amb_inact_lev", "map_amb_env_gain", "amb_env_gain", "map_amb_off_hyst", "amb_off_hyst",
            "map_amb_on_hyst", "amb_on_hyst", "dh_meter_units", "dh_amb_0", "dh_amb_1", "dh_amb_100", "dh_meter_1",
            "dh_meter_100", "map_dh_active_target_level", "dh_active_target_level", "map_dh_inactive_target_level",
            "dh_inactive_target_level", "fixture_characterization_uuid", "ee_dali_mindim", "ee_dali_dim_curve",
            "dali_child_ct", "dali_sns", "dali_prod_codes", "expected_dali_child_ct", "power_meter_method",
            "power_at_0", "power_at_1", "power_at_100", "battery_backup_light_level", "isense_threshold", "lcr",
            "ee_gen_output", "ee_gen_time", "x", "y"};
        for (int i = 0; i < 16; ++i)
            names << lightBarFirmwareNames().at(i) << lightBarCodeNames().at(i);
        for (int i = 0; i < 2; ++i)
            names << batterySerialNames().at(i) << batteryFirmwareNames().at(i);
        return names;
    }();
    return all;
}

} // namespace

// Fills the record from the element's attributes, accepting older versions by converting or
// defaulting what they lack. The order is binding: the scale comes before the levels, the codes
// before the family flags, and the flags before the version 7 values and the encryption test. An
// early return leaves the record partly filled, so a record that did not return Success should not
// be used.
RVOpenStatus PMU::fromDomElementWorker(RVModel* model, int version, bool merge)
{
    static const char* const fn = "virtual RVOpenStatus PMU::fromDomElementWorker(RVModel*, int, bool)";
    const auto fail = [&](const QString& name, const QString& text) {
        KXDebug(100, fn) << ("Couldn't convert " + name + " from").toLatin1().constData() << text;
        return refuse(name, text);
    };
    // Values parsed on the spot are read in place; the texts kept are copied.
    const auto take = [&](const char* name, const char* fallback = "") {
        return getTransientAttribute(QLatin1StringView(name), QLatin1StringView(fallback));
    };
    const auto keep = [&](const char* name) { return getAttribute(QLatin1StringView(name)); };
    const auto has = [&](const char* name) { return hasAttribute(QLatin1StringView(name)); };
    quint64 v = 0;
    QString t;
    m_readProblem.clear();

    take("type");
    m_uuid = QUuid(take("uuid").trimmed());
    if (model && model->getPMUbyUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << m_uuid;
        m_readProblem = QStringLiteral("uuid %1 already in the map").arg(m_uuid.toString());
        return RVOpenStatus::MergeConflict;
    }
    t = take("sn");
    if (!toHex(t, v))
        return fail("sn", t);
    m_EEsn = v;
    // Serial 0 is exempt, so several records without a serial number can stand in one map. Without
    // a model neither duplicate test is made.
    if (model && m_EEsn != 0 && model->getPMUbySN(m_EEsn)) {
        KXDebug(100, fn) << "Item SN already exists" << hexLower(m_EEsn, 8);
        m_readProblem = QStringLiteral("sn %1 already in the map").arg(hexLower(m_EEsn, 8));
        return RVOpenStatus::MergeConflict;
    }
    m_EEname = keep("name").left(32);
    // Version 1 has a single name, which serves as both, and no zone, which 0xFFFF stands for.
    if (version == 1) {
        m_mapName = m_EEname;
        m_zoneId = 0xFFFF;
    } else {
        m_mapName = keep("map_name").left(32);
        t = take("map_zone_id");
        // The limit makes sure the cast to 16 bits loses nothing; a larger number is refused and
        // not cut.
        if (!toHex(t, v, 0xFFFF))
            return fail("map_zone_id", t);
        m_zoneId = quint16(v);
    }
    if (has("group_id")) {
        t = take("group_id");
        if (!toHex(t, v, 0xFFFF))
            return fail("group_id", t);
        m_groupId = quint16(v);
    }

    QString zoneNetworkId;
    if (model) {
        // In a merge the incoming zones have new ids, so the fixture's zone id must be translated.
        // Ids listed as skipped keep their number.
        const bool renumber = merge && !model->m_mergeSkippedZoneIds.contains(m_zoneId);
        if (renumber) {
            for (RVZone* z : model->m_zones) {
                if (z->m_incomingZoneId == m_zoneId) {
                    KXDebug(100, fn) << "Merging changed pmu zoneId from" << uint(m_zoneId) << "to new id"
                                     << uint(z->m_zoneId);
                    m_zoneId = z->m_zoneId;
                    // Needed for more than speed: m_zoneId has just changed, and going on would
                    // compare later zones with the new id and could translate it twice.
                    break;
                }
            }
        }
        if (RVZone* zone = model->getRVZonebyID(m_zoneId)) {
            // Kept for the encryption test at the end, which looks at the zone's network and not
            // at this record's own m_networkId.
            zoneNetworkId = zone->m_networkId;
        } else if (renumber) {
            // A fixture without a zone is an error only when its id had to be translated; in a
            // plain load it is accepted.
            KXDebug(100, fn) << "Failed to find zone" << uint(m_zoneId) << "for item" << getEESNStr();
            m_readProblem = QStringLiteral("no zone %1 for map_zone_id").arg(uint(m_zoneId));
            return RVOpenStatus::MergeConflict;
        }
    }

    if (has("wsrc")) {
        t = take("wsrc");
        if (!toHex(t, v, 0xFFFF))
            return fail("wsrc", t);
        m_wsrc = quint16(v);
    }
    if (version >= 7) {
        m_networkId = keep("networkid");
    } else {
        quint64 panid = 0, chmask = 0;
        t = take("panid");
        if (!toHex(t, panid))
            return fail("panid", t);
        t = take("chmask");
        if (!toHex(t, chmask))
            return fail("chmask", t);
        // Both at 0 means the fixture has no network. Any other pair must resolve to a group and
        // frequency, from which the id is then built, or the load ends.
        if (panid == 0 && chmask == 0) {
            m_networkId.clear();
        } else {
            quint32 group = 0, freq = 0;
            bool encrypted = false;
            if (!RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted)) {
                m_readProblem = QStringLiteral("no network for panid %1 and chmask %2")
                                    .arg(hexLower(panid, 4), hexLower(chmask, 8));
                return RVOpenStatus::ContentError;
            }
            m_networkId = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
        }
    }
    if (version <= 3) {
        // These versions get a fixed scale. It must be in place before the levels are read, since
        // levelFromOldScale calculates with it.
        m_EEminDim = 0x6C00;
        m_minDelay = 30;
    } else {
        if (has("mindim")) {
            t = take("mindim");
            if (!toHex(t, v))
                return fail("mindim", t);
            m_EEminDim = v;
        }
        m_minDelay = 30;
        // Unlike the other numbers around it, an unreadable mindelay does not end the load; the
        // default of 30 stays.
        if (has("mindelay") && toHex(take("mindelay"), v))
            m_minDelay = v;
    }
    t = take("active");
    if (!toHex(t, v, 0xFFFF))
        return fail("active", t);
    // Up to version 4 the stored level is on the old scale. Converting a newer one would change a
    // level that is already right.
    m_EEactive = version <= 4 ? levelFromOldScale(quint16(v), version) : quint16(v);
    t = take("inactive");
    if (!toHex(t, v, 0xFFFF))
        return fail("inactive", t);
    m_EEinactive = version <= 4 ? levelFromOldScale(quint16(v), version) : quint16(v);
    t = take("delay");
    if (!toHex(t, v, 0xFFFF))
        return fail("delay", t);
    m_EEdelay = quint16(v);
    if (has("rampUpSpeed")) {
        t = take("rampUpSpeed");
        if (!toDec32(t, m_EErampUpSpeed))
            return fail("rampUpSpeed", t);
    }
    if (has("rampDownSpeed")) {
        t = take("rampDownSpeed");
        if (!toDec32(t, m_EErampDownSpeed))
            return fail("rampDownSpeed", t);
    }
    m_description = keep("description");
    t = take("tbv");
    m_tbv = version != 1 && t == QLatin1String("1");

    if (version <= 4) {
        // Files up to version 4 name no product, so a fixed one is assumed, and prodCodeWasUpdated
        // below derives the family from it. Firmware words of 0 mean unknown.
        m_EEprodCode = 0x526C01;
        m_EEhwRev = 0x801;
        m_EEfwRevDate = m_EEpicFwCode = m_EEwirelessFwCode = m_EEpowerFW = m_EEpowerFwCode = 0;
        m_EEwirelessFW.clear();
    } else {
        t = take("prodcode");
        if (!toHex(t, m_EEprodCode))
            return fail("prodcode", t);
        if (has("hwrev")) {
            t = take("hwrev");
            if (!toHex(t, m_EEhwRev))
                return fail("hwrev", t);
        }
        if (has("fwrevdate")) {
            t = take("fwrevdate");
            if (!toHex(t, m_EEfwRevDate))
                return fail("fwrevdate", t);
        }
        const auto optionalHex = [&](const char* name, quint64& field) {
            // Cleared first, so an absent attribute reads as 0; an absent hwrev or fwrevdate
            // leaves its field as it was.
            field = 0;
            if (!has(name))
                return true;
            t = take(name);
            return toHex(t, field);
        };
        if (!optionalHex("picfwcode", m_EEpicFwCode))
            return fail("picfwcode", t);
        m_EEwirelessFW = keep("wirelessfw");
        if (!optionalHex("wirelessfwcode", m_EEwirelessFwCode))
            return fail("wirelessfwcode", t);
        t = take("powerfw");
        m_EEpowerFW = 0;
        // An empty text is accepted as 0, whereas optionalHex refuses an attribute that is present
        // but empty.
        if (!t.isEmpty() && !toHex(t, m_EEpowerFW))
            return fail("powerfw", t);
        if (!optionalHex("powerfwcode", m_EEpowerFwCode))
            return fail("powerfwcode", t);
    }
    // Comes after the serial, product and firmware codes, which it reads, and before the light
    // bars are counted, because it can set m_numLightBars itself.
    prodCodeWasUpdated();

    // Light bars and batteries: numbered pairs up to the first one missing.
    const auto readPairs = [&](const QStringList& first, const QStringList& second, quint64* a, quint64* b,
                               quint32 max, quint32& count, const char* what) {
        count = 0;
        while (count < max) {
            const QString& n1 = first.at(count);
            const QString& n2 = second.at(count);
            // A pair counts only when both names are there: lbfw0, lbfwcode0 and lbfw1 without
            // lbfwcode1 give one light bar. The loop bound keeps the count within the arrays.
            if (!hasAttribute(n1) || !hasAttribute(n2))
                break;
            quint64* fields[2] = {&a[count], &b[count]};
            const QString names[2] = {n1, n2};
            for (int k = 0; k < 2; ++k) {
                const QString text = getTransientAttribute(names[k]);
                quint64 value = 0;
                if (!toHex(text, value)) {
                    KXDebug(100, fn) << "Couldn't convert" << names[k] << text;
                    m_readProblem = QStringLiteral("bad %1 \"%2\"").arg(names[k], text);
                    return false;
                }
                // A value that is too large is logged and cut, not refused: 0x100000005 is stored
                // as 5.
                if (value > 0xFFFFFFFF)
                    KXDebug(100, fn) << "Word size too large for" << names[k] << text << "(masking)";
                *fields[k] = value & 0xFFFFFFFF;
            }
            ++count;
        }
        KXDebug(900, fn) << "Found elements for" << count << what;
        return true;
    };
    if (!readPairs(lightBarFirmwareNames(), lightBarCodeNames(), m_EELightBarFWVer, m_EELightBarFwCode, 16,
                   m_numLightBars, "lightbars"))
        return RVOpenStatus::ContentError;
    if (!readPairs(batterySerialNames(), batteryFirmwareNames(), m_EEBatterySN, m_EEBatteryFWVer, 2, m_numBatteries,
                   "batteries"))
        return RVOpenStatus::ContentError;

    t = take("flags");
    if (!t.isEmpty()) {
        qint32 f = 0;
        bool ok = false;
        f = t.toInt(&ok, 10);
        if (!ok)
            return fail("flags", t);
        // Must happen before readVersion7Values, which adds bit 0x20 for power data; assigned
        // later, this would wipe that bit out.
        m_flags = quint32(f);
    }
    m_mapDaylight = take("map_daylight") == QLatin1String("1");

    if (version >= 7) {
        const RVOpenStatus s = readVersion7Values();
        if (s != RVOpenStatus::Success)
            return s;
    }

    if (!readPosition(*this))
        return RVOpenStatus::ContentError;
    if (has("lcr")) {
        t = take("lcr");
        if (!toSHex32(t, m_lastCommandState))
            return fail("lcr", t);
    } else {
        m_lastCommandState = 0;
    }
    // A load turns these states into success, as it does when lcr is absent. State 3 survives, so
    // a failed command still shows as comm state 4 after the map is opened again.
    if (m_lastCommandState == 0 || m_lastCommandState == 1 || m_lastCommandState == 4)
        m_lastCommandState = 2;
    qint32 s32 = 0;
    if (has("ee_gen_output")) {
        t = take("ee_gen_output");
        if (!toSHex32(t, s32))
            return fail("ee_gen_output", t);
        m_EEgenOutput = quint32(s32);
    }
    if (has("ee_gen_time")) {
        t = take("ee_gen_time");
        if (!toSHex32(t, s32))
            return fail("ee_gen_time", t);
        m_EEgenTime = quint32(s32);
    }

    // Old copies of written attributes (zone_id among them) would replace the
    // current values on the next save: drop them.
    dropAttributes(writtenAttributeNames());

    // Placed at the end because supportsEncryption depends on the serial, the firmware word and
    // the family flags read above.
    if (model && model->m_encryptionEnabled && !supportsEncryption())
        return RVOpenStatus::EncryptionNotSupported;
    if (model && RVNetwork::isEncrypted(zoneNetworkId) != model->m_encryptionEnabled) {
        m_readProblem = QStringLiteral("zone network \"%1\" against the map's encryption").arg(zoneNetworkId);
        return RVOpenStatus::EncryptionMismatch;
    }
    return RVOpenStatus::Success;
}

// Reads the values that exist from version 7 on. The ambient and dh numbers are tolerant: text
// that cannot be read leaves the field alone or falls back to its partner. From the DALI child
// count onwards, a number that cannot be read ends the load.
RVOpenStatus PMU::readVersion7Values()
{
    static const char* const fn = "virtual RVOpenStatus PMU::fromDomElementWorker(RVModel*, int, bool)";
    const auto fail = [&](const QString& name, const QString& text) {
        KXDebug(100, fn) << ("Couldn't convert " + name + " from").toLatin1().constData() << text;
        m_readProblem = QStringLiteral("bad %1 \"%2\"").arg(name, text);
        return RVOpenStatus::ContentError;
    };
    const auto take = [&](const char* name) { return getTransientAttribute(QLatin1StringView(name)); };
    const auto has = [&](const char* name) { return hasAttribute(QLatin1StringView(name)); };
    // Silent hex: 0xFFFFFFFF reads as 0, otherwise the low 32 bits.
    const auto silent = [&](const char* name, quint32& out) {
        quint64 v = 0;
        if (!toHex(take(name), v))
            return false;
        out = v == 0xFFFFFFFF ? 0 : quint32(v);
        return true;
    };
    // The map's value is read first, and the device's value stands in when the map has none, so a
    // file without the wanted value does not show a difference.
    const auto pair = [&](const char* mapName, const char* eeName, quint32& mapField, quint32& eeField) {
        const bool mapOk = silent(mapName, mapField);
        quint32 ee = 0;
        if (silent(eeName, ee)) {
            eeField = ee;
            if (!mapOk)
                mapField = ee;
        }
    };
    pair("map_amb_act_lev", "amb_act_lev", m_mapAmbActLev, m_EEAmbActLev);
    pair("map_amb_inact_lev", "amb_inact_lev", m_mapAmbInactLev, m_EEAmbInactLev);
    pair("map_amb_env_gain", "amb_env_gain", m_mapAmbEnvGain, m_EEAmbientEnvironmentGain);
    // Read ahead of the hysteresis values, which are calculated from these two when the sensor is
    // calibrated.
    silent("dh_amb_0", m_dhAmb0);
    silent("dh_amb_1", m_dhAmb1);

    quint32 value = 0;
    bool mapOk = silent("map_amb_on_hyst", value);
    if (mapOk) {
        // On a calibrated sensor 0xFFFFFF asks for a value derived from the two ambient readings,
        // at least 100: readings of 50 and 400 give 350, and 50 and 90 give 100.
        if (ambientSensorCalibrated() && value == 0xFFFFFF) {
            const quint32 span = m_dhAmb1 - m_dhAmb0;
            value = span > 100 ? span : 100;
        }
        m_mapAmbOnHyst = value;
    }
    quint32 ee = 0;
    if (silent("amb_on_hyst", ee)) {
        m_EEAmbOnHyst = ee;
        if (!mapOk)
            m_mapAmbOnHyst = ee;
    }
    mapOk = silent("map_amb_off_hyst", value);
    if (mapOk) {
        // Here the stored number is replaced unless it is 0xFFFFFF: an on value of 350 and a gain
        // of 20 give 430. Both must be final by now, so the on hysteresis and the gain are read
        // before this.
        if (ambientSensorCalibrated() && value != 0xFFFFFF)
            value = m_mapAmbOnHyst + 4 * m_mapAmbEnvGain;
        m_mapAmbOffHyst = value;
    }
    if (silent("amb_off_hyst", ee)) {
        m_EEAmbOffHyst = ee;
        if (!mapOk)
            m_mapAmbOffHyst = ee;
    }
    m_dhMeterUnits = getAttribute(QLatin1StringView("dh_meter_units"));
    silent("dh_amb_100", m_dhAmb100);
    silent("dh_meter_1", m_dhMeter1);
    silent("dh_meter_100", m_dhMeter100);
    pair("map_dh_active_target_level", "dh_active_target_level", m_mapDhActiveTargetLevel, m_EEDhActiveTargetLevel);
    pair("map_dh_inactive_target_level", "dh_inactive_target_level", m_mapDhInactiveTargetLevel,
         m_EEDhInactiveTargetLevel);

    QString t;
    quint64 v = 0;
    if (has("dali_child_ct")) {
        t = take("dali_child_ct");
        if (!toHex(t, v, 0xFFFFFFFF))
            return fail("dali_child_ct", t);
        // Has to precede the two lists, whose entries are kept only for indexes below the count.
        setDaliChildCount(quint8(v & 0xFF));
        const auto list = [&](const char* name, quint64 max, auto store) {
            if (!has(name))
                return true;
            t = take(name);
            const QStringList parts = t.split(QLatin1Char(','));
            for (int i = 0; i < parts.size(); ++i) {
                // An empty part still takes up its position: in "04000001,,04000003" the second
                // serial goes to child 2, and child 1 keeps what it had.
                if (parts[i].isEmpty())
                    continue;
                quint64 item = 0;
                if (!toHex(parts[i], item, max))
                    return false;
                if (i < m_daliChildCount)
                    store(i, item);
            }
            return true;
        };
        if (!list("dali_sns", 0xFFFFFFFF, [&](int i, quint64 item) { m_daliChildSN[i] = quint32(item); }))
            return fail("dali_sns", t);
        if (!list("dali_prod_codes", ~0ull, [&](int i, quint64 item) { m_daliChildProdCode[i] = item; }))
            return fail("dali_prod_codes", t);
    }
    if (has("expected_dali_child_ct")) {
        t = take("expected_dali_child_ct");
        if (!toHex(t, v, 0xFFFFFFFF))
            return fail("expected_dali_child_ct", t);
        m_expectedDaliChildCount = quint8(v & 0xFF);
    }
    if (has("fixture_characterization_uuid"))
        m_fixtureCharacterizationUuid = QUuid(take("fixture_characterization_uuid").trimmed());
    if (has("ee_dali_mindim")) {
        t = take("ee_dali_mindim");
        if (!toHex(t, v, 0xFFFFFFFF))
            return fail("ee_dali_mindim", t);
        m_EEDaliMinDim = qint32(v & 0xFFFF);
    }
    if (has("ee_dali_dim_curve")) {
        const QString curve = take("ee_dali_dim_curve");
        // Set in advance so that each failing return below leaves the text behind; it is cleared
        // again once the checksum matches.
        m_readProblem = QStringLiteral("bad ee_dali_dim_curve \"%1\"").arg(curve);
        const QStringList parts = curve.split(QLatin1Char(','));
        if (parts.size() != 10) {
            KXDebug(100, fn) << "ee_dali_dim_curve did not contain 10 elements";
            return RVOpenStatus::ContentError;
        }
        m_EEDaliDimCurve.clear();
        quint32 sum = 0;
        quint32 item = 0;
        for (int i = 0; i < 9; ++i) {
            if (!toDec32(parts[i], item)) {
                KXDebug(1, fn) << i << "failed conversion";
                return RVOpenStatus::ContentError;
            }
            // The value is stored and added in the same 16-bit form, so the sum covers exactly
            // what is kept.
            m_EEDaliDimCurve << int(item & 0xFFFF);
            sum += item & 0xFFFF;
        }
        if (!toDec32(parts[9], item)) {
            KXDebug(1, fn) << "Checksum failed conversion";
            return RVOpenStatus::ContentError;
        }
        if (item != sum) {
            KXDebug(1, fn) << "Checksum failed";
            return RVOpenStatus::ContentError;
        }
        m_readProblem.clear();
    }
    t = take("power_meter_method");
    if (t.isEmpty()) {
        // 0xFF marks an unknown method, which commStateInZone reports as state 3 for a fixture
        // that supports calibration.
        m_powerMeterMethod = 0xFF;
    } else {
        qint32 method = 0;
        if (!toSHex32(t, method))
            return fail("power_meter_method", t);
        m_powerMeterMethod = quint8(method & 0xFF);
    }
    const auto power = [&](const char* name, quint32& field) {
        t = take(name);
        // Both spellings of an absent value become the 24-bit mark 0xFFFFFF that
        // needsKXACalibration and the writer test for.
        if (t.isEmpty() || t == QLatin1String("FFFFFFFF")) {
            field = 0xFFFFFF;
            return true;
        }
        if (!toHex(t, v))
            return false;
        field = quint32(v);
        // A real value switches on bit 0x20; without it the writer would leave the power values
        // out of the next save.
        if (field != 0xFFFFFF)
            m_flags |= 0x20;
        return true;
    };
    if (!power("power_at_0", m_powerAt0))
        return fail("power_at_0", t);
    if (!power("power_at_1", m_powerAt1))
        return fail("power_at_1", t);
    if (!power("power_at_100", m_powerAt100))
        return fail("power_at_100", t);
    if (has("battery_backup_light_level")) {
        t = take("battery_backup_light_level");
        if (!toHex(t, v, 0xFFFFFFFF))
            return fail("battery_backup_light_level", t);
        m_batteryBackupLightLevel = quint32(v);
    }
    if (has("isense_threshold")) {
        t = take("isense_threshold");
        if (!toSHex32(t, m_isenseThreshold))
            return fail("isense_threshold", t);
    }
    return RVOpenStatus::Success;
}
