/*
 * Turns a network id such as B03E into its PAN ids, channel mask and frequency, and turns PAN id
 * and mask pairs back into group and index. Id text is parsed in one place, groupAndFreqFromNwid,
 * and the conversions that take text start from that parse. A record keeps just the group, the
 * index and the encryption flag, and rebuilds its id text from them on demand. The keys sit in one
 * static list shared by all records, which loadEncryptionKeys fills and the frequency index
 * selects from.
 */
#include "rvnetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

#include "kxdebug.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

constexpr RVFreqInfo freqEntry(quint32 f)
{
    // The index runs against the channel number: f = 1 gives channel 26 at 2405 + 5 * 15 = 2480
    // MHz, and f = 16 gives channel 11 at 2405 MHz. Index 0 needs its own case, because the
    // formula would yield channel 27, above the band's last channel 26.
    return f == 0 ? RVFreqInfo{0, 0, 0}
                  : RVFreqInfo{quint64(1) << (27 - f), 2405 + 5 * (27 - f - 11), 27 - f};
}

constexpr quint64 kFactoryPanid = 0x00000000DECAFBADULL;
constexpr quint16 kFactoryShortPanid = 0xE89D;
constexpr quint32 kFactoryFreq = 7;
constexpr quint64 kPanidBase = 0x0050C2BDAF000000ULL;
constexpr quint64 kEncryptedBit = 0x8000;
constexpr int kKeyCount = 17;
const QString kZeroKey(32, QLatin1Char('0'));

bool validGroup(quint32 g)
{
    // Groups 1 to 8 print as A to H and 26 as Z. The parser tests for the same letters, so both
    // have to change together.
    return (g >= 1 && g <= 8) || g == 26;
}

bool validFreq(quint32 f)
{
    return f >= 1 && f <= 16;
}

bool isFactory(quint32 g, quint32 f)
{
    return g == 0 && f == kFactoryFreq;
}

QStringList zeroKeys()
{
    return QStringList(kKeyCount, kZeroKey);
}

bool isHexKey(const QString& s)
{
    if (s.size() != 32)
        return false;
    for (QChar c : s) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

}  // namespace

const RVFreqInfo freqInfo[17] = {
    freqEntry(0),  freqEntry(1),  freqEntry(2),  freqEntry(3),  freqEntry(4),  freqEntry(5),
    freqEntry(6),  freqEntry(7),  freqEntry(8),  freqEntry(9),  freqEntry(10), freqEntry(11),
    freqEntry(12), freqEntry(13), freqEntry(14), freqEntry(15), freqEntry(16),
};

const QString RVNetwork::s_FactoryDefaultNwidStr = QStringLiteral("Factory Default Network");
// Dynamic initialisation within one source file runs from top to bottom, so kZeroKey has to stay
// above this line; otherwise zeroKeys() would copy a string that is not yet constructed.
QStringList RVNetwork::s_EncryptionKeys = zeroKeys();

RVNetwork::RVNetwork() = default;
RVNetwork::~RVNetwork() = default;

quint64 RVNetwork::panid() const
{
    return panidFromNwid(nwid());
}

quint64 RVNetwork::chmask() const
{
    return chmaskFromNwid(nwid());
}

quint32 RVNetwork::mHz() const
{
    return mHzFromGroupAndFreq(m_groupNumber, m_freqIndex);
}

bool RVNetwork::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("networkid"), nwid());
    element.setAttribute(QStringLiteral("description"), m_description);
    if (!m_gatewayUuid.isNull())
        element.setAttribute(QStringLiteral("gateway_uuid"), m_gatewayUuid.toString());
    return true;
}

RVOpenStatus RVNetwork::fromDomElementWorker(RVModel* model, int, bool)
{
    QString id = getAttribute(QStringLiteral("networkid"));
    // validNwid may rewrite id in place, for example "5" to "A05", and the comparison with the
    // zones' ids below needs that rewritten form.
    if (!validNwid(id))
        return kxopenstatus::ContentError;
    if (!groupAndFreqFromNwid(id, &m_groupNumber, &m_freqIndex, &m_encrypted))
        return kxopenstatus::ContentError;
    m_description = getAttribute(QStringLiteral("description"));
    m_gatewayUuid = QUuid(getAttribute(QStringLiteral("gateway_uuid")));
    if (!model || !model->getGatewaybyUUID(m_gatewayUuid))
        m_gatewayUuid = QUuid();
    // Without a known gateway, the network is kept only if some zone uses it, so the zones must be
    // in the model before this runs. With a null model neither condition can hold and the item is
    // ignored.
    if (m_gatewayUuid.isNull()) {
        bool used = false;
        if (model) {
            for (const RVZone* z : std::as_const(model->m_zones))
                used = used || z->m_networkId == id;
        }
        if (!used)
            return kxopenstatus::IgnoreItem;
    }
    return kxopenstatus::Success;
}

// Accepts the factory text, or a letter, a decimal index from 1 to 16 and an optional E: "Z16E"
// gives group 26, index 16, encrypted. The group and freq outputs are written only on success,
// whereas *encrypted may already have changed when the call fails.
bool RVNetwork::groupAndFreqFromNwid(QString nwid, quint32* group, quint32* freq, bool* encrypted)
{
    if (!group || !freq)
        return false;
    if (nwid == s_FactoryDefaultNwidStr) {
        *group = 0;
        *freq = kFactoryFreq;
        if (encrypted)
            *encrypted = false;
        return true;
    }
    if (nwid.endsWith(u'E')) {
        // A caller that passes no encrypted pointer could not tell B03E from B03, so the encrypted
        // form is refused instead of being reported as a plain one.
        if (!encrypted)
            return false;
        *encrypted = true;
        nwid.chop(1);
    } else if (encrypted) {
        *encrypted = false;
    }
    if (nwid.isEmpty())
        return false;
    const QChar letter = nwid.at(0);
    if (!((letter >= u'A' && letter <= u'H') || letter == u'Z'))
        return false;
    const QString digits = nwid.mid(1);
    // toUInt alone would take a sign, spaces or a leading "+".
    if (digits.isEmpty())
        return false;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    const uint f = digits.toUInt(&ok, 10);
    if (!ok || !validFreq(f))
        return false;
    *group = quint32(letter.unicode()) - 64;
    *freq = f;
    return true;
}

// Ids in letter form pass unchanged, while plain decimal ones are rewritten in place: "5" becomes
// "A05", "0" becomes the factory text, and "17" is refused because A17 is out of range.
bool RVNetwork::validNwid(QString& nwid)
{
    quint32 g = 0;
    quint32 f = 0;
    bool e = false;
    if (groupAndFreqFromNwid(nwid, &g, &f, &e))
        return true;
    if (nwid.isEmpty())
        return false;
    for (QChar c : nwid) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    const uint n = nwid.toUInt(&ok, 10);
    if (!ok)
        return false;
    if (n == 0) {
        nwid = s_FactoryDefaultNwidStr;
        return true;
    }
    const QString candidate = QStringLiteral("A%1").arg(n, 2, 10, QLatin1Char('0'));
    if (!groupAndFreqFromNwid(candidate, &g, &f, &e))
        return false;
    nwid = candidate;
    return true;
}

QString RVNetwork::nwidFromGroupAndFreq(quint32 group, quint32 freq, bool encrypted)
{
    // This test must come before the range checks, since group 0 fails validGroup. A new record
    // with group 0 and index 0 is not the factory pair and prints as UNKNOWN.
    if (isFactory(group, freq))
        return s_FactoryDefaultNwidStr;
    if (!validGroup(group) || !validFreq(freq))
        return QCoreApplication::translate("RVNetwork", "UNKNOWN");
    QString id = QChar(char16_t(64 + group)) + QStringLiteral("%1").arg(freq, 2, 10, QLatin1Char('0'));
    if (encrypted)
        id += u'E';
    return id;
}

bool RVNetwork::isEncrypted(QString nwid)
{
    return nwid.endsWith(u'E');
}

quint64 RVNetwork::panidFromNwid(QString nwid)
{
    quint32 g = 0;
    quint32 f = 0;
    bool e = false;
    if (!groupAndFreqFromNwid(nwid, &g, &f, &e))
        return 0;
    if (g == 0)
        return f == kFactoryFreq ? kFactoryPanid : 0;
    if (!validGroup(g) || !validFreq(f))
        return 0;
    // Below the fixed prefix, the low 16 bits hold the encryption bit, the group less one and the
    // index: B03E gives 0x8000 + 0x0100 + 0x03 = 0x8103. groupAndFreqFromPanidAndChmask undoes
    // this layout, so the two must change together.
    return kPanidBase + quint64(g - 1) * 256 + f + (e ? kEncryptedBit : 0);
}

quint64 RVNetwork::chmaskFromNwid(QString nwid)
{
    quint32 g = 0;
    quint32 f = 0;
    bool e = false;
    if (!groupAndFreqFromNwid(nwid, &g, &f, &e))
        return 0;
    if (isFactory(g, f))
        return freqInfo[kFactoryFreq].chmask;
    if (!validGroup(g) || !validFreq(f))
        return 0;
    // The group and encryption play no part in the mask: A03 and B03E both get bit 24.
    return freqInfo[f].chmask;
}

quint32 RVNetwork::mHzFromGroupAndFreq(quint32 group, quint32 freq)
{
    if (group == 0)
        return freq == kFactoryFreq ? freqInfo[kFactoryFreq].mHz : 0;
    if (!validGroup(group) || !validFreq(freq))
        return 0;
    return freqInfo[freq].mHz;
}

bool RVNetwork::shortPanIDFromGroupAndFreq(quint32 group, quint32 freq, bool encrypted, quint16* shortPanId)
{
    if (!shortPanId)
        return false;
    if (isFactory(group, freq)) {
        *shortPanId = kFactoryShortPanid;
        return true;
    }
    // The short id uses the group number itself, not the number less one as in the extended id:
    // group 2 with index 3 gives 0x0203, or 0x8203 when encrypted.
    quint16 v = quint16((group * 256 + freq) & 0xFFFF);
    if (encrypted)
        v ^= 0x8000;
    *shortPanId = v;
    return true;
}

bool RVNetwork::groupAndFreqFromPanidAndChmask(quint64 panid, quint64 chmask, quint32* group, quint32* freq,
                                               bool* encrypted)
{
    if (!group || !freq)
        return false;
    if (panid == kFactoryPanid && chmask == freqInfo[kFactoryFreq].chmask) {
        *group = 0;
        *freq = kFactoryFreq;
        if (encrypted)
            *encrypted = false;
        return true;
    }
    if ((panid >> 16) != (kPanidBase >> 16))
        return false;
    if (encrypted) {
        *encrypted = (panid & kEncryptedBit) != 0;
        // The bit shares a byte with the group, so it has to be cleared before the group is read.
        // If no pointer is passed it stays set, the group byte is then at least 0x80, and the test
        // below refuses the network.
        panid &= ~kEncryptedBit;
    }
    const quint32 groupByte = quint32((panid >> 8) & 0xFF);
    if (groupByte > 7 && groupByte != 25)
        return false;
    const quint32 f = quint32(panid & 0xFF);
    // The mask must confirm the index: index 3, for instance, is accepted only with the mask 1 <<
    // 24.
    if (!validFreq(f) || chmask != freqInfo[f].chmask)
        return false;
    *group = groupByte + 1;
    *freq = f;
    return true;
}

QString RVNetwork::getPanVariantString(quint64 panid, quint16 shortPanId)
{
    quint16 expected = kFactoryShortPanid;
    if (panid != kFactoryPanid) {
        // Adding one to the upper byte turns the extended form into the short one. The encryption
        // bit carries through, so 0x8103 becomes 0x8203, the same value shortPanIDFromGroupAndFreq
        // builds.
        const quint16 high = quint16((((panid >> 8) & 0xFF) + 1) & 0xFF);
        expected = quint16((high << 8) | (panid & 0xFF));
    }
    if (shortPanId == expected)
        return QString();
    return QStringLiteral("%1").arg(shortPanId, 4, 16, QLatin1Char('0'));
}

QString RVNetwork::defaultEncryptionKeysPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Vantora Software/network_keys");
}

bool RVNetwork::loadEncryptionKeys(const QString& path)
{
    static const char* const fn = "static bool RVNetwork::loadEncryptionKeys(const QString&)";
    // Clearing the list first means that a refusal at any point below leaves no keys from an
    // earlier load.
    s_EncryptionKeys = zeroKeys();

    QFile file(path);
    if (!file.exists()) {
        KXDebug(1, fn) << "No network key file" << QDir::toNativeSeparators(path)
                         << "- encrypted networks are not available";
        return false;
    }
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A single permission bit for group or others is enough to refuse, and the check comes before
    // the file is opened.
    if (file.permissions() & open) {
        KXDebug(1, fn) << "Refusing network key file" << QDir::toNativeSeparators(path)
                         << "- other users can access it; make it readable by its owner only (chmod 600)";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KXDebug(1, fn) << "Cannot read network key file" << QDir::toNativeSeparators(path) << "-"
                         << file.errorString();
        return false;
    }

    // The placeholder takes index 0, so the first key in the file lands at index 1 and list
    // positions equal frequency indexes.
    QStringList keys{kZeroKey};
    int lineNo = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        ++lineNo;
        if (line.isEmpty())
            continue;
        // The size includes the placeholder: after the sixteenth key it is 17, and one more key is
        // refused here. Too few keys are caught after the loop. Blank lines are skipped but still
        // counted, so the logged number matches the file.
        if (!isHexKey(line) || keys.size() >= kKeyCount) {
            KXDebug(1, fn) << "Refusing network key file" << QDir::toNativeSeparators(path) << "- line"
                             << lineNo << "is not one key of 32 hexadecimal digits or is one too many";
            return false;
        }
        keys.append(line.toUpper());
    }
    if (keys.size() != kKeyCount) {
        KXDebug(1, fn) << "Refusing network key file" << QDir::toNativeSeparators(path) << "- it holds"
                         << int(keys.size() - 1) << "keys instead of 16";
        return false;
    }
    s_EncryptionKeys = keys;
    KXDebug(300, fn) << "Network keys loaded from" << QDir::toNativeSeparators(path);
    return true;
}

bool RVNetwork::hasEncryptionKey(quint32 freq)
{
    // Keys are looked up by frequency index alone, so A05 and B05 share entry 5. Index 0, which
    // the factory id never uses, is rejected before the list is read.
    return freq >= 1 && freq < quint32(s_EncryptionKeys.size()) && s_EncryptionKeys.at(int(freq)) != kZeroKey;
}
