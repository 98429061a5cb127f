/*
 * Turns a JSON file of service values into one process-wide set that the lookups search. Parsing
 * fills a local object and hands it over only when the whole file is valid. Loading then swaps
 * that object in under the mutex, and the first use of the instance loads the bundled file if
 * nothing was loaded before.
 */
#include "wqlservicedata.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include "kxdebug.h"
#include "platformmap.h"

namespace {

QMutex s_lock;
WqlServiceData s_data;
bool s_loaded = false;

// A value that is not a JSON string reads as empty text and is refused. With max 0xFFFF, "0xB10D"
// gives 0xB10D, while "0x1B10D" is out of range.
bool hexNumber(const QJsonValue& v, quint32 max, quint32& out)
{
    bool ok = false;
    QString text = v.toString();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    const qulonglong n = text.toULongLong(&ok, 16);
    if (!ok || text.isEmpty() || n > max)
        return false;
    out = quint32(n);
    return true;
}

bool hexBytes(const QJsonValue& v, int size, QByteArray& out)
{
    const QString text = v.toString();
    if (text.size() != 2 * size)
        return false;
    // fromHex skips characters that are not hex digits, so they have to be refused beforehand.
    for (QChar c : text)
        if (!isxdigit(c.toLatin1()))
            return false;
    out = QByteArray::fromHex(text.toLatin1());
    return out.size() == size;
}

}  // namespace

// One bad entry rejects the whole file and leaves out untouched. A missing array counts as an
// empty list, but the guard word is required.
bool WqlServiceData::parse(const QByteArray& json, WqlServiceData& out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    WqlServiceData d;
    quint32 guard = 0;
    if (!hexNumber(root.value(QLatin1String("lightBarGuard")), 0xFFFF, guard))
        return false;
    d.lightBarGuard = quint16(guard);
    for (const QJsonValue& v : root.value(QLatin1String("wqlModels")).toArray()) {
        const QJsonObject o = v.toObject();
        Model m;
        m.name = o.value(QLatin1String("name")).toString();
        m.group = o.value(QLatin1String("group")).toInt();
        if (m.name.isEmpty() || m.group < 1 || m.group > 3
            || !hexNumber(o.value(QLatin1String("code")), 0xFFFFFF, m.code))
            return false;
        d.models << m;
    }
    for (const QJsonValue& v : root.value(QLatin1String("pgeRepairs")).toArray()) {
        const QJsonObject o = v.toObject();
        PgeRepair r;
        if (!hexNumber(o.value(QLatin1String("prodCode")), 0xFFFFFFFF, r.prodCode)
            || !hexBytes(o.value(QLatin1String("bank2At3")), 10, r.bank2At3)
            || !hexBytes(o.value(QLatin1String("bank2At13")), 5, r.bank2At13))
            return false;
        d.pgeRepairs << r;
    }
    out = d;
    return true;
}

bool WqlServiceData::load(const QString& path)
{
    QFile f(path);
    WqlServiceData d;
    const bool ok = f.open(QIODevice::ReadOnly) && parse(f.readAll(), d);
    if (!ok)
        KXDebug(1, "bool WqlServiceData::load(const QString&)") << "Cannot read the WQL service data" << path;
    QMutexLocker locker(&s_lock);
    s_data = ok ? d : WqlServiceData();
    // Set after a failure too, so instance() then returns the empty data and does not read the
    // file again.
    s_loaded = true;
    return ok;
}

const WqlServiceData& WqlServiceData::instance()
{
    {
        // The inner block releases the mutex before load() locks it again; QMutex is not
        // recursive, so holding it would deadlock.
        QMutexLocker locker(&s_lock);
        if (s_loaded)
            return s_data;
    }
    load(platformmap_get_bundled_file_path(QStringLiteral("wql_service.json")));
    return s_data;
}

// The result points into this object's list, so it is valid only while that list is unchanged.
const WqlServiceData::PgeRepair* WqlServiceData::pgeRepair(quint32 prodCode) const
{
    for (const PgeRepair& r : pgeRepairs)
        if (r.prodCode == prodCode)
            return &r;
    return nullptr;
}

// 0 cannot be mistaken for a parsed group, as parse() accepts only 1 to 3.
int WqlServiceData::groupOf(quint32 code) const
{
    for (const Model& m : models)
        if (m.code == code)
            return m.group;
    return 0;
}
