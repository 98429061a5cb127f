#include "platformmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <new>
#include <vector>

#include <zlib.h>

#include "kxdebug.h"

QString g_platformmap_release;
QString g_firmware_codes_release;
QString g_fixture_characterizations_release;
QString g_gtins_release;
unsigned int g_platformmap_checksum = 0;

QMutex g_platformmap_platform_mutex;
QMutex g_firmware_code_mutex;
QMutex g_gtin_mutex;

static std::vector<platform> platforms;
static unsigned int num_platforms = 0;
static std::vector<Firmware_Code_Item> Firmware_Code_Items;
static unsigned int num_Firmware_Code_Items = 0;
static std::vector<GTIN_Item> GTIN_Items;
static unsigned int num_GTIN_Items = 0;

static QString s_bundledFolder;

static const char* const kFixturesFile = "fixtures.xml";
static const char* const kFirmwareCodesFile = "firmware_codes.xml";
static const char* const kCharacterizationsFile = "kx_fixture_characterizations.kxfc";
static const char* const kGtinsFile = "gtins.xml";

static QString hex8(unsigned int v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

static QString hex0x8(unsigned int v)
{
    return QStringLiteral("0x") + hex8(v);
}

// ---------------------------------------------------------------- attributes

static bool getUIntByChildTag(const QDomElement& e, const char* name, unsigned int& out,
                              unsigned int = 0, unsigned int = 0)
{
    const QString text = e.attribute(QString::fromLatin1(name));
    if (text.isEmpty())
        return true;
    bool ok = false;
    const unsigned int v = text.toUInt(&ok, 0);
    if (!ok) {
        out = 0;
        KXDebug(100, Q_FUNC_INFO) << "Bogus value" << text;
        return true;
    }
    out = v;
    KXDebug(1000, Q_FUNC_INFO) << name << "OK" << v;
    return false;
}

static bool getStringByChildTag(const QDomElement& e, const char* name, QString& out, bool = false)
{
    out = e.attribute(QString::fromLatin1(name));
    if (out.isEmpty()) {
        KXDebug(100, Q_FUNC_INFO) << "Found no attribute named" << name;
        return true;
    }
    KXDebug(1000, Q_FUNC_INFO) << name << "OK";
    return false;
}

static bool getDoubleByChildTag(const QDomElement& e, const char* name, double& out)
{
    const QString text = e.attribute(QString::fromLatin1(name));
    if (text.isEmpty())
        return true;
    bool ok = false;
    out = text.toDouble(&ok);
    if (!ok) {
        out = 0.0;
        KXDebug(100, Q_FUNC_INFO) << "Bogus tag" << name << "double value" << text;
        return true;
    }
    KXDebug(1000, Q_FUNC_INFO) << name << "OK";
    return false;
}

// ---------------------------------------------------------------- folders

void platformmap_set_bundled_folder(const QString& folder)
{
    s_bundledFolder = folder;
}

QString platformmap_get_bundled_file_path(const QString& name, int)
{
    QString folder = s_bundledFolder;
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources");
    return QFileInfo(folder + QLatin1Char('/') + name).absoluteFilePath();
}

QString platformmap_create_application_data_location_if_necessary()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        KXDebug(1, Q_FUNC_INFO) << "Unable to create" << QStringLiteral("Fieldwright");
        return QString();
    }
    const QString folder = base + QStringLiteral("/Fieldwright");
    if (QFileInfo(folder).isDir())
        return folder;
    // The generic data folder itself may be missing on a fresh account.
    if (QDir().mkpath(folder)) {
        KXDebug(1, Q_FUNC_INFO) << "Created" << folder;
        return folder;
    }
    KXDebug(1, Q_FUNC_INFO) << "Unable to create" << folder;
    return QString();
}

static bool isDecimal(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool platformmap_release_is_older(const QString& release, const QString& than)
{
    if (isDecimal(release) && isDecimal(than)) {
        auto strip = [](const QString& s) {
            qsizetype i = 0;
            while (i + 1 < s.size() && s[i] == QLatin1Char('0'))
                ++i;
            return s.mid(i);
        };
        const QString a = strip(release);
        const QString b = strip(than);
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
    return QString::compare(release, than, Qt::CaseSensitive) < 0;
}

QString platformmap_get_release(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KXDebug(1, Q_FUNC_INFO) << "Failed to open file" << path << "Error:" << int(file.error())
                                << file.errorString();
        return QStringLiteral("0");
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            const QString release = xml.attributes().value(QLatin1String("release")).toString();
            if (!release.isEmpty())
                return release;
        }
    }
    if (xml.hasError())
        KXDebug(1, Q_FUNC_INFO) << "XML parsing error:" << xml.errorString();
    file.close();
    return QStringLiteral("0");
}

QString platformmap_get_path_to_data_file(const QString& name, unsigned int)
{
    const QString folder = platformmap_create_application_data_location_if_necessary();
    // Without the folder there is nothing to refresh, and no file at "/" + name.
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + name;
    const QString bundled = platformmap_get_bundled_file_path(name);

    const QString userRelease = platformmap_get_release(path);
    const QString bundledRelease = platformmap_get_release(bundled);
    KXDebug(500, Q_FUNC_INFO) << "User's  file release:" << userRelease;
    KXDebug(500, Q_FUNC_INFO) << "Bundled file release:" << bundledRelease;

    if (platformmap_release_is_older(userRelease, bundledRelease)) {
        if (QFileInfo::exists(bundled)) {
            if (QFileInfo::exists(path) && !QFile::remove(path))
                KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to delete old file at:" << path;
            QFile src(bundled);
            if (src.copy(path)) {
                // A shipped copy may be read-only; the update service replaces this one.
                QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
                KXDebug(100, Q_FUNC_INFO) << "Bundled file moved to:" << path;
            } else {
                KXDebug(100, Q_FUNC_INFO) << "Error:" << src.errorString();
                KXDebug(100, Q_FUNC_INFO) << "Error:" << int(src.error());
                KXDebug(100, Q_FUNC_INFO) << "Bug: Failed to move bundled file to:" << path;
            }
        } else {
            KXDebug(1, Q_FUNC_INFO) << "BUG: Bundled file not found at:" << bundled;
        }
    }
    return path;
}

bool platformmap_init(unsigned int)
{
    using Loader = bool (*)(const QString&);
    static const struct
    {
        const char* name;
        Loader load;
    } files[] = {
        {kFixturesFile, platformmap_load_fixtures_file},
        {kFirmwareCodesFile, platformmap_load_firmware_codes_file},
        {kCharacterizationsFile, platformmap_load_fixture_characterizations_file},
        {kGtinsFile, platformmap_load_gtins_file},
    };
    for (const auto& f : files) {
        const QString path = platformmap_get_path_to_data_file(QString::fromLatin1(f.name));
        if (path.isEmpty() || f.load(path))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- file frame

namespace {

struct FileKind
{
    const char* pathLabel;
    const char* rootTag;
    const char* missingRoot;
    QString* release;
    bool checksum;
};

const QRegularExpression& checksumRE()
{
    static const QRegularExpression re(QStringLiteral("checksum=\"(0x[0-9A-F]{8})\""));
    return re;
}

}  // namespace

// Reads the file twice: whole into a document, then by lines for the line
// limit and, in fixtures.xml, the CRC. True on failure; the root on success.
static bool loadFrame(const QString& path, const FileKind& kind, QDomElement& root)
{
    KXDebug(200, Q_FUNC_INFO) << kind.pathLabel << QFileInfo(path).absoluteFilePath();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        KXDebug(100, Q_FUNC_INFO) << path << "file open failed";
        return true;
    }

    QDomDocument doc;
    QString err;
    int line = 0;
    int col = 0;
    if (!doc.setContent(&file, &err, &line, &col)) {
        KXDebug(100, Q_FUNC_INFO) << "doc.setContent failed" << err << "(line" << line << ", col" << col << ")";
        return true;
    }

    file.seek(0);
    char buf[1024];
    bool checksumFound = false;
    unsigned long crc = crc32(0L, Z_NULL, 0);
    unsigned long long total = 0;
    for (;;) {
        const qint64 n = file.readLine(buf, sizeof buf);
        if (n <= 0) {
            if (!file.atEnd()) {
                KXDebug(100, Q_FUNC_INFO) << "Error reading file";
                return true;
            }
            break;
        }
        total += quint64(n);
        KXDebug(1000, Q_FUNC_INFO) << "Read" << n << QByteArray(buf, int(n));
        if (buf[n - 1] != '\n') {
            KXDebug(100, Q_FUNC_INFO) << "File line too long";
            return true;
        }
        if (!kind.checksum)
            continue;
        const QString text = QString::fromLatin1(buf, n);
        const QRegularExpressionMatch m = checksumRE().match(text);
        if (m.hasMatch()) {
            if (checksumFound) {
                KXDebug(100, Q_FUNC_INFO) << "Multiple checksums found";
                return true;
            }
            checksumFound = true;
            bool ok = false;
            const unsigned int declared = m.captured(1).mid(2).toUInt(&ok, 16);
            if (!ok) {
                KXDebug(100, Q_FUNC_INFO) << "Bogus checksum" << m.captured(1);
                return true;
            }
            g_platformmap_checksum = declared;
            memcpy(buf + m.capturedStart(1), "0xDEADBEEF", 10);
            KXDebug(200, Q_FUNC_INFO) << "Fixed" << n << QByteArray(buf, int(n));
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf), uInt(n));
    }
    if (kind.checksum) {
        if (!checksumFound) {
            KXDebug(100, Q_FUNC_INFO) << "No checksum found in fixtures file";
            return true;
        }
        if (crc != g_platformmap_checksum) {
            KXDebug(100, Q_FUNC_INFO) << "Fixtures file CRC" << hex8(unsigned(crc)) << "incorrect (expecting"
                                      << hex8(g_platformmap_checksum) << ") len=" << total;
            return true;
        }
    }
    file.close();
    KXDebug(200, Q_FUNC_INFO) << "DOM load succeeded.";

    root = doc.documentElement();
    if (root.tagName() != QLatin1String(kind.rootTag)) {
        KXDebug(100, Q_FUNC_INFO) << kind.missingRoot;
        return true;
    }

    const QString versionText = root.attribute(QStringLiteral("version"));
    bool ok = false;
    const unsigned int version = versionText.toUInt(&ok, 10);
    if (versionText.isEmpty() || !ok) {
        KXDebug(100, Q_FUNC_INFO) << "Bogus version" << versionText;
        return true;
    }
    if (version != 1) {
        KXDebug(100, Q_FUNC_INFO) << "Unsupported version" << version;
        return true;
    }
    KXDebug(200, Q_FUNC_INFO) << "Version" << 1;

    *kind.release = root.attribute(QStringLiteral("release"));
    if (kind.release->isEmpty()) {
        KXDebug(100, Q_FUNC_INFO) << "Bogus release";
        return true;
    }
    KXDebug(200, Q_FUNC_INFO) << "Release" << *kind.release;
    return false;
}

// Walks the root's children; parseRow gets each row element and is true when it failed.
template <typename ParseRow>
static bool loadRows(const QDomElement& root, const char* rowTag, ParseRow parseRow)
{
    if (!root.hasChildNodes()) {
        KXDebug(100, Q_FUNC_INFO) << "No child nodes";
        return false;
    }
    bool failed = false;
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isComment())
            continue;
        if (!n.isElement()) {
            KXDebug(100, Q_FUNC_INFO) << "Couldn't parse node as element";
            failed = true;
            continue;
        }
        const QDomElement e = n.toElement();
        if (e.tagName() != QLatin1String(rowTag)) {
            KXDebug(100, Q_FUNC_INFO) << "Ignoring unknown element tag" << e.tagName();
            continue;
        }
        if (parseRow(e))
            failed = true;
    }
    return failed;
}

template <typename T>
static bool appendRow(std::vector<T>& table, unsigned int& count, const T& row, const char* message)
{
    try {
        table.push_back(row);
    } catch (const std::bad_alloc&) {
        KXDebug(100, Q_FUNC_INFO) << message;
        return true;
    }
    count = unsigned(table.size());
    return false;
}

static void logReturn(bool failed)
{
    KXDebug(100, Q_FUNC_INFO) << "Returning" << (failed ? "error" : "OK");
}

// ---------------------------------------------------------------- loaders

bool platformmap_load_fixtures_file(const QString& path)
{
    platforms.clear();
    num_platforms = 0;
    const FileKind kind{"Fixtures file path:", "fixtures", "Can't find fixtures element",
                        &g_platformmap_release, true};
    QDomElement root;
    if (loadFrame(path, kind, root))
        return true;

    static const QRegularExpression revRegExp(QStringLiteral("-\\d\\d$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const bool failed = loadRows(root, "f", [](const QDomElement& e) {
        platform p;
        if (getUIntByChildTag(e, "p", p.prodCodeReg)) {
            KXDebug(100, Q_FUNC_INFO) << "Bogus prodcodeReg" << e.attribute(QStringLiteral("p"));
            return true;
        }
        KXDebug(1000, Q_FUNC_INFO) << "prodcodeReg" << hex0x8(p.prodCodeReg) << "OK";
        if (getStringByChildTag(e, "t", p.type) || getStringByChildTag(e, "n", p.name)
            || getStringByChildTag(e, "w", p.wirelessType) || getUIntByChildTag(e, "b", p.lightbars)
            || getUIntByChildTag(e, "m", p.minDim) || getDoubleByChildTag(e, "p0", p.p0)
            || getDoubleByChildTag(e, "p1", p.p1) || getDoubleByChildTag(e, "p100", p.p100)
            || getUIntByChildTag(e, "l", p.overTempThresholdLow)
            || getUIntByChildTag(e, "h", p.overTempThresholdHigh)
            || getUIntByChildTag(e, "d", p.overTempDimmingLimit)
            || getUIntByChildTag(e, "i", p.iSenseThreshold)) {
            KXDebug(100, Q_FUNC_INFO) << "Bad child";
            return true;
        }
        if (revRegExp.match(p.name).hasMatch())
            p.name.chop(3);
        return appendRow(platforms, num_platforms, p, "Error allocating space for platforms");
    });
    for (const platform& p : platforms)
        KXDebug(1000, Q_FUNC_INFO) << hex0x8(p.prodCodeReg) << p.type << p.name << p.wirelessType << p.lightbars
                                   << p.minDim << p.p0 << p.p1 << p.p100 << p.overTempThresholdLow
                                   << p.overTempThresholdHigh << p.overTempDimmingLimit << p.iSenseThreshold;
    logReturn(failed);
    return failed;
}

bool platformmap_load_firmware_codes_file(const QString& path)
{
    Firmware_Code_Items.clear();
    num_Firmware_Code_Items = 0;
    const FileKind kind{"Firmware codes file path:", "firmware_codes", "Can't find firmware_codes element",
                        &g_firmware_codes_release, false};
    QDomElement root;
    if (loadFrame(path, kind, root))
        return true;

    QSet<unsigned int> seen;
    const bool failed = loadRows(root, "fc", [&seen](const QDomElement& e) {
        Firmware_Code_Item item;
        if (getUIntByChildTag(e, "code", item.code)) {
            KXDebug(100, Q_FUNC_INFO) << "Bogus code" << hex0x8(item.code);
            return true;
        }
        KXDebug(1000, Q_FUNC_INFO) << "prodcode" << hex0x8(item.code) << "OK";
        if (getStringByChildTag(e, "type", item.type) || getStringByChildTag(e, "target", item.target)) {
            KXDebug(100, Q_FUNC_INFO) << "Bad child Firmware_Code_Item";
            return true;
        }
        bool rowFailed = false;
        if (seen.contains(item.code)) {
            KXDebug(100, Q_FUNC_INFO) << "Duplicate prodcode" << hex0x8(item.code);
            rowFailed = true;
        }
        seen.insert(item.code);
        if (appendRow(Firmware_Code_Items, num_Firmware_Code_Items, item,
                      "Error allocating space for Firmware_Code_Items"))
            rowFailed = true;
        return rowFailed;
    });
    for (const Firmware_Code_Item& i : Firmware_Code_Items)
        KXDebug(1000, Q_FUNC_INFO) << hex0x8(i.code) << i.type << i.target;
    logReturn(failed);
    return failed;
}

bool platformmap_load_fixture_characterizations_file(const QString& path)
{
    const FileKind kind{"Fixture Characterizations file path:", "KXFC", "Can't find KXFC element",
                        &g_fixture_characterizations_release, false};
    QDomElement root;
    return loadFrame(path, kind, root);
}

bool platformmap_load_gtins_file(const QString& path)
{
    GTIN_Items.clear();
    num_GTIN_Items = 0;
    const FileKind kind{"GTINs file path:", "gtins", "Can't find gtins element", &g_gtins_release, false};
    QDomElement root;
    if (loadFrame(path, kind, root))
        return true;

    const bool failed = loadRows(root, "gtin", [](const QDomElement& e) {
        GTIN_Item item;
        if (getStringByChildTag(e, "code_str", item.code_str)) {
            KXDebug(100, Q_FUNC_INFO) << "Bogus code" << item.code_str;
            return true;
        }
        if (getStringByChildTag(e, "name", item.name)) {
            KXDebug(100, Q_FUNC_INFO) << "Bogus name" << item.name;
            return true;
        }
        if (getUIntByChildTag(e, "power_meter_method", item.power_meter_method)) {
            KXDebug(100, Q_FUNC_INFO) << "Bogus power_meter_method" << item.power_meter_method;
            return true;
        }
        return appendRow(GTIN_Items, num_GTIN_Items, item, "Error allocating space for GTIN_Items");
    });
    for (const GTIN_Item& i : GTIN_Items)
        KXDebug(1000, Q_FUNC_INFO) << i.code_str << i.name << i.power_meter_method;
    logReturn(failed);
    return failed;
}

// ---------------------------------------------------------------- lookups

static QString nonexistentCode(unsigned int v)
{
    return QStringLiteral("ERROR Nonexistent product code 0x%1").arg(v, 8, 16, QLatin1Char('0'));
}

bool platformmap_get_platform(platform& out, unsigned int prodCodeReg, QString* error)
{
    QMutexLocker lock(&g_platformmap_platform_mutex);
    for (unsigned int i = 0; i < num_platforms; ++i) {
        if (platforms[i].prodCodeReg == prodCodeReg) {
            out = platforms[i];
            return true;
        }
    }
    if (error)
        *error = nonexistentCode(prodCodeReg);
    return false;
}

bool platformmap_get_platform_by_index(platform& out, unsigned int index)
{
    QMutexLocker lock(&g_platformmap_platform_mutex);
    if (index >= num_platforms)
        return false;
    out = platforms[index];
    return true;
}

bool platformmap_get_firmware_code_item(Firmware_Code_Item& out, unsigned int code, QString* error)
{
    QMutexLocker lock(&g_firmware_code_mutex);
    for (unsigned int i = 0; i < num_Firmware_Code_Items; ++i) {
        if (Firmware_Code_Items[i].code == code) {
            out = Firmware_Code_Items[i];
            return true;
        }
    }
    if (error)
        *error = nonexistentCode(code);
    return false;
}

bool platformmap_get_firmware_code_by_index(Firmware_Code_Item& out, unsigned int index)
{
    QMutexLocker lock(&g_firmware_code_mutex);
    if (index >= num_Firmware_Code_Items)
        return false;
    out = Firmware_Code_Items[index];
    return true;
}

bool platformmap_get_gtin_item(GTIN_Item& out, const QString& gtin, QString* error)
{
    QMutexLocker lock(&g_gtin_mutex);
    for (unsigned int i = 0; i < num_GTIN_Items; ++i) {
        if (GTIN_Items[i].code_str == gtin) {
            out = GTIN_Items[i];
            return true;
        }
    }
    if (error)
        *error = QStringLiteral("ERROR Nonexistent gtin code %1").arg(gtin);
    return false;
}

bool platformmap_get_productCodeStr(QString& out, unsigned int prodCodeReg, QString* error)
{
    platform p;
    if (!platformmap_get_platform(p, prodCodeReg, error))
        return false;
    out = p.name + QLatin1Char('-') + QString::number(prodCodeReg & 0xFF);
    return true;
}

unsigned int platformmap_get_prodCodeRegVal(const QString& name, const QString& revision)
{
    QMutexLocker lock(&g_platformmap_platform_mutex);
    bool ok = false;
    const int rev = revision.toInt(&ok, 10);
    if (!ok || rev < 0 || rev > 255) {
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Error converting product revision %1").arg(revision);
        return 0;
    }
    for (unsigned int i = 0; i < num_platforms; ++i) {
        if (platforms[i].name == name && (platforms[i].prodCodeReg & 0xFF) == unsigned(rev))
            return platforms[i].prodCodeReg;
    }
    KXDebug(100, Q_FUNC_INFO) << QStringLiteral("ERROR: no product matching %1-%2").arg(name, revision);
    return 0;
}
