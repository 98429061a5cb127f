/*
 * Sorts and filters a flat table through its own pair of row maps, while the filter hooks of
 * QSortFilterProxyModel refuse every row so that its maps stay empty. The source's signals update
 * the maps and go on as the matching proxy signals. Sort keys live for one operation: prepareKeys
 * makes room for them, orderRows sorts by them, insertSourceRows and needsReorder compare by them,
 * and dropKeys ends them. For large tables pool threads read keys and sort texts while the calling
 * thread works along and waits. Between operations the two maps are inverses of each other.
 */
#include "proxycompare.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QItemSelection>
#include <QProperty>
#include <QSignalBlocker>
#include <QSize>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "canvastablemodel.h"
#include "rvmodel.h"
#include "tabletext.h"

// readKey and readAllKeys cast a Mode straight to SortAs, so the two enums must keep equal
// numbers; renumbering one of them stops the build here.
static_assert(int(CanvasTableModel::SortAs::Text) == ProxyCompare::Text
              && int(CanvasTableModel::SortAs::Decimal) == ProxyCompare::Decimal
              && int(CanvasTableModel::SortAs::Hex) == ProxyCompare::Hex
              && int(CanvasTableModel::SortAs::Role1) == ProxyCompare::ByUserRole1
              && int(CanvasTableModel::SortAs::Role2) == ProxyCompare::ByUserRole2);

namespace {

// Text that does not parse counts as 0, so an empty cell ties with "0". With base 16, "1F" gives
// 31.
quint64 numberOf(const QString& text, int base)
{
    bool ok = false;
    if (base == 10) {
        const qint64 v = text.toLongLong(&ok);
        return ok ? quint64(v) : 0;
    }
    const quint64 v = text.toULongLong(&ok, 16);
    return ok ? v : 0;
}

// One collator for every proxy, used on the thread that calls the proxy. Pool threads build their
// own with the same settings, because keys from differently set collators cannot be compared.
QCollator& collator()
{
    static QCollator c;
    return c;
}

// From this many rows on, other threads read some of the keys from the
// records (and collate their new texts), in parts of this many rows.
constexpr size_t kKeysInParallel = 4096;
constexpr size_t kKeyPart = 512;

// A row to be ordered: its key, its place before the sort, its source row.
template <typename K>
struct Item
{
    K key;
    // Breaks ties in sortTextRows; radixSort is stable by itself and does not look at it.
    int place;
    int row;
};

// Storage whose new elements of a trivial type are left as they are: their
// pages come into memory on the thread that first writes them.
template <typename T>
struct UninitializedAllocator : std::allocator<T>
{
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    // Writes U without parentheses, which default-initialises: resize() puts no zeros into trivial
    // elements, and they hold garbage until assigned. Construction from arguments goes to the
    // overload below.
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using TextItem = Item<const QCollatorSortKey*>;
using TextItems = std::vector<TextItem, UninitializedAllocator<TextItem>>;

}  // namespace

// Belongs to the thread that calls the proxy. While runTasks waits, pool threads also write keys,
// keyRead, collated and the text items, each task keeping to its own range.
struct ProxyCompare::State
{
    QAbstractItemModel* source = nullptr;
    // Proxy row -> source row, and source row -> proxy row (-1: filtered out).
    std::vector<int> proxyToSource;
    // As long as the source has rows. A row missing from proxyToSource must hold -1 here, since
    // that is how the filter steps know it is not shown.
    std::vector<int> sourceToProxy;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    // The keys of the sorted column, by source row, read once in one
    // operation and dropped at its end: they stand for the source as it is then.
    struct Key
    {
        // Decimal and hex values as they are, ranks sign-extended from 32 bits; not compared in
        // Text mode.
        quint64 number;
        // Points into collated, so that vector must not be resized while keys are in use.
        const QCollatorSortKey* text;
    };
    // The column the keys were read for; -1 makes the next prepareKeys start over.
    int keyColumn = -1;
    Mode keyMode = Text;
    bool allKeysRead = false;
    // A key is read only once keyRead marks it made: the room is left as it
    // is, and comes into memory on the thread that makes the key.
    std::vector<Key, UninitializedAllocator<Key>> keys;
    // One byte a row and not vector<bool>: threads mark neighbouring rows at once, and packed bits
    // would make them write the same byte.
    std::vector<char> keyRead;
    // The collation key of each source row's text, kept while that text
    // stays the same: a pure function of the text, it needs no other check.
    struct Collated
    {
        QString text;
        std::optional<QCollatorSortKey> key;
    };
    // Outlives the operation. When source rows shift, an entry may end up beside another row; the
    // text comparison notices that and the key is made anew.
    std::vector<Collated> collated;
    std::vector<CanvasTableModel::FieldKey> fieldKeys;
    // Room for a sort-safe text.
    QString sortSafeRoom;
    // Room for the rows being ordered, kept between sorts.
    std::vector<Item<quint64>> numberItems;
    std::vector<Item<quint64>> spareItems;
    TextItems textItems;
    TextItems spareTextItems;

    // The source rows being removed, between the two signals.
    int removingFirst = -1;
    int removingLast = -1;
    // Persistent indexes across a layout change of the source.
    bool layoutPending = false;
    QList<QPersistentModelIndex> layoutParents;
    // The proxy indexes before the change; layoutSources holds, position by position, the source
    // cells they stood for, which the source itself keeps up to date while it rearranges.
    QModelIndexList layoutFrom;
    QList<QPersistentModelIndex> layoutSources;

    QList<QMetaObject::Connection> connections;
    // A QPropertyNotifier unsubscribes when it is destroyed, so these are kept as long as the
    // proxy lives.
    std::vector<QPropertyNotifier> notifiers;

    const QCollatorSortKey* collate(int row, const QString& text)
    {
        Collated& c = collated[size_t(row)];
        if (!c.key || c.text != text) {
            c.text = text;
            c.key = collator().sortKey(makeStringSortSafe(text, sortSafeRoom));
        }
        return &*c.key;
    }
    // The keys of source rows from..to-1 not read yet, from their fields
    // (fields[0] is row from's); a text's collation key, where it is new,
    // made with the collator given. Rows whose cell is to be read stay unread.
    void keysFromFields(const CanvasTableModel::FieldKey* fields, size_t from, size_t to, const QCollator& with,
                        QString& room);
    // Every key the reader gives, read in parts on this thread and on pool
    // threads at once.
    void readInParts(const CanvasTableModel::SortKeyReader& reader, int threads);
};

void ProxyCompare::State::keysFromFields(const CanvasTableModel::FieldKey* fields, size_t from, size_t to,
                                         const QCollator& with, QString& room)
{
    const bool rank = keyMode == ByUserRole1 || keyMode == ByUserRole2;
    const bool text = keyMode == Text;
    const QString empty;
    for (size_t row = from; row < to; ++row) {
        // The texts lie apart in memory, and are fetched ahead.
        if (text && row + 8 < to)
            if (const QString* ahead = fields[row + 8 - from].text)
                __builtin_prefetch(ahead->constData());
        if (keyRead[row])
            continue;
        const CanvasTableModel::FieldKey& field = fields[row - from];
        // keyRead stays 0 for such a row, and readAllKeys fetches it through readKey afterwards.
        if (!field.read)
            continue;
        Key& k = keys[row];
        keyRead[row] = 1;
        // Widening through qint64 keeps the sign: rank -1 becomes all ones, which rowLess reads
        // back as -1.
        k.number = rank ? quint64(qint64(field.rank)) : field.number;
        if (!text)
            continue;
        // A text as it was at the last sort keeps its key.
        const QString& fieldText = field.text ? *field.text : empty;
        Collated& c = collated[row];
        if (!c.key || c.text != fieldText) {
            c.text = fieldText;
            c.key = with.sortKey(makeStringSortSafe(fieldText, room));
        }
        k.text = &*c.key;
    }
}

namespace {

// What a thread brings to a task: its collator, room for a sort-safe text
// and for the fields of a part.
struct Worker
{
    const QCollator& with;
    QString room;
    std::vector<CanvasTableModel::FieldKey> fields;
};

// Tasks taken in turn by the threads running them; a pool thread that
// starts after the last was taken touches nothing else.
struct Tasks
{
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable allDone;
    size_t done = 0;
    // Task k, valid while a task is not done.
    std::function<void(size_t k, Worker& worker)> run;

    void take(Worker& worker)
    {
        // fetch_add gives each number to one thread only. With count 3 the numbers 0, 1 and 2 are
        // run, and a thread that draws 3 or more leaves the loop.
        for (size_t k; (k = next.fetch_add(1)) < count;) {
            run(k, worker);
            // Counting under the lock goes with the wait in runTasks: the last notification cannot
            // fall between its check of done and its going to sleep.
            const std::lock_guard<std::mutex> hold(lock);
            if (++done == count)
                allDone.notify_one();
        }
    }
};

// A pool thread's turn, with a collator of its own set as the shared one is.
// Waking a pool thread costs the one that asks for it: the caller asks for
// the first helper, helper k for helpers 2k and 2k + 1.
struct Helper
{
    std::shared_ptr<Tasks> tasks;
    int index;
    int threads;
    QLocale locale;
    Qt::CaseSensitivity cs;
    bool numeric;
    bool punctuation;

    void operator()() const
    {
        // A helper that starts when the tasks are already handed out goes no further, and neither
        // builds a collator nor wakes others.
        if (tasks->next.load() >= tasks->count)
            return;
        // With 6 threads the caller counts as 0 and starts helper 1, which starts 2 and 3. Helper
        // 2 starts 4 and 5; helper 3 starts none, as 6 and 7 are out of range.
        for (const int next : {2 * index, 2 * index + 1})
            if (next < threads) {
                Helper helper = *this;
                helper.index = next;
                QThreadPool::globalInstance()->start(std::move(helper));
            }
        QCollator own(locale);
        own.setCaseSensitivity(cs);
        own.setNumericMode(numeric);
        own.setIgnorePunctuation(punctuation);
        Worker worker{own, {}, {}};
        tasks->take(worker);
    }
};

// How many threads share the work on this many rows.
int threadsFor(size_t rows)
{
    // 4095 rows stay on one thread. 4096 rows allow up to 4096 / 512 = 8 threads, or fewer where
    // the machine runs fewer at once.
    return rows < kKeysInParallel ? 1 : std::min(QThread::idealThreadCount(), int(rows / kKeyPart));
}

// Runs tasks 0..count-1 on this thread and on threads - 1 pool threads;
// returns once every task is done.
void runTasks(size_t count, int threads, std::function<void(size_t k, Worker& worker)> run)
{
    // Shared ownership, because a pool thread may start after this function has returned and must
    // still find next and count. It no longer calls run by then, whose references to the caller's
    // data would have gone stale.
    const auto tasks = std::make_shared<Tasks>();
    tasks->count = count;
    tasks->run = std::move(run);
    const QCollator& shared = collator();
    if (threads > 1)
        QThreadPool::globalInstance()->start(Helper{tasks, 1, threads, shared.locale(), shared.caseSensitivity(),
                                                    shared.numericMode(), shared.ignorePunctuation()});
    Worker worker{shared, {}, {}};
    // The caller takes tasks as well, so the work gets done even when no pool thread is free.
    tasks->take(worker);
    std::unique_lock<std::mutex> hold(tasks->lock);
    // Tasks taken by helpers may still be running when the caller finds none left. With a count of
    // 0 the condition holds at once.
    tasks->allDone.wait(hold, [&] { return tasks->done == tasks->count; });
}

}  // namespace

void ProxyCompare::State::readInParts(const CanvasTableModel::SortKeyReader& reader, int threads)
{
    const size_t rows = keys.size();
    // The division rounds up so that a shorter last part is included: 5000 rows make (5000 + 511)
    // / 512 = 10 tasks, the last one for rows 4608 to 4999.
    runTasks((rows + kKeyPart - 1) / kKeyPart, threads, [this, &reader, rows](size_t k, Worker& worker) {
        const size_t from = k * kKeyPart;
        const size_t to = std::min(rows, from + kKeyPart);
        worker.fields.resize(to - from);
        // Several threads call the one reader at once, each for its own rows. The fields are
        // numbered from 0 within the part, which is why keysFromFields is given from as well.
        reader.read(int(from), int(to), worker.fields.data());
        keysFromFields(worker.fields.data(), from, to, worker.with, worker.room);
    });
}

ProxyCompare::ProxyCompare(const Columns& columns, QObject* parent)
    : QSortFilterProxyModel(parent), m_columns(columns), m_state(std::make_unique<State>())
{
    // The filter follows the base class's properties; the base class has
    // already applied a change (to its empty maps) when these are told.
    const auto refilterLater = [this] { refilter(); };
    m_state->notifiers.push_back(bindableFilterRegularExpression().addNotifier(refilterLater));
    m_state->notifiers.push_back(bindableFilterKeyColumn().addNotifier(refilterLater));
    m_state->notifiers.push_back(bindableFilterCaseSensitivity().addNotifier(refilterLater));
    m_state->notifiers.push_back(bindableFilterRole().addNotifier(refilterLater));
    // Switching it on has to sort, because data changes that came while it was off moved no rows.
    // Switching it off leaves the rows as they stand.
    m_state->notifiers.push_back(bindableDynamicSortFilter().addNotifier([this] {
        if (dynamicSortFilter())
            resort();
    }));
}

ProxyCompare::~ProxyCompare() = default;

ProxyCompare::Mode ProxyCompare::mode(int column) const
{
    // A column named in several lists takes the first match in this order. The static lessThan
    // tests them in the same order, and the two must agree.
    if (m_columns.decimal.contains(column))
        return Decimal;
    if (m_columns.hex.contains(column))
        return Hex;
    if (m_columns.byRole1.contains(column))
        return ByUserRole1;
    if (m_columns.byRole2.contains(column))
        return ByUserRole2;
    return Text;
}

bool ProxyCompare::lessThan(const QAbstractItemModel* source, const QModelIndex& left, const QModelIndex& right,
                            const Columns& columns)
{
    // Reads both cells afresh and uses no stored keys, so it works with just a source and a column
    // list. Text is compared by localeAwareCompare here, whereas the proxy's own ordering uses the
    // shared collator.
    const int column = left.column();
    const QString l = source->data(left, Qt::DisplayRole).toString();
    const QString r = source->data(right, Qt::DisplayRole).toString();
    if (columns.decimal.contains(column))
        return numberOf(l, 10) < numberOf(r, 10);
    if (columns.hex.contains(column))
        return numberOf(l, 16) < numberOf(r, 16);
    if (columns.byRole1.contains(column) || columns.byRole2.contains(column)) {
        const int role = columns.byRole1.contains(column) ? Qt::UserRole + 1 : Qt::UserRole + 2;
        return qint32(source->data(left, role).toInt()) < qint32(source->data(right, role).toInt());
    }
    return QString::localeAwareCompare(makeStringSortSafe(l), makeStringSortSafe(r)) < 0;
}

bool ProxyCompare::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return lessThan(sourceModel(), left, right, m_columns);
}

bool ProxyCompare::filterAcceptsRow(int, const QModelIndex&) const
{
    // Keeps the base class's mapping empty. The real test is acceptsRow, which names the base
    // version explicitly and so gets past this override.
    return false;
}

bool ProxyCompare::filterAcceptsColumn(int, const QModelIndex&) const
{
    return false;
}

bool ProxyCompare::acceptsRow(int sourceRow) const
{
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, QModelIndex());
}

int ProxyCompare::sortColumnInUse() const
{
    const int column = m_state->sortColumn;
    // A column beyond the source's columns counts as no sort column, yet State keeps it as asked,
    // so that sorting can begin once the column exists.
    return m_state->source && column >= 0 && column < m_state->source->columnCount() ? column : -1;
}

// ---- keys ----

void ProxyCompare::prepareKeys(int count)
{
    State& s = *m_state;
    const int column = sortColumnInUse();
    // Only the first call after dropKeys sets up the arrays; later calls in the same operation
    // keep the keys already read. Callers make sure that a sort column is in use. Below, 5 rows to
    // place in a table of 80 read every key, since 5 * 16 reaches 80, while 5 in 1000 leave the
    // other keys to be read when a comparison needs them.
    if (s.keyColumn != column) {
        const size_t rows = size_t(s.source->rowCount());
        s.keyColumn = column;
        s.keyMode = mode(column);
        s.allKeysRead = false;
        s.keys.resize(rows);
        s.keyRead.assign(rows, 0);
        if (s.keyMode == Text)
            s.collated.resize(rows);
    }
    // Many rows to place: every key at once, through the records' fields.
    if (!s.allKeysRead && (count >= 64 || qint64(count) * 16 >= qint64(s.keys.size())))
        readAllKeys();
}

void ProxyCompare::dropKeys()
{
    // The arrays keep their room; the next prepareKeys clears the marks in keyRead, which makes
    // the old keys unreadable.
    m_state->keyColumn = -1;
    m_state->allKeysRead = false;
}

// Reads one key, from the record's field when the source is a CanvasTableModel that gives it,
// otherwise from the cell. Keys from both ways are compared with each other, so a field has to
// order as its cell would. prepareKeys must have run first.
void ProxyCompare::readKey(int row)
{
    State& s = *m_state;
    State::Key& k = s.keys[size_t(row)];
    s.keyRead[size_t(row)] = 1;
    const auto as = CanvasTableModel::SortAs(s.keyMode);
    CanvasTableModel::SortKey field;
    if (const auto* fields = qobject_cast<const CanvasTableModel*>(s.source);
        fields && fields->sortKey(row, s.keyColumn, as, field)) {
        k.number = s.keyMode == ByUserRole1 || s.keyMode == ByUserRole2 ? quint64(qint64(field.rank)) : field.number;
        if (s.keyMode == Text)
            k.text = s.collate(row, field.text);
        return;
    }
    const QModelIndex cell = s.source->index(row, s.keyColumn);
    switch (s.keyMode) {
    case Decimal: k.number = numberOf(s.source->data(cell, Qt::DisplayRole).toString(), 10); break;
    case Hex: k.number = numberOf(s.source->data(cell, Qt::DisplayRole).toString(), 16); break;
    case ByUserRole1: k.number = quint64(qint64(qint32(s.source->data(cell, Qt::UserRole + 1).toInt()))); break;
    case ByUserRole2: k.number = quint64(qint64(qint32(s.source->data(cell, Qt::UserRole + 2).toInt()))); break;
    case Text: k.text = s.collate(row, s.source->data(cell, Qt::DisplayRole).toString()); break;
    }
}

void ProxyCompare::readAllKeys()
{
    State& s = *m_state;
    s.allKeysRead = true;
    const auto* fields = qobject_cast<const CanvasTableModel*>(s.source);
    RVModel::LookupScope scope(fields ? fields->rvModel() : nullptr);
    const auto as = CanvasTableModel::SortAs(s.keyMode);
    const size_t rows = s.keys.size();
    // Many rows: read in parts on several threads.
    const int threads = threadsFor(rows);
    std::unique_ptr<CanvasTableModel::SortKeyReader> reader;
    if (fields && threads > 1)
        reader = fields->sortKeyReader(s.keyColumn, as);
    // Both branches end in keysFromFields and leave the same keys; only the first shares the work
    // between threads.
    if (reader) {
        s.readInParts(*reader, threads);
    } else {
        if (fields)
            fields->sortKeys(s.keyColumn, as, s.fieldKeys);
        // Fields belong to rows by position, so a list of another length cannot be used and is
        // replaced by blank entries, one a row.
        if (!fields || s.fieldKeys.size() != rows)
            s.fieldKeys.assign(rows, CanvasTableModel::FieldKey());
        s.keysFromFields(s.fieldKeys.data(), 0, rows, collator(), s.sortSafeRoom);
    }
    // The cells the fields do not give.
    for (size_t row = 0; row < rows; ++row)
        if (!s.keyRead[row])
            readKey(int(row));
}

bool ProxyCompare::rowLess(int a, int b)
{
    State& s = *m_state;
    // In a small insert only the rows being placed have keys at first; a shown row gets its key
    // when the bisection meets it.
    if (!s.keyRead[size_t(a)])
        readKey(a);
    if (!s.keyRead[size_t(b)])
        readKey(b);
    const State::Key& l = s.keys[size_t(a)];
    const State::Key& r = s.keys[size_t(b)];
    switch (s.keyMode) {
    case Decimal:
    case Hex: return l.number < r.number;
    case ByUserRole1:
    case ByUserRole2: return qint64(l.number) < qint64(r.number);
    case Text: return l.text->compare(*r.text) < 0;
    }
    return false;
}

bool ProxyCompare::before(int a, int b)
{
    // Descending swaps the arguments and does not negate the result, so of two equal rows neither
    // comes before the other in either order.
    return m_state->sortOrder == Qt::AscendingOrder ? rowLess(a, b) : rowLess(b, a);
}

namespace {

// Sorts the rows by collation key, ties by their place before: the order a
// stable sort gives, and the only one, as no two places are equal. Many rows
// are sorted in runs on several threads at once, and the runs merged two by
// two, each merge cut into parts that threads make at once.
template <typename KeyOf>
void sortTextRows(std::vector<int>& rows, TextItems& items, TextItems& spare, bool ascending, KeyOf keyOf)
{
    const auto before = [ascending](const TextItem& a, const TextItem& b) {
        const int c = a.key->compare(*b.key);
        // Descending turns the text comparison round but not the tie-break: equal texts keep their
        // places both ways. As no two items compare equal, std::sort and the merges have one
        // possible result, however many threads take part.
        return (ascending ? c < 0 : c > 0) || (c == 0 && a.place < b.place);
    };
    const size_t n = rows.size();
    items.resize(n);
    const auto fill = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            items[i] = {keyOf(rows[i]), int(i), rows[i]};
    };
    const int threads = threadsFor(n);
    if (threads <= 1) {
        fill(0, n);
        std::sort(items.begin(), items.end(), before);
    } else {
        std::vector<size_t> bounds;
        // Run t goes from bounds[t] up to bounds[t + 1]: 5000 rows on 8 threads give 0, 625, 1250
        // and so on, ending with 5000.
        for (int t = 0; t <= threads; ++t)
            bounds.push_back(n * size_t(t) / size_t(threads));
        runTasks(size_t(threads), threads, [&](size_t k, Worker&) {
            fill(bounds[k], bounds[k + 1]);
            std::sort(items.begin() + qsizetype(bounds[k]), items.begin() + qsizetype(bounds[k + 1]), before);
        });
        spare.resize(n);
        // Each round joins neighbouring runs, so 5 runs become 3, then 2, then 1. A last run
        // without a partner has b equal to end, and its merge with nothing copies it.
        while (bounds.size() > 2) {
            // Each merge of runs a and b into out, cut where a part of the
            // output ends: the items of a among its first i found by bisection.
            struct Cut
            {
                size_t a, b, out, aEnd, bEnd;
            };
            std::vector<Cut> cuts;
            std::vector<size_t> merged{0};
            for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
                const size_t a = bounds[r];
                const size_t b = bounds[r + 1];
                const size_t end = bounds[std::min(r + 2, bounds.size() - 1)];
                const size_t na = b - a, nb = end - b;
                // A merge gets pieces by its share of the rows: with 8 threads, two merges of half
                // the rows get 4 each, and the final single merge gets 8. A small leftover run
                // still gets one.
                const size_t pieces = std::max<size_t>(1, size_t(threads) * (end - a) / n);
                size_t fromA = 0;
                for (size_t piece = 1; piece <= pieces; ++piece) {
                    const size_t i = (end - a) * piece / pieces;
                    // b can give no more than nb of the first i items, so at least i - nb come
                    // from a; and a can give no more than i or na.
                    size_t low = i > nb ? i - nb : 0, high = std::min(i, na);
                    // Example: a holds 1, 4, 6, b holds 2, 3, 9 and i is 3. mid = 1 tests 4
                    // against 3 and fails, mid = 0 tests 1 against 9 and passes, so low ends at 1.
                    // The first three merged items are one of a and two of b: 1, 2, 3.
                    while (low < high) {
                        const size_t mid = (low + high) / 2;
                        if (before(items[a + mid], items[b + (i - mid) - 1]))
                            low = mid + 1;
                        else
                            high = mid;
                    }
                    // The piece starts where the last one ended, in the output as in both runs: of
                    // the out - a items before it, fromA came from a and the rest from b.
                    const size_t out = a + (end - a) * (piece - 1) / pieces;
                    cuts.push_back({a + fromA, b + (out - a - fromA), out, a + low, b + (i - low)});
                    fromA = low;
                }
                merged.push_back(end);
            }
            runTasks(cuts.size(), std::min(threads, int(cuts.size())), [&](size_t k, Worker&) {
                const Cut& c = cuts[k];
                std::merge(items.begin() + qsizetype(c.a), items.begin() + qsizetype(c.aEnd),
                           items.begin() + qsizetype(c.b), items.begin() + qsizetype(c.bEnd),
                           spare.begin() + qsizetype(c.out), before);
            });
            // The merged rows lie in spare; after the swap items holds them again, for the next
            // round or for the copy back into rows.
            items.swap(spare);
            bounds.swap(merged);
        }
    }
    for (size_t i = 0; i < n; ++i)
        rows[i] = items[i].row;
}

// Orders the items by key, ties in their order: a least-significant-digit
// radix sort, one pass for each byte in which the keys differ.
void radixSort(std::vector<Item<quint64>>& items, std::vector<Item<quint64>>& spare)
{
    const size_t n = items.size();
    // The bytes in which some key differs from the first; only those are counted.
    quint64 differ = 0;
    // XOR with the first key sets a bit wherever a key differs from it. Keys 0x0102, 0x0103 and
    // 0x0101 give 0x03, so one pass over the lowest byte sorts them; keys that are all equal need
    // no pass.
    for (const Item<quint64>& item : items)
        differ |= item.key ^ items[0].key;
    std::array<size_t, 8> bytes{};
    size_t passes = 0;
    for (size_t b = 0; b < 8; ++b)
        if ((differ >> (8 * b)) & 0xFF)
            bytes[passes++] = b;
    std::array<std::array<quint32, 256>, 8> counts{};
    // One count serves every pass: a pass only rearranges the items, so how often each byte value
    // occurs does not change.
    for (const Item<quint64>& item : items)
        for (size_t p = 0; p < passes; ++p)
            ++counts[p][(item.key >> (8 * bytes[p])) & 0xFF];
    spare.resize(n);
    for (size_t p = 0; p < passes; ++p) {
        const size_t b = bytes[p];
        std::array<quint32, 256>& count = counts[p];
        quint32 sum = 0;
        // Turns counts into starting positions: 2, 0, 3 become 0, 2, 2.
        for (quint32& c : count) {
            const quint32 here = c;
            c = sum;
            sum += here;
        }
        // Going forwards keeps items with the same byte in their order. The passes rely on this,
        // since each must preserve what the lower bytes have settled.
        for (const Item<quint64>& item : items)
            spare[count[(item.key >> (8 * b)) & 0xFF]++] = item;
        items.swap(spare);
    }
}

}  // namespace

void ProxyCompare::orderRows(std::vector<int>& rows)
{
    // Rows with equal keys keep the order they are passed in. resort() therefore leaves ties as
    // they are shown now, while rebuild(), which passes rows in source order, leaves them in that
    // order.
    State& s = *m_state;
    const bool ascending = s.sortOrder == Qt::AscendingOrder;
    // No sort column: the source's order, whatever the sort order.
    if (sortColumnInUse() < 0) {
        if (!std::is_sorted(rows.begin(), rows.end()))
            std::sort(rows.begin(), rows.end());
        return;
    }
    if (rows.size() < 2)
        return;
    prepareKeys(int(rows.size()));
    for (const int row : rows)
        if (!s.keyRead[size_t(row)])
            readKey(row);
    const int n = int(rows.size());
    if (s.keyMode == Text) {
        sortTextRows(rows, s.textItems, s.spareTextItems, ascending,
                     [&](int row) { return s.keys[size_t(row)].text; });
        return;
    }
    // Ranks are signed: their order is kept by flipping the sign bit; a
    // descending order is the ascending order of the complements.
    const quint64 flip = (s.keyMode == ByUserRole1 || s.keyMode == ByUserRole2 ? quint64(1) << 63 : 0)
                         ^ (ascending ? 0 : ~quint64(0));
    // Ascending, rank -1 becomes 0x7FFFFFFFFFFFFFFF and rank 0 becomes 0x8000000000000000, so -1
    // sorts first as an unsigned number. Descending, the two get each other's value and change
    // places.
    std::vector<Item<quint64>>& items = s.numberItems;
    items.resize(rows.size());
    for (int i = 0; i < n; ++i)
        items[size_t(i)] = {s.keys[size_t(rows[size_t(i)])].number ^ flip, i, rows[size_t(i)]};
    radixSort(items, s.spareItems);
    for (int i = 0; i < n; ++i)
        rows[size_t(i)] = items[size_t(i)].row;
}

// ---- row maps ----

void ProxyCompare::mapSourceRows(size_t from)
{
    State& s = *m_state;
    // Only a full pass clears the map. With a later start the entries are just overwritten, so a
    // caller that took rows out must already have set theirs to -1.
    if (from == 0)
        std::fill(s.sourceToProxy.begin(), s.sourceToProxy.end(), -1);
    for (size_t i = from; i < s.proxyToSource.size(); ++i)
        s.sourceToProxy[size_t(s.proxyToSource[i])] = int(i);
}

void ProxyCompare::rebuild()
{
    State& s = *m_state;
    // Sends no signals, so callers wrap it in a model reset or a layout change. Without a source
    // both maps come out empty.
    dropKeys();
    s.proxyToSource.clear();
    const int rows = s.source ? s.source->rowCount() : 0;
    s.sourceToProxy.assign(size_t(rows), -1);
    s.proxyToSource.reserve(size_t(rows));
    // No filter text: every row, without asking each.
    const bool filtering = !filterRegularExpression().pattern().isEmpty();
    for (int row = 0; row < rows; ++row)
        if (!filtering || acceptsRow(row))
            s.proxyToSource.push_back(row);
    orderRows(s.proxyToSource);
    mapSourceRows();
    dropKeys();
}

void ProxyCompare::resort()
{
    State& s = *m_state;
    dropKeys();
    emit layoutAboutToBeChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are followed by source row, because the proxy rows are about to change:
    // an index on the proxy row that shows source row 7 goes wherever row 7 ends up.
    const QModelIndexList from = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(size_t(from.size()));
    for (const QModelIndex& i : from)
        sources.push_back(size_t(i.row()) < s.proxyToSource.size() ? s.proxyToSource[size_t(i.row())] : -1);
    orderRows(s.proxyToSource);
    mapSourceRows();
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i)
        to << (sources[size_t(i)] < 0 ? QModelIndex()
                                      : createIndex(s.sourceToProxy[size_t(sources[size_t(i)])], from[i].column()));
    changePersistentIndexList(from, to);
    emit layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    dropKeys();
}

void ProxyCompare::insertSourceRows(const std::vector<int>& rows, bool announce)
{
    // The rows must be hidden now and already ordered by orderRows. With announce false no row
    // signals are sent, for use inside a layout change.
    State& s = *m_state;
    if (rows.empty())
        return;
    // Where each run of the new rows goes: found as the base class finds it,
    // so that rows placed one by one land where they always did.
    const bool compare = sortColumnInUse() >= 0 && dynamicSortFilter();
    if (compare)
        prepareKeys(int(rows.size()));
    // Places count in the list as it is before anything is inserted. Shown keys 10, 20, 30 and new
    // keys 12, 15, 25 give two runs: 12 and 15 at place 1, and 25 at place 2.
    std::vector<std::pair<int, std::vector<int>>> runs;
    // Not set back between runs: the new rows come in order, so the next run cannot belong before
    // the last one.
    int low = 0;
    size_t next = 0;
    while (next < rows.size()) {
        std::vector<int> run{rows[next]};
        const int first = rows[next++];
        int high = int(s.proxyToSource.size()) - 1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const int at = s.proxyToSource[size_t(mid)];
            if (compare ? before(first, at) : first < at)
                high = mid - 1;
            else
                low = mid + 1;
        }
        const int place = low;
        if (size_t(place) >= s.proxyToSource.size()) {
            // Past the last shown row there is nothing left to compare with, so the remaining rows
            // all join this run.
            run.insert(run.end(), rows.begin() + qsizetype(next), rows.end());
            next = rows.size();
        } else {
            const int at = s.proxyToSource[size_t(place)];
            // New rows join the run until the shown row at this place comes before one of them;
            // that one starts the next run.
            for (; next < rows.size(); ++next) {
                if (compare ? before(at, rows[next]) : at < rows[next])
                    break;
                run.push_back(rows[next]);
            }
        }
        runs.emplace_back(place, std::move(run));
    }
    // From the last run to the first, so that an insertion does not shift the places still to be
    // used. Each pair of signals encloses a finished update of both maps, because receivers may
    // read the model at once.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        const int place = it->first;
        const std::vector<int>& run = it->second;
        if (announce)
            beginInsertRows(QModelIndex(), place, place + int(run.size()) - 1);
        s.proxyToSource.insert(s.proxyToSource.begin() + place, run.begin(), run.end());
        mapSourceRows(size_t(place));
        if (announce)
            endInsertRows();
    }
}

void ProxyCompare::removeSourceRows(const std::vector<int>& rows, bool announce)
{
    State& s = *m_state;
    if (rows.empty())
        return;
    std::vector<int> places;
    places.reserve(rows.size());
    // The rows must all be shown, as a place of -1 would not be a valid position to erase.
    for (const int row : rows)
        places.push_back(s.sourceToProxy[size_t(row)]);
    std::sort(places.begin(), places.end());
    // Runs of neighbouring proxy rows, removed from the last.
    size_t end = places.size();
    // Places 2, 3 and 7 are removed as 7 and then 2 to 3; starting at the end leaves the lower
    // places valid.
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && places[begin - 1] == places[begin] - 1)
            --begin;
        const int first = places[begin];
        const int last = places[end - 1];
        if (announce)
            beginRemoveRows(QModelIndex(), first, last);
        // Has to happen before the erase, while proxyToSource still tells which source rows are
        // leaving.
        for (int i = first; i <= last; ++i)
            s.sourceToProxy[size_t(s.proxyToSource[size_t(i)])] = -1;
        s.proxyToSource.erase(s.proxyToSource.begin() + first, s.proxyToSource.begin() + last + 1);
        mapSourceRows(size_t(first));
        if (announce)
            endRemoveRows();
        end = begin;
    }
}

bool ProxyCompare::needsReorder(const std::vector<int>& rows)
{
    State& s = *m_state;
    prepareKeys(int(rows.size()));
    const int count = int(s.proxyToSource.size());
    // Comparing each changed row with its two neighbours is enough: the rows that did not change
    // are still in order among themselves. Equal keys do not count as out of order, so ties cause
    // no move.
    return std::any_of(rows.begin(), rows.end(), [&](int row) {
        const int place = s.sourceToProxy[size_t(row)];
        if (place > 0 && before(row, s.proxyToSource[size_t(place - 1)]))
            return true;
        return place < count - 1 && before(s.proxyToSource[size_t(place + 1)], row);
    });
}

void ProxyCompare::refilter()
{
    State& s = *m_state;
    if (!s.source)
        return;
    dropKeys();
    // Both lists are made before anything moves. Rows that pass the filter before and after are in
    // neither, so they get no signal of their own and keep their order.
    std::vector<int> remove;
    for (const int row : s.proxyToSource)
        if (!acceptsRow(row))
            remove.push_back(row);
    std::vector<int> insert;
    for (size_t row = 0; row < s.sourceToProxy.size(); ++row)
        if (s.sourceToProxy[row] < 0 && acceptsRow(int(row)))
            insert.push_back(int(row));
    removeSourceRows(remove, true);
    // The rows to insert were gathered in source order, but insertSourceRows needs them in sort
    // order.
    orderRows(insert);
    insertSourceRows(insert, true);
    dropKeys();
}

// ---- the source's changes ----

void ProxyCompare::setSourceModel(QAbstractItemModel* source)
{
    State& s = *m_state;
    if (source == s.source)
        return;
    beginResetModel();
    // The old source may live on, and its later signals must not change maps that belong to the
    // new one.
    for (const QMetaObject::Connection& c : std::as_const(s.connections))
        disconnect(c);
    s.connections.clear();
    // The base class's own handlers stay unconnected: this proxy maps the rows.
    QAbstractProxyModel::setSourceModel(source);
    s.source = source;
    s.collated.clear();
    if (source) {
        using M = QAbstractItemModel;
        auto& c = s.connections;
        c << connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            // When destroyed is emitted the source is no more than a QObject, so the pointer is
            // cleared before rebuild() could call model functions on it.
            m_state->source = nullptr;
            rebuild();
            endResetModel();
        });
        c << connect(source, &M::modelAboutToBeReset, this, [this] { beginResetModel(); });
        c << connect(source, &M::modelReset, this, [this] {
            rebuild();
            endResetModel();
        });
        c << connect(source, &M::rowsInserted, this, &ProxyCompare::sourceRowsInserted);
        c << connect(source, &M::rowsAboutToBeRemoved, this, &ProxyCompare::sourceRowsAboutToBeRemoved);
        c << connect(source, &M::rowsRemoved, this, &ProxyCompare::sourceRowsRemoved);
        c << connect(source, &M::dataChanged, this, &ProxyCompare::sourceDataChanged);
        c << connect(source, &M::headerDataChanged, this, &ProxyCompare::sourceHeaderDataChanged);
        c << connect(source, &M::layoutAboutToBeChanged, this,
                     [this](const QList<QPersistentModelIndex>& parents) { sourceLayoutAboutToBeChanged(parents); });
        c << connect(source, &M::layoutChanged, this, &ProxyCompare::sourceLayoutChanged);
        // A move is handled like a layout change: the empty parent list stands for the whole
        // table, and persistent source indexes tell where the rows went.
        c << connect(source, &M::rowsAboutToBeMoved, this, [this] { sourceLayoutAboutToBeChanged({}); });
        c << connect(source, &M::rowsMoved, this, &ProxyCompare::sourceLayoutChanged);
        c << connect(source, &M::columnsAboutToBeInserted, this,
                     [this](const QModelIndex& p, int first, int last) {
                         if (!p.isValid())
                             beginInsertColumns(QModelIndex(), first, last);
                     });
        c << connect(source, &M::columnsInserted, this, [this](const QModelIndex& p, int first, int last) {
            if (p.isValid())
                return;
            // The insertion has to be closed first, as sourceColumnsChanged may sort and then
            // sends layout signals of its own.
            endInsertColumns();
            sourceColumnsChanged(first, last - first + 1);
        });
        c << connect(source, &M::columnsAboutToBeRemoved, this,
                     [this](const QModelIndex& p, int first, int last) {
                         if (!p.isValid())
                             beginRemoveColumns(QModelIndex(), first, last);
                     });
        c << connect(source, &M::columnsRemoved, this, [this](const QModelIndex& p, int first, int last) {
            if (p.isValid())
                return;
            endRemoveColumns();
            sourceColumnsChanged(first, -(last - first + 1));
        });
        c << connect(source, &M::columnsAboutToBeMoved, this, [this] { sourceLayoutAboutToBeChanged({}); });
        c << connect(source, &M::columnsMoved, this, &ProxyCompare::sourceLayoutChanged);
    }
    rebuild();
    endResetModel();
}

void ProxyCompare::sort(int column, Qt::SortOrder order)
{
    State& s = *m_state;
    // Without dynamic sorting the rows may have fallen out of order since the last call, so the
    // same request must sort again.
    if (dynamicSortFilter() && s.sortColumn == column && s.sortOrder == order)
        return;
    {
        // The base class keeps the column and order it reports; its own
        // (empty) maps need no signals.
        const QSignalBlocker quiet(this);
        QSortFilterProxyModel::sort(column, order);
    }
    s.sortColumn = column;
    s.sortOrder = order;
    resort();
}

void ProxyCompare::sourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    State& s = *m_state;
    // first may equal the number of known rows, which means rows added at the end.
    if (parent.isValid() || first < 0 || last < first || size_t(first) > s.sourceToProxy.size())
        return;
    dropKeys();
    const int count = last - first + 1;
    // The rows after the new ones move down in both maps, their places stay:
    // rows added at the end move none.
    const bool atEnd = size_t(first) == s.sourceToProxy.size();
    // Example: proxyToSource 2, 0, 1 with two rows inserted at 1 becomes 4, 0, 3, and
    // sourceToProxy 1, 2, 0 becomes 1, -1, -1, 2, 0. The new rows count as hidden until
    // insertSourceRows places them.
    s.sourceToProxy.insert(s.sourceToProxy.begin() + first, size_t(count), -1);
    if (!atEnd) {
        for (int& row : s.proxyToSource)
            if (row >= first)
                row += count;
    }
    std::vector<int> rows;
    for (int row = first; row <= last; ++row)
        if (acceptsRow(row))
            rows.push_back(row);
    orderRows(rows);
    insertSourceRows(rows, true);
    dropKeys();
}

void ProxyCompare::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    State& s = *m_state;
    if (parent.isValid() || first < 0 || last < first)
        return;
    // Remembered for sourceDataChanged: a change told between the two signals must not bring a
    // leaving row back.
    s.removingFirst = first;
    s.removingLast = last;
    std::vector<int> rows;
    for (const int row : s.proxyToSource)
        if (row >= first && row <= last)
            rows.push_back(row);
    // Done before the source lets go of the rows, so receivers of the removal signals can still
    // read them through the proxy.
    removeSourceRows(rows, true);
}

void ProxyCompare::sourceRowsRemoved(const QModelIndex& parent, int first, int last)
{
    State& s = *m_state;
    s.removingFirst = s.removingLast = -1;
    if (parent.isValid() || first < 0 || last < first)
        return;
    dropKeys();
    last = std::min(last, int(s.sourceToProxy.size()) - 1);
    const int count = last - first + 1;
    if (count > 0)
        s.sourceToProxy.erase(s.sourceToProxy.begin() + first, s.sourceToProxy.begin() + last + 1);
    if (s.proxyToSource.size() > s.sourceToProxy.size()) {
        // The source told of other rows than it removed: map it afresh.
        beginResetModel();
        rebuild();
        endResetModel();
        return;
    }
    // The removed rows have already left this map, so every entry from first on lay behind them:
    // after rows 1 and 2 go, row 4 becomes 2.
    for (int& row : s.proxyToSource)
        if (row >= first)
            row -= count;
    mapSourceRows();
}

void ProxyCompare::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    State& s = *m_state;
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid())
        return;
    dropKeys();
    const int column = sortColumnInUse();
    const bool dynamic = dynamicSortFilter();
    std::vector<int> remove, insert, change, resortRows;
    const int end = std::min(bottomRight.row(), int(s.sourceToProxy.size()) - 1);
    // Sorts the changed rows by what they need. A shown row is removed if the filter now refuses
    // it, checked for order if the sort column changed, and otherwise just reported; a hidden row
    // is inserted if the filter now accepts it. Without dynamic sorting shown rows are only
    // reported and hidden ones stay hidden.
    for (int row = topLeft.row(); row <= end; ++row) {
        const bool shown = s.sourceToProxy[size_t(row)] >= 0;
        if (!dynamic) {
            if (shown)
                change.push_back(row);
        } else if (shown) {
            if (!acceptsRow(row))
                remove.push_back(row);
            else if (column >= topLeft.column() && column <= bottomRight.column())
                resortRows.push_back(row);
            else
                change.push_back(row);
        } else if (!(row >= s.removingFirst && row <= s.removingLast) && acceptsRow(row)) {
            insert.push_back(row);
        }
    }
    removeSourceRows(remove, true);
    if (!resortRows.empty()) {
        if (needsReorder(resortRows)) {
            // A single invalid index as parent names the top level, the only level there is.
            const QList<QPersistentModelIndex> parents{QPersistentModelIndex()};
            emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
            const QModelIndexList from = persistentIndexList();
            std::vector<int> sources;
            for (const QModelIndex& i : from)
                sources.push_back(s.proxyToSource[size_t(i.row())]);
            // The maps are briefly without these rows. sources was filled beforehand because the
            // persistent indexes could not be traced to their source rows now.
            removeSourceRows(resortRows, false);
            orderRows(resortRows);
            insertSourceRows(resortRows, false);
            QModelIndexList to;
            for (qsizetype i = 0; i < from.size(); ++i) {
                const int place = s.sourceToProxy[size_t(sources[size_t(i)])];
                to << (place < 0 ? QModelIndex() : createIndex(place, from[i].column()));
            }
            changePersistentIndexList(from, to);
            emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
        }
        // Rows that moved also changed their data, and the layout signals do not say so.
        change.insert(change.end(), resortRows.begin(), resortRows.end());
    }
    if (!change.empty()) {
        int low = INT_MAX, high = INT_MIN;
        for (const int row : change) {
            low = std::min(low, s.sourceToProxy[size_t(row)]);
            high = std::max(high, s.sourceToProxy[size_t(row)]);
        }
        // One signal spans the lowest to the highest changed place: changes at 2 and 9 are told as
        // 2 to 9, with unchanged rows between. It goes out before the inserts below, which would
        // shift those places.
        emit dataChanged(index(low, topLeft.column()), index(high, bottomRight.column()), roles);
    }
    orderRows(insert);
    insertSourceRows(insert, true);
    dropKeys();
}

void ProxyCompare::sourceLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents)
{
    State& s = *m_state;
    // A flat table: only a change of the top level matters.
    const bool top = parents.isEmpty()
                     || std::any_of(parents.begin(), parents.end(), [](const auto& p) { return !p.isValid(); });
    s.layoutPending = top;
    if (!top)
        return;
    s.layoutParents.clear();
    if (!parents.isEmpty())
        s.layoutParents << QPersistentModelIndex();
    emit layoutAboutToBeChanged(s.layoutParents);
    // Taken after the signal, since receivers may create persistent indexes in answer to it.
    s.layoutFrom = persistentIndexList();
    s.layoutSources.clear();
    for (const QModelIndex& i : std::as_const(s.layoutFrom))
        s.layoutSources << QPersistentModelIndex(mapToSource(i));
}

void ProxyCompare::sourceLayoutChanged()
{
    State& s = *m_state;
    // Set only when the first signal concerned the top level, so layoutChanged is not sent without
    // its partner.
    if (!s.layoutPending)
        return;
    s.layoutPending = false;
    rebuild();
    QModelIndexList to;
    // mapFromSource gives an invalid index for a cell that is gone or filtered out, which ends
    // that persistent index while the two lists stay equally long.
    for (const QPersistentModelIndex& source : std::as_const(s.layoutSources))
        to << mapFromSource(source);
    changePersistentIndexList(s.layoutFrom, to);
    s.layoutFrom.clear();
    s.layoutSources.clear();
    emit layoutChanged(s.layoutParents);
}

void ProxyCompare::sourceHeaderDataChanged(Qt::Orientation orientation, int first, int last)
{
    const State& s = *m_state;
    if (orientation == Qt::Horizontal) {
        emit headerDataChanged(orientation, first, last);
        return;
    }
    // Rows: the shown ones, in runs of neighbouring proxy rows.
    std::vector<int> places;
    for (int row = std::max(first, 0); row <= last && size_t(row) < s.sourceToProxy.size(); ++row)
        if (s.sourceToProxy[size_t(row)] >= 0)
            places.push_back(s.sourceToProxy[size_t(row)]);
    // Neighbouring source rows may be shown far apart, so one source range can become several
    // signals.
    std::sort(places.begin(), places.end());
    for (size_t begin = 0; begin < places.size();) {
        size_t end = begin + 1;
        while (end < places.size() && places[end] == places[end - 1] + 1)
            ++end;
        emit headerDataChanged(orientation, places[begin], places[end - 1]);
        begin = end;
    }
}

void ProxyCompare::sourceColumnsChanged(int at, int delta)
{
    // The sort column follows its column; one that was out of range stays
    // as asked, and sorts once the column is there.
    State& s = *m_state;
    const int columns = s.source->columnCount();
    int column = s.sortColumn;
    // The source already has its new columns; columns - delta is how many it had before, for an
    // insertion as for a removal.
    const bool wasInUse = column >= 0 && column < columns - delta;
    if (wasInUse && column >= at) {
        // Two columns inserted at 1 move sort column 3 to 5. Columns 1 and 2 removed give at 1 and
        // delta -2, so 2 lies below 1 + 2 and becomes -1, while 4 becomes 2.
        if (delta > 0)
            column += delta;
        else
            column = column < at - delta ? -1 : column + delta;
        s.sortColumn = column;
        const QSignalBlocker quiet(this);
        QSortFilterProxyModel::sort(column, s.sortOrder);
    } else if (!wasInUse && sortColumnInUse() >= 0 && dynamicSortFilter()) {
        resort();
    }
}

// ---- the model's interface over the row maps ----

QModelIndex ProxyCompare::mapToSource(const QModelIndex& proxyIndex) const
{
    const State& s = *m_state;
    // Indexes of another model are refused, as their row numbers mean nothing in these maps.
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !s.source
        || size_t(proxyIndex.row()) >= s.proxyToSource.size())
        return QModelIndex();
    return s.source->index(s.proxyToSource[size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex ProxyCompare::mapFromSource(const QModelIndex& sourceIndex) const
{
    const State& s = *m_state;
    if (!sourceIndex.isValid() || !s.source || sourceIndex.model() != s.source || sourceIndex.parent().isValid()
        || size_t(sourceIndex.row()) >= s.sourceToProxy.size())
        return QModelIndex();
    // Filtered-out rows hold -1 and give an invalid index.
    const int row = s.sourceToProxy[size_t(sourceIndex.row())];
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

QItemSelection ProxyCompare::mapSelectionToSource(const QItemSelection& proxySelection) const
{
    return QAbstractProxyModel::mapSelectionToSource(proxySelection);
}

QItemSelection ProxyCompare::mapSelectionFromSource(const QItemSelection& sourceSelection) const
{
    return QAbstractProxyModel::mapSelectionFromSource(sourceSelection);
}

QModelIndex ProxyCompare::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    // Row and column say everything about a cell of a flat table, so the index carries no pointer.
    return createIndex(row, column);
}

QModelIndex ProxyCompare::parent(const QModelIndex&) const
{
    return QModelIndex();
}

QModelIndex ProxyCompare::sibling(int row, int column, const QModelIndex& idx) const
{
    if (!idx.isValid())
        return QModelIndex();
    return index(row, column);
}

int ProxyCompare::rowCount(const QModelIndex& parent) const
{
    // A cell has no children; giving the full count for a valid parent would make the table look
    // like an endless tree.
    return parent.isValid() ? 0 : int(m_state->proxyToSource.size());
}

int ProxyCompare::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_state->source ? 0 : m_state->source->columnCount();
}

bool ProxyCompare::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QVariant ProxyCompare::data(const QModelIndex& index, int role) const
{
    const QModelIndex source = mapToSource(index);
    // A valid index that cannot be mapped gives nothing, while an invalid one is passed on, so the
    // source answers for its root.
    if ((index.isValid() && !source.isValid()) || !m_state->source)
        return QVariant();
    return m_state->source->data(source, role);
}

bool ProxyCompare::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex source = mapToSource(index);
    if ((index.isValid() && !source.isValid()) || !m_state->source)
        return false;
    return m_state->source->setData(source, value, role);
}

QVariant ProxyCompare::headerData(int section, Qt::Orientation orientation, int role) const
{
    const State& s = *m_state;
    if (!s.source)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? s.source->headerData(section, orientation, role) : QVariant();
    if (section < 0 || size_t(section) >= s.proxyToSource.size())
        return QVariant();
    // A row takes its source row's header along: if proxy row 0 shows source row 7, it gets the
    // header of 7.
    return s.source->headerData(s.proxyToSource[size_t(section)], orientation, role);
}

bool ProxyCompare::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    const State& s = *m_state;
    if (!s.source)
        return false;
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() && s.source->setHeaderData(section, orientation, value, role);
    if (section < 0 || size_t(section) >= s.proxyToSource.size())
        return false;
    return s.source->setHeaderData(s.proxyToSource[size_t(section)], orientation, value, role);
}

QMimeData* ProxyCompare::mimeData(const QModelIndexList& indexes) const
{
    if (!m_state->source)
        return nullptr;
    QModelIndexList sources;
    sources.reserve(indexes.size());
    for (const QModelIndex& i : indexes)
        sources << mapToSource(i);
    return m_state->source->mimeData(sources);
}

bool ProxyCompare::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent)
{
    return QAbstractProxyModel::dropMimeData(data, action, row, column, parent);
}

bool ProxyCompare::insertRows(int row, int count, const QModelIndex& parent)
{
    const State& s = *m_state;
    if (!s.source || parent.isValid() || row < 0 || count <= 0 || size_t(row) > s.proxyToSource.size())
        return false;
    // New rows go before the source row shown at this place, or to the very end of the source when
    // row is past the last shown one. Where they then appear is up to sourceRowsInserted, by
    // filter and sort.
    const int at = size_t(row) == s.proxyToSource.size() ? int(s.sourceToProxy.size()) : s.proxyToSource[size_t(row)];
    return s.source->insertRows(at, count);
}

bool ProxyCompare::insertColumns(int column, int count, const QModelIndex& parent)
{
    if (!m_state->source || parent.isValid() || column < 0 || count <= 0 || column > columnCount())
        return false;
    return m_state->source->insertColumns(column, count);
}

bool ProxyCompare::removeRows(int row, int count, const QModelIndex& parent)
{
    const State& s = *m_state;
    if (!s.source || parent.isValid() || row < 0 || count <= 0 || size_t(row + count) > s.proxyToSource.size())
        return false;
    // The source rows, removed in runs from the last.
    std::vector<int> rows(s.proxyToSource.begin() + row, s.proxyToSource.begin() + row + count);
    std::sort(rows.begin(), rows.end());
    // rows is a copy because each removal sends signals that change proxyToSource while this loop
    // runs. Source rows 7, 2, 3 are removed as 7 and then 2 to 3, so the lower numbers stay right.
    bool ok = true;
    size_t end = rows.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        // The call stands before && ok so that the remaining runs are still tried after one has
        // failed.
        ok = s.source->removeRows(rows[begin], int(end - begin)) && ok;
        end = begin;
    }
    return ok;
}

bool ProxyCompare::removeColumns(int column, int count, const QModelIndex& parent)
{
    if (!m_state->source || parent.isValid() || column < 0 || count <= 0 || column + count > columnCount())
        return false;
    return m_state->source->removeColumns(column, count);
}

void ProxyCompare::fetchMore(const QModelIndex& parent)
{
    if (m_state->source && !parent.isValid())
        m_state->source->fetchMore(QModelIndex());
}

bool ProxyCompare::canFetchMore(const QModelIndex& parent) const
{
    return m_state->source && !parent.isValid() && m_state->source->canFetchMore(QModelIndex());
}

Qt::ItemFlags ProxyCompare::flags(const QModelIndex& index) const
{
    if (!m_state->source)
        return Qt::NoItemFlags;
    // An invalid index goes through to the source, which decides about the area outside the cells.
    return m_state->source->flags(index.isValid() ? mapToSource(index) : QModelIndex());
}

QModelIndex ProxyCompare::buddy(const QModelIndex& index) const
{
    const QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return QModelIndex();
    const QModelIndex buddy = m_state->source->buddy(source);
    // A cell that is its own buddy gives back the index passed in; a buddy in a filtered-out row
    // gives an invalid one.
    return buddy == source ? index : mapFromSource(buddy);
}

QModelIndexList ProxyCompare::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                    Qt::MatchFlags flags) const
{
    // The generic search walks this proxy's own indexes, so hits come in the order shown.
    return QAbstractItemModel::match(start, role, value, hits, flags);
}

QSize ProxyCompare::span(const QModelIndex& index) const
{
    const QModelIndex source = mapToSource(index);
    if ((index.isValid() && !source.isValid()) || !m_state->source)
        return QSize();
    return m_state->source->span(source);
}
