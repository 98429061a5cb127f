// The text report and database table exports of RVModel. They write the
// cells of the fixtures and gateways tables as the user sees them, so they
// live here beside the tables rather than in the device library.

#include <QFile>
#include <QTextStream>

#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"

namespace {

const char* const s_exportFn = "RVModel::RVSaveStatus RVModel::exportModel(const QString &)";

// Quotes doubled; the cell put in quotes only when it holds a comma; line
// breaks written as "<cr>", which the map import reads back as line feeds.
// A carriage return counts as a line break too: left in the file it would
// split the line for the import.
QString escapeCell(QString text)
{
    if (text.contains(QLatin1Char('"')))
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
    // The outer quotes go on after the inner ones are doubled, or they would be doubled too: a,"b"
    // becomes "a,""b""".
    if (text.contains(QLatin1Char(',')))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        // The two-character break must go first. Turning the lone carriage return first would make
        // two line feeds out of one break, and so two "<cr>" marks.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1String("\n"), QLatin1String("<cr>"));
    }
    return text;
}

// A text that a spreadsheet would take for a formula is kept as text by a
// leading apostrophe; numbers, negative ones too, stay as they are.
QString neutraliseFormula(QString text)
{
    // Only the first character raises suspicion, and the number test then clears plain values: -5
    // stays -5, while -5% and =A1 get the apostrophe.
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front())) {
        bool number = false;
        text.toDouble(&number);
        if (!number)
            text.prepend(QLatin1Char('\''));
    }
    return text;
}

QString cell(QAbstractItemModel* table, int row, int column)
{
    if (!table)
        return QString();
    // The formula check has to see the raw text. After escapeCell() a cell with a comma starts
    // with a quote, which would hide a leading equals sign: =F(1,2) must become "'=F(1,2)".
    return escapeCell(neutraliseFormula(table->data(table->index(row, column), Qt::DisplayRole).toString()));
}

QString header(QAbstractItemModel* table, int column)
{
    return table ? table->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

QString statusWord(int icon)
{
    switch (icon) {
    case 0: return QStringLiteral("?");
    case 1: return QStringLiteral("OK");
    case 2: return QStringLiteral("OK + v");
    case 3: return QStringLiteral("!");
    case 4: return QStringLiteral("! + v");
    case 5: return QStringLiteral("D");
    case 6: return QStringLiteral("X");
    // An unknown icon number gives an empty word, so the Status field stays in the row but is
    // blank.
    default: return QString();
    }
}

}  // namespace

QString RVModel::getPMULineItemForDatabaseExport(int row, int column)
{
    return cell(m_pmuContainerModel, row, column);
}

QString RVModel::getGatewayLineItemForDatabaseExport(int row, int column)
{
    return cell(m_gatewayContainerModel, row, column);
}

RVModel::RVSaveStatus RVModel::exportModel(const QString& path)
{
    QFile file(path);
    // Truncate empties an existing file as soon as it opens, so the old contents are gone before
    // the first line is written.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return RVSaveStatus::CannotOpen;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    auto* fixtures = m_pmuContainerModel;
    auto* gateways = m_gatewayContainerModel;

    out << "# Fixtures:\n";
    QStringList head;
    // Column 0 is left out. This range must match the one in the row loop below, so that the 28
    // names plus Status stand above 28 cells plus a status word.
    for (int c = 1; c <= 28; ++c)
        head << header(fixtures, c);
    QString line = head.join(QLatin1Char(',')) + QLatin1Char(',') + tr("Status");
    KXDebug(400, s_exportFn) << line;
    out << line << '\n';
    const int fixtureRows = fixtures ? fixtures->rowCount() : 0;
    for (int row = 0; row < fixtureRows; ++row) {
        line.clear();
        // Each cell brings its own trailing comma, so the status word can follow directly as field
        // 29, and a row without one still has that field.
        for (int c = 1; c <= 28; ++c)
            line += cell(fixtures, row, c) + QLatin1Char(',');
        // Table rows and m_pmus are read in step: row n of the table is taken to be fixture n of
        // the list. Changing the order of one without the other would put a status on the wrong
        // line.
        if (row < m_pmus.size())
            line += statusWord(m_pmus.at(row)->getIcon(this));
        else
            KXDebug(1, s_exportFn) << "Bug: failed to find PMU for row" << row;
        KXDebug(400, s_exportFn) << line;
        out << line << '\n';
    }
    const int gatewayRows = gateways ? gateways->rowCount() : 0;
    // With no gateways the whole section is left out, heading included. Otherwise the leading line
    // feed puts a blank line between the two sections.
    if (gatewayRows > 0) {
        out << "\n# Gateways:\n";
        head.clear();
        for (int c = 1; c <= 10; ++c)
            head << header(gateways, c);
        line = head.join(QLatin1Char(','));
        KXDebug(400, s_exportFn) << line;
        out << line << '\n';
        for (int row = 0; row < gatewayRows; ++row) {
            QStringList cells;
            for (int c = 1; c <= 10; ++c)
                cells << cell(gateways, row, c);
            line = cells.join(QLatin1Char(','));
            KXDebug(400, s_exportFn) << line;
            out << line << '\n';
        }
    }
    // Pushes the text still buffered in the stream into the file while it is open.
    out.flush();
    file.close();
    return RVSaveStatus::Success;
}

RVModel::RVSaveStatus RVModel::exportModelForDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return RVSaveStatus::CannotOpen;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // Sixteen names. Both field lists below must hold sixteen entries in this order, because
    // fixtures and gateways share the one heading.
    out << "SN,Product Number,Rev,Fixture Network,Zone Network,Firmware,Wireless FW,Power FW,Lightbar FW,IP Addr.,"
           "DH,CM,Ramp Up,Ramp Dn,Temp,Description\n";
    const QString na = QStringLiteral("N.A.");
    const int fixtureRows = m_pmuContainerModel ? m_pmuContainerModel->rowCount() : 0;
    for (int row = 0; row < fixtureRows; ++row) {
        PMU* pmu = row < m_pmus.size() ? m_pmus.at(row) : nullptr;
        QString number;
        QString rev;
        pmuNameAndRevForDatabaseExport(pmu, number, rev);
        QString firmware = na;
        // A zero revision, or a row with no fixture, keeps "N.A.".
        if (pmu && pmu->m_EEfwRevDate != 0) {
            const quint64 v = pmu->m_EEfwRevDate;
            // Three single bytes are taken from bits 40, 32 and 24, and the lower 24 bits are not
            // shown: 0x010203000000 gives 1.2.3.
            firmware = QStringLiteral("%1.%2.%3").arg((v >> 40) & 0xFF).arg((v >> 32) & 0xFF).arg((v >> 24) & 0xFF);
        }
        auto c = [&](int column) { return getPMULineItemForDatabaseExport(row, column); };
        // The product number does not come from a table cell, so it is escaped here. The c()
        // values have already been through cell(), and escaping them again would double their
        // quotes twice.
        const QStringList fields = {c(2),  escapeCell(number), rev, c(4), c(5), firmware,
                                    c(11), c(12), c(13), QStringLiteral("NA"), c(16), c(17),
                                    c(21), c(22), c(23), c(27)};
        out << fields.join(QLatin1Char(',')) << '\n';
    }
    const int gatewayRows = m_gatewayContainerModel ? m_gatewayContainerModel->rowCount() : 0;
    for (int row = 0; row < gatewayRows; ++row) {
        auto c = [&](int column) { return getGatewayLineItemForDatabaseExport(row, column); };
        // Columns that are not filled for a gateway hold "N.A." to keep the later values under
        // their headings; c(3), for example, must land tenth, under "IP Addr.".
        const QStringList fields = {c(1), c(6), na, na, c(2), c(7), na, na, na, c(3),
                                    na,   na,   na, na, na,   c(10)};
        out << fields.join(QLatin1Char(',')) << ",\n";
    }
    out.flush();
    file.close();
    return RVSaveStatus::Success;
}
