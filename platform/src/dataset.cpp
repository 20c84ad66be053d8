/*
 * Keeps a table of rows in memory with one current row, and writes the changes made to it back to
 * a database table. Rows come in through fromRows() as packed values; an edited or inserted row
 * also carries its own values, so the originals stay at hand for comparing, undoing and building
 * WHERE conditions. Data::rows owns the rows, while Data::view points at those that pass the
 * filter, in sort order, and row numbers refer to the view. Changes run through edit() or
 * append(), setValue() and post(); navigation, filtering, sorting and saving call post() first, so
 * an open edit is never left behind. applyChanges() sends deletes, updates and inserts in one
 * transaction and then makes the current values the new originals. Observers and field handlers
 * belong to the object and are not copied with the data.
 */
#include "tavro/platform/dataset.h"

#include "datasetfilter.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QHash>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <map>
#include <numeric>
#include <unordered_map>

namespace tavro {

using detail::valueText;

namespace {

// Starts at 1 because 0 stands for "no row" in bookmark(), returnTo and rebuildView(). The counter
// is shared by all datasets, so two new rows never get the same id; only uniqueness matters, hence
// the relaxed order.
std::atomic<quint64> g_nextBookmark{1};

Dataset::Bookmark newBookmark()
{
    return g_nextBookmark.fetch_add(1, std::memory_order_relaxed);
}

// One record in two layers: packed holds the originals, values the current state once own is set.
// A copy keeps its id, so a bookmark taken in one dataset also finds the row in a copy of it, but
// inStore falls back to false because copies are made with plain new.
struct Row {
    PackedRow packed;            // values as read (or as last merged); empty for inserted rows
    QVector<QVariant> values;    // the current values once edited or inserted
    bool own = false;            // values holds the current values; else they are the packed ones
    bool inStore = false;        // placed in a packed store (rows of a read), not on the heap
    Dataset::Bookmark id = 0;
    qint64 seq = 0;              // reading order of rows that came from the database
    Dataset::RowStatus status = Dataset::RowStatus::Unchanged;

    Row() = default;
    // A copy lives on the heap wherever the row lived.
    Row(const Row &o) : packed(o.packed), values(o.values), own(o.own), id(o.id), seq(o.seq), status(o.status) {}
    Row &operator=(const Row &) = delete;

    QVariant at(int f) const { return own ? values.value(f) : packed.value(f); }
    // For comparisons done before the row can change or go: texts are not copied.
    QVariant peek(int f) const { return own ? values.value(f) : packed.peek(f); }
    // The original value whatever has been edited since. An inserted row has no packed values, so
    // there is nothing original to return for it.
    QVariant orig(int f) const { return packed.value(f); }
    // The current values, made the row's own so that they can change.
    QVector<QVariant> &editable(int fields)
    {
        // The first change unpacks the whole row, not just one field, because at() switches to
        // values for all fields as soon as own is set. Later calls return the same vector with
        // earlier edits in it.
        if (!own) {
            values = current(fields);
            own = true;
        }
        return values;
    }
    QVector<QVariant> current(int fields) const
    {
        if (own)
            return values;
        QVector<QVariant> v(fields);
        for (int f = 0; f < fields; ++f)
            v[f] = packed.value(f);
        return v;
    }
    // The current values become the original ones.
    void settle(PackedRowWriter &w, PackedStore &store)
    {
        // A row without its own values is already settled: its packed values are the current ones.
        // Otherwise they are packed anew in field order, and own is cleared last, so that at() and
        // orig() read the same data afterwards.
        if (!own)
            return;
        w.begin(int(values.size()));
        for (const QVariant &v : std::as_const(values))
            w.variant(v);
        packed = w.finish(store);
        values = QVector<QVariant>();
        own = false;
    }
    // Back to the values as read.
    void restore()
    {
        values = QVector<QVariant>();
        own = false;
    }
};

struct RowDelete {
    void operator()(Row *r) const noexcept
    {
        // A row built inside a store occupies memory that the store owns, so only its destructor
        // may run; a delete would hand the heap an address it never gave out. Heap rows (inserted
        // or copied) are deleted normally.
        if (r->inStore)
            r->~Row();
        else
            delete r;
    }
};
// Rows of a read sit in the dataset's packed stores, which outlive them (declared first, the
// stores are destroyed last).
using RowPtr = std::unique_ptr<Row, RowDelete>;

[[noreturn]] void throwNoField(const QString &name)
{
    throw DbError(QStringLiteral("字段“%1”不存在。").arg(name), DbError::Kind::General,
                  QStringLiteral("Dataset: no field named '%1'").arg(name));
}

const QString &conflictText()
{
    static const QString t = QStringLiteral("数据已被其他用户修改，请刷新后重试！");
    return t;
}

// Column name for SQL: plain identifiers as they are, anything else double-quoted.
QString sqlName(const QString &name)
{
    // A double quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
    if (sql::isIdentifier(name))
        return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

// ============================================================================ Impl

struct Dataset::Impl {
    // Everything copied and assigned with the data.
    struct Data {
        // names, types, numeric and withheld run in parallel, one entry per field, and grow
        // together in addFieldRaw(). Handlers, sort keys and row values refer to fields by their
        // position here, so the order of fields must not change while rows exist.
        QVector<QString> names;
        QVector<QMetaType> types;
        QVector<bool> numeric;         // declared numeric type
        QVector<bool> withheld;        // withheld from the reader: reads withheldValue()
        // Both indexes hold the first field of a given spelling; a later duplicate can be reached
        // only by its number.
        QHash<QString, int> exactIndex;
        QHash<QString, int> lowerIndex;

        // Where the packed rows live: stores shared with the datasets this one was copied from
        // or to, and the one this dataset writes into (never written by a copy).
        std::vector<std::shared_ptr<const PackedStore>> stores;
        // Also listed in stores, which keeps it alive for the rows. clone() leaves it null in the
        // copy, so two datasets never write into the same store.
        std::shared_ptr<PackedStore> ownStore;
        std::vector<RowPtr> rows;      // all rows, reading order (inserted rows where inserted)
        std::vector<RowPtr> deleted;   // pending deletes (rows read from the database)
        // Plain pointers into rows, without ownership. A row must leave the view before, or
        // together with, its removal from rows, or the view dangles.
        std::vector<Row *> view;       // visible rows after filter and sort
        // Position in view, not in rows; -1 when nothing is visible. bof and eof are separate
        // flags: they are set when prior() or next() tries to step past an end, while cur stays on
        // the end row.
        int cur = -1;
        bool bof = false;
        bool eof = false;

        State state = State::Browse;
        // Set together with state: the row being edited or inserted, null in Browse. It can differ
        // from the current row's position in rows, so methods use this pointer to reach the edited
        // row.
        Row *editRow = nullptr;
        QVector<QVariant> backup;      // values before Edit
        // Kept as a bookmark because positions shift when the new row goes in; 0 when there was no
        // current row.
        Bookmark returnTo = 0;         // current row before append/insert

        QString filterText;
        bool filtered = false;
        std::shared_ptr<const detail::RowFilter> filter;
        QString sortText;
        struct SortKey {
            int field;
            bool desc;
        };
        QVector<SortKey> sortKeys;
        bool readOnly = false;

        Data() = default;
        Data(Data &&) noexcept = default;
        // Rows go before the stores they may sit in; member-wise assignment would free the stores first.
        Data &operator=(Data &&o) noexcept
        {
            // The object is destroyed and built again in place. That is sound only because the
            // move constructor cannot throw, and the self test is needed because the destructor
            // would otherwise wipe the very data about to be moved.
            if (this != &o) {
                this->~Data();
                new (this) Data(std::move(o));
            }
            return *this;
        }

        Data clone() const
        {
            Data c;
            c.names = names;
            c.types = types;
            c.numeric = numeric;
            c.withheld = withheld;
            c.exactIndex = exactIndex;
            c.lowerIndex = lowerIndex;
            // The copied rows are new heap rows, but their packed values may still lie in the
            // source's stores, so the copy shares ownership of those stores.
            c.stores = stores;
            // Maps each source row to its copy, so that view and editRow of the clone point at the
            // clone's own rows. The at() lookups rely on the rule that every visible or edited row
            // is in rows.
            std::unordered_map<const Row *, Row *> map;
            map.reserve(rows.size());
            c.rows.reserve(rows.size());
            for (const RowPtr &r : rows) {
                c.rows.push_back(RowPtr(new Row(*r)));
                map.emplace(r.get(), c.rows.back().get());
            }
            c.deleted.reserve(deleted.size());
            for (const RowPtr &r : deleted)
                c.deleted.push_back(RowPtr(new Row(*r)));
            c.view.reserve(view.size());
            for (Row *r : view)
                c.view.push_back(map.at(r));
            c.cur = cur;
            c.bof = bof;
            c.eof = eof;
            // A copy taken in the middle of an edit is in the middle of the same edit: it has its
            // own edit row and backup, and can be posted or cancelled independently.
            c.state = state;
            c.editRow = editRow ? map.at(editRow) : nullptr;
            c.backup = backup;
            c.returnTo = returnTo;
            c.filterText = filterText;
            c.filtered = filtered;
            c.filter = filter;
            c.sortText = sortText;
            c.sortKeys = sortKeys;
            c.readOnly = readOnly;
            return c;
        }

        int fieldIndex(const QString &name) const
        {
            // The exact spelling wins, then the lower-cased one. With fields "Qty" and "QTY" each
            // is found by its own spelling, while "qty" finds the one added first. Returns -1 when
            // neither index has the name.
            auto it = exactIndex.constFind(name);
            if (it != exactIndex.constEnd())
                return it.value();
            auto lit = lowerIndex.constFind(name.toLower());
            return lit != lowerIndex.constEnd() ? lit.value() : -1;
        }

        void addFieldRaw(const QString &name, QMetaType type)
        {
            const int index = int(names.size());
            names.append(name);
            types.append(type);
            numeric.append(type.isValid() && detail::isNumericType(type.id()));
            withheld.append(false);
            if (!exactIndex.contains(name))
                exactIndex.insert(name, index);
            const QString lower = name.toLower();
            if (!lowerIndex.contains(lower))
                lowerIndex.insert(lower, index);
        }

        // Both parts are needed: setFiltered() can switch the flag on without a parsed filter.
        // matches() dereferences filter, so it may only be called when this holds.
        bool filterActive() const { return filtered && filter; }
        PackedStore &writableStore()
        {
            // Created on the first write, so a dataset that is only copied and read never gets a
            // store of its own.
            if (!ownStore) {
                ownStore = std::make_shared<PackedStore>();
                stores.push_back(ownStore);
            }
            return *ownStore;
        }
        bool matches(const Row &r) const
        {
            return filter->matches([&r](int f) { return r.peek(f); });
        }

        Row *current() const { return cur >= 0 && cur < int(view.size()) ? view[size_t(cur)] : nullptr; }

        int viewIndexOf(const Row *r) const
        {
            // The row asked for is often the current one, which saves the search through the view.
            if (cur >= 0 && cur < int(view.size()) && view[size_t(cur)] == r)
                return cur;
            auto it = std::find(view.begin(), view.end(), r);
            return it == view.end() ? -1 : int(it - view.begin());
        }

        int viewIndexOf(Bookmark b) const
        {
            // 0 is never given to a row, so it can be passed freely as "no bookmark" and finds
            // nothing.
            if (b == 0)
                return -1;
            for (size_t i = 0; i < view.size(); ++i)
                if (view[i]->id == b)
                    return int(i);
            return -1;
        }

        // Takes the row out of rows; returns its ownership.
        RowPtr takeRow(const Row *r)
        {
            // A caller that ignores the result destroys the row at once, as cancel() does;
            // deleteRow() keeps it for the pending deletes. Take the row out of the view first.
            // Returns null when the row is not in rows.
            auto it = std::find_if(rows.begin(), rows.end(), [r](const RowPtr &p) { return p.get() == r; });
            if (it == rows.end())
                return nullptr;
            RowPtr p = std::move(*it);
            rows.erase(it);
            return p;
        }

        void removeFromView(const Row *r)
        {
            auto it = std::find(view.begin(), view.end(), r);
            if (it != view.end())
                view.erase(it);
        }

        void clampCurrent()
        {
            // Brings cur back into range after rows left the view. With three rows and the last
            // one (cur 2) removed, two remain and cur becomes 1; with none left it becomes -1.
            if (view.empty())
                cur = -1;
            else if (cur >= int(view.size()))
                cur = int(view.size()) - 1;
            else if (cur < 0)
                cur = 0;
        }

        // Recomputes the visible rows; keeps the row keep current when it stays visible.
        void rebuildView(Bookmark keep)
        {
            // The view is always built afresh from rows in reading order, so removing the sort
            // brings that order back and rows equal in the sort keys stay in it.
            view.clear();
            view.reserve(rows.size());
            if (filterActive()) {
                for (const RowPtr &r : rows)
                    if (matches(*r))
                        view.push_back(r.get());
            } else {
                for (const RowPtr &r : rows)
                    view.push_back(r.get());
            }
            if (!sortKeys.isEmpty())
                sortView();
            // The row is looked up again by bookmark because its position has probably changed. A
            // keep of 0, or a row now hidden by the filter, makes the first visible row current.
            const int at = viewIndexOf(keep);
            cur = at >= 0 ? at : (view.empty() ? -1 : 0);
            bof = false;
            eof = false;
        }

        // The visible rows in sort order, as sortLess orders them; each sort column is prepared
        // once, so that texts are not collated anew at every comparison.
        void sortView()
        {
            std::vector<detail::SortColumn> columns;
            columns.reserve(size_t(sortKeys.size()));
            // Values of packed rows are taken out once per sort column (reserved, so that the
            // pointers stay put); edited and inserted rows lend their own.
            std::vector<std::vector<QVariant>> held(size_t(sortKeys.size()));
            std::vector<const QVariant *> values(view.size());
            const QVariant none;
            for (qsizetype k = 0; k < sortKeys.size(); ++k) {
                const int f = sortKeys.at(k).field;
                std::vector<QVariant> &column = held[size_t(k)];
                column.reserve(view.size());
                for (size_t i = 0; i < view.size(); ++i) {
                    const Row *r = view[i];
                    // Edited rows lend a pointer into their own vector; a vector that ends before
                    // the field counts as null. Neither kind of pointer may move until the sort is
                    // finished, so no row may change here.
                    if (r->own)
                        values[i] = f < r->values.size() ? &r->values.at(f) : &none;
                    else
                        values[i] = &column.emplace_back(r->packed.peek(f));
                }
                columns.emplace_back(values, numeric.at(f));
            }
            // Positions are sorted instead of rows, because the prepared columns are addressed by
            // position in the old view. An order of 2, 0, 1 means that the old third row comes
            // first, then the old first and second.
            std::vector<size_t> order(view.size());
            std::iota(order.begin(), order.end(), size_t(0));
            // Stable, so rows equal in all keys keep their reading order. Descending keys turn the
            // comparison round rather than the result, so ties keep reading order there too.
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                for (qsizetype k = 0; k < sortKeys.size(); ++k) {
                    const int c = columns[size_t(k)].compare(a, b);
                    if (c != 0)
                        return sortKeys.at(k).desc ? c > 0 : c < 0;
                }
                return false;
            });
            std::vector<Row *> sorted(view.size());
            for (size_t i = 0; i < order.size(); ++i)
                sorted[i] = view[order[i]];
            view.swap(sorted);
        }

        bool sortLess(const Row *a, const Row *b) const
        {
            // Has to order rows just as sortView() does, since replaceInView() uses it to find a
            // place in a view that sortView() has sorted. Change the two together.
            for (const SortKey &k : sortKeys) {
                const int c = detail::compareForSort(a->peek(k.field), b->peek(k.field), numeric.at(k.field));
                if (c != 0)
                    return k.desc ? c > 0 : c < 0;
            }
            return false;
        }

        // After a row's values changed (post): a row the filter no longer admits leaves the view,
        // a row of a sorted view moves to its place. Returns true when the view changed.
        bool replaceInView(Row *r)
        {
            // A row that is not visible has no place to correct. Hidden rows stay hidden here even
            // if their new values would pass the filter; only rebuildView() brings rows in.
            const int at = viewIndexOf(r);
            if (at < 0)
                return false;
            // Remembered as a pointer before anything is erased, since cur is only a position and
            // would then mean another row.
            Row *curRow = current();
            if (filterActive() && !matches(*r)) {
                view.erase(view.begin() + at);
                // If another row was current it stays current at its new position. If the posted
                // row itself left, the row that moved up takes its place: with four rows and the
                // last one gone, cur is 3, and clampCurrent() makes it 2.
                if (curRow != r)
                    cur = viewIndexOf(curRow);
                else
                    cur = at;
                clampCurrent();
                return true;
            }
            if (sortKeys.isEmpty())
                return false;
            // The row stays when it is not less than its left neighbour and its right neighbour is
            // not less than it, so ties do not move. With keys 10, 20, 30, changing 20 to 25
            // leaves it in place; changing it to 35 does not, as 30 is less than 35.
            const bool inPlace = (at == 0 || !sortLess(r, view[size_t(at - 1)]))
                                 && (at + 1 >= int(view.size()) || !sortLess(view[size_t(at + 1)], r));
            if (inPlace)
                return false;
            // The row goes out first because upper_bound needs the remaining rows to be in order.
            // It goes back in behind its equals: 35 lands after 10 and 30.
            view.erase(view.begin() + at);
            auto pos = std::upper_bound(view.begin(), view.end(), r,
                                        [this](const Row *x, const Row *y) { return sortLess(x, y); });
            view.insert(pos, r);
            cur = viewIndexOf(curRow);
            clampCurrent();
            return true;
        }

        int countStatus(RowStatus s) const
        {
            // Walks rows, not the view, so changes in rows hidden by the filter count as well.
            // Deleted rows have left rows and are not seen here.
            int n = 0;
            for (const RowPtr &r : rows)
                if (r->status == s)
                    ++n;
            return n;
        }
    };

    Data data;

    // Attachments: stay with the object, not copied with the data.
    QHash<int, FieldHandler> handlers;
    // Fields whose handler is running now. A handler that sets its own field does not start itself
    // again, but it can still set off the handlers of other fields.
    QSet<int> firing;
    // Counts nested suspensions, so an inner resume does not wake handlers that an outer caller
    // still holds back.
    int suspended = 0;
    std::vector<DatasetObserver *> observers;
    int disabled = 0;

    int requireField(const QString &name) const
    {
        const int f = data.fieldIndex(name);
        if (f < 0)
            throwNoField(name);
        return f;
    }

    template <class Fn> void notify(Fn &&fn)
    {
        if (disabled > 0 || observers.empty())
            return;
        // Works on a copy of the list because an observer may add or remove observers while being
        // told. Each one is looked up in the live list before its turn, since one removed
        // meanwhile may no longer exist; one added meanwhile is not called this time.
        const std::vector<DatasetObserver *> list = observers;
        for (DatasetObserver *o : list)
            if (std::find(observers.begin(), observers.end(), o) != observers.end())
                fn(o);
    }
    void notifyReset()
    {
        notify([](DatasetObserver *o) { o->datasetReset(); });
    }
    void notifyRow(int row)
    {
        // viewIndexOf() gives -1 for a row the filter hides, and then there is no visible row to
        // announce.
        if (row >= 0)
            notify([row](DatasetObserver *o) { o->rowChanged(row); });
    }
    void notifyCurrent()
    {
        const int row = data.cur;
        notify([row](DatasetObserver *o) { o->currentChanged(row); });
    }

    void setCurrent(int row)
    {
        if (row == data.cur)
            return;
        data.cur = row;
        notifyCurrent();
    }

    // Replaces the data (assignment): handlers follow their fields by name.
    void replaceData(Data &&nd)
    {
        // Handlers are moved before the data because the old field names are needed to translate
        // positions. A handler on "qty" at position 0 goes to position 1 when the new fields are
        // "id" and "qty"; one whose field is gone is dropped, and of two that meet on one field
        // only the first is kept.
        QHash<int, FieldHandler> remapped;
        for (auto it = handlers.cbegin(); it != handlers.cend(); ++it) {
            if (it.key() < data.names.size()) {
                const int f = nd.fieldIndex(data.names.at(it.key()));
                if (f >= 0 && !remapped.contains(f))
                    remapped.insert(f, it.value());
            }
        }
        handlers = std::move(remapped);
        // These are positions among the old fields and mean nothing for the new ones.
        firing.clear();
        data = std::move(nd);
        notifyReset();
        notifyCurrent();
    }

    void fireHandler(Dataset &ds, int f)
    {
        // Does nothing while handlers are suspended or while this field's handler is already
        // running, which ends loops such as a handler rounding its own field.
        if (suspended > 0 || firing.contains(f))
            return;
        auto it = handlers.constFind(f);
        if (it == handlers.constEnd() || !it.value())
            return;
        // A copy is called, because the handler may replace or remove itself, or assign to the
        // dataset, and either would invalidate the iterator.
        const FieldHandler h = it.value();
        const QString name = data.names.at(f);
        firing.insert(f);
        try {
            h(ds, name);
        } catch (...) {
            // Without this an exception would leave the field marked as running, and its handler
            // would never fire again.
            firing.remove(f);
            throw;
        }
        firing.remove(f);
    }
};

// ============================================================================ construction

Dataset::Dataset() : d(std::make_unique<Impl>()) {}

Dataset::Dataset(const Dataset &other) : d(std::make_unique<Impl>())
{
    d->data = other.d->data.clone();
}

Dataset &Dataset::operator=(const Dataset &other)
{
    if (this != &other)
        d->replaceData(other.d->data.clone());
    return *this;
}

// Takes over everything, including handlers and observers, and leaves the source as an empty
// dataset that can still be used. This differs from move assignment, which takes only the data.
Dataset::Dataset(Dataset &&other) noexcept : d(std::exchange(other.d, std::make_unique<Impl>())) {}

Dataset &Dataset::operator=(Dataset &&other) noexcept
{
    if (this != &other) {
        Impl::Data taken = std::move(other.d->data);
        // Moving leaves plain members such as cur, state and editRow unchanged in the source, so
        // they would still refer to rows that now belong to the target. A fresh Data clears them.
        other.d->data = Impl::Data();
        d->replaceData(std::move(taken));
    }
    return *this;
}

Dataset::~Dataset()
{
    // Views outlive their datasets often (a form's members die before its child widgets).
    if (!d)
        return;
    // The list is taken out before the calls, so an observer that calls removeObserver() from
    // datasetDestroyed() does not alter the list being walked.
    const std::vector<DatasetObserver *> list = std::move(d->observers);
    d->observers.clear();
    for (DatasetObserver *o : list)
        o->datasetDestroyed();
}

Dataset Dataset::fromQuery(QSqlQuery &query, const SqlDriver *driver)
{
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    QStringList names;
    QList<QMetaType> types;
    // Without a driver the list is empty, and the default of true further down treats every column
    // as declared.
    const QList<bool> declared = driver ? driver->declaredColumns(query, n) : QList<bool>();
    for (int i = 0; i < n; ++i) {
        names << rec.fieldName(i);
        // An undeclared column's type as the Qt driver gives it is its first row's: the rows decide.
        types << (declared.value(i, true) ? rec.field(i).metaType() : QMetaType());
    }
    // A statement that returns no columns has no rows to read, so no reader is made.
    if (n == 0)
        return fromRows(names, types, {});
    return fromRows(names, types, readRows(query, n, driver), query.size());
}

SqlDriver::RowReader readRows(QSqlQuery &query, int columns, const SqlDriver *driver)
{
    // The driver's own reader is preferred when it offers one. The fallback fetches value by value
    // and holds the query by reference, so the query must outlive the returned function.
    if (SqlDriver::RowReader read = driver ? driver->rowReader(query, columns) : SqlDriver::RowReader())
        return read;
    return [&query, columns](PackedRowWriter &w) {
        if (!nextRow(query))
            return false;
        for (int i = 0; i < columns; ++i)
            w.variant(query.value(i));
        return true;
    };
}

Dataset Dataset::fromRows(const QStringList &names, const QList<QMetaType> &types, const std::function<bool(PackedRowWriter &)> &read,
                          int sizeHint)
{
    Dataset ds;
    Impl::Data &D = ds.d->data;
    const int n = int(names.size());
    // A type list shorter than the names is allowed: the remaining fields get an invalid type,
    // which the rows settle below.
    for (int i = 0; i < n; ++i)
        D.addFieldRaw(names.at(i), types.value(i));
    // Without fields or a reader the result has its structure but no rows, and cur stays -1.
    if (n == 0 || !read)
        return ds;
    // The hint only saves reallocations. QSqlQuery::size() gives -1 when the size is unknown,
    // which is skipped here.
    if (sizeHint > 0) {
        D.rows.reserve(size_t(sizeHint));
        D.view.reserve(size_t(sizeHint));
    }
    PackedRowWriter writer;
    PackedStore &store = D.writableStore();
    qint64 seq = 0;
    for (;;) {
        // The row is begun before it is known whether there is one. When read() returns false the
        // begun row is never finished, and so never becomes part of the dataset.
        writer.begin(n);
        if (!read(writer))
            break;
        RowPtr r(new (store.allocate(sizeof(Row))) Row);
        // Set straight after construction, before anything else can throw, because RowDelete would
        // otherwise try to delete memory that belongs to the store.
        r->inStore = true;
        r->packed = writer.finish(store);
        r->id = newBookmark();
        // cancelChanges() sorts by this number to put deleted rows back where they were read.
        r->seq = seq++;
        D.view.push_back(r.get());
        D.rows.push_back(std::move(r));
    }
    // The embedded engine reports declared types it does not know (SMALLINT, DOUBLE PRECISION)
    // as text and has none for computed columns: every row's value tells the kind, never one row
    // alone. A text anywhere makes text; otherwise a real anywhere makes the column real, as a sum
    // whose first rows are empty or whole is. A column empty in every row keeps what it was given.
    for (int i = 0; i < n; ++i) {
        const int given = D.types.at(i).id();
        if (given != QMetaType::QString && given != QMetaType::UnknownType)
            continue;
        // Example: values null, 3, 2.5 in a column given as text skip the null, take the
        // whole-number type from 3 and change to real at 2.5, which makes the field numeric. With
        // 3 followed by a text, the text decides and the search stops.
        QMetaType kind;
        for (const auto &row : D.rows) {
            if (row->packed.isNull(i))
                continue;
            const QMetaType t = row->packed.metaType(i);
            if (!detail::isNumericType(t.id()) || t.id() == QMetaType::Bool) {
                kind = t;
                break;
            }
            // The first number sets the kind; after that only a real can replace it, so a whole
            // number following a real does not turn the column back.
            if (!kind.isValid() || t.id() == QMetaType::Double)
                kind = t;
        }
        if (kind.isValid()) {
            D.types[i] = kind;
            D.numeric[i] = detail::isNumericType(kind.id());
        }
    }
    D.cur = D.view.empty() ? -1 : 0;
    return ds;
}

// ============================================================================ structure

int Dataset::fieldCount() const
{
    return int(d->data.names.size());
}

QString Dataset::fieldName(int index) const
{
    return index >= 0 && index < d->data.names.size() ? d->data.names.at(index) : QString();
}

QStringList Dataset::fieldNames() const
{
    return QStringList(d->data.names.cbegin(), d->data.names.cend());
}

int Dataset::fieldIndex(const QString &name) const
{
    return d->data.fieldIndex(name);
}

QMetaType Dataset::fieldType(int index) const
{
    return index >= 0 && index < d->data.types.size() ? d->data.types.at(index) : QMetaType();
}

bool isFigureType(QMetaType type)
{
    // A Boolean is left out here, although the numeric flag of a field relies on isNumericType()
    // alone.
    return type.isValid() && type.id() != QMetaType::Bool && detail::isNumericType(type.id());
}

void Dataset::declareFieldType(int index, QMetaType type)
{
    Impl::Data &D = d->data;
    // Fills in only a type that is still unknown. A type given by the query, found from the rows
    // or declared earlier is left alone, as is an index out of range.
    if (index < 0 || index >= D.types.size() || D.types.at(index).isValid())
        return;
    D.types[index] = type;
    D.numeric[index] = type.isValid() && detail::isNumericType(type.id());
}

void Dataset::addField(const QString &name, QMetaType type)
{
    Impl::Data &D = d->data;
    if (name.isEmpty())
        throw DbError(QStringLiteral("字段名不能为空。"), DbError::Kind::General,
                      QStringLiteral("Dataset::addField: empty name"));
    // The lookup also ignores case, so "QTY" is refused when "qty" exists. Fields built by
    // fromRows() are not checked this way and may repeat a name.
    if (D.fieldIndex(name) >= 0)
        throw DbError(QStringLiteral("字段“%1”已存在。").arg(name), DbError::Kind::General,
                      QStringLiteral("Dataset::addField: field '%1' exists").arg(name));
    D.addFieldRaw(name, type);
    const int n = int(D.names.size());
    // Packed values end before the new field, which reads as null there.
    auto widen = [n](Row &r) {
        if (r.own)
            r.values.resize(n);
    };
    for (RowPtr &r : D.rows)
        widen(*r);
    for (RowPtr &r : D.deleted)
        widen(*r);
    // cancel() puts the backup back as the row's values, so it has to be as long as the new field
    // list.
    if (D.state == State::Edit)
        D.backup.resize(n);
    d->notifyReset();
}

void Dataset::withhold(const QStringList &fields)
{
    // Names that are not fields, or are withheld already, are passed over; if nothing new is
    // marked, neither rows nor observers are touched. Nothing in this class lifts the mark from a
    // field again.
    Impl::Data &D = d->data;
    QVector<int> marked;
    for (const QString &name : fields) {
        const int f = D.fieldIndex(name);
        if (f >= 0 && !D.withheld.at(f)) {
            D.withheld[f] = true;
            marked << f;
        }
    }
    if (marked.isEmpty())
        return;
    // The figures leave memory too: a row's packed values as read are packed again without them.
    const int n = int(D.names.size());
    PackedRowWriter writer;
    // Current and original values are blanked alike. If only one of them were, the next post() of
    // the row would find a difference in a field the user never changed.
    auto blank = [&](Row &r) {
        if (r.own)
            for (int f : std::as_const(marked))
                r.values[f] = QVariant();
        // An inserted row has no originals to rewrite.
        if (r.packed.isEmpty())
            return;
        writer.begin(n);
        for (int f = 0; f < n; ++f)
            writer.variant(marked.contains(f) ? QVariant() : r.packed.value(f));
        r.packed = writer.finish(D.writableStore());
    };
    for (RowPtr &r : D.rows)
        blank(*r);
    for (RowPtr &r : D.deleted)
        blank(*r);
    // Without this, cancelling an edit that was open during the call would bring the withheld
    // value back.
    for (int f : std::as_const(marked))
        if (f < D.backup.size())
            D.backup[f] = QVariant();
    d->notifyReset();
}

bool Dataset::isWithheld(int index) const
{
    return index >= 0 && index < d->data.withheld.size() && d->data.withheld.at(index);
}

const QString &withheldText()
{
    static const QString mask = QStringLiteral("******");
    return mask;
}

QVariant withheldValue()
{
    // Registered before the first such value exists, so every toString() of one reads the mask.
    static const bool converts = QMetaType::registerConverter<WithheldFigure, QString>([](const WithheldFigure &) { return withheldText(); });
    Q_UNUSED(converts);
    return QVariant::fromValue(WithheldFigure{});
}

bool isWithheld(const QVariant &v)
{
    // Tests the type and not the text, so a stored text that happens to look like the mask is not
    // mistaken for a withheld value.
    return v.metaType() == QMetaType::fromType<WithheldFigure>();
}

// ============================================================================ navigation

int Dataset::rowCount() const
{
    return int(d->data.view.size());
}

int Dataset::recNo() const
{
    return d->data.view.empty() ? -1 : d->data.cur;
}

bool Dataset::bof() const
{
    // An empty dataset is at both ends at once, so a loop that runs until eof() does not start.
    return d->data.view.empty() || d->data.bof;
}

bool Dataset::eof() const
{
    return d->data.view.empty() || d->data.eof;
}

void Dataset::first()
{
    // Posting comes first because it can move the edited row, or drop it from a filtered view, and
    // the positions below must refer to the view after that.
    post();
    Impl::Data &D = d->data;
    D.bof = D.eof = false;
    if (!D.view.empty())
        d->setCurrent(0);
}

void Dataset::last()
{
    post();
    Impl::Data &D = d->data;
    D.bof = D.eof = false;
    if (!D.view.empty())
        d->setCurrent(int(D.view.size()) - 1);
}

void Dataset::next()
{
    post();
    Impl::Data &D = d->data;
    if (D.view.empty())
        return;
    // On the last row only eof is set and the row stays current. With two rows, the first next()
    // goes from 0 to 1 and the second leaves cur at 1 with eof true, so a loop from first() until
    // eof() sees both rows once.
    if (D.cur < int(D.view.size()) - 1) {
        D.bof = D.eof = false;
        d->setCurrent(D.cur + 1);
    } else {
        D.eof = true;
    }
}

void Dataset::prior()
{
    post();
    Impl::Data &D = d->data;
    if (D.view.empty())
        return;
    if (D.cur > 0) {
        D.bof = D.eof = false;
        d->setCurrent(D.cur - 1);
    } else {
        D.bof = true;
    }
}

bool Dataset::moveTo(int row)
{
    post();
    Impl::Data &D = d->data;
    // The row number is checked against the view as it stands after the post, and an open edit is
    // posted even when the number turns out to be out of range.
    if (row < 0 || row >= int(D.view.size()))
        return false;
    D.bof = D.eof = false;
    d->setCurrent(row);
    return true;
}

// ============================================================================ values

QVariant Dataset::value(const QString &field) const
{
    // The name is checked before the row, so a misspelt field throws even when there is no current
    // row. A withheld field yields the marker value instead of the stored null, which lets callers
    // tell the two apart.
    const int f = d->requireField(field);
    const Row *r = d->data.current();
    return !r ? QVariant() : d->data.withheld.at(f) ? withheldValue() : r->at(f);
}

QVariant Dataset::value(int row, const QString &field) const
{
    const int f = d->requireField(field);
    const Impl::Data &D = d->data;
    if (row < 0 || row >= int(D.view.size()))
        return QVariant();
    return D.withheld.at(f) ? withheldValue() : D.view[size_t(row)]->at(f);
}

QVariant Dataset::value(int row, int column) const
{
    const Impl::Data &D = d->data;
    // Unlike the overloads that take a name, a bad column here gives a null value and does not
    // throw.
    if (row < 0 || row >= int(D.view.size()) || column < 0 || column >= D.names.size())
        return QVariant();
    return D.withheld.at(column) ? withheldValue() : D.view[size_t(row)]->at(column);
}

QVariant Dataset::oldValue(const QString &field) const
{
    const int f = d->requireField(field);
    const Row *r = d->data.current();
    return !r ? QVariant() : d->data.withheld.at(f) ? withheldValue() : r->orig(f);
}

QString Dataset::text(const QString &field) const
{
    const int f = d->requireField(field);
    const Row *r = d->data.current();
    return !r ? QString() : d->data.withheld.at(f) ? withheldText() : valueText(r->at(f));
}

int Dataset::toInt(const QString &field) const
{
    // Null and text that is not a number give 0. Reals are rounded, not cut off: 2.6 gives 3, and
    // a text that parses as a real is treated the same way.
    const QVariant v = value(field);
    if (v.isNull())
        return 0;
    const int t = v.typeId();
    if (t == QMetaType::Double || t == QMetaType::Float)
        return int(qRound64(v.toDouble()));
    if (detail::isNumericType(t))
        return int(detail::toNum(v).i);
    detail::Num n;
    if (detail::parseNumber(valueText(v), &n))
        return n.isInt ? int(n.i) : int(qRound64(n.d));
    return 0;
}

double Dataset::toDouble(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return 0;
    if (detail::isNumericType(v.typeId()))
        return detail::toNum(v).asDouble();
    detail::Num n;
    if (detail::parseNumber(valueText(v), &n))
        return n.asDouble();
    return 0;
}

bool Dataset::toBool(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return false;
    // Numbers, and texts that parse as numbers, are true when not zero. Other texts are true only
    // for the four words below, in either case and with surrounding blanks ignored; anything else
    // is false.
    if (detail::isNumericType(v.typeId()))
        return detail::toNum(v).asDouble() != 0;
    const QString s = valueText(v).trimmed();
    detail::Num n;
    if (detail::parseNumber(s, &n))
        return n.asDouble() != 0;
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0;
}

QDateTime Dataset::toDateTime(const QString &field) const
{
    return detail::valueDateTime(value(field));
}

bool Dataset::isNull(const QString &field) const
{
    return value(field).isNull();
}

void Dataset::setValue(const QString &field, const QVariant &v)
{
    const int f = d->requireField(field);
    // Writing in Browse opens an edit by itself. On an empty view edit() appends a row instead, so
    // the value lands in a new record; on a read-only dataset it throws before anything changes.
    if (d->data.state == State::Browse)
        edit();
    Impl::Data &D = d->data;
    Row *r = D.editRow;
    // Writing to a withheld field is ignored without an error, though the edit opened above stays
    // open.
    if (!r || D.withheld.at(f))
        return;
    // The value is stored before anyone is told, so observers and the handler read the new one.
    // The handler comes last because it may post, cancel or set other fields, and r might not be
    // valid after it.
    r->editable(int(D.names.size()))[f] = v;
    d->notifyRow(D.viewIndexOf(r));
    d->fireHandler(*this, f);
}

void Dataset::setValue(int row, const QString &field, const QVariant &v)
{
    // Checked up front so that a wrong name throws before another row's open edit gets posted.
    d->requireField(field);
    Impl::Data &D = d->data;
    if (row < 0 || row >= int(D.view.size()))
        throw DbError(QStringLiteral("行号 %1 超出范围。").arg(row), DbError::Kind::General,
                      QStringLiteral("Dataset::setValue: row %1 out of range (%2 rows)").arg(row).arg(D.view.size()));
    // Held as a pointer because posting the other row can shift positions. The post moves or hides
    // only the row it posts, so this one is still in the view when its new position is looked up.
    const Row *target = D.view[size_t(row)];
    if (!(D.state != State::Browse && D.editRow == target)) {
        post();  // another row's edit; posting it may move rows of a filtered or sorted view
        moveTo(D.viewIndexOf(target));
    }
    setValue(field, v);
    // Each call is a complete edit. If this row was already being edited, its earlier unposted
    // values are posted along with this one.
    post();
}

// ============================================================================ editing

Dataset::State Dataset::state() const
{
    return d->data.state;
}

void Dataset::setReadOnly(bool on)
{
    d->data.readOnly = on;
}

bool Dataset::readOnly() const
{
    return d->data.readOnly;
}

void Dataset::requireWritable() const
{
    if (d->data.readOnly)
        throw DbError(QStringLiteral("数据集是只读的，不能修改。"));
}

void Dataset::append()
{
    // Tested before post(), so a refused append leaves an open edit as it was.
    requireWritable();
    post();
    Impl::Data &D = d->data;
    const Row *before = D.current();
    RowPtr r(new Row);
    r->values.resize(D.names.size());
    r->own = true;
    r->id = newBookmark();
    r->status = RowStatus::Inserted;
    // Read after the post above, so it names the row that is current once the earlier edit is
    // settled.
    D.returnTo = before ? before->id : 0;
    Row *p = r.get();
    D.rows.push_back(std::move(r));
    // The new row is shown at the end whatever the filter and sort say; post() later moves it to
    // its place or hides it.
    D.view.push_back(p);
    D.cur = int(D.view.size()) - 1;
    D.bof = D.eof = false;
    D.state = State::Insert;
    D.editRow = p;
    D.backup.clear();
    d->notifyReset();
    d->notifyCurrent();
}

void Dataset::insert()
{
    requireWritable();
    post();
    Impl::Data &D = d->data;
    // Without a current row there is nothing to insert before, so the row is appended.
    Row *before = D.current();
    if (!before) {
        append();
        return;
    }
    RowPtr r(new Row);
    r->values.resize(D.names.size());
    r->own = true;
    r->id = newBookmark();
    r->status = RowStatus::Inserted;
    D.returnTo = before->id;
    Row *p = r.get();
    // The place in rows is searched for separately, since a filter or sort makes it differ from
    // the place in the view. The row's seq stays 0, which does no harm: cancelChanges() drops
    // inserted rows and mergeChanges() numbers all rows anew.
    auto it = std::find_if(D.rows.begin(), D.rows.end(), [before](const RowPtr &x) { return x.get() == before; });
    D.rows.insert(it, std::move(r));
    D.view.insert(D.view.begin() + D.cur, p);
    D.bof = D.eof = false;
    D.state = State::Insert;
    D.editRow = p;
    D.backup.clear();
    d->notifyReset();
    d->notifyCurrent();
}

void Dataset::edit()
{
    Impl::Data &D = d->data;
    // A second call during an edit or insert must not take a new backup, or cancel() would return
    // to half-edited values.
    if (D.state != State::Browse)
        return;
    requireWritable();
    Row *r = D.current();
    if (!r) {
        append();
        return;
    }
    D.state = State::Edit;
    D.editRow = r;
    // A full copy of the current values, which include changes posted earlier but not yet saved to
    // the database.
    D.backup = r->current(int(D.names.size()));
}

void Dataset::post()
{
    Impl::Data &D = d->data;
    if (D.state == State::Browse)
        return;
    Row *r = D.editRow;
    // The status comes from comparing all fields with the originals, not from the fact that
    // something was set. A quantity read as 5 and posted as 7 is Modified; set back to 5 and
    // posted again it is Unchanged. An inserted row stays Inserted however often it is edited.
    if (D.state == State::Edit && r && r->status != RowStatus::Inserted) {
        bool same = true;
        for (int i = 0; i < D.names.size() && same; ++i)
            same = detail::sameValue(r->at(i), r->orig(i));
        r->status = same ? RowStatus::Unchanged : RowStatus::Modified;
    }
    // The state is closed before observers are told, so one that navigates and thereby calls
    // post() again finds nothing left to do. The changes stay in memory; only applyChanges()
    // writes them to the database.
    D.state = State::Browse;
    D.editRow = nullptr;
    D.backup.clear();
    if (!r)
        return;
    // When the row moved or left the view, other positions changed too, so observers need a full
    // reset; otherwise news of the one row is enough.
    if (D.replaceInView(r)) {
        D.bof = D.eof = false;
        d->notifyReset();
        d->notifyCurrent();
    } else {
        d->notifyRow(D.viewIndexOf(r));
    }
}

void Dataset::cancel()
{
    Impl::Data &D = d->data;
    if (D.state == State::Browse)
        return;
    Row *r = D.editRow;
    const State was = D.state;
    D.state = State::Browse;
    D.editRow = nullptr;
    if (was == State::Edit) {
        if (r) {
            // Goes back to the values before this edit, not to those read from the database. The
            // status needs no change, because only post() would have altered it.
            r->values = D.backup;
            r->own = true;
        }
        D.backup.clear();
        if (r)
            d->notifyRow(D.viewIndexOf(r));
        return;
    }
    // Insert: the new row vanishes; the row current before it becomes current again.
    D.backup.clear();
    if (r) {
        // Noted before the removal as a fallback: if the earlier row cannot be found, the row that
        // moves into this place becomes current.
        const int at = D.viewIndexOf(r);
        // The view lets go of the row first, because takeRow() destroys it here as its result is
        // not kept.
        D.removeFromView(r);
        D.takeRow(r);
        int back = D.viewIndexOf(D.returnTo);
        if (back < 0)
            back = at;
        D.cur = back;
        D.clampCurrent();
    }
    D.bof = D.eof = false;
    d->notifyReset();
    d->notifyCurrent();
}

void Dataset::deleteRow()
{
    requireWritable();
    Impl::Data &D = d->data;
    // A row still being inserted is simply cancelled; it never becomes a pending delete.
    if (D.state == State::Insert) {
        cancel();
        return;
    }
    // Unposted values are thrown away, so the row is deleted in the state it had before the edit.
    if (D.state == State::Edit) {
        if (D.editRow) {
            D.editRow->values = D.backup;
            D.editRow->own = true;
        }
        D.state = State::Browse;
        D.editRow = nullptr;
        D.backup.clear();
    }
    Row *r = D.current();
    if (!r)
        return;
    D.view.erase(D.view.begin() + D.cur);
    RowPtr owned = D.takeRow(r);
    // A row that was never in the database needs no DELETE and is destroyed here. Others are kept,
    // because applyChanges() needs their original keys and cancelChanges() may bring them back.
    if (owned && owned->status != RowStatus::Inserted)
        D.deleted.push_back(std::move(owned));
    D.clampCurrent();
    D.bof = D.eof = false;
    d->notifyReset();
    d->notifyCurrent();
}

void Dataset::clear()
{
    Impl::Data &D = d->data;
    D.state = State::Browse;
    D.editRow = nullptr;
    D.backup.clear();
    // Drops the rows without recording any deletes, so nothing reaches the database. The view goes
    // before the rows it points at, and the rows before the stores they may lie in. Fields, filter
    // and sort stay.
    D.view.clear();
    D.rows.clear();
    D.deleted.clear();
    D.stores.clear();
    D.ownStore.reset();
    D.cur = -1;
    D.bof = D.eof = false;
    d->notifyReset();
}

Dataset::RowStatus Dataset::rowStatus(int row) const
{
    const Impl::Data &D = d->data;
    if (row < 0 || row >= int(D.view.size()))
        return RowStatus::Unchanged;
    return D.view[size_t(row)]->status;
}

// ============================================================================ handlers

void Dataset::setFieldHandler(const QString &field, FieldHandler handler)
{
    const int f = d->requireField(field);
    // An empty handler removes the one that is set.
    if (handler)
        d->handlers.insert(f, std::move(handler));
    else
        d->handlers.remove(f);
}

void Dataset::suspendHandlers()
{
    ++d->suspended;
}

void Dataset::resumeHandlers()
{
    // A resume without a matching suspend is ignored, so the count cannot go below zero.
    if (d->suspended > 0)
        --d->suspended;
}

bool Dataset::handlersSuspended() const
{
    return d->suspended > 0;
}

// ============================================================================ filter and sort

void Dataset::setFilter(const QString &text)
{
    post();
    Impl::Data &D = d->data;
    // Parsed into a local first: if the text cannot be parsed and the parser throws, the old
    // filter and view are still in force.
    std::shared_ptr<const detail::RowFilter> parsed;
    if (!text.trimmed().isEmpty()) {
        const Impl::Data *data = &D;
        parsed = detail::RowFilter::parse(
            text, [data](const QString &name) { return data->fieldIndex(name); },
            [data](int f) { return data->numeric.value(f); });
    }
    const Row *keep = D.current();
    D.filterText = text;
    D.filter = std::move(parsed);
    // Setting a filter text also switches filtering on, and a blank text switches it off.
    D.filtered = bool(D.filter);
    D.rebuildView(keep ? keep->id : 0);
    d->notifyReset();
    d->notifyCurrent();
}

QString Dataset::filter() const
{
    return d->data.filterText;
}

void Dataset::setFiltered(bool on)
{
    post();
    Impl::Data &D = d->data;
    if (D.filtered == on)
        return;
    // Without a parsed filter the flag is only recorded; the visible rows are the same either way.
    const bool changesView = bool(D.filter);
    D.filtered = on;
    if (!changesView)
        return;
    const Row *keep = D.current();
    D.rebuildView(keep ? keep->id : 0);
    d->notifyReset();
    d->notifyCurrent();
}

bool Dataset::filtered() const
{
    return d->data.filtered;
}

void Dataset::setSort(const QString &order)
{
    post();
    Impl::Data &D = d->data;
    // Collected apart from the sort in force, so an unknown field throws without disturbing the
    // present order. Empty parts are skipped, and an order without any keys returns to reading
    // order.
    QVector<Impl::Data::SortKey> keys;
    const QStringList parts = order.split(QLatin1Char(','));
    for (const QString &part : parts) {
        QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        bool desc = false;
        // Only a last word of asc or desc is a direction; otherwise it belongs to the name. "[Unit
        // Price] DESC" loses DESC, then its brackets, and sorts Unit Price descending, while "Unit
        // Price" keeps both words as the name and sorts ascending.
        const qsizetype space = item.lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            const QString dir = item.mid(space + 1);
            if (dir.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) {
                desc = true;
                item = item.left(space).trimmed();
            } else if (dir.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0) {
                item = item.left(space).trimmed();
            }
        }
        if (item.size() >= 2 && ((item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
                                 || (item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))))
            item = item.mid(1, item.size() - 2);
        const int f = D.fieldIndex(item);
        if (f < 0)
            throw DbError(QStringLiteral("排序字段“%1”不存在。").arg(item), DbError::Kind::General,
                          QStringLiteral("Dataset::setSort(\"%1\"): no field named '%2'").arg(order, item));
        keys.append({f, desc});
    }
    const Row *keep = D.current();
    D.sortText = order;
    D.sortKeys = keys;
    D.rebuildView(keep ? keep->id : 0);
    d->notifyReset();
    d->notifyCurrent();
}

QString Dataset::sort() const
{
    return d->data.sortText;
}

// ============================================================================ locate, bookmarks

namespace {

bool locateMatch(const QVariant &fv, const QVariant &sv, bool numericField, int options)
{
    // Null matches null and nothing else, so it never reaches the number and text comparisons
    // below.
    if (sv.isNull())
        return fv.isNull();
    if (fv.isNull())
        return false;
    const int ft = fv.typeId(), st = sv.typeId();
    // Numbers compare numerically (a text on either side when it parses).
    detail::Num a, b;
    // A text counts as a number here only if its field is numeric, and parsing it also fills a. In
    // a numeric field the text 1.0 therefore matches a search for the text 1; in a text field the
    // same two are compared as texts.
    const bool fNum = detail::isNumericType(ft)
                      || (numericField && ft == QMetaType::QString && detail::parseNumber(valueText(fv), &a));
    if (fNum && detail::isNumericType(ft))
        a = detail::toNum(fv);
    // Once both sides are numbers the options play no part: 12 does not find 123 even with
    // PartialKey. If the searched text is no number, the comparison goes on as text below.
    if (fNum) {
        if (detail::isNumericType(st))
            return detail::compareNum(a, detail::toNum(sv)) == 0;
        if (st == QMetaType::QString && detail::parseNumber(valueText(sv), &b))
            return detail::compareNum(a, b) == 0;
    } else if (detail::isNumericType(st) && ft == QMetaType::QString) {
        if (detail::parseNumber(valueText(fv), &a))
            return detail::compareNum(a, detail::toNum(sv)) == 0;
    }
    // Dates compare as date-times when either side is one.
    const bool fDate = ft == QMetaType::QDateTime || ft == QMetaType::QDate;
    const bool sDate = st == QMetaType::QDateTime || st == QMetaType::QDate;
    if (fDate || sDate) {
        // If either side cannot be turned into a valid date-time, the two are compared as texts
        // after all.
        const QDateTime x = detail::valueDateTime(fv), y = detail::valueDateTime(sv);
        if (x.isValid() && y.isValid())
            return x == y;
    }
    const Qt::CaseSensitivity cs = (options & Dataset::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString ftext = valueText(fv);
    const QString stext = valueText(sv);
    if (options & Dataset::PartialKey)
        return ftext.startsWith(stext, cs);
    return ftext.compare(stext, cs) == 0;
}

} // namespace

bool Dataset::locate(const QStringList &fields, const QVariantList &values, int options)
{
    if (fields.size() != values.size())
        throw DbError(QStringLiteral("查找的字段与值的个数不一致。"), DbError::Kind::General,
                      QStringLiteral("Dataset::locate: %1 fields, %2 values").arg(fields.size()).arg(values.size()));
    // All names are resolved before the post, so an unknown field throws with the open edit
    // untouched.
    QVector<int> cols;
    cols.reserve(fields.size());
    for (const QString &f : fields)
        cols.append(d->requireField(f));
    post();
    Impl::Data &D = d->data;
    // Searches from the first visible row each time, not from the current one, and stops at the
    // first row where all fields match. Rows hidden by the filter are not found, and without a
    // match the current row stays.
    for (size_t i = 0; i < D.view.size(); ++i) {
        const Row *r = D.view[i];
        bool ok = true;
        for (int k = 0; k < cols.size() && ok; ++k)
            ok = locateMatch(r->peek(cols[k]), values.at(k), D.numeric.at(cols[k]), options);
        if (ok) {
            D.bof = D.eof = false;
            d->setCurrent(int(i));
            return true;
        }
    }
    return false;
}

bool Dataset::locate(const QString &field, const QVariant &value, int options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

Dataset::Bookmark Dataset::bookmark() const
{
    const Row *r = d->data.current();
    return r ? r->id : 0;
}

bool Dataset::gotoBookmark(Bookmark b)
{
    post();
    Impl::Data &D = d->data;
    // A bookmark keeps its meaning through sorting and filtering because it names the row and not
    // its place. A row that is deleted or hidden by the filter is not found, and the current row
    // stays.
    const int at = D.viewIndexOf(b);
    if (at < 0)
        return false;
    D.bof = D.eof = false;
    d->setCurrent(at);
    return true;
}

// ============================================================================ observers

void Dataset::addObserver(DatasetObserver *o)
{
    // Null and repeated registrations are ignored, so each observer hears of an event once. The
    // dataset does not own its observers; they have to remove themselves before they go.
    if (o && std::find(d->observers.begin(), d->observers.end(), o) == d->observers.end())
        d->observers.push_back(o);
}

void Dataset::removeObserver(DatasetObserver *o)
{
    d->observers.erase(std::remove(d->observers.begin(), d->observers.end(), o), d->observers.end());
}

void Dataset::disableControls()
{
    ++d->disabled;
}

void Dataset::enableControls()
{
    if (d->disabled == 0)
        return;
    // Events held back in the meantime are not replayed. One reset at the end of the outermost
    // pair stands for all of them.
    if (--d->disabled == 0)
        d->notifyReset();
}

bool Dataset::controlsDisabled() const
{
    return d->disabled > 0;
}

// ============================================================================ pending changes

bool Dataset::hasPendingChanges() const
{
    return pendingInserts() > 0 || pendingUpdates() > 0 || pendingDeletes() > 0;
}

int Dataset::pendingInserts() const
{
    const Impl::Data &D = d->data;
    int n = D.countStatus(RowStatus::Inserted);
    // The row still being inserted already has the status Inserted but is not posted yet, so it is
    // not counted.
    if (D.state == State::Insert && D.editRow)
        --n;
    return n;
}

int Dataset::pendingUpdates() const
{
    return d->data.countStatus(RowStatus::Modified);
}

int Dataset::pendingDeletes() const
{
    return int(d->data.deleted.size());
}

void Dataset::mergeChanges()
{
    post();
    Impl::Data &D = d->data;
    qint64 seq = 0;
    PackedRowWriter writer;
    for (RowPtr &r : D.rows) {
        // Changes only memory: the current values become the originals, so later comparisons start
        // from here. Rows keep their ids, so bookmarks stay good.
        r->settle(writer, D.writableStore());
        r->status = RowStatus::Unchanged;
        // Numbering again gives inserted rows a fixed place among the others, which a later
        // cancelChanges() will return to.
        r->seq = seq++;
    }
    D.deleted.clear();
    d->notifyReset();
}

void Dataset::cancelChanges()
{
    cancel();
    Impl::Data &D = d->data;
    const Row *keepRow = D.current();
    // An inserted row is about to be dropped, so it cannot be returned to; 0 makes the code below
    // keep the position instead.
    const Bookmark keep = keepRow && keepRow->status != RowStatus::Inserted ? keepRow->id : 0;
    std::vector<RowPtr> kept;
    kept.reserve(D.rows.size() + D.deleted.size());
    for (RowPtr &r : D.rows) {
        if (r->status == RowStatus::Inserted)
            continue;
        if (r->status == RowStatus::Modified) {
            r->restore();
            r->status = RowStatus::Unchanged;
        }
        kept.push_back(std::move(r));
    }
    for (RowPtr &r : D.deleted) {
        // A row may have been modified before it was deleted, so its values go back to the
        // originals as well.
        r->restore();
        r->status = RowStatus::Unchanged;
        kept.push_back(std::move(r));
    }
    D.deleted.clear();
    // Deleted rows were added at the end and have to go back between the others: after deleting 1
    // of 0, 1, 2 the list is 0, 2, 1, and sorting by seq gives 0, 1, 2.
    std::stable_sort(kept.begin(), kept.end(), [](const RowPtr &a, const RowPtr &b) { return a->seq < b->seq; });
    // This destroys the inserted rows while the view may still point at them, so nothing may use
    // the view until rebuildView() has run.
    D.rows = std::move(kept);
    const int before = D.cur;
    D.rebuildView(keep);
    if (keep == 0 && !D.view.empty()) {
        D.cur = before;
        D.clampCurrent();
    }
    d->notifyReset();
    d->notifyCurrent();
}

// ============================================================================ applyChanges

namespace {

// One table column that the dataset can write. Shapes and key flags in applyChanges() are indexed
// by position in the list of these, not by field number.
struct Column {
    int field;      // dataset field
    QString sql;    // name for SQL, as the table spells it
};

} // namespace

void Dataset::applyChanges(Connection &conn, const QString &table, const QStringList &keyFields)
{
    post();
    if (!hasPendingChanges())
        return;
    Impl::Data &D = d->data;

    // The table name may be schema-qualified; every part must be a plain identifier.
    for (const QString &part : table.split(QLatin1Char('.')))
        sql::requireIdentifier(part);

    const QStringList tableColumns = conn.columnNames(table);
    if (tableColumns.isEmpty())
        throw DbError(QStringLiteral("数据表“%1”不存在。").arg(table), DbError::Kind::General,
                      QStringLiteral("Dataset::applyChanges: no table '%1'").arg(table));

    // Column mapping, once: the fields the table has, in table order.
    std::vector<Column> cols;
    // Gives the position in cols for a field, or -1 if the table lacks it. With fields note, id,
    // qty and table columns id, qty, cols holds fields 1 and 2 and this holds -1, 0, 1.
    std::vector<int> colOfField(size_t(D.names.size()), -1);
    for (const QString &c : tableColumns) {
        const int f = D.fieldIndex(c);
        // Withheld fields are left out because the dataset holds only nulls for them, and those
        // must not reach the table. A field is also used just once, even if two columns match its
        // name.
        if (f >= 0 && colOfField[size_t(f)] < 0 && !D.withheld.at(f)) {
            colOfField[size_t(f)] = int(cols.size());
            cols.push_back({f, sqlName(c)});
        }
    }
    if (cols.empty())
        throw DbError(QStringLiteral("数据表“%1”中没有可保存的字段。").arg(table), DbError::Kind::General,
                      QStringLiteral("Dataset::applyChanges: no field of the dataset is a column of '%1'").arg(table));

    std::vector<char> isKey(cols.size(), 0);
    if (keyFields.isEmpty()) {
        // Without key fields every mapped column identifies the row, so all of its original values
        // must still be in the table for a delete or update to find it.
        std::fill(isKey.begin(), isKey.end(), 1);
    } else {
        for (const QString &k : keyFields) {
            const int f = D.fieldIndex(k);
            if (f < 0)
                throwNoField(k);
            const int c = colOfField[size_t(f)];
            if (c < 0)
                throw DbError(QStringLiteral("数据表“%1”中没有关键字段“%2”。").arg(table, k), DbError::Kind::General,
                              QStringLiteral("Dataset::applyChanges: key field '%1' is not a column of '%2'").arg(k, table));
            isKey[size_t(c)] = 1;
        }
    }
    const size_t ncols = cols.size();

    // A statement that touches no row means that the values read earlier are no longer there. The
    // exception leaves before commit() and mergeChanges(), so all changes stay pending in the
    // dataset.
    auto conflict = [&table](const QString &sql) {
        throw DbError(conflictText(), DbError::Kind::Conflict,
                      QStringLiteral("optimistic write on '%1' touched no row: %2").arg(table, sql));
    };

    // All three steps share one transaction. Deletes run first and inserts last, so a new row can
    // take a unique key that a deleted or changed row gives up.
    Transaction tx(conn);

    // ---- deletes, keyed by the original key values
    {
        // One prepared statement per pattern of null and non-null keys, since "= ?" never matches
        // a null and needs IS NULL instead. Keys id = 7 and region = null give the pattern v, n,
        // the condition "id = ? AND region IS NULL" and the single parameter 7.
        std::map<QByteArray, std::pair<std::unique_ptr<Connection::Statement>, QString>> cache;
        QByteArray shape;
        Params params;
        for (const RowPtr &r : D.deleted) {
            shape.fill('\0', qsizetype(ncols));
            params.clear();
            for (size_t c = 0; c < ncols; ++c) {
                if (!isKey[c])
                    continue;
                const QVariant &o = r->orig(cols[c].field);
                if (o.isNull()) {
                    shape[qsizetype(c)] = 'n';
                } else {
                    shape[qsizetype(c)] = 'v';
                    params.append(o);
                }
            }
            auto it = cache.find(shape);
            if (it == cache.end()) {
                QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ");
                bool firstCond = true;
                for (size_t c = 0; c < ncols; ++c) {
                    if (!shape[qsizetype(c)])
                        continue;
                    if (!firstCond)
                        sql += QStringLiteral(" AND ");
                    firstCond = false;
                    sql += cols[c].sql + (shape[qsizetype(c)] == 'n' ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
                }
                auto st = std::make_unique<Connection::Statement>(conn, sql);
                it = cache.emplace(shape, std::make_pair(std::move(st), sql)).first;
            }
            if (it->second.first->exec(params) == 0)
                conflict(it->second.second);
        }
    }

    // ---- updates: SET the changed columns, WHERE keys and changed columns hold their originals
    {
        // Bits, because one column can be both set and tested: a changed column with a non-null
        // original has 1 + 2 = 3.
        enum : char { Set = 1, WhereEq = 2, WhereNull = 4 };
        std::map<QByteArray, std::pair<std::unique_ptr<Connection::Statement>, QString>> cache;
        QByteArray shape;
        Params params;
        Params whereParams;
        for (const RowPtr &r : D.rows) {
            if (r->status != RowStatus::Modified)
                continue;
            shape.fill('\0', qsizetype(ncols));
            bool anyChange = false;
            for (size_t c = 0; c < ncols; ++c) {
                const int f = cols[c].field;
                if (!detail::sameValue(r->at(f), r->orig(f))) {
                    shape[qsizetype(c)] = Set;
                    anyChange = true;
                }
            }
            // The row may differ only in fields that the table does not have; then there is
            // nothing to update.
            if (!anyChange)
                continue;
            params.clear();
            whereParams.clear();
            for (size_t c = 0; c < ncols; ++c) {
                const int f = cols[c].field;
                if (shape[qsizetype(c)] & Set)
                    params.append(r->at(f));
                // Changed columns are tested as well as keys, so an update fails if someone else
                // has changed the same column since it was read. Changes by others to columns that
                // are neither keys nor changed here go unnoticed and are left as they are.
                if (isKey[c] || (shape[qsizetype(c)] & Set)) {
                    const QVariant &o = r->orig(f);
                    if (o.isNull()) {
                        shape[qsizetype(c)] = char(shape[qsizetype(c)] | WhereNull);
                    } else {
                        shape[qsizetype(c)] = char(shape[qsizetype(c)] | WhereEq);
                        whereParams.append(o);
                    }
                }
            }
            // Placeholders are filled by position, and SET stands before WHERE. For key id 7 and
            // qty changed from 5 to 8 the text is "SET qty = ? WHERE id = ? AND qty = ?" and the
            // parameters are 8, 7, 5.
            params += whereParams;
            auto it = cache.find(shape);
            if (it == cache.end()) {
                QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
                bool firstItem = true;
                for (size_t c = 0; c < ncols; ++c) {
                    if (!(shape[qsizetype(c)] & Set))
                        continue;
                    if (!firstItem)
                        sql += QStringLiteral(", ");
                    firstItem = false;
                    sql += cols[c].sql + QStringLiteral(" = ?");
                }
                sql += QStringLiteral(" WHERE ");
                firstItem = true;
                for (size_t c = 0; c < ncols; ++c) {
                    const char s = shape[qsizetype(c)];
                    if (!(s & (WhereEq | WhereNull)))
                        continue;
                    if (!firstItem)
                        sql += QStringLiteral(" AND ");
                    firstItem = false;
                    sql += cols[c].sql + ((s & WhereNull) ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
                }
                auto st = std::make_unique<Connection::Statement>(conn, sql);
                it = cache.emplace(shape, std::make_pair(std::move(st), sql)).first;
            }
            if (it->second.first->exec(params) == 0)
                conflict(it->second.second);
        }
    }

    // ---- inserts: one prepared statement per shape (which columns are non-null), reused
    {
        struct InsertShape {
            std::unique_ptr<Connection::Statement> st;
            std::vector<int> fields;  // dataset fields bound, in placeholder order
            Params params;            // sized once, refilled per row
        };
        std::map<std::vector<char>, InsertShape> cache;
        std::vector<char> shape(ncols, 0);
        std::vector<char> lastShape;
        // Points into cache, which is a std::map, so it stays valid when further shapes are added.
        // Rows in a row with the same shape skip the lookup.
        InsertShape *active = nullptr;
        for (const RowPtr &r : D.rows) {
            if (r->status != RowStatus::Inserted)
                continue;
            // Inserted rows always hold their own values, one for each field: append() and
            // insert() size the vector and addField() widens it.
            const QVariant *vals = r->values.constData();
            // Null columns are left out of the statement, so the database can apply its defaults.
            // With id 1 and a null note the text is "INSERT INTO t (id) VALUES (?)"; with nothing
            // but nulls it becomes DEFAULT VALUES.
            for (size_t c = 0; c < ncols; ++c)
                shape[c] = vals[cols[c].field].isNull() ? 0 : 1;
            if (!active || shape != lastShape) {
                auto it = cache.find(shape);
                if (it == cache.end()) {
                    InsertShape s;
                    QString names, marks;
                    for (size_t c = 0; c < ncols; ++c) {
                        if (!shape[c])
                            continue;
                        if (!s.fields.empty()) {
                            names += QStringLiteral(", ");
                            marks += QStringLiteral(", ");
                        }
                        names += cols[c].sql;
                        marks += QLatin1Char('?');
                        s.fields.push_back(cols[c].field);
                    }
                    const QString sql = s.fields.empty()
                                            ? QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES")
                                            : QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names
                                                  + QStringLiteral(") VALUES (") + marks + QLatin1Char(')');
                    s.st = std::make_unique<Connection::Statement>(conn, sql);
                    s.params.resize(qsizetype(s.fields.size()));
                    it = cache.emplace(shape, std::move(s)).first;
                }
                active = &it->second;
                lastShape = shape;
            }
            const size_t n = active->fields.size();
            // Overwrites the parameters of the previous row; the vector already has the right size
            // for this shape.
            for (size_t k = 0; k < n; ++k)
                active->params[qsizetype(k)] = vals[active->fields[k]];
            active->st->exec(active->params);
        }
    }

    // The commit comes first: if it throws, the dataset still holds its pending changes and
    // originals. Values that the database fills in on insert are not read back, so those fields
    // stay null here.
    tx.commit();
    mergeChanges();
}

} // namespace tavro
