// The compare page: the downloaded fixtures, sensors and gateways matched with
// the open map's by serial number, one row for each record that only one side
// has and for each pair that differs in a compared value.

#include "vantoradialog.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QTableWidget>

#include "gateway.h"
#include "group.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"

namespace {

// createTableRow looks for the second of these texts to colour a cell, so rows for one-sided
// records must be built from the constants and not from a text spelled out elsewhere.
const QString kExists = QStringLiteral("Exists");
const QString kDoesNotExist = QStringLiteral("Does not exist");

// The two side texts of a patch row, piece by piece.
class Pieces
{
public:
    // One side is enough to test: add() appends a label to both texts at once, so they are empty
    // together.
    bool isEmpty() const { return m_vantora.isEmpty(); }
    const QString& vantora() const { return m_vantora; }
    const QString& fieldwright() const { return m_fieldwright; }

    // A name piece: the value between double quotes.
    void name(const QString& label, const QString& vantora, const QString& fieldwright)
    {
        if (vantora != fieldwright)
            add(label, QLatin1Char('"') + vantora + QLatin1Char('"'), QLatin1Char('"') + fieldwright + QLatin1Char('"'));
    }
    void text(const QString& label, const QString& vantora, const QString& fieldwright)
    {
        if (vantora != fieldwright)
            add(label, vantora, fieldwright);
    }
    // Exact: a difference in the last binary digit counts, although both texts may then read the same.
    void position(const QString& label, double vantora, double fieldwright)
    {
        if (vantora != fieldwright)
            add(label, VantoraDialog::positionText(vantora), VantoraDialog::positionText(fieldwright));
    }

private:
    // Values that are equal never get here. With the label "X=" and the values 1.5 and 2, one side
    // gains "X=1.5" and the other "X=2", each followed by two spaces, so the pieces of both
    // columns stay in the same order.
    void add(const QString& label, const QString& vantora, const QString& fieldwright)
    {
        m_vantora += label + vantora + QStringLiteral("  ");
        m_fieldwright += label + fieldwright + QStringLiteral("  ");
    }

    QString m_vantora;
    QString m_fieldwright;
};

// The network of the record's zone in the record's own model; empty when the zone is not there.
QString zoneNetwork(RVModel* model, quint16 zoneId)
{
    // Zone ids cannot be compared across the two models, since the download numbers its zones
    // itself, from 80 up. The network text means the same on both sides. Two records whose zones
    // are both missing count as equal.
    RVZone* zone = model->getRVZonebyID(zoneId);
    return zone ? zone->m_networkId : QString();
}

// The name of the fixture's group in its own model; empty when the group is not there.
QString groupName(RVModel* model, quint16 groupId)
{
    // Group ids of the download come from positions in the platform's reply, so groups are matched
    // by name instead.
    Group* group = model->getGroupByID(groupId);
    return group ? group->m_name : QString();
}

}  // namespace

QString VantoraDialog::positionText(double value)
{
    // For example, 1234.5678 reads 1234.57 and 1234567 reads 1.23457e+06.
    return QString::number(value, 'g', 6);
}

// Builds the table from nothing in two passes for each kind of record. The first walks the
// downloaded set and finds records missing from the open map and pairs that differ; the second
// walks the open map for records missing from the set. With serials A and B downloaded and B and C
// open, A gets an Fd create row, C a Vn create row, and B a patch row only if it differs.
void VantoraDialog::populateTable()
{
    ++m_tablesBuilt;
    // The list holds plain pointers to boxes that go away with their rows, so it is emptied
    // together with the table.
    m_checkBoxes.clear();
    // Rows are filled cell by cell: a sort in force would move a row between its cells.
    const bool sorting = m_table->isSortingEnabled();
    m_table->setSortingEnabled(false);
    m_table->setRowCount(0);

    RVModel* set = m_vantoraModel.get();
    const bool ignoreEE = m_ignoreEE->isChecked();
    const bool ignoreGatewayName = m_ignoreGatewayName->isChecked();
    const QString fixture = tr("Fixture ");
    const QString sensorWord = tr("Sensor ");
    const QString gatewayWord = tr("Gateway ");
    // The command is a word, one space and the serial text, the form readRowCommand takes apart.
    // The words must match those the apply steps look for: applyChangesToFieldwrightMap passes
    // over the Vn words because its handler table does not have them.
    auto oneSided = [&](const QString& kind, const QString& sn, bool onPlatform, const char* word) {
        createTableRow(kind + sn, onPlatform ? kExists : kDoesNotExist, onPlatform ? kDoesNotExist : kExists,
                       QLatin1String(word) + QLatin1Char(' ') + sn, true);
    };
    // A pair that is equal in the compared values leaves the pieces empty and gets no row.
    auto patch = [&](const QString& kind, const QString& sn, const Pieces& pieces, const char* word) {
        if (!pieces.isEmpty())
            createTableRow(kind + sn, pieces.vantora(), pieces.fieldwright(), QLatin1String(word) + QLatin1Char(' ') + sn,
                           true);
    };

    for (PMU* vn : std::as_const(set->m_pmus)) {
        PMU* fd = m_model->getPMUbySN(vn->m_EEsn);
        if (!fd) {
            oneSided(fixture, vn->getEESNStr(), true, "FdCreateFixture");
            continue;
        }
        Pieces pieces;
        pieces.name(QStringLiteral("MAPName="), vn->m_mapName, fd->m_mapName);
        // The download fills both names from the platform's single name. An open-map fixture whose
        // map name and EE name differ from each other therefore differs in at least one of them,
        // unless EE names are ignored.
        if (!ignoreEE)
            pieces.name(QStringLiteral("EEName="), vn->m_EEname, fd->m_EEname);
        pieces.position(QStringLiteral("X="), vn->x(), fd->x());
        pieces.position(QStringLiteral("Y="), vn->y(), fd->y());
        pieces.text(QStringLiteral("Network="), vn->m_networkId, fd->m_networkId);
        // A record's own network and the network of its zone are separate fields and can disagree,
        // so each has its own piece.
        pieces.text(QStringLiteral("Zone Network="), zoneNetwork(set, vn->m_zoneId), zoneNetwork(m_model, fd->m_zoneId));
        pieces.name(QStringLiteral("Group="), groupName(set, vn->m_groupId), groupName(m_model, fd->m_groupId));
        patch(fixture, vn->getEESNStr(), pieces, "PatchFixture");
    }
    for (PMU* fd : std::as_const(m_model->m_pmus))
        if (!set->getPMUbySN(fd->m_EEsn))
            oneSided(fixture, fd->getEESNStr(), false, "VnCreateNode");

    for (Sensor* vn : std::as_const(set->m_sensors)) {
        Sensor* fd = m_model->getSensorBySN(vn->m_EEsn);
        if (!fd) {
            oneSided(sensorWord, vn->getSNStr(), true, "FdCreateSensor");
            continue;
        }
        Pieces pieces;
        pieces.name(QStringLiteral("MAPName="), vn->m_mapName, fd->m_mapName);
        pieces.name(QStringLiteral("EEName="), vn->m_EEname, fd->m_EEname);
        pieces.position(QStringLiteral("X="), vn->x(), fd->x());
        pieces.position(QStringLiteral("Y="), vn->y(), fd->y());
        pieces.text(QStringLiteral("Network="), vn->m_networkId, fd->m_networkId);
        pieces.text(QStringLiteral("Zone Network="), zoneNetwork(set, vn->m_zoneId), zoneNetwork(m_model, fd->m_zoneId));
        patch(sensorWord, vn->getSNStr(), pieces, "PatchSensor");
    }
    for (Sensor* fd : std::as_const(m_model->m_sensors))
        if (!set->getSensorBySN(fd->m_EEsn))
            oneSided(sensorWord, fd->getSNStr(), false, "VnCreateSensorNode");

    for (Gateway* vn : std::as_const(set->m_gateways)) {
        Gateway* fd = m_model->getGatewayBySN(vn->getSN());
        if (!fd) {
            oneSided(gatewayWord, vn->getSNStr(), true, "FdCreateGateway");
            continue;
        }
        // A gateway has one name and no zone or group piece. Its network is not empty on the
        // downloaded side, because the decoder puts in a fallback when the platform's network is
        // unknown.
        Pieces pieces;
        if (!ignoreGatewayName)
            pieces.name(QStringLiteral("EEName="), vn->getName(), fd->getName());
        pieces.position(QStringLiteral("X="), vn->x(), fd->x());
        pieces.position(QStringLiteral("Y="), vn->y(), fd->y());
        pieces.text(QStringLiteral("Network="), vn->getNetworkID(), fd->getNetworkID());
        patch(gatewayWord, vn->getSNStr(), pieces, "PatchGateway");
    }
    for (Gateway* fd : std::as_const(m_model->m_gateways))
        if (!set->getGatewayBySN(fd->getSN()))
            oneSided(gatewayWord, fd->getSNStr(), false, "VnCreateGateway");

    // Sorted again as the user had it.
    m_table->setSortingEnabled(sorting);
}

// Column 0 is kept for the check box, and the three texts go into columns 1 to 3. Sorting must be
// off while this runs, as it is in populateTable, or the row number could point at another row
// halfway through.
void VantoraDialog::createTableRow(const QString& item, const QString& vantora, const QString& fieldwright,
                                   const QString& command, bool checkBox)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QString texts[] = {item, vantora, fieldwright};
    for (int i = 0; i < 3; ++i) {
        auto* cell = new QTableWidgetItem(texts[i]);
        cell->setFlags(cell->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsSelectable));
        // The side that lacks the record stands out.
        if (i > 0 && texts[i].contains(kDoesNotExist))
            cell->setForeground(QColor(255, 0, 0));
        m_table->setItem(row, i + 1, cell);
    }
    // The command travels with its row's cell, whatever the sort order.
    m_table->item(row, 1)->setData(Qt::UserRole, command);
    if (!checkBox)
        return;
    // The holder widget is there to centre the box in its cell. checkBoxOfRow searches the
    // holder's children, so the box has to stay inside it.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto* box = new QCheckBox(holder);
    // Rows start out checked, so the user unchecks what is to be left alone.
    box->setChecked(true);
    layout->addWidget(box);
    m_table->setCellWidget(row, 0, holder);
    m_checkBoxes.append(box);
}

// Asks the table and not m_checkBoxes, because that list keeps the order in which rows were made
// while sorting changes the row numbers. The result is null for a row made without a box.
QCheckBox* VantoraDialog::checkBoxOfRow(int row) const
{
    QWidget* holder = m_table->cellWidget(row, 0);
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

bool VantoraDialog::readRowCommand(int row, QString& word, quint64& sn) const
{
    const QTableWidgetItem* item = m_table->item(row, 1);
    const QString command = item ? item->data(Qt::UserRole).toString() : QString();
    const QStringList parts = command.split(QLatin1Char(' '));
    bool ok = false;
    // The serial part is hexadecimal: "PatchFixture 1A2B" gives the word PatchFixture and the
    // number 6699. A command without a space has no second part, which reads as an empty text and
    // fails here. On failure word is left unchanged, so callers must test the result first.
    sn = parts.value(1).toULongLong(&ok, 16);
    if (!ok) {
        KXDebug(1, Q_FUNC_INFO) << "BUG! " << command << "did not translate to a command and SN";
        return false;
    }
    word = parts.value(0);
    return true;
}

void VantoraDialog::toggleSelectAll()
{
    if (m_checkBoxes.isEmpty())
        return;
    QCheckBox* first = m_checkBoxes.first();
    if (!first) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: no checkboxes to check";
        return;
    }
    // The first row made decides for the whole table, even if sorting has moved it from the top.
    // If it is checked and others are not, one press unchecks them all and the next checks them
    // all.
    const bool check = !first->isChecked();
    for (QCheckBox* box : std::as_const(m_checkBoxes))
        box->setChecked(check);
}

void VantoraDialog::on_check_toolButton_pressed()
{
    toggleSelectAll();
}
