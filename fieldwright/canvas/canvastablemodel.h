#pragma once
// Shared body of the canvas tables: read-only cells, translated column
// headers, the cell font, cell formats and the row change of a moved record.

#include <QFont>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "rvcontainermodel.h"

class CanvasTableModel : public RVContainerModel
{
    Q_OBJECT

public:
    ~CanvasTableModel() override = default;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows, ascending, whose identity (user role of column 0) is one of
    // the uuids, read from the records themselves; false for a table whose
    // rows are not known by uuid.
    virtual bool rowsOfUuids(const QList<QUuid>& uuids, QList<int>& rows) const;

    // How the sort proxies compare a column: as text, as a decimal or a
    // hexadecimal number read from the cell's text, or by the number the
    // model gives at user role + 1 or + 2.
    enum class SortAs { Text, Decimal, Hex, Role1, Role2 };
    struct SortKey
    {
        QString text;        // Text: the cell's display text
        quint64 number = 0;  // Decimal, Hex: what the text reads as, 0 for none
        qint32 rank = 0;     // Role1, Role2
    };
    // The sort key of a cell read from the record's own fields, equal to
    // what the sort rule derives from the cell; false when the cell itself
    // is to be read.
    virtual bool sortKey(int row, int column, SortAs as, SortKey& key) const;
    // sortKey() of every row of the column, in one pass; a text is pointed
    // to in the record, valid while the records stay as they are. read is
    // false where the cell is to be read.
    struct FieldKey
    {
        const QString* text = nullptr;  // null for the empty text
        quint64 number = 0;
        qint32 rank = 0;
        bool read = false;
    };
    virtual void sortKeys(int column, SortAs as, std::vector<FieldKey>& keys) const;
    // sortKeys() in parts: made on the model's thread, its read() of rows
    // from..to-1 may then run on several threads at once for parts apart,
    // while the model's thread waits and the records stay as they are.
    class SortKeyReader
    {
    public:
        virtual ~SortKeyReader() = default;
        virtual void read(int from, int to, FieldKey* keys) const = 0;
    };
    // Null where the column's keys are read on the model's thread only.
    virtual std::unique_ptr<SortKeyReader> sortKeyReader(int column, SortAs as) const;

    // What num(v) reads as when read as a signed decimal integer (0 for a
    // text that is no integer), as an unsigned number, found without making
    // the text; false for a value too near a rounding boundary to tell.
    static bool decimalOfNum(double v, quint64& number);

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

    // Whether the list holds the uuid: a few are compared in turn, many
    // through a set made on first use.
    class UuidSet
    {
    public:
        explicit UuidSet(const QList<QUuid>& uuids) : m_uuids(uuids) {}
        bool contains(const QUuid& uuid) const;

    private:
        const QList<QUuid>& m_uuids;
        mutable QSet<QUuid> m_set;
    };

    // Announces the first row whose identity (user role of column 0) matches.
    void announceRowOf(const std::function<bool(const QVariant&)>& matches);

private:
    std::span<const char* const> m_headers;
};
