// The main window's fixture grid: a rectangle of new fixture records at the
// crosshair, with their serial numbers typed per cell, in one undo step.

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QUndoStack>

#include <memory>
#include <vector>

#include "addpmucommand.h"
#include "dataview.h"
#include "dialogfactory.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitem.h"
#include "mapitemcrosshair.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

const char* const kGridFn = "void MainWindow::on_actionAddFixtureGrid_triggered()";

// Scene units between two cells.
constexpr int kCellStep = 32;
// The longest grid the serial numbers are typed for, either way.
constexpr int kMaxSerialGrid = 20;
// Grids smaller than this are left selected.
constexpr int kMaxSelectedGrid = 30;

// Anchored at both ends, so "1A2B3C4" and "01A2B3C4" match, while a longer label falls through to
// labelPattern.
const QRegularExpression& serialPattern()
{
    static const QRegularExpression re(QStringLiteral("^[\\dA-F]{7,8}$"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Eight hexadecimal digits, a separator, a model text, a separator, a two-digit revision.
const QRegularExpression& labelPattern()
{
    // The middle group is greedy and gives back just enough for the rest to match:
    // "0C001234-KX-5-01" yields "0C001234", "KX-5" and "01", not a model cut at its own hyphen.
    static const QRegularExpression re(
        QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([\\d]{2}).*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

// Fills in serial numbers on records that are not in the map yet. False means the dialog was
// cancelled; entries that are skipped still end in true, and their cells keep the serial number
// they came with.
bool MainWindow::editGridSerialNumbers(const QList<PMU*>& cells, int width, int height)
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Edit Serial Numbers"));
    dialog.setObjectName(QStringLiteral("editGridSNDialog"));
    auto* layout = new QGridLayout(&dialog);
    QFont small = font();
    small.setPointSize(small.pointSize() - 2);
    QList<QLineEdit*> fields;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            auto* label = new QLabel(QStringLiteral("%1,%2").arg(c).arg(r), &dialog);
            label->setFont(small);
            layout->addWidget(label, r, 2 * c);
            // Fields are appended row by row, the order in which the caller fills its records, so
            // index i means the same cell in both lists. The preset text reads as serial number 0,
            // meaning none given.
            auto* field = new QLineEdit(QStringLiteral("00000000"), &dialog);
            layout->addWidget(field, r, 2 * c + 1);
            fields << field;
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons, height, 0, 1, 2 * width);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (!fields.isEmpty()) {
        fields.first()->setFocus();
        fields.first()->selectAll();
    }
    // Return and Enter neither accept nor close it (eventFilter).
    dialog.installEventFilter(this);
    if (inModalFrame([&] { return dialog.exec(); }) != QDialog::Accepted)
        return false;

    int duplicates = 0;
    // Serial numbers given to earlier cells of this grid count like those of the map.
    QSet<quint64> taken;
    for (qsizetype i = 0; i < fields.size() && i < cells.size(); ++i) {
        const QString text = fields[i]->text().trimmed();
        quint64 sn = 0;
        bool ok = false;
        QRegularExpressionMatch label;
        if (serialPattern().match(text).hasMatch()) {
            sn = text.toULongLong(&ok, 16);
        } else {
            // Text that is neither a plain number nor a label is passed over without a message and
            // is not counted as a duplicate.
            label = labelPattern().match(text);
            if (!label.hasMatch())
                continue;
            sn = label.captured(1).toULongLong(&ok, 16);
        }
        if (!ok)
            continue;
        // Zero is exempt, since many cells may stay without a number. If two fields both hold
        // "0C001234", the first cell takes it and the second is counted and keeps its 0.
        const bool repeated = sn != 0 && taken.contains(sn);
        if (!repeated && !m_model->getPMUbySN(sn)) {
            PMU* cell = cells[i];
            cell->m_EEsn = sn;
            if (label.hasMatch()) {
                cell->m_EEprodCode = platformmap_get_prodCodeRegVal(label.captured(2), label.captured(3));
                cell->prodCodeWasUpdated();
            }
            if (sn != 0)
                taken.insert(sn);
        } else if (sn != 0) {
            KXDebug(100, kGridFn) << "Duplicate SN:" << sn;
            ++duplicates;
        }
    }
    // Reported once after the loop; the grid is still added with the numbers that were accepted.
    if (duplicates > 0) {
        inModalFrame([&] {
            return Prompts::warning(this, tr("Duplicate Serial Number"),
                                    tr("Skipped setting the serial number for %1 fixture(s) because you cannot have "
                                       "duplicate serial numbers in the map.")
                                        .arg(duplicates));
        });
    }
    return true;
}

void MainWindow::on_actionAddFixtureGrid_triggered()
{
    // Read before the dialogs open, so the grid starts where the crosshair stood when the command
    // was given.
    QPointF at;
    m_scene->getCrosshairPos(at);
    if (!warnAboutZonesIfNecessary())
        return;
    KXDebug(100, kGridFn) << "========== UI: Add Fixture Grid Dialog ==========";
    FixtureGridChoice choice;
    const bool accepted =
        inModalFrame([&] { return DialogFactory::instance().runAddFixtureGrid(this, m_model, choice); });
    if (!accepted) {
        KXDebug(100, kGridFn) << "========== UI: Add Fixture Grid Dialog canceled ==========";
        return;
    }
    KXDebug(100, kGridFn) << "========== UI: Add Fixture Grid Dialog closed ==========";
    // With two-digit columns and rows the suffix, as in " 12-10", takes 6 characters, so the whole
    // name stays within 32, the length to which the CSV import also cuts names.
    const QString prefix = choice.name.left(26);
    const int width = choice.width;
    const int height = choice.height;
    if (width <= 0 || height <= 0)
        return;

    // Owned here until each is pushed; a cancelled run frees them.
    std::vector<std::unique_ptr<PMU>> cells;
    // Plain pointers in the same order as cells. They are still needed after release() has emptied
    // the owning pointers, for the selection at the end.
    QList<PMU*> records;
    cells.reserve(size_t(width) * size_t(height));
    for (int i = 0; i < width * height; ++i) {
        cells.push_back(std::make_unique<PMU_Remote>(0, 0));
        records << cells.back().get();
    }
    // One side above the limit is enough to skip the typing: a 21 by 1 grid goes straight on with
    // serial numbers of 0.
    if (width <= kMaxSerialGrid && height <= kMaxSerialGrid && choice.editSerialNumbers &&
        !editGridSerialNumbers(records, width, height))
        return;

    RVZone* zone = m_model->getRVZonebyUUID(choice.zone);
    if (!zone) {
        KXDebug(1, kGridFn) << "Bug: no zone for the grid:" << choice.zone.toString();
        return;
    }

    // The ways out on cancel or failure lie above this line. A return between here and endMacro
    // would leave the macro open and both bulk flags set.
    m_undoStack->beginMacro(tr("Add Fixtures"));
    setBulkChange(true);
    m_model->m_bulkUpdate = true;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // Row by row: in a grid 3 wide, column 2 of row 1 is record 5. The indexes start at 0,
            // but the names start at 1, so this cell is called "... 3-2".
            PMU* pmu = records[c + r * width];
            pmu->m_networkId = choice.sourceNetwork;
            pmu->m_zoneId = zone->m_zoneId;
            pmu->m_mapName = QStringLiteral("%1 %2-%3").arg(prefix).arg(c + 1).arg(r + 1);
            const QPointF pos(at.x() + kCellStep * c, at.y() + kCellStep * r);
            pmu->setPosition(pos);
            if (MapItem* item = pmu->mapItem())
                item->lastPos = pos;
            KXDebug(100, kGridFn) << "Add Fixture Grid: adding PMU" << pos.x() << pos.y();
            // push() runs the command at once, so network, zone, name and position have to be set
            // before it. release() passes the record on to the command, so it is not freed twice.
            m_undoStack->push(new AddPMUCommand(m_model, cells[c + r * width].release(), zone->m_uuid,
                                                tr("Add Fixture")));
        }
    }
    m_model->m_bulkUpdate = false;
    setBulkChange(false);
    m_undoStack->endMacro();
    // The empty pair refreshes the fixtures table once for the whole grid, after the bulk flags
    // are down.
    m_model->m_pmuContainerModel->beginUpdateRVModel();
    m_model->m_pmuContainerModel->endUpdateRVModel();

    // The crosshair advances by the grid's extent along its direction: for 4 by 3 that is 4 steps
    // to the right or 3 down. Any other direction, or no crosshair item, gives 1.
    int steps = 1;
    if (MapItemCrosshair* crosshair = m_scene->crosshairItem()) {
        if (crosshair->direction() == MapItemCrosshair::Right)
            steps = width;
        else if (crosshair->direction() == MapItemCrosshair::Down)
            steps = height;
    }
    QPointF next = at;
    m_scene->moveToNextCrosshairPos(next, steps);

    // The product counts, not the sides: 29 by 1 is selected, 6 by 5 is not.
    if (width * height < kMaxSelectedGrid) {
        for (PMU* pmu : std::as_const(records)) {
            if (MapItem* item = pmu->mapItem())
                item->setSelected(true);
        }
    }

    autoSave();
    dataView()->update();
    ui->map_graphicsView->viewport()->update();
    updateFixtureCounts();
}
