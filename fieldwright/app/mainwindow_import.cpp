// CSV map import: fixture lists with their gateway section, geometric files
// and zone files, and the finding or creating of the records their rows name.

#include <QFile>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <cmath>
#include <optional>

#include "fixturecharacterization.h"
#include "gateway.h"
#include "gateway_ether.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "tcpembergateway.h"

namespace {

const char* const kImportFn = "void MainWindow::importFile(const QString&)";
const char* const kGeometricFn = "void MainWindow::importGeometricFile(const QStringList&, int)";
const char* const kZoneFn = "void MainWindow::importZoneFile(const QStringList&, int)";
const char* const kGatewayFn = "bool MainWindow::importOneGateway(const QStringList&)";
const char* const kPmuFn = "PMU* MainWindow::findOrCreatePMUForImport(...)";

const QString kFactoryDefault = QStringLiteral("Factory Default Network");
// A row with this network id does not get the zone it names: findOrCreateZoneForImport replaces
// the name, so that such rows share one child zone.
const QString kChildZoneNwid = QStringLiteral("Z01");
// Bit in a zone's flags. A fixture imported into a zone that carries it gets kKXAChildMode in its
// own flags.
constexpr quint32 kChildAdapterZone = 8;
constexpr quint32 kKXAChildMode = 64;

const QRegularExpression& plainSerialRE()
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{7,8}$"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& barcodeRE()
{
    // "0C001234-KX-5-01" yields the serial number "0C001234", the product "KX-5" and the revision
    // "01". Because the middle is greedy, separators inside the product name stay in it.
    static const QRegularExpression re(QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([0-9]{2}).*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString hex8(quint64 sn)
{
    // Pads to at least eight lower-case digits: 0xC001234 becomes "0c001234".
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

// Lines split at CRLF, else at CR, else at LF.
QStringList splitLines(const QString& text)
{
    // A single resulting part means that the separator did not occur. CRLF has to be tried first,
    // since splitting such text at CR would leave a line feed at the start of the lines. Even
    // empty text gives one line, which importFile relies on when it picks a header.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() == 1)
        lines = text.split(QLatin1Char('\r'));
    if (lines.size() == 1)
        lines = text.split(QLatin1Char('\n'));
    return lines;
}

bool isComment(const QString& line)
{
    // The first character alone decides, so a line with a blank before the "#" is read as data.
    if (line.isEmpty())
        return false;
    const QChar c = line.front();
    return c == u'#' || c == u'/' || c == u'*';
}

// A data row with doubled quotes held as "<dq>", quoted commas as "|",
// "<cr>" as a line break and the quotes themselves gone.
QString prepareRow(QString line)
{
    // Doubled quotes go first, so that the toggle below meets just the quotes that open or close a
    // cell. The row 7,"Hall, ""A""",5 becomes 7,Hall| <dq>A<dq>,5 and can then be split at its
    // commas.
    line.replace(QStringLiteral("\"\""), QStringLiteral("<dq>"));
    bool inside = false;
    for (QChar& c : line) {
        if (c == u',' && inside)
            c = u'|';
        if (c == u'"')
            inside = !inside;
    }
    if (line.contains(QStringLiteral("<cr>")))
        line.replace(QStringLiteral("<cr>"), QStringLiteral("\n"));
    line.remove(QLatin1Char('"'));
    return line;
}

QStringList cellsOf(const QString& prepared)
{
    // The split comes before the marks are turned back; the other way round, a comma inside a cell
    // would divide it. "Hall| <dq>A<dq>" ends as one cell reading Hall, "A".
    QStringList cells = prepared.split(QLatin1Char(','));
    for (QString& c : cells) {
        c.replace(QStringLiteral("<dq>"), QStringLiteral("\""));
        c.replace(QLatin1Char('|'), QLatin1Char(','));
    }
    return cells;
}

// The serial-number cell: a plain number, a barcode, "N.A." or nothing.
struct SerialCell
{
    // Separate from sn because "N.A." is a given cell with the number 0. Testing sn against 0
    // would lose those fixtures.
    bool given = false;
    quint64 sn = 0;
    QString productName;
    QString revision;
};

SerialCell readSerialCell(const QString& raw, bool allowNotAvailable)
{
    SerialCell out;
    const QString cell = raw.trimmed();
    // The plain form is tried first. It leaves product name and revision empty, by which
    // findOrCreatePMUForImport knows that the row names no product.
    if (plainSerialRE().match(cell).hasMatch()) {
        out.sn = cell.toULongLong(nullptr, 16);
        out.given = true;
        return out;
    }
    const QRegularExpressionMatch m = barcodeRE().match(cell);
    if (m.hasMatch()) {
        out.sn = m.captured(1).toULongLong(nullptr, 16);
        out.productName = m.captured(2);
        out.revision = m.captured(3);
        out.given = true;
        return out;
    }
    // Accepted for fixture lists, where it stands for a fixture without a number. The geometric
    // import passes false, so there such a cell is skipped.
    if (allowNotAvailable && cell.contains(QStringLiteral("N.A."))) {
        out.given = true;
        return out;
    }
    return out;
}

// A network id cell upper-cased (but the factory text) and validated; "A01"
// when it does not validate.
QString networkIdOfCell(const QString& cell, bool& valid)
{
    QString id = cell.trimmed();
    // The factory text is mixed case and would no longer equal kFactoryDefault once upper-cased.
    if (id != kFactoryDefault)
        id = id.toUpper();
    // A refused id is still returned as read, with valid set to false, and the caller chooses the
    // replacement: importFile takes "A01" for a zone and the row's network id for a fixture.
    valid = RVNetwork::validNwid(id);
    return id;
}

// Position of the first header cell equal to one of the keywords, tried in order.
int columnOf(const QStringList& header, const QStringList& keywords)
{
    // The order of the keywords wins over the order of the columns: with the header "fixture,sn"
    // and "sn" listed first, the result is 1.
    for (const QString& k : keywords) {
        const qsizetype i = header.indexOf(k);
        if (i >= 0)
            return int(i);
    }
    return -1;
}

// A position cell; "inf" and "nan" read as numbers but are no place on the map.
double coordinate(const QString& cell, bool& ok)
{
    const double v = cell.trimmed().toDouble(&ok);
    // The 0 returned on failure is also a real position, so callers have to test ok and not the
    // value.
    ok = ok && std::isfinite(v);
    return ok ? v : 0;
}

// Moves the record and its item; the item's next move starts from there.
void place(MapPlacement* record, const QPointF& at)
{
    // Serves fixtures and gateways alike. A record without a map item just keeps its position.
    record->setPosition(at);
    record->m_hasMapPosition = true;
    if (MapItem* item = record->mapItem())
        item->lastPos = at;
}

// A fixture placed inside a run: the fixtures table is reset once at the end,
// so the per-move row announcement is held back.
void placeImported(PMU* pmu, const QPointF& at)
{
    const QSignalBlocker quiet(pmu);
    place(pmu, at);
}


// The catalogue's characterizations, read into the map once per import, and
// the default one given to a KXA-V fixture.
class DefaultCharacterizations
{
public:
    explicit DefaultCharacterizations(RVModel* model) : m_model(model) {}

    // True when the fixture got a default characterization.
    bool assign(PMU* pmu)
    {
        // Tested before the catalogue is read, so an import without such fixtures never opens that
        // file.
        if (!pmu->m_isKXAV)
            return false;
        if (!m_read) {
            // Set before the reading, so that a catalogue that yields nothing is not read again
            // for the next fixture.
            m_read = true;
            QList<FixtureCharacterization*> read;
            FixtureCharacterization::fromFile(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile(), read);
            for (FixtureCharacterization* fc : read) {
                bool held = false;
                // Compared by value with what the map holds. An entry that is already there, or
                // that the model refuses, is deleted here; an accepted one is left to the model.
                for (FixtureCharacterization* c : std::as_const(m_model->m_fixtureCharacterizations))
                    held = held || *c == *fc;
                if (held || !m_model->addFixtureCharacterization(fc))
                    delete fc;
            }
        }
        // The top byte of a 32-bit serial number must be 0x0C: 0x0C005842 passes, 0x0D005842 does
        // not.
        if (((pmu->m_EEsn >> 24) & 0xFF) != 0x0C)
            return false;
        // The limit belongs to the second choice: 0x0C005842 takes the first id, 0x0C005843 the
        // second.
        const QUuid chosen(pmu->m_EEsn < 0x0C005843 ? QStringLiteral("{8e79a27d-e38d-46b7-8070-c5ad95ae3854}")
                                                    : QStringLiteral("{359b0390-9669-479f-926e-b9d024914749}"));
        // The map may lack the chosen entry, for instance when the catalogue did not supply it.
        // The fixture then stays as it is rather than pointing at nothing, and it is not counted.
        if (!m_model->getFixtureCharacterizationByUUID(chosen))
            return false;
        pmu->m_fixtureCharacterizationUuid = chosen;
        return true;
    }

private:
    RVModel* m_model;
    bool m_read = false;
};

}  // namespace

void MainWindow::on_actionImport_triggered()
{
    KXDebug(100, "void MainWindow::on_actionImport_triggered()") << "========== UI: Import Map Data ==========";
    // Asked before the file is chosen; if this returns false, the map is left without any import.
    if (!saveIfNecessary(false, true, false, false)) {
        Prompts::information(this, tr("Canceled"), tr("No Import performed."));
        return;
    }
    FileRequest r;
    r.mode = FileRequest::Open;
    r.caption = tr("Import Map Data");
    r.dir = m_importDir + QStringLiteral("/dummy.txt");
    r.filter = tr("CSV Files (*.csv);;All Files (*.* *)");
    setModalDialogActive(true);
    const QString path = Prompts::instance().chooseFile(this, r);
    setModalDialogActive(false);
    if (path.isEmpty())
        return;
    // The chooser's area painted before the import, with no turn of the events.
    repaint();
    importFile(path);
    // Stored after the call whatever became of the import, since importFile reports its failures
    // itself and returns nothing.
    m_importDir = path.left(path.lastIndexOf(QLatin1Char('/')));
}

// Puts window and model into the bulk state that endImportRun takes back. Once this has run, a
// caller must reach endImportRun on every path, which is why the row loops leave with break or
// continue and not with return.
void MainWindow::beginImportRun()
{
    m_loading = true;
    m_model->m_bulkUpdate = true;
    // Serial numbers are looked up through the index while rows add fixtures.
    m_model->beginBulkRead();
}

void MainWindow::endImportRun()
{
    // The serial number index and both flags are dropped first, so that the table reset and the
    // map refresh below run in the ordinary state.
    m_model->endBulkRead();
    m_loading = false;
    m_model->m_bulkUpdate = false;
    m_model->m_pmuContainerModel->beginUpdateRVModel();
    m_model->m_pmuContainerModel->endUpdateRVModel();
    // What the held-back model signals would have done, once.
    showMapItems();
    updateFixtureCounts();
    m_scene->adjustSceneRectToFixturesAndBackgroundSize();
}

void MainWindow::importZoneAdded(RVZone* zone)
{
    // Needed for the geometric and zone files, whose importers do not create the network
    // themselves. A fixture list has made it before it comes to the zone.
    if (!m_model->getRVNetworkByNwid(zone->m_networkId))
        m_model->createRVNetwork(zone->m_networkId);
    setWindowModified(true);
}

// Finds the header, lets it decide which kind of file this is, and reads fixture lists itself.
// Geometric and zone files are handed over before beginImportRun, so the run is not opened twice.
void MainWindow::importFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompts::warning(this, tr("Error"), tr("Failed to open \"%1\"").arg(path));
        return;
    }
    const QStringList lines = splitLines(QString::fromUtf8(file.readAll()));
    file.close();

    int headerIndex = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        if (isComment(lines[i])) {
            KXDebug(50, kImportFn) << QStringLiteral("Skipped comment line %1: %2").arg(i + 1).arg(lines[i]);
            continue;
        }
        headerIndex = i;
        break;
    }
    // With nothing but comments or empty lines, the last line stands in as header, so the split
    // below has a line to work on. For three comment lines the header index is 2 and the first
    // data row 3, so no row is read.
    const bool noDataRows = headerIndex < 0;
    if (noDataRows)
        headerIndex = int(lines.size()) - 1;
    QStringList header = lines[headerIndex].split(QLatin1Char(','));
    // The keywords below are compared exactly, so blanks and case are levelled here.
    for (QString& cell : header)
        cell = cell.trimmed().toLower();
    const int firstDataRow = noDataRows ? int(lines.size()) : headerIndex + 1;

    // One matching cell anywhere in the header is enough. Both special importers get the raw lines
    // and split them at commas themselves, without the quote handling of prepareRow.
    if (header.contains(tr("geometric")) || header.contains(tr("geometric import"))) {
        importGeometricFile(lines, firstDataRow);
        return;
    }
    if (header.contains(tr("zone import"))) {
        importZoneFile(lines, firstDataRow);
        return;
    }

    const int snCol = columnOf(header, {tr("sn"), tr("serial number"), tr("serial #"), tr("fixture"), tr("barcode")});
    const int nameCol = columnOf(header, {tr("name"), tr("pmu name"), tr("fixture name")});
    const int zoneCol = columnOf(header, {tr("zone"), tr("zone name")});
    const int xCol = columnOf(header, {tr("x")});
    const int yCol = columnOf(header, {tr("y")});
    const int zoneNwCol = columnOf(header, {tr("network"), tr("zone network"), tr("zone nw")});
    const int pmuNwCol = columnOf(header, {tr("pmu network"), tr("pmu nw"), tr("fixture network"), tr("fixture nw")});
    const int childrenCol = columnOf(header, {tr("expected children"), tr("expected kxa children")});
    const int masterCol = columnOf(header, {tr("c.m."), tr("coordination master")});
    const int descCol = columnOf(header, {tr("description"), tr("desc")});
    // Either column is enough. Without serial numbers the rows just make zones; without a zone
    // column the fixtures go to "Zone from Import", unless their network id calls for the child
    // zone.
    if (snCol < 0 && zoneCol < 0) {
        Prompts::warning(this, tr("Import Error"),
                         tr("The import file must have at least a serial number or zone name column."),
                         QMessageBox::Ok, QMessageBox::Ok);
        return;
    }

    QPointF crosshair;
    m_scene->getCrosshairPos(crosshair);
    beginImportRun();
    int skippedUnencrypted = 0;
    int skippedEncrypted = 0;
    DefaultCharacterizations characterizations(m_model);
    int defaultCharacterizations = 0;
    int sequence = 1;
    QString summary;
    int gridColumn = 0;
    // Starts at -1 because the first fixture without a position adds 1 before it is placed, which
    // puts it in row 0.
    int gridRow = -1;
    std::optional<quint16> previousZoneId;
    bool gatewayMode = false;
    bool movesAllowed = false;
    quint64 lastSn = 0;

    for (int i = firstDataRow; i < lines.size(); ++i) {
        const int n = i + 1;
        const QString& raw = lines[i];
        if (raw.isEmpty())
            continue;
        if (isComment(raw)) {
            KXDebug(50, kImportFn) << QStringLiteral("Skipped comment line %1: %2").arg(n).arg(raw);
            continue;
        }
        const QString line = prepareRow(raw);
        const QStringList cells = cellsOf(line);
        // A one-way switch: the row holding this word is used up as a heading, and the rows after
        // it are read as gateways to the end of the file.
        if (!cells.isEmpty() && cells[0].contains(QStringLiteral("gateway"), Qt::CaseInsensitive)) {
            KXDebug(50, kImportFn) << "Switching to Gateway Import mode";
            gatewayMode = true;
            continue;
        }
        if (gatewayMode) {
            // The result is not needed, since a bad gateway row has logged its reason and the next
            // one is still read. Gateway rows have their own number of cells and so must not reach
            // the check below.
            importOneGateway(cells);
            continue;
        }
        // The column indexes come from the header, so a row of another length must not get to the
        // lookups below. It ends the reading, including a gateway section further down, while the
        // rows before it stay imported.
        if (cells.size() != header.size()) {
            KXDebug(50, kImportFn) << QStringLiteral("Skipped line (wrong args) %1: %2").arg(n).arg(line);
            break;
        }

        QString nwid = QStringLiteral("A01");
        if (zoneNwCol >= 0 && !cells[zoneNwCol].isEmpty()) {
            const QString given = cells[zoneNwCol].trimmed();
            bool valid = true;
            nwid = given.isEmpty() ? given : networkIdOfCell(given, valid);
            if (!valid) {
                KXDebug(50, kImportFn) << QStringLiteral("Ignoring bad Nwid %2 in line %1").arg(n).arg(nwid);
                nwid = QStringLiteral("A01");
            }
        }
        // Checked before the row creates anything, so a skipped row leaves neither a network nor a
        // zone behind.
        if (m_model->m_encryptionEnabled && !RVNetwork::isEncrypted(nwid)) {
            ++skippedUnencrypted;
            continue;
        }
        if (!m_model->m_encryptionEnabled && RVNetwork::isEncrypted(nwid)) {
            ++skippedEncrypted;
            continue;
        }
        // Kept for two later uses: the wording of the summary, and taking the new network away
        // again if the user cancels at the zone question.
        const bool networkExisted = m_model->getRVNetworkByNwid(nwid) != nullptr;
        if (!networkExisted)
            m_model->createRVNetwork(nwid);

        QString zoneName = zoneCol < 0 ? tr("Zone from Import") : cells[zoneCol].trimmed().left(32);
        bool zoneCreated = false;
        // zoneName is also an output: afterwards it holds the name of the zone really used, which
        // may differ from the cell.
        RVZone* zone = findOrCreateZoneForImport(zoneName, zoneCreated, nwid);
        // Zones are found by name alone, so a known zone may sit in another network. A zone made
        // for this row already has the right one, and without a network column the file asks for
        // no move.
        if (!zoneCreated && zoneNwCol >= 0 && zone->m_networkId != nwid) {
            // One Yes covers the later rows as well. A No holds for this row alone, so the next
            // conflicting row asks again.
            if (movesAllowed) {
                zone->m_networkId = nwid;
            } else {
                const QUuid zoneUuid = zone->m_uuid;
                const QMessageBox::StandardButton answer = Prompts::warning(
                    this, tr("Zone Network Move"),
                    tr("Zone '%1' is currently in network %2. The import file wants to move it to network %3.\n\n"
                       "Do you want to allow this network move, and to also allow all other similar network moves "
                       "that might result from this import? \n\nClick 'Yes' to allow the move, 'No' to leave the "
                       "zone where it is and continue importing; and click 'Cancel' to stop importing altogether.")
                        .arg(zone->m_name, zone->m_networkId, nwid),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
                if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
                    // The rows before stay; this one leaves nothing behind, and
                    // the end steps below still run.
                    if (!networkExisted)
                        m_model->deleteRVNetwork(nwid);
                    break;
                }
                // Looked up again: the question's loop may have let the map change.
                zone = m_model->getRVZonebyUUID(zoneUuid);
                if (!zone) {
                    KXDebug(1, kImportFn) << QStringLiteral("Skipped line %1: its zone left the map").arg(n);
                    continue;
                }
                if (answer == QMessageBox::Yes) {
                    zone->m_networkId = nwid;
                    movesAllowed = true;
                }
            }
        }

        bool gaveSerial = false;
        bool pmuCreated = false;
        double x = 0;
        double y = 0;
        if (snCol >= 0) {
            const QString pmuName = nameCol < 0 ? QString() : cells[nameCol].trimmed().left(32);
            const SerialCell serial = readSerialCell(cells[snCol], true);
            PMU* pmu = nullptr;
            if (serial.given) {
                gaveSerial = true;
                lastSn = serial.sn;
                // Null when the map refused a new fixture. The row still counts as having given a
                // serial number and is listed in the summary.
                pmu = findOrCreatePMUForImport(serial.sn, zone, pmuCreated, pmuName, serial.productName,
                                               serial.revision);
            }
            if (pmu) {
                // A row with both cells filled never falls back to the grid. With x "12" and y
                // "abc" the fault is logged, the summary shows 12,0 and the fixture is not moved.
                if (xCol >= 0 && yCol >= 0 && !cells[xCol].isEmpty() && !cells[yCol].isEmpty()) {
                    bool okX = false;
                    bool okY = false;
                    const double rx = coordinate(cells[xCol], okX);
                    if (!okX) {
                        KXDebug(50, kImportFn) << QStringLiteral("Bad X %1: %2").arg(n).arg(line);
                    } else {
                        x = rx;
                        const double ry = coordinate(cells[yCol], okY);
                        if (!okY)
                            KXDebug(50, kImportFn) << QStringLiteral("Bad Y %1: %2").arg(n).arg(line);
                        else
                            y = ry;
                    }
                    if (okX && okY)
                        placeImported(pmu, QPointF(x, y));
                } else {
                    // Fixtures without a position fill columns of 50, rows 0 to 49, spaced 32
                    // units from the crosshair; the 51st of a zone starts the next column. A
                    // change of zone also starts one. Rows with their own position do not touch
                    // these counters.
                    const bool sameZone = !previousZoneId || *previousZoneId == zone->m_zoneId;
                    if (!sameZone || gridRow > 48) {
                        ++gridColumn;
                        gridRow = 0;
                    } else {
                        ++gridRow;
                    }
                    previousZoneId = zone->m_zoneId;
                    placeImported(pmu, crosshair + QPointF(32.0 * gridColumn, 32.0 * gridRow));
                }
                if (descCol >= 0)
                    pmu->m_description = cells[descCol].trimmed();
                if (pmuNwCol < 0) {
                    pmu->m_networkId = nwid;
                } else {
                    bool valid = false;
                    const QString own = networkIdOfCell(cells[pmuNwCol], valid);
                    pmu->m_networkId = valid ? own : nwid;
                }
                if (childrenCol >= 0) {
                    bool ok = false;
                    // Read as hexadecimal: "10" means 16 children. Text that is no number, or a
                    // fixture without KXA calibration, leaves the count alone.
                    const uint children = cells[childrenCol].toUInt(&ok, 16);
                    if (ok && pmu->supportsKXACalibration())
                        pmu->m_expectedDaliChildCount = quint8(children & 0xFF);
                }
                if (masterCol >= 0) {
                    // This can switch the role on but not off: with any other text a known fixture
                    // keeps what it had.
                    const QString master = cells[masterCol].trimmed().toUpper();
                    if (master == QStringLiteral("YES") || master == QStringLiteral("Y"))
                        pmu->setIsCoordinationMaster(true);
                }
                if (characterizations.assign(pmu))
                    ++defaultCharacterizations;
            }
        }

        // A row with no readable serial number and no new zone is left out of the summary and
        // takes no sequence number.
        if (!gaveSerial && !zoneCreated) {
            KXDebug(50, kImportFn) << QStringLiteral("Skipped line %1: %2").arg(n).arg(line);
            continue;
        }
        // The number in brackets is the line index counted from 0, whereas the debug messages
        // above count lines from 1.
        summary += QStringLiteral("%1 [%2]: %3 %4 to %5 \"%6\" in %7 %8 at %9,%10\n")
                       .arg(sequence)
                       .arg(i)
                       .arg(pmuCreated ? QStringLiteral("New fixture") : QStringLiteral("Existing fixture"))
                       .arg(hex8(lastSn))
                       .arg(zoneCreated ? QStringLiteral("new zone") : QStringLiteral("existing zone"))
                       .arg(zone->m_name)
                       .arg(networkExisted ? QStringLiteral("network") : QStringLiteral("new network"))
                       .arg(nwid)
                       .arg(QString::number(x, 'g', QLocale::FloatingPointShortest))
                       .arg(QString::number(y, 'g', QLocale::FloatingPointShortest));
        ++sequence;
    }

    // Reached from both breaks as well as from the normal end of the loop. It comes before the
    // warnings, so the bulk state is over when their message boxes open.
    endImportRun();
    KXDebug(10, kImportFn) << "Finished import:";
    KXDebug(10, kImportFn) << summary;
    if (skippedUnencrypted > 0)
        Prompts::warning(this, tr("Warning"),
                         tr("Skipped %1 fixture(s) because they had zones with unencrypted networks and AES "
                            "Encryption is enabled.")
                             .arg(skippedUnencrypted));
    if (skippedEncrypted > 0)
        Prompts::warning(this, tr("Warning"),
                         tr("Skipped %1 fixture(s) because they had zones with encrypted networks and AES "
                            "Encryption is not enabled.")
                             .arg(skippedEncrypted));
    if (defaultCharacterizations > 0)
        Prompts::warning(this, tr("Warning"),
                         tr("Fieldwright assigned a default Fixture Characterization to %1 KXA-based fixture(s).")
                             .arg(defaultCharacterizations));
    autoSave();
}

// Looks a zone up by name and makes it if there is none. created is set to true but never to
// false, so the caller has to start it at false. The zone may be in another network than nwid;
// importFile deals with that.
RVZone* MainWindow::findOrCreateZoneForImport(QString& name, bool& created, const QString& nwid)
{
    if (nwid == kChildZoneNwid)
        name = tr("* Child KXA Zone");
    RVZone* zone = m_model->getRVZonebyName(name.isEmpty() ? tr("Zone from Import") : name);
    if (!zone) {
        zone = createImportZone(name, nwid);
        created = true;
    }
    name = zone->m_name;
    // Set on a zone that was found as well, so an existing zone with this name becomes a child
    // zone too.
    if (nwid == kChildZoneNwid)
        zone->m_flags |= kChildAdapterZone;
    return zone;
}

// Builds a zone with a room and a default rule of its own and links them through their uuids. The
// caller has made sure that no zone has this name.
RVZone* MainWindow::createImportZone(const QString& name, const QString& nwid)
{
    QUuid roomUuid;
    m_model->createRVRoom(roomUuid);
    // Creating the room yields just its uuid, so the record is fetched to name it. The zone keeps
    // the uuid even if the lookup finds nothing.
    RVRoom* room = m_model->getRVRoombyUUID(roomUuid);
    auto* zone = new RVZone();
    zone->m_name = name.isEmpty() ? tr("Zone from Import") : name;
    if (room)
        room->m_name = tr("Room for %1").arg(zone->m_name);
    zone->m_networkId = nwid;
    zone->m_roomUuid = roomUuid;
    bool ok = false;
    const quint16 id = m_model->getUniqueZoneId(ok);
    // If no free id is left, the zone keeps the one its constructor gave it.
    if (ok)
        zone->m_zoneId = id;
    // Both lists change below, so both table models are opened before the first append and closed
    // in reverse order after the last.
    m_model->m_ruleContainerModel->beginUpdateRVModel();
    m_model->m_zoneContainerModel->beginUpdateRVModel();
    m_model->m_zones.append(zone);
    auto* rule = new RVRule();
    rule->m_name = tr("Default rule for ") + zone->m_name;
    zone->m_ruleUuid = rule->m_uuid;
    m_model->m_rules.append(rule);
    m_model->m_zoneContainerModel->endUpdateRVModel();
    m_model->m_ruleContainerModel->endUpdateRVModel();
    importZoneAdded(zone);
    return zone;
}

PMU* MainWindow::findOrCreatePMUForImport(quint64 sn, RVZone* zone, bool& isNew, const QString& name,
                                          const QString& productName, const QString& revision)
{
    // A product code takes both parts. The 0 used otherwise means that the row gives none, which
    // keeps a known fixture's code from being overwritten further down.
    const bool rowGivesProduct = !productName.isEmpty() && !revision.isEmpty();
    const quint64 prodCode = rowGivesProduct ? platformmap_get_prodCodeRegVal(productName, revision) : 0;
    PMU* pmu = m_model->getPMUbySN(sn);
    // A number that the map holds but this test rejects is converted, and the lookup repeated. If
    // the converted number is unknown, the new fixture is made under it and not under the number
    // in the file.
    if (pmu && PMU::isBadWQLSerial(static_cast<unsigned long>(sn), static_cast<unsigned long>(prodCode))) {
        sn = PMU::convertOldWQLSerialToNew(static_cast<unsigned long>(sn), static_cast<unsigned long>(prodCode));
        KXDebug(50, kPmuFn) << QStringLiteral("WQL exists, trying proper sn: %1").arg(hex8(sn));
        pmu = m_model->getPMUbySN(sn);
    }
    isNew = false;
    // Number 0 identifies nothing: each "N.A." row gets a new fixture, even if the map already has
    // one with serial number 0.
    if (pmu && sn != 0) {
        if (pmu->m_zoneId != zone->m_zoneId)
            pmu->m_zoneId = zone->m_zoneId;
    } else {
        // The second argument is the low 16 bits of the serial number, so 0x0C001234 gives 0x1234.
        pmu = new PMU_Remote(static_cast<unsigned long>(sn), static_cast<unsigned int>(sn & 0xFFFF));
        pmu->m_networkId = kFactoryDefault;
        isNew = true;
    }
    pmu->m_tbv = true;
    // The bit is added but not taken away here, so a later import into an ordinary zone leaves it
    // set.
    if (zone->m_flags & kChildAdapterZone)
        pmu->m_flags |= kKXAChildMode;
    // A found fixture keeps its names and product code where the row gives none.
    if (!name.isEmpty()) {
        pmu->m_mapName = name;
        pmu->m_EEname = name;
    } else if (isNew) {
        pmu->m_mapName = pmu->m_EEname = QStringLiteral("KX %1").arg(hex8(sn));
    }
    // A new fixture goes through this even with code 0, so prodCodeWasUpdated runs for it at least
    // once.
    if (isNew || prodCode != 0) {
        pmu->m_EEprodCode = prodCode;
        pmu->prodCodeWasUpdated();
    }
    if (!revision.isEmpty()) {
        bool ok = false;
        // Base 10 is fixed, so a leading zero does no harm: "07" gives 7 and "10" gives 10.
        const int rev = revision.toInt(&ok, 10);
        if (ok)
            pmu->m_EEhwRev = quint64(rev);
        else
            KXDebug(1, kPmuFn) << QStringLiteral("Couldn't convert '%1' to an int").arg(revision);
    }
    // Added after its fields are filled, so the model receives a complete record. The last
    // argument is true just for a fixture without a number. A refused record still belongs to this
    // method, which deletes it and returns null; both importers test for that.
    if (isNew && !m_model->addPMU(pmu, zone->m_uuid, sn == 0)) {
        KXDebug(1, kPmuFn) << "Bug: the map refused an imported fixture" << hex8(sn);
        delete pmu;
        return nullptr;
    }
    return pmu;
}

// Reads the file as a picture of the floor: the place of a cell in the text gives the fixture its
// name and its position, and the cell itself gives just the serial number. The fixtures share one
// zone.
void MainWindow::importGeometricFile(const QStringList& lines, int firstDataRow)
{
    QString nwid = QStringLiteral("A01");
    // Gives "A01E" for a map with encryption enabled, "A01" otherwise.
    if (m_model->m_encryptionEnabled)
        nwid += QLatin1Char('E');
    QString zoneName;
    bool created = false;
    beginImportRun();
    // The name is still empty here, which findOrCreateZoneForImport turns into "Zone from Import",
    // so a second import reuses that zone.
    RVZone* zone = findOrCreateZoneForImport(zoneName, created, nwid);
    DefaultCharacterizations characterizations(m_model);
    int defaultCharacterizations = 0;
    int r = 0;
    for (int i = firstDataRow; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        if (isComment(line)) {
            KXDebug(50, kGeometricFn) << QStringLiteral("Skipped comment line: %1").arg(line);
            continue;
        }
        const QStringList cells = line.split(QLatin1Char(','));
        QPointF crosshair;
        m_scene->getCrosshairPos(crosshair);
        for (int c = 0; c < cells.size(); ++c) {
            const QString name = QStringLiteral("KX %1-%2").arg(c + 1).arg(r + 1);
            const QString cell = cells[c].trimmed();
            // Skipping the cell does not shift its neighbours, because the offset comes from c. In
            // "A,,B" with readable cells, B still lands two columns to the right.
            if (cell.isEmpty())
                continue;
            const SerialCell serial = readSerialCell(cell, false);
            if (!serial.given)
                continue;
            bool isNew = false;
            PMU* pmu =
                findOrCreatePMUForImport(serial.sn, zone, isNew, name, serial.productName, serial.revision);
            if (!pmu)
                continue;
            // Columns are 32 units apart but rows just 16: the third cell of the second row lies
            // 64 to the right of the crosshair and 16 below it.
            placeImported(pmu, crosshair + QPointF(32.0 * c, 16.0 * r));
            if (characterizations.assign(pmu))
                ++defaultCharacterizations;
        }
        // Empty lines and comments do not get this far and take no space on the map; a line of
        // bare commas does, and so leaves a gap of one row.
        ++r;
    }
    endImportRun();
    if (firstDataRow < lines.size() && defaultCharacterizations > 0)
        Prompts::warning(this, tr("Warning"),
                         tr("Fieldwright assigned a default Fixture Characterization to %1 KXA-based fixture(s). You "
                            "may want to edit those fixtures to specify a custom Fixture Characterization.")
                             .arg(defaultCharacterizations));
    autoSave();
}

// Makes zones and sets the levels of their rules, without a bulk run: createImportZone refreshes
// the zone and rule tables for each new zone.
void MainWindow::importZoneFile(const QStringList& lines, int firstDataRow)
{
    int skippedUnencrypted = 0;
    int skippedEncrypted = 0;
    bool anyCreated = false;
    for (int i = firstDataRow; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        if (isComment(line)) {
            KXDebug(50, kZoneFn) << QStringLiteral("Skipped comment line: %1").arg(line);
            continue;
        }
        const QStringList cells = line.split(QLatin1Char(','));
        // The cells are name, network, active level, inactive level and delay, in that order;
        // further cells are ignored.
        if (cells.size() < 5) {
            KXDebug(10, kZoneFn) << "Skipped line with the too few arguments. Should be 5.";
            continue;
        }
        QString name = cells[0].trimmed();
        const QString nwid = cells[1].trimmed();
        if (m_model->m_encryptionEnabled && !RVNetwork::isEncrypted(nwid)) {
            ++skippedUnencrypted;
            continue;
        }
        if (!m_model->m_encryptionEnabled && RVNetwork::isEncrypted(nwid)) {
            ++skippedEncrypted;
            continue;
        }
        bool created = false;
        RVZone* zone = findOrCreateZoneForImport(name, created, nwid);
        // The levels in the file apply to new zones only. Importing the same file twice therefore
        // does not reset rules that were edited in between.
        if (!created) {
            KXDebug(10, kZoneFn) << "Skipped creating zone: duplicate name";
            continue;
        }
        anyCreated = true;
        RVRule* rule = m_model->getRVRulebyUUID(zone->m_ruleUuid);
        if (!rule)
            continue;
        bool ok = false;
        const int active = cells[2].trimmed().toInt(&ok, 10);
        // Each level is judged on its own: with "120" and "30" the rule keeps its initial active
        // level and takes 30 as inactive level.
        if (ok && active >= 0 && active <= 100)
            rule->m_activeLevel = quint32(active);
        const int inactive = cells[3].trimmed().toInt(&ok, 10);
        if (ok && inactive >= 0 && inactive <= 100)
            rule->m_inactiveLevel = quint32(inactive);
        const int delay = cells[4].trimmed().toInt(&ok, 10);
        if (ok)
            rule->m_delay = quint32(delay);
    }
    if (anyCreated) {
        // The rules table shows the levels set after the zones were added.
        m_model->m_ruleContainerModel->beginUpdateRVModel();
        m_model->m_ruleContainerModel->endUpdateRVModel();
        updateFixtureCounts();
        autoSave();
    }
    if (skippedUnencrypted > 0)
        Prompts::warning(this, tr("Warning"),
                         tr("Skipped %1 zone(s) because they had unencrypted networks and AES Encryption is enabled.")
                             .arg(skippedUnencrypted));
    if (skippedEncrypted > 0)
        Prompts::warning(this, tr("Warning"),
                         tr("Skipped %1 zone(s) because they had encrypted networks and AES Encryption is not "
                            "enabled.")
                             .arg(skippedEncrypted));
}

// Checks the five cells in turn and creates the gateway last, so a row with a bad cell changes
// nothing in the map.
bool MainWindow::importOneGateway(const QStringList& cells)
{
    KXDebug(50, kGatewayFn) << cells;
    if (cells.size() < 5) {
        KXDebug(50, kGatewayFn) << "Gateway line does not have enough fields:" << int(cells.size());
        return false;
    }
    quint32 sn = 0;
    if (plainSerialRE().match(cells[0]).hasMatch()) {
        sn = cells[0].toUInt(nullptr, 16);
    } else if (barcodeRE().match(cells[0]).hasMatch()) {
        // The pattern guarantees that the first eight characters are the hexadecimal number;
        // product and revision are not used for gateways.
        sn = cells[0].left(8).toUInt(nullptr, 16);
    } else {
        KXDebug(50, kGatewayFn) << "Invalid Gateway SN" << cells[0];
        return false;
    }
    bool ok = false;
    const QString kindCell = cells[1].trimmed();
    // Only its form is checked here. Whether the kind is supported matters for a new gateway alone
    // and is decided in findOrCreateGatewayForImport.
    const int kind = kindCell.toInt(&ok, 10);
    if (!ok) {
        KXDebug(50, kGatewayFn) << "Invalid Gateway type" << kindCell << "for GW" << hex8(sn);
        return false;
    }
    QString nwid = cells[2].trimmed();
    if (!RVNetwork::validNwid(nwid)) {
        KXDebug(50, kGatewayFn) << "Invalid network" << nwid << "for GW" << hex8(sn);
        return false;
    }
    const QString xCell = cells[3].trimmed();
    // Whole numbers only: "12.5" rejects the row, whereas fixture rows accept decimals.
    const int x = xCell.toInt(&ok, 10);
    if (!ok) {
        KXDebug(50, kGatewayFn) << "Invalid X pos" << xCell << "for GW" << hex8(sn);
        return false;
    }
    const QString yCell = cells[4].trimmed();
    const int y = yCell.toInt(&ok, 10);
    if (!ok) {
        KXDebug(50, kGatewayFn) << "Invalid Y pos" << yCell << "for GW" << hex8(sn);
        return false;
    }
    Gateway* gateway = findOrCreateGatewayForImport(sn, kind, nwid);
    if (!gateway) {
        KXDebug(50, kGatewayFn) << "Could not create Gateway object for GW" << hex8(sn);
        return false;
    }
    place(gateway, QPointF(x, y));
    return true;
}

// The serial number decides whether a gateway is known. A known one keeps its type, whatever kind
// says, but its network and name are overwritten from the row.
Gateway* MainWindow::findOrCreateGatewayForImport(quint32 sn, int kind, const QString& nwid)
{
    static const char* const fn = "Gateway* MainWindow::findOrCreateGatewayForImport(quint32, int, const QString&)";
    Gateway* gateway = m_model->getGatewayBySN(sn);
    const bool isNew = !gateway;
    if (isNew) {
        if (kind == 4) {
            // The row carries no address, so the gateway starts with this placeholder.
            gateway = new TCPEmberGateway(QStringLiteral("0.0.0.0"), 26);
            gateway->m_prodCode = 48612;
        } else if (kind == 2) {
            gateway = new Gateway_Ether(QStringLiteral("0.0.0.0"));
            gateway->m_prodCode = 48610;
        } else {
            KXDebug(50, fn) << "Unsupported Gateway type" << kind << "for GW" << hex8(sn);
            return nullptr;
        }
    }
    gateway->setSN(sn);
    gateway->m_networkId = nwid;
    gateway->setName(QStringLiteral("Gateway %1").arg(nwid));
    // A known gateway must not be added again, nor deleted on failure, hence the test of isNew
    // first. A refused new one still belongs to this method.
    if (isNew && !m_model->addGateway(gateway)) {
        delete gateway;
        return nullptr;
    }
    // A network refers to one gateway, so of several rows with the same network the last one stays
    // linked. No network is created here; if it is missing, the gateway is kept without the link.
    if (RVNetwork* network = m_model->getRVNetworkByNwid(nwid))
        network->m_gatewayUuid = gateway->m_uuid;
    else
        KXDebug(50, fn) << "No network" << nwid << "for GW" << hex8(sn);
    return gateway;
}
