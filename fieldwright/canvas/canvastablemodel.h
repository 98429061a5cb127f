#pragma once
// Shared body of the canvas tables: read-only cells, translated column
// headers, the cell font, cell formats and the row change of a moved record.

#include <QFont>
#include <QIcon>
#include <functional>
#include <span>

#include "rvcontainermodel.h"

class CanvasTableModel : public RVContainerModel
{
    Q_OBJECT

public:
    ~CanvasTableModel() override = default;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    // headers: one untranslated text per column, null for a blank header.
    CanvasTableModel(Kind kind, QObject* parent, std::span<const char* const> headers);

    // The font of every cell.
    static QFont cellFont();
    // General notation, six significant digits.
    static QString num(double v);
    // Eight upper-case hexadecimal digits.
    static QString hex8(quint64 v);
    // The status icon of index 0 to 6 (white dot to fail); empty for others.
    static QIcon statusIcon(int index);

    // Announces the first row whose identity (user role of column 0) matches.
    void announceRowOf(const std::function<bool(const QVariant&)>& matches);

private:
    std::span<const char* const> m_headers;
};
