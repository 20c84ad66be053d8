#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

namespace tavro {

class Connection;
class SqlDriver;
class PackedRowWriter;

// Receives notice of changes so that views (grids) can follow a dataset. Calls between
// disableControls() and enableControls() are held back; enableControls() sends one reset.
class DatasetObserver {
public:
    virtual ~DatasetObserver() = default;
    virtual void datasetReset() = 0;                     // structure, filter, sort or many rows changed
    virtual void rowChanged(int row) {}                  // values of one visible row changed
    virtual void currentChanged(int row) {}              // current row moved
    virtual void datasetDestroyed() {}                   // the dataset is going away; forget it
};

// Rows and fields in memory, the client-side record set of forms and routines. Fields are found
// by name without regard to letter case. Edits are kept as pending inserts, updates and deletes
// until applyChanges() writes them, keyed by the values originally read.
// A field of this kind holds figures (integers or reals): what a grid aligns right and sums, an
// export writes as numbers and a print totals.
bool isFigureType(QMetaType type);

// What a field withheld from its reader holds in every row (Dataset::withhold): no number, so
// nothing sums, rounds or spells the figure behind it, and its text (toString() too) is the mask.
struct WithheldFigure {
    bool operator==(const WithheldFigure &) const { return true; }
};
// Streamed as nothing but its type, so a file of rows keeps the mask and never the figure.
inline QDataStream &operator<<(QDataStream &out, const WithheldFigure &) { return out; }
inline QDataStream &operator>>(QDataStream &in, WithheldFigure &) { return in; }
const QString &withheldText();   // "******"
QVariant withheldValue();
bool isWithheld(const QVariant &v);

class Dataset {
public:
    enum class State { Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Inserted, Modified };
    using Bookmark = quint64;
    using FieldHandler = std::function<void(Dataset &, const QString &field)>;

    Dataset();
    Dataset(const Dataset &other);             // copies data, not observers or handlers
    Dataset &operator=(const Dataset &other);
    Dataset(Dataset &&) noexcept;
    Dataset &operator=(Dataset &&) noexcept;
    ~Dataset();

    // Reads every row of an executed query. Field names as the query returns them. With the
    // connection's driver, the rows come through the driver's row reader where it has one.
    static Dataset fromQuery(QSqlQuery &query, const SqlDriver *driver = nullptr);
    // Every row read answers with a row writer (see SqlDriver::RowReader), fields as named and typed.
    static Dataset fromRows(const QStringList &names, const QList<QMetaType> &types,
                            const std::function<bool(PackedRowWriter &)> &read, int sizeHint = 0);

    // ---- structure
    int fieldCount() const;
    QString fieldName(int index) const;
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const;  // -1 when absent; case ignored
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    // A field's kind: the type the engine declares for it, else the one every row's value agrees
    // on (text where any is text, real where any is real); invalid when neither tells.
    QMetaType fieldType(int index) const;
    // Gives a field the kind its query means where the engine and the rows told none (a sum the
    // embedded engine leaves undeclared, empty in every row); a told kind stays.
    void declareFieldType(int index, QMetaType type);
    void addField(const QString &name, QMetaType type = QMetaType());  // existing rows get null
    // Withholds the fields from whoever reads this dataset: every row, as read and as now, drops
    // its figure, and the fields read withheldValue() from then on, in this dataset and its copies.
    // A withheld field takes no value (setValue leaves it as it is) and applyChanges writes none.
    // Names the dataset lacks are skipped.
    void withhold(const QStringList &fields);
    bool isWithheld(int index) const;
    bool isWithheld(const QString &field) const { return isWithheld(fieldIndex(field)); }

    // ---- navigation over the visible rows (after filter and sort)
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    int recNo() const;                 // 0-based current row, -1 when empty
    bool bof() const;
    bool eof() const;                  // true after next() from the last row, or when empty
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int row);

    // ---- values of the current row (or of a visible row)
    QVariant value(const QString &field) const;            // throws DbError when field is absent
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const;
    QVariant oldValue(const QString &field) const;         // as read from the database
    QString text(const QString &field) const;              // dates as yyyy-MM-dd[ HH:mm:ss], null as ""
    int toInt(const QString &field) const;
    double toDouble(const QString &field) const;
    bool toBool(const QString &field) const;
    QDateTime toDateTime(const QString &field) const;       // parses stored date texts too
    bool isNull(const QString &field) const;
    // Sets a value of the current row; enters Edit first when browsing. Fires the field's change
    // handler after the value is stored, unless handlers are suspended.
    void setValue(const QString &field, const QVariant &v);
    void setValue(int row, const QString &field, const QVariant &v);  // edits and posts that row

    // ---- editing
    State state() const;
    void append();     // new row at the end, becomes current, State::Insert
    void insert();     // new row before the current one
    void edit();
    void post();       // ends Edit/Insert, the row becomes pending
    void cancel();     // drops the insert or restores the row's values
    void deleteRow();  // current row; an unposted insert simply vanishes
    void clear();      // removes every row and every pending change (no deletes pending)
    // A read-only dataset refuses edit, append, insert and delete with a DbError; reading it
    // again from the database (assigning a new query) makes it writable.
    void setReadOnly(bool on);
    bool readOnly() const;
    RowStatus rowStatus(int row) const;

    // ---- per-field change handlers
    void setFieldHandler(const QString &field, FieldHandler handler);
    void suspendHandlers();            // counted; handlers do not fire while suspended
    void resumeHandlers();
    bool handlersSuspended() const;

    // ---- filter: "OrderNo='A1' and SerialNo=3", "F=Null or F=''", comparisons = <> < > <= >=,
    // LIKE with % and _, and / or / not, parentheses, quoted strings, numbers, Null.
    void setFilter(const QString &text);     // throws DbError on a malformed filter
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;

    // ---- sort: "Field1, Field2 DESC"; empty text restores the reading order
    void setSort(const QString &order);
    QString sort() const;

    // ---- locate: first visible row whose fields equal the values; becomes current when found
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    bool locate(const QStringList &fields, const QVariantList &values, int options = 0);
    bool locate(const QString &field, const QVariant &value, int options = 0);

    // ---- bookmarks: stable while the row exists, across filter and sort
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);

    // ---- observers
    void addObserver(DatasetObserver *o);
    void removeObserver(DatasetObserver *o);
    void disableControls();            // counted
    void enableControls();
    bool controlsDisabled() const;

    // ---- pending changes
    bool hasPendingChanges() const;
    int pendingInserts() const;
    int pendingUpdates() const;
    int pendingDeletes() const;
    // Writes pending deletes, updates and inserts into table as bound statements, prepared once
    // per statement shape, inside a transaction (a savepoint when one is open). Updates and
    // deletes are keyed by the original values of keyFields and of the changed fields; a
    // statement that touches no row throws DbError(Kind::Conflict) and nothing is written.
    // Only fields the table has are written. After success the changes are merged.
    void applyChanges(Connection &conn, const QString &table, const QStringList &keyFields);
    // Accepts the current values as the original ones and forgets pending deletes.
    void mergeChanges();
    // Discards every pending change, restoring rows as read.
    void cancelChanges();

private:
    void requireWritable() const;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavro

Q_DECLARE_METATYPE(tavro::WithheldFigure)
