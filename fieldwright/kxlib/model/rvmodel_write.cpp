// The map file writer, saving, the temporary copy and paring of RVModel.

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <functional>
#include <memory>

#include "fixturecharacterization.h"
#include "gateway.h"
#include "group.h"
#include "keypad.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "levkeypad.h"
#include "mapbackgroundimage.h"
#include "mapxmlwriter.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensorgroup.h"
#include "unknownitem.h"

namespace {

// Right/bottom-inclusive union where a zero-size side is a special case.
void combineRect(QRectF& bounds, QRectF rect)
{
    // Negative sizes are turned round: (5,5,-3,2) becomes (2,5,3,2). A rect is skipped only if
    // both sides are zero, so a vertical line of width 0 still counts.
    rect = rect.normalized();
    if (rect.width() == 0 && rect.height() == 0)
        return;
    // Bounds without a size are replaced, not extended, so their own position does not pull the
    // result towards it.
    if (bounds.width() == 0 && bounds.height() == 0) {
        bounds = rect;
        return;
    }
    const double left = qMin(bounds.left(), rect.left());
    const double top = qMin(bounds.top(), rect.top());
    const double right = qMax(bounds.right(), rect.right());
    const double bottom = qMax(bounds.bottom(), rect.bottom());
    // Bounds (0,0,10,5) and a line (20,2,0,8) give right 20 and bottom 10, so the result is
    // (0,0,20,10).
    bounds = QRectF(left, top, right - left, bottom - top);
}

// Four digits are a minimum: 26 gives 001a, while 0x12345 keeps its five digits.
QString hex4(quint32 v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

// A QDomElement is a handle to a shared node, so appending to the by-value parent changes the
// caller's element.
void appendText(QDomDocument& doc, QDomElement parent, const QString& tag, const QString& text)
{
    QDomElement e = doc.createElement(tag);
    e.appendChild(doc.createTextNode(text));
    parent.appendChild(e);
}

const QDateTime s_processStart = QDateTime::currentDateTimeUtc();

// A save killed part way leaves its "<name>.XXXXXX" copy beside the map (with
// the site's secrets when it has a site configuration). Copies from before
// this process began are stale; one a save running now writes is not.
void removeStaleCopies(const QString& path)
{
    const QFileInfo map(path);
    const QDir dir = map.absoluteDir();
    // Hidden is needed for a map whose own name begins with a dot, since its copies are then
    // hidden files too.
    const QStringList names = dir.entryList({map.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QFileInfo copy(dir.filePath(name));
        // Both tests must hold: the copy belongs to the effective user and was last modified
        // before this process started.
        if (copy.ownerId() == ::geteuid() && copy.lastModified().toUTC() < s_processStart) {
            KXDebug(100, "removeStaleCopies") << "Removing stale copy" << copy.filePath();
            QFile::remove(copy.filePath());
        }
    }
}

// The new name is on disk only once its folder is.
void syncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Neither this failure nor that of fsync fails the save: the new file already has its name,
    // only its survival of a power loss is less certain.
    if (fd < 0)
        return;
    if (::fsync(fd) != 0)
        KXDebug(1, "syncFolder") << "fsync of" << folder << "failed";
    ::close(fd);
}

// Owner-only permissions for map copies that carry the site's secrets.
void restrictToOwner(QFileDevice& file)
{
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

// Widens the bounds to take in one point. From (0,0,0,0) the point (-5,30) gives left -5, top 0,
// right 0 and bottom 30, stored as (-5,0,5,30). Unlike combineRect, it keeps the position of
// bounds that have no size yet.
void RVModel::updateMapBounds(double x, double y)
{
    const double left = qMin(m_mapBounds.left(), x);
    const double top = qMin(m_mapBounds.top(), y);
    const double right = qMax(m_mapBounds.left() + m_mapBounds.width(), x);
    const double bottom = qMax(m_mapBounds.top() + m_mapBounds.height(), y);
    m_mapBounds = QRectF(left, top, right - left, bottom - top);
}

// Lets writeMapFile place the held elements of one tag where live records of that tag belong.
void RVModel::writeHeldElements(QDomDocument& doc, MapXmlWriter& out, const QString& tag, int version) const
{
    for (UnknownItem* held : m_heldElements) {
        if (held->m_tag != tag)
            continue;
        QDomElement e = doc.createElement(tag);
        held->toDomElement(e, version);
        out.writeElement(e);
    }
}

// The text holds the rest of the map even when the status is DataDropped. The version is a lower
// limit, since writeMapFile raises it to m_mapVersion if that is higher.
RVModel::RVSaveStatus RVModel::getModelAsXMLDocument(QString& text, int version)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    MapXmlWriter out(&buffer);
    const RVSaveStatus status = writeMapFile(out, version);
    out.flush();
    text = QString::fromUtf8(buffer.data());
    return status;
}

// Each record is built as an element of its own and written at once: the
// whole document is never held.
RVModel::RVSaveStatus RVModel::writeMapFile(MapXmlWriter& out, int version)
{
    // Held until the return, so that the paring, the bounds and the records are covered by one
    // lock.
    QMutexLocker recordsLocked(&m_recordLock);
    RVSaveStatus status = RVSaveStatus::Success;
    // The bounds are built anew by each write and complete only after all records and items, which
    // is why the background images that carry them come last.
    m_mapBounds = QRectF(0, 0, 0, 0);
    // A map is not written below its own version: with 13 asked for and m_mapVersion at 15, the
    // root and the records get 15.
    const int written = qMax(version, int(m_mapVersion));

    QDomDocument doc;
    out.writeDocType(QStringLiteral("KXML"));
    out.startRoot(QStringLiteral("KXML"),
                  {{QStringLiteral("version"), QString::number(written)},
                   {QStringLiteral("timestamp"),
                    QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                        QStringLiteral("Z-00:00")}});
    auto writeOut = [&](const QDomElement& e) { out.writeElement(e); };

    QDomElement creator = doc.createElement(QStringLiteral("Creator"));
    appendText(doc, creator, QStringLiteral("Application"), m_mapCreator.m_application);
    appendText(doc, creator, QStringLiteral("AppVersion"), m_mapCreator.m_applicationVersion);
    appendText(doc, creator, QStringLiteral("Library"), m_mapCreator.m_library);
    appendText(doc, creator, QStringLiteral("LibVersion"), m_mapCreator.m_libraryVersion);
    appendText(doc, creator, QStringLiteral("User"), m_mapCreator.m_user);
    writeOut(creator);

    if (m_mapEditor.m_name != QLatin1String("Unknown")) {
        QDomElement editor = doc.createElement(QStringLiteral("Editor"));
        appendText(doc, editor, QStringLiteral("Name"), m_mapEditor.m_name);
        appendText(doc, editor, QStringLiteral("Email"), m_mapEditor.m_email);
        appendText(doc, editor, QStringLiteral("Phone"), m_mapEditor.m_phone);
        writeOut(editor);
    }
    // save() chooses owner-only permissions by this same flag, so a change of this condition must
    // be matched there.
    if (m_siteConfigurationSet) {
        QDomElement config = doc.createElement(QStringLiteral("SiteConfiguration"));
        m_siteConfiguration.toDomElement(doc, config);
        writeOut(config);
    }
    QDomElement scale = doc.createElement(QStringLiteral("WorldScale"));
    m_worldScale.toDomElement(doc, scale);
    writeOut(scale);

    QDomElement encryption = doc.createElement(QStringLiteral("Encryption"));
    encryption.setAttribute(QStringLiteral("enabled"),
                            m_encryptionEnabled ? QStringLiteral("yes") : QStringLiteral("no"));
    writeOut(encryption);
    QDomElement generator = doc.createElement(QStringLiteral("GeneratorMode"));
    generator.setAttribute(QStringLiteral("level"), hex4(m_generatorModeLevel));
    generator.setAttribute(QStringLiteral("time"), hex4(m_generatorModeTime));
    writeOut(generator);

    QList<KXItem::Attribute> attributes;
    // Writes one record by one of three routes: values kept for later, an attribute list, or a DOM
    // element. A null record or a failed conversion sets DataDropped and the write goes on.
    // Nothing sets status back, so one lost record marks the whole result.
    auto writeRecord = [&](KXItem* record, const QString& tag) {
        if (record && record->writesAttributeList()) {
            // A copy written later takes the record's values now, its text then.
            if (out.keepsAttributeElements()) {
                // A null result means that the record has no deferred form; it then takes the
                // immediate route below.
                if (std::unique_ptr<KXItem::LaterAttributes> later = record->attributesLater(written)) {
                    out.writeElement(tag, std::move(later), record->text());
                    return;
                }
            }
            // One list serves all records, so without the clear a record would also carry the
            // attributes of the one before.
            attributes.clear();
            if (record->toAttributes(attributes, written))
                out.writeElement(tag, attributes, record->text());
            else
                status = RVSaveStatus::DataDropped;
            return;
        }
        QDomElement e = doc.createElement(tag);
        if (record && record->toDomElement(e, written))
            writeOut(e);
        else
            status = RVSaveStatus::DataDropped;
    };

    // Writing changes the model: unused characterizations are deleted here and unused sensor
    // groups below, before their lists go out. Pointers to them kept elsewhere are invalid
    // afterwards.
    pareFixtureCharacterizations();
    for (auto* c : m_fixtureCharacterizations)
        writeRecord(c, FixtureCharacterization::getXmlTag());
    pareUnusedSensorGroups();

    for (auto* r : m_rules)
        writeRecord(r, RVRule::getXmlTag());
    for (auto* r : m_rooms)
        writeRecord(r, RVRoom::getXmlTag());
    for (auto* g : m_groups)
        writeRecord(g, Group::getXmlTag());
    for (auto* z : m_zones)
        writeRecord(z, RVZone::getXmlTag());
    for (auto* p : m_pmus) {
        updateMapBounds(p->x(), p->y());
        writeRecord(p, PMU::getXmlTag());
    }
    for (auto* g : m_gateways) {
        updateMapBounds(g->x(), g->y());
        // Gateways of other types widen the bounds but stay out of the file, and this does not
        // count as dropped data.
        if (g->m_type == Gateway::TypeEther || g->m_type == Gateway::TypeTCPEmber)
            writeRecord(g, Gateway::getXmlTag());
    }
    for (auto* n : m_networks)
        writeRecord(n, RVNetwork::getXmlTag());
    for (auto* k : m_keypads) {
        updateMapBounds(k->x(), k->y());
        writeRecord(k, Keypad::getXmlTag());
    }
    for (auto* k : m_levKeypads) {
        updateMapBounds(k->x(), k->y());
        writeRecord(k, LevKeypad::getXmlTag());
    }
    // These gateways, the meters and the sensors all go out under the Sensor tag, so the tag alone
    // does not tell them apart.
    for (auto* g : m_mbGateways) {
        updateMapBounds(g->x(), g->y());
        writeRecord(g, Sensor::getXmlTag());
    }
    for (auto* m : m_meters) {
        updateMapBounds(m->x(), m->y());
        writeRecord(m, Sensor::getXmlTag());
    }
    for (auto* g : m_sensorGroups)
        writeRecord(g, SensorGroup::getXmlTag());
    for (auto* s : m_sensors) {
        updateMapBounds(s->x(), s->y());
        writeRecord(s, Sensor::getXmlTag());
    }
    // Held elements follow the live items of their tag and go out even if the item list is empty.
    // Items have an extent and so use combineRect; records with a mere position use
    // updateMapBounds.
    auto writeItems = [&](const QList<MapItem*>& items, const QString& tag) {
        for (MapItem* item : items) {
            combineRect(m_mapBounds, kxServices().itemRect(item));
            writeRecord(kxServices().itemRecord(item), tag);
        }
        writeHeldElements(doc, out, tag, written);
    };
    writeItems(m_lines, QStringLiteral("MapItemLine"));
    writeItems(m_rects, QStringLiteral("MapItemRect"));
    writeItems(m_texts, QStringLiteral("MapItemText"));

    if (!m_pathPoints.isEmpty()) {
        QString points;
        bool complete = true;
        for (int n = 1; n <= m_pathPoints.size(); ++n) {
            MapItem* point = m_pathPoints.at(n - 1);
            // Indexes count from 1 and must match the list position: a second point with index 3
            // stops the loop at n = 2. The path is then left out as a whole, not cut short.
            if (kxServices().itemPointIndex(point) != n) {
                KXDebug(1, Q_FUNC_INFO) << "BUG: Saving PathPoints failed: index != index. This is NOT SUPPOSED TO HAPPEN";
                status = RVSaveStatus::DataDropped;
                complete = false;
                break;
            }
            const QPointF pos = kxServices().itemPos(point);
            updateMapBounds(pos.x(), pos.y());
            // Six significant digits are kept: 1234.567 becomes 1234.57, and 1234567 becomes
            // 1.23457e+06. The bounds use the full value.
            points += QString::number(pos.x(), 'g', 6) + QLatin1Char(',') + QString::number(pos.y(), 'g', 6) +
                      QLatin1Char(',');
        }
        if (complete && points.endsWith(QLatin1Char(','))) {
            // Each point leaves a comma behind it: (1,2) and (3.5,4) build "1,2,3.5,4,", and the
            // last comma goes here.
            points.chop(1);
            QDomElement path = doc.createElement(QStringLiteral("Path"));
            path.setAttribute(QStringLiteral("points"), points);
            writeOut(path);
        } else {
            KXDebug(1, Q_FUNC_INFO) << "BUG: pathStr ! endsWith \",\"?";
        }
    }

    // Held Path elements are written only without live points, so that the file does not get both.
    if (m_pathPoints.isEmpty())
        writeHeldElements(doc, out, QStringLiteral("Path"), written);

    for (auto* u : m_unknownItems)
        writeRecord(u, u->m_tag);

    if (!m_backgroundImages.isEmpty()) {
        for (auto* image : m_backgroundImages) {
            // A 100 by 50 image at scale 2 covers (0,0,200,100). Bounds of (0,0,150,120) become
            // (0,0,200,120), then 224 by 144 with the margin. The margin stays in m_mapBounds, so
            // a second image starts from the enlarged size.
            combineRect(m_mapBounds, QRectF(0, 0, image->m_scale * image->m_size.width(),
                                            image->m_scale * image->m_size.height()));
            m_mapBounds.setWidth(m_mapBounds.width() + 24);
            m_mapBounds.setHeight(m_mapBounds.height() + 24);
            image->m_mapBounds = m_mapBounds;
            QDomElement e = doc.createElement(MapBackgroundImage::getXmlTag());
            if (!image->toDomElement(e, written)) {
                status = RVSaveStatus::DataDropped;
                continue;
            }
            if (!image->m_data.isEmpty()) {
                QDomText data = doc.createTextNode(QString::fromUtf8(image->m_data));
                if (data.isNull()) {
                    KXDebug(200, Q_FUNC_INFO) << "Failed creating MapBackgroundImage element";
                    status = RVSaveStatus::DataDropped;
                } else if (!e.firstChild().isNull()) {
                    e.replaceChild(data, e.firstChild());
                } else {
                    e.appendChild(data);
                }
            }
            writeOut(e);
        }
    } else {
        // With no image, a temporary one takes the bounds, so that the file still gets a
        // background element. It uses up an id, and its failure leaves status as it is.
        MapBackgroundImage placeholder(getNextId());
        m_mapBounds.setWidth(m_mapBounds.width() + 24);
        m_mapBounds.setHeight(m_mapBounds.height() + 24);
        placeholder.m_mapBounds = m_mapBounds;
        QDomElement e = doc.createElement(MapBackgroundImage::getXmlTag());
        if (placeholder.toDomElement(e, written))
            writeOut(e);
    }

    out.endRoot(QStringLiteral("KXML"));
    return status;
}

namespace {

// A new file replaces the old one only once it is complete: a failed fill,
// flush or commit leaves the old file as it was. fill writes the content and
// gives the cause of a failure, empty when it wrote it all.
bool writeAsWhole(const QString& path, bool ownerOnly, const std::function<QString(QSaveFile&)>& fill,
                  QString& error)
{
    error.clear();
    // The cause goes to the log and stays for the caller's message.
    const auto failed = [&](const QString& cause) {
        error = cause;
        KXDebug(1, "writeAsWhole") << "Cannot write" << path << ":" << cause;
        return false;
    };
    removeStaleCopies(path);
    QSaveFile file(path);
    // Unbuffered: a short write shows at once, not in a flush at commit
    // that may pass unnoticed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file.errorString());
    // Must come before the fill, so that the temporary file is restricted before any secret is
    // written into it.
    if (ownerOnly)
        restrictToOwner(file);
    const QString cause = fill(file);
    if (!cause.isEmpty()) {
        // After cancelWriting, commit discards the temporary file instead of renaming it. The
        // cause was taken beforehand, since cancelling sets an error of its own.
        file.cancelWriting();
        file.commit();
        return failed(cause);
    }
    if (!file.commit())
        return failed(file.errorString());
    syncFolder(path);
    return true;
}

}  // namespace

// Streams the map straight into the new file and leaves the cause of a failure in m_lastSaveError,
// which is empty after a success. If the file cannot be opened, status keeps the caller's value.
bool RVModel::writeWhole(const QString& path, bool ownerOnly, RVSaveStatus& status, bool onlyComplete)
{
    return writeAsWhole(
        path, ownerOnly,
        [&](QSaveFile& file) {
            MapXmlWriter out(&file);
            status = writeMapFile(out, 13);
            // The error test also covers an earlier write that failed although the last flush went
            // through.
            if (!out.flush() || file.error() != QFileDevice::NoError)
                return file.errorString();
            // A cause returned here makes writeAsWhole discard the new file. Without onlyComplete
            // the incomplete map is committed, and only status tells of the loss.
            if (onlyComplete && status != RVSaveStatus::Success)
                return QStringLiteral("some map data could not be written");
            return QString();
        },
        m_lastSaveError);
}

QByteArray RVModel::mapFileBytes(RVSaveStatus& status)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    MapXmlWriter out(&buffer);
    status = writeMapFile(out, 13);
    out.flush();
    return buffer.data();
}

// Splits the work: the records are visited and status is final now, the bytes come when the
// returned function is called. That function captures the writer alone, through a shared_ptr
// because std::function needs a copyable target.
std::function<QByteArray()> RVModel::mapFileBytesLater(RVSaveStatus& status)
{
    auto out = std::make_shared<MapXmlWriter>(nullptr);
    // Must precede writeMapFile, whose writeRecord asks for this setting before it chooses the
    // deferred route.
    out->keepAttributeElements();
    status = writeMapFile(*out, 13);
    return [out] { return out->takeKept(); };
}

// Replaces a file with bytes built earlier. A short write is a failure: 1000 of 4096 bytes written
// leaves the old file in place. Empty input succeeds and gives an empty file. The cause goes to
// the caller's string, not to m_lastSaveError.
bool RVModel::writeFileBytes(const QString& path, const QByteArray& bytes, bool ownerOnly, QString& error)
{
    return writeAsWhole(
        path, ownerOnly,
        [&](QSaveFile& file) { return file.write(bytes) == bytes.size() ? QString() : file.errorString(); }, error);
}

RVModel::RVSaveStatus RVModel::save(const QString& path)
{
    RVSaveStatus status = RVSaveStatus::Success;
    // CannotOpen stands for any failure of writeWhole, a full disk during the write included;
    // m_lastSaveError has the cause. A map with dropped records still replaces the old file and
    // gives DataDropped.
    if (!writeWhole(path, m_siteConfigurationSet, status, false))
        return RVSaveStatus::CannotOpen;
    return status;
}

QString RVModel::getPathToTempFile()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Fieldwright");
    QDir dir(folder);
    if (!dir.exists()) {
        // mkdir creates one level only, so the data location itself must exist already. On failure
        // the empty path makes saveModelIntoTempFile return null.
        if (QDir().mkdir(folder)) {
            KXDebug(1, Q_FUNC_INFO) << "Created" << folder;
        } else {
            KXDebug(1, Q_FUNC_INFO) << "BUG: Unable to create" << folder;
            return QString();
        }
    }
    return folder + QStringLiteral("/tempmap.map");
}

// The copy is owner-only with or without a site configuration, and an incomplete map counts as a
// failure. The caller owns the returned QFile, which is not open; deleting that object leaves the
// file on disk. The fixed name means that a new copy replaces the last one.
QFile* RVModel::saveModelIntoTempFile()
{
    const QString path = getPathToTempFile();
    if (path.isEmpty())
        return nullptr;
    RVSaveStatus status = RVSaveStatus::Success;
    if (!writeWhole(path, true, status, true))
        return nullptr;
    return new QFile(path);
}

void RVModel::pareFixtureCharacterizations()
{
    // Unused entries leave the member list during the loop, hence the copy.
    const QList<FixtureCharacterization*> snapshot = m_fixtureCharacterizations;
    for (FixtureCharacterization* c : snapshot) {
        bool used = false;
        for (PMU* pmu : std::as_const(m_pmus)) {
            // A matching uuid alone is not use: the fixture must also report that it uses a
            // characterization.
            if (pmu->usesFixtureCharacterization() && pmu->m_fixtureCharacterizationUuid == c->m_uuid) {
                used = true;
                break;
            }
        }
        if (used) {
            KXDebug(999, Q_FUNC_INFO) << tr("Fixture Characterization still in use:") << c->m_name;
        } else {
            KXDebug(100, Q_FUNC_INFO) << tr("Remove unused Fixture Characterization:") << c->m_name;
            // Dropped before the record is freed, so that the index cannot lead to a deleted
            // object.
            dropLookupIndex();
            m_fixtureCharacterizations.removeAll(c);
            delete c;
        }
    }
}

// A group stays if a meter or a sensor names it. validateModel looks up the groups of meters in
// this same list, so removing a used one would turn its meters into bad references.
void RVModel::pareUnusedSensorGroups()
{
    const QList<SensorGroup*> snapshot = m_sensorGroups;
    for (SensorGroup* g : snapshot) {
        bool used = false;
        for (Meter* m : std::as_const(m_meters))
            used = used || quint32(m->m_groupId) == g->m_id;
        for (Sensor* s : std::as_const(m_sensors))
            used = used || quint32(s->m_groupId) == g->m_id;
        if (!used) {
            m_sensorGroups.removeAll(g);
            delete g;
        }
    }
}
