/*
 * Exercises the in-memory Dataset through its public calls, first on hand-built rows and then, in
 * the DatasetDb tests, on rows read from and saved to a real database table. The in-memory tests
 * build their rows with makeDataset or orders and compare visible rows as text through column, so
 * filter, sort and cursor position show up in plain string lists. The database tests start from a
 * freshly filled Items table, edit a Dataset read from it, call applyChanges and then reread the
 * table to see what was really written. Many expected values are row positions or sums that follow
 * from the fixture rows, so changing a fixture row means reworking the tests that use it. Packed
 * rows and the local time zone loader are covered here as well.
 */
#include "tavro/platform/dataset.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dberror.h"
#include "tavro/platform/localtime.h"
#include "tavro/platform/packedrow.h"
#include "tavro/platform/sqltext.h"
#include "tavro/test/engines.h"

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>
#include <ctime>

using namespace tavro;
using tavro::test::EngineTest;

namespace {

// Turns a QString into something a googletest failure message can stream.
std::string s(const QString &t)
{
    return t.toStdString();
}

// A dataset whose rows look as read from the database (no pending changes).
Dataset makeDataset(const QStringList &fields, const QList<QVariantList> &rows,
                    const QList<QMetaType> &types = {})
{
    // Rows go in through the same append, setValue and post calls the tests exercise, so a break
    // in those shows up in nearly every test here. A row shorter than the field list leaves its
    // remaining fields unset.
    Dataset ds;
    // The type list may be shorter than the field list; fields past its end get an invalid
    // QMetaType, which makes them untyped.
    for (int i = 0; i < fields.size(); ++i)
        ds.addField(fields[i], i < types.size() ? types[i] : QMetaType());
    for (const QVariantList &r : rows) {
        ds.append();
        for (int i = 0; i < fields.size() && i < r.size(); ++i)
            ds.setValue(fields[i], r[i]);
        ds.post();
    }
    // Each posted row is still a pending insert at this point. Merging accepts them as originals,
    // so that later edits count as updates, deletes count as pending deletes and cancelChanges has
    // something to return to.
    ds.mergeChanges();
    // Appending left the last row current. Tests that edit without moving first rely on row 0
    // being current.
    ds.first();
    return ds;
}

// Values of one field over the visible rows, as texts.
QStringList column(const Dataset &ds, const QString &field)
{
    // Only rows that pass the filter are listed, in sort order. A null comes out as "<null>", so
    // it can be told apart from an empty text in the expected lists.
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r) {
        const QVariant v = ds.value(r, field);
        out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    return out;
}

// The shared six rows are picked for their edge cases: Name holds a null (row 1) and an empty text
// (row 2), "abc" and "ABD" separate letter order from code point order, dbName has both "master"
// and "Master", SerialNo 10 separates numeric from text order, and Price has a null and an integer
// stored in a double field. Tests name rows by position or as OrderNo-SerialNo, so B2-1 is row 3.
Dataset orders()
{
    return makeDataset({"OrderNo", "SerialNo", "Name", "HideFlag", "dbName", "Price"},
                       {
                           {"A1", 1, "abc", 0, "master", 1.5},
                           {"A1", 2, QVariant(), 1, "tempdb", 2.5},
                           {"A1", 3, "", 0, "master", 3.5},
                           {"B2", 1, "O'Brien", 1, "model", 10},
                           {"B2", 2, "ABD", 0, "Master", QVariant()},
                           {"C3", 10, "xab", 1, "msdb", 0.1},
                       },
                       {QMetaType::fromType<QString>(), QMetaType::fromType<int>(), QMetaType::fromType<QString>(),
                        QMetaType::fromType<int>(), QMetaType::fromType<QString>(), QMetaType::fromType<double>()});
}

// Counts resets and keeps the row numbers passed to the other two callbacks in the order they
// arrive, so a test can check both that a notification came and that none did.
struct RecordingObserver : DatasetObserver {
    int resets = 0;
    QList<int> rows;
    QList<int> currents;
    void datasetReset() override { ++resets; }
    void rowChanged(int row) override { rows << row; }
    void currentChanged(int row) override { currents << row; }
};

} // namespace

// ====================================================================== structure and values

// A packed row gives back each value as the variant it was packed from: type, null-ness and
// value, for every kind a read can give; columns past the packed ones read as null.
TEST(PackedRow, ValuesComeBackAsPacked)
{
    // Typed nulls stand beside the untyped one because a packed row must keep the type even when
    // there is no value. The integers lie outside the 32-bit range, and the byte array holds a
    // zero byte, so its length has to be given explicitly.
    const QVariant values[] = {
        QVariant(),
        QVariant(QMetaType::fromType<QString>()),
        QVariant(QMetaType::fromType<double>()),
        QVariant(true),
        QVariant(-7),
        QVariant(7u),
        QVariant(qlonglong(-9000000000LL)),
        QVariant(qulonglong(18000000000000000000ULL)),
        QVariant(2.5),
        QVariant(QString()),
        QVariant(QStringLiteral("女式长袖衬衫 XL / 蓝")),
        QVariant(QString(5000, QLatin1Char('x'))),
        QVariant(QStringLiteral("XL-2 码 / 蓝")),
        QVariant(QDate(2026, 3, 1)),
        QVariant(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))),
        QVariant(QByteArray("\0\1z", 3)),
    };
    constexpr int n = int(std::size(values));
    PackedStore store;
    // One writer and one store serve both rounds; begin must therefore clear whatever the previous
    // row left in the writer.
    PackedRowWriter w;
    PackedRow first;
    for (int round = 0; round < 2; ++round) {  // the writer is reused between rows
        w.begin(n);
        for (const QVariant &v : values) {
            // Non-null strings take the UTF-8 path, as text bytes from a driver would, and
            // everything else goes in as a variant. In Qt 6 a variant holding a null QString is
            // not itself null, so QVariant(QString()) goes this way with length 0, while the typed
            // null string goes through variant().
            if (v.typeId() == QMetaType::QString && !v.isNull())
                w.utf8(v.toString().toUtf8().constData(), v.toString().toUtf8().size());
            else
                w.variant(v);
        }
        const PackedRow row = w.finish(store);
        // The first round's row is kept so that it can be read again after the writer has packed a
        // second one.
        if (round == 0)
            first = row;
        ASSERT_EQ(row.size(), n);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(row.value(i).typeId(), values[i].typeId());
            EXPECT_EQ(row.value(i).isNull(), values[i].isNull());
            EXPECT_EQ(row.isNull(i), values[i].isNull());
            EXPECT_EQ(row.metaType(i), values[i].metaType());
            EXPECT_EQ(row.value(i), values[i]);
        }
        // Index n is one past the last packed column. Reading there must give an invalid variant
        // and count as null, not fail.
        EXPECT_FALSE(row.value(n).isValid());
        EXPECT_TRUE(row.isNull(n));
    }
    // Entry 10 of the first row must still read correctly, which shows that finishing a later row
    // in the same store does not disturb earlier ones.
    EXPECT_EQ(first.value(10).toString(), QStringLiteral("女式长袖衬衫 XL / 蓝"));
    EXPECT_TRUE(PackedRow().isEmpty());

    // Empty texts handed over without a buffer (a driver's empty value, a null string's view).
    w.begin(2);
    // A null pointer with length 0 and a null string view both mean an empty text, not a missing
    // value, so the packed columns must report non-null.
    w.utf8(nullptr, 0);
    w.text(QStringView());
    const PackedRow empty = w.finish(store);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(empty.isNull(i)) << i;
        EXPECT_EQ(empty.value(i).toString(), QString()) << i;
    }
}

// Names match in any letter case but only as a whole: "serial" does not find SerialNo. fieldIndex
// answers -1 for an unknown name, whereas reading, writing or adding a duplicate throws, and a
// name differing only in case counts as a duplicate.
TEST(Dataset, FieldLookupIgnoresCase)
{
    Dataset ds = orders();
    EXPECT_EQ(ds.fieldCount(), 6);
    EXPECT_EQ(ds.fieldIndex("OrderNo"), 0);
    EXPECT_EQ(ds.fieldIndex("orderno"), 0);
    EXPECT_EQ(ds.fieldIndex("ORDERNO"), 0);
    EXPECT_EQ(ds.fieldIndex("DBNAME"), 4);
    EXPECT_EQ(ds.fieldIndex("nope"), -1);
    EXPECT_TRUE(ds.hasField("serialno"));
    EXPECT_FALSE(ds.hasField("serial"));
    EXPECT_EQ(ds.fieldName(1), "SerialNo");
    EXPECT_EQ(ds.value("orderno").toString(), "A1");
    EXPECT_EQ(ds.value("ORDERNO").toString(), "A1");
    EXPECT_THROW(ds.value("nope"), DbError);
    EXPECT_THROW(ds.setValue("nope", 1), DbError);
    EXPECT_THROW(ds.addField("orderNO"), DbError);
}

// A field added after the rows exist reads as null in each of them, and adding it is a change of
// structure, not of data, so no row becomes pending.
TEST(Dataset, AddFieldGivesExistingRowsNull)
{
    Dataset ds = orders();
    ds.addField("Extra", QMetaType::fromType<int>());
    EXPECT_EQ(ds.fieldCount(), 7);
    EXPECT_EQ(ds.fieldType(6), QMetaType::fromType<int>());
    for (int r = 0; r < ds.rowCount(); ++r)
        EXPECT_TRUE(ds.value(r, "extra").isNull());
    EXPECT_FALSE(ds.hasPendingChanges());
}

// Covers the canonical texts and the typed getters. A null gives an empty text, 0 or false instead
// of an error, a midnight date-time still prints its time part, and a plain date converts to
// midnight of that day.
TEST(Dataset, TextAndConversions)
{
    Dataset ds = makeDataset({"DT", "D", "Dbl", "Txt", "N", "I"},
                             {{QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QDate(2024, 3, 5), 0.1 + 0.2, "x", QVariant(), 42}});
    EXPECT_EQ(ds.text("DT"), "2024-03-05 00:00:00");
    EXPECT_EQ(ds.text("D"), "2024-03-05");
    // The stored sum is 0.30000000000000004 as a double; the text form drops that rounding noise.
    EXPECT_EQ(ds.text("Dbl"), "0.3");
    EXPECT_EQ(ds.text("Txt"), "x");
    EXPECT_EQ(ds.text("N"), "");
    EXPECT_TRUE(ds.isNull("N"));
    EXPECT_FALSE(ds.isNull("Txt"));
    EXPECT_EQ(ds.toInt("I"), 42);
    EXPECT_EQ(ds.toInt("N"), 0);
    EXPECT_DOUBLE_EQ(ds.toDouble("Dbl"), 0.3);
    EXPECT_TRUE(ds.toBool("I"));
    EXPECT_FALSE(ds.toBool("N"));
    EXPECT_EQ(ds.toDateTime("D"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));

    const QDateTime want(QDate(2023, 12, 31), QTime(23, 59, 58));
    // A space, a T and slashes are all accepted as separators. The fraction is read as a decimal
    // part of a second, so ".5" is 500 ms, and digits beyond milliseconds are cut off: ".123456"
    // gives 123 ms. Empty or unreadable text gives an invalid date-time, not an error.
    struct Case {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2023-12-31", QDateTime(QDate(2023, 12, 31), QTime(0, 0))},
        {"2023-12-31 23:59:58", want},
        {"2023-12-31T23:59:58", want},
        {"2023-12-31 23:59:58.250", want.addMSecs(250)},
        {"2023-12-31T23:59:58.5", want.addMSecs(500)},
        {"2023-12-31 23:59:58.123456", want.addMSecs(123)},
        {"2023/12/31 23:59:58", want},
        {"", QDateTime()},
        {"not a date", QDateTime()},
    };
    // The row stays in one edit through the whole loop, since nothing posts it, and so the single
    // cancel afterwards brings "x" back.
    for (const Case &c : cases) {
        ds.setValue("Txt", QString::fromUtf8(c.text));
        EXPECT_EQ(ds.toDateTime("Txt"), c.expected) << c.text;
    }
    ds.cancel();
    EXPECT_EQ(ds.text("Txt"), "x");
}

// ====================================================================== editing

TEST(Dataset, EditPostCancelStatesAndPendingCounts)
{
    // Follows one row through Browse and Edit. An edit counts as pending only once posted, and
    // oldValue keeps giving the value as read through both the edit and the post.
    Dataset ds = orders();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_FALSE(ds.hasPendingChanges());

    ds.edit();
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    ds.setValue("Name", "changed");
    EXPECT_EQ(ds.value("Name").toString(), "changed");
    EXPECT_EQ(ds.oldValue("Name").toString(), "abc");
    ds.cancel();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.value("Name").toString(), "abc");
    EXPECT_EQ(ds.pendingUpdates(), 0);

    // setValue enters Edit by itself.
    ds.setValue("Name", "changed");
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    EXPECT_EQ(ds.pendingUpdates(), 0);  // pending once posted
    ds.post();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.rowStatus(0), Dataset::RowStatus::Modified);
    EXPECT_EQ(ds.pendingUpdates(), 1);
    EXPECT_TRUE(ds.hasPendingChanges());
    EXPECT_EQ(ds.oldValue("Name").toString(), "abc");

    // Editing back to the value read makes the row unchanged again.
    ds.setValue("Name", "abc");
    ds.post();
    // Status comes from comparing the row with its original values, not from the fact that it was
    // edited, so "abc" to "changed" and back to "abc" leaves nothing to save.
    EXPECT_EQ(ds.rowStatus(0), Dataset::RowStatus::Unchanged);
    EXPECT_EQ(ds.pendingUpdates(), 0);

    // Moving posts the edit.
    ds.setValue("SerialNo", 100);
    // Leaving the row posts the open edit first, which is why row 0 is Modified although post was
    // not called.
    ds.next();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.rowStatus(0), Dataset::RowStatus::Modified);
    EXPECT_EQ(ds.value(0, "SerialNo").toInt(), 100);
}

// The steps build on each other: the counts below hold only if each earlier append, insert and
// delete left exactly the rows described. n stays 6 throughout.
TEST(Dataset, AppendInsertDeleteAndCancelChanges)
{
    Dataset ds = orders();
    const int n = ds.rowCount();
    ds.moveTo(2);
    // A bookmark names the row itself, not its position, so it can prove that cancelling the
    // append returns to the same row.
    const Dataset::Bookmark before = ds.bookmark();

    ds.append();
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_EQ(ds.rowCount(), n + 1);
    // Positions start at 0, so the appended row sits at n, right after the old last row. It is
    // visible and marked Inserted at once, but counts as a pending insert only after post.
    EXPECT_EQ(ds.recNo(), n);
    EXPECT_EQ(ds.rowStatus(n), Dataset::RowStatus::Inserted);
    EXPECT_EQ(ds.pendingInserts(), 0);  // not posted yet
    ds.cancel();
    EXPECT_EQ(ds.rowCount(), n);
    EXPECT_EQ(ds.bookmark(), before);  // back where it was
    EXPECT_EQ(ds.pendingInserts(), 0);

    ds.append();
    ds.setValue("OrderNo", "Z9");
    ds.post();
    EXPECT_EQ(ds.pendingInserts(), 1);
    EXPECT_EQ(ds.value(n, "OrderNo").toString(), "Z9");
    // A row that was not read from anywhere has no original values, so the old value is null even
    // though OrderNo now holds "Z9".
    EXPECT_TRUE(ds.oldValue("OrderNo").isNull());

    // insert() puts the row before the current one.
    ds.moveTo(1);
    ds.insert();
    EXPECT_EQ(ds.recNo(), 1);
    ds.setValue("OrderNo", "I1");
    ds.post();
    EXPECT_EQ(column(ds, "OrderNo").mid(0, 3), (QStringList{"A1", "I1", "A1"}));
    EXPECT_EQ(ds.pendingInserts(), 2);

    // Deleting an inserted row leaves no pending delete.
    ds.deleteRow();
    // Deleting I1 takes it out of the pending inserts, leaving only Z9. The database has not seen
    // the row, so there is nothing to delete there.
    EXPECT_EQ(ds.pendingInserts(), 1);
    EXPECT_EQ(ds.pendingDeletes(), 0);
    EXPECT_EQ(ds.value("SerialNo").toInt(), 2);  // the next row became current

    // Deleting a read row is a pending delete; an unposted insert simply vanishes.
    ds.deleteRow();
    // This removes A1-2, a row that counts as read, so it must be remembered for the save.
    EXPECT_EQ(ds.pendingDeletes(), 1);
    ds.append();
    ds.setValue("OrderNo", "gone");
    ds.deleteRow();
    EXPECT_EQ(ds.pendingInserts(), 1);
    // Six read rows less A1-2, plus the posted Z9, make six again.
    EXPECT_EQ(ds.rowCount(), n);  // n - 1 read rows + Z9

    ds.first();
    ds.setValue("Name", "edited");
    ds.post();
    EXPECT_EQ(ds.pendingUpdates(), 1);

    // Undoes all three kinds of change at once: Z9 goes, A1-2 returns to its old place between
    // serial numbers 1 and 3, and the edited Name becomes "abc" again.
    ds.cancelChanges();
    EXPECT_FALSE(ds.hasPendingChanges());
    EXPECT_EQ(ds.rowCount(), n);
    EXPECT_EQ(column(ds, "SerialNo"), (QStringList{"1", "2", "3", "1", "2", "10"}));
    EXPECT_EQ(ds.value(0, "Name").toString(), "abc");
    for (int r = 0; r < ds.rowCount(); ++r)
        EXPECT_EQ(ds.rowStatus(r), Dataset::RowStatus::Unchanged);
}

// Merging makes the present values the new originals without a database. The later cancelChanges
// therefore has nothing to undo: the edited name stays, the deleted row stays gone and the
// appended one remains, so 6 - 1 + 1 gives 6 rows.
TEST(Dataset, MergeChangesAcceptsValues)
{
    Dataset ds = orders();
    ds.setValue("Name", "new");
    ds.post();
    ds.last();
    ds.deleteRow();
    ds.append();
    ds.setValue("OrderNo", "N1");
    ds.post();
    ds.mergeChanges();
    EXPECT_FALSE(ds.hasPendingChanges());
    ds.first();
    EXPECT_EQ(ds.oldValue("Name").toString(), "new");
    ds.cancelChanges();
    EXPECT_EQ(ds.value(0, "Name").toString(), "new");
    EXPECT_EQ(ds.rowCount(), 6);
}

// With no rows both end flags are set, the position is -1 and reading a known field gives null.
// Setting a value then has no row to edit, so it starts an insert instead. clear drops the rows
// and their pending state but keeps the fields.
TEST(Dataset, EditOnEmptyDatasetAppends)
{
    Dataset ds;
    ds.addField("A");
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_TRUE(ds.value("A").isNull());
    ds.setValue("A", 5);
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    ds.post();
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.pendingInserts(), 1);
    ds.clear();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_FALSE(ds.hasPendingChanges());
    EXPECT_EQ(ds.fieldCount(), 1);
}

// The open edit is discarded, not posted, before the delete. Otherwise the row would count as an
// update too, and cancelChanges has to bring back "abc", not "edited".
TEST(Dataset, DeleteWhileEditingDropsTheEdit)
{
    Dataset ds = orders();
    ds.setValue("Name", "edited");
    ds.deleteRow();
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.pendingDeletes(), 1);
    EXPECT_EQ(ds.pendingUpdates(), 0);
    ds.cancelChanges();
    EXPECT_EQ(ds.value(0, "Name").toString(), "abc");
}

// The form that takes a row number edits and posts in one call, unlike setValue on the current
// row, which leaves the edit open. A row number outside the visible rows throws.
TEST(Dataset, SetValueOfRowEditsAndPostsThatRow)
{
    Dataset ds = orders();
    ds.setValue(3, "name", "other");
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.value(3, "Name").toString(), "other");
    EXPECT_EQ(ds.rowStatus(3), Dataset::RowStatus::Modified);
    EXPECT_EQ(ds.pendingUpdates(), 1);
    EXPECT_THROW(ds.setValue(99, "Name", "x"), DbError);
}

// eof turns true only when next is called on the last row, and bof when prior is called on the
// first, so these loops visit the end rows too. The position itself stays on a valid row, 5 or 0
// here.
TEST(Dataset, Navigation)
{
    Dataset ds = orders();
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.text("SerialNo");
    EXPECT_EQ(seen, (QStringList{"1", "2", "3", "1", "2", "10"}));
    EXPECT_EQ(ds.recNo(), 5);  // stays on the last row

    seen.clear();
    for (ds.last(); !ds.bof(); ds.prior())
        seen << ds.text("SerialNo");
    EXPECT_EQ(seen, (QStringList{"10", "2", "1", "3", "2", "1"}));
    EXPECT_EQ(ds.recNo(), 0);

    EXPECT_TRUE(ds.moveTo(4));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(ds.eof());
    // A target outside 0 to 5 is refused with false, and the current row stays where it was.
    EXPECT_FALSE(ds.moveTo(6));
    EXPECT_FALSE(ds.moveTo(-1));
    EXPECT_EQ(ds.recNo(), 4);
}

// ====================================================================== handlers

TEST(Dataset, HandlersFireAfterStoreAndNotWhileSuspended)
{
    // Qty 5 at Price 2.0 gives Amount 10. Both handlers add to one list, so the list shows their
    // order as well as their number.
    Dataset ds = makeDataset({"Qty", "Price", "Amount"}, {{1, 2.0, 2.0}, {3, 1.0, 3.0}});
    QStringList calls;
    QVariant seenQty;
    ds.setFieldHandler("qty", [&](Dataset &d, const QString &field) {
        calls << field;
        seenQty = d.value("Qty");  // the value is already stored
        // Setting Amount inside the Qty handler fires Amount's own handler, so one change of Qty
        // records two calls. The field arrives as "Qty" although the handler was registered under
        // "qty".
        d.setValue("Amount", d.toDouble("Qty") * d.toDouble("Price"));
    });
    ds.setFieldHandler("Amount", [&](Dataset &, const QString &field) { calls << field; });

    ds.setValue("Qty", 5);
    EXPECT_EQ(seenQty.toInt(), 5);
    EXPECT_EQ(calls, (QStringList{"Qty", "Amount"}));  // cascades, field named as the dataset has it
    EXPECT_DOUBLE_EQ(ds.toDouble("Amount"), 10.0);

    // post and cancel do not fire.
    calls.clear();
    ds.post();
    ds.setValue("Price", 4.0);  // no handler for Price
    ds.cancel();
    EXPECT_TRUE(calls.isEmpty());

    // Suspension is counted.
    ds.suspendHandlers();
    ds.suspendHandlers();
    EXPECT_TRUE(ds.handlersSuspended());
    ds.setValue("Qty", 7);
    ds.resumeHandlers();
    EXPECT_TRUE(ds.handlersSuspended());
    ds.setValue("Qty", 8);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_DOUBLE_EQ(ds.toDouble("Amount"), 10.0);  // no handler ran
    ds.resumeHandlers();
    EXPECT_FALSE(ds.handlersSuspended());
    EXPECT_TRUE(calls.isEmpty());  // resuming does not replay
    ds.setValue("Qty", 9);
    EXPECT_EQ(calls, (QStringList{"Qty", "Amount"}));
    // 9 times 2.0 is 18. Price is still 2.0 because its change to 4.0 was cancelled above.
    EXPECT_DOUBLE_EQ(ds.toDouble("Amount"), 18.0);

    // Removing a handler.
    calls.clear();
    ds.setFieldHandler("Qty", nullptr);
    ds.setValue("Qty", 1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_THROW(ds.setFieldHandler("nope", [](Dataset &, const QString &) {}), DbError);
}

// While a field's handler runs, setting that same field stores the value without calling the
// handler again. Without this rule the upper-casing here would call itself endlessly.
TEST(Dataset, HandlerSettingItsOwnFieldDoesNotRecurse)
{
    Dataset ds = makeDataset({"Code"}, {{"a"}});
    int calls = 0;
    ds.setFieldHandler("Code", [&](Dataset &d, const QString &) {
        ++calls;
        d.setValue("Code", d.text("Code").toUpper());
    });
    ds.setValue("Code", "abc");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.text("Code"), "ABC");
}

// Handlers and observers belong to the dataset object, not to its data. A copy starts without
// them, and assignment replaces rows while leaving those of the target in place, so a form can
// reload its data without hooking everything up again.
TEST(Dataset, CopyTakesDataNotHandlersAndAssignmentKeepsThem)
{
    Dataset ds = orders();
    int calls = 0;
    ds.setFieldHandler("Name", [&](Dataset &, const QString &) { ++calls; });
    RecordingObserver obs;
    ds.addObserver(&obs);

    Dataset copy(ds);
    copy.setValue("Name", "copy");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ds.value("Name").toString(), "abc");
    // A copy keeps the same current row under the same bookmark value, so bookmarks taken from one
    // can be compared with the other.
    EXPECT_EQ(copy.bookmark(), ds.bookmark());

    // Assigning new data (a refreshed query) keeps this dataset's handlers and observers.
    obs.resets = 0;
    ds = orders();
    EXPECT_GE(obs.resets, 1);
    ds.setValue("Name", "x");
    EXPECT_EQ(calls, 1);
    // obs is declared after ds and so is destroyed before it; taking it out here keeps ds from
    // holding a pointer to an observer that is gone.
    ds.removeObserver(&obs);
}

// ====================================================================== filter

TEST(Dataset, FilterCases)
{
    // Shows the rules of the filter language. Comparing with Null tests for a missing value, and
    // an empty text is not one. Other comparisons, including <> and not like, leave out a null
    // row, hence no A1-2 for Name<>'abc'. Text compares by exact case. A quoted literal against a
    // numeric field is compared as a number if it parses, so SerialNo > '9' finds 10. not applies
    // to the comparison after it, and a blank filter admits all rows.
    struct Case {
        const char *filter;
        QStringList expected;  // OrderNo-SerialNo of the visible rows
    } cases[] = {
        {"OrderNo='A1' and SerialNo=3", {"A1-3"}},
        {"Name=Null or Name=''", {"A1-2", "A1-3"}},
        {"Name = NULL", {"A1-2"}},
        {"Name<>Null", {"A1-1", "A1-3", "B2-1", "B2-2", "C3-10"}},
        {"Name is null", {"A1-2"}},
        {"Name is not null and Name <> ''", {"A1-1", "B2-1", "B2-2", "C3-10"}},
        {"Name<>'abc'", {"A1-3", "B2-1", "B2-2", "C3-10"}},  // null compares false
        {"dbName='master'", {"A1-1", "A1-3"}},                // case-sensitive
        {"dbname='Master'", {"B2-2"}},
        {"HideFlag=1", {"A1-2", "B2-1", "C3-10"}},
        {"HideFlag='1'", {"A1-2", "B2-1", "C3-10"}},  // numeric field, literal parses
        {"hideflag = 1.0", {"A1-2", "B2-1", "C3-10"}},
        {"Name like 'ab%'", {"A1-1"}},
        {"Name LIKE '%b%'", {"A1-1", "C3-10"}},
        {"Name like '_b_'", {"A1-1"}},
        {"Name like 'A%'", {"B2-2"}},
        {"Name not like 'ab%'", {"A1-3", "B2-1", "B2-2", "C3-10"}},
        {"Name='O''Brien'", {"B2-1"}},
        {"Name='o''brien'", {}},
        {"not HideFlag=1", {"A1-1", "A1-3", "B2-2"}},
        {"not (OrderNo='A1' or OrderNo='B2')", {"C3-10"}},
        {"(SerialNo=1 or SerialNo=2) and HideFlag=0", {"A1-1", "B2-2"}},
        {"OrderNo='A1' and (SerialNo=1 or SerialNo=3)", {"A1-1", "A1-3"}},
        {"OrderNo='B2' or OrderNo='C3' and SerialNo=10", {"B2-1", "B2-2", "C3-10"}},  // and binds tighter
        {"SerialNo>=2 and SerialNo<10", {"A1-2", "A1-3", "B2-2"}},
        {"SerialNo>3", {"C3-10"}},
        {"SerialNo <= 1", {"A1-1", "B2-1"}},
        {"SerialNo > '9'", {"C3-10"}},  // numeric compare with a text literal that parses
        {"SerialNo != 1", {"A1-2", "A1-3", "B2-2", "C3-10"}},
        {"Price > 2.5", {"A1-3", "B2-1"}},
        {"Price = 0.1", {"C3-10"}},
        {"Price < 0", {}},
        {"Price=Null", {"B2-2"}},
        {"OrderNo > 'A1'", {"B2-1", "B2-2", "C3-10"}},
        {"[OrderNo]='C3'", {"C3-10"}},
        {"SerialNo = -1 or SerialNo = 10", {"C3-10"}},
        {"  ", {"A1-1", "A1-2", "A1-3", "B2-1", "B2-2", "C3-10"}},
    };
    for (const Case &c : cases) {
        // Each case starts from fresh rows, so neither an earlier filter nor a moved cursor can
        // affect it.
        Dataset ds = orders();
        ds.setFilter(QString::fromUtf8(c.filter));
        QStringList got;
        for (int r = 0; r < ds.rowCount(); ++r)
            got << ds.value(r, "OrderNo").toString() + "-" + ds.value(r, "SerialNo").toString();
        EXPECT_EQ(got, c.expected) << "filter: " << c.filter << " got: " << s(got.join(","));
    }
}

TEST(Dataset, FilterOnTextNumbers)
{
    // Text values compare as text with text literals, numerically with number literals.
    Dataset ds = makeDataset({"Code"}, {{"9"}, {"10"}, {"x"}});
    // The unquoted 9 asks for a numeric comparison: "9" is not greater than 9, "10" is, and "x"
    // falls back to text, where it sorts after "9".
    ds.setFilter("Code > 9");
    EXPECT_EQ(column(ds, "Code"), (QStringList{"10", "x"}));  // "x" does not parse: compared as text
    // The quoted '9' compares as text, and "10" begins with a lower character than "9", so only
    // "x" remains.
    ds.setFilter("Code > '9'");
    EXPECT_EQ(column(ds, "Code"), (QStringList{"x"}));
    // As text "09" differs from "9" and nothing matches; the unquoted 09 below has the value 9 and
    // finds the row.
    ds.setFilter("Code = '09'");
    EXPECT_TRUE(ds.isEmpty());
    ds.setFilter("Code = 09");
    EXPECT_EQ(column(ds, "Code"), (QStringList{"9"}));
}

TEST(Dataset, MalformedFiltersThrow)
{
    // Covers missing operands and operators, unclosed quotes, brackets and parentheses, a surplus
    // parenthesis, an unknown field and leftover text after a complete condition. The parser has
    // to use up the whole text; stopping after a valid beginning would let "SerialNo=1 SerialNo=2"
    // through.
    const char *bad[] = {
        "OrderNo=",
        "OrderNo='A1",
        "Nope=1",
        "(SerialNo=1",
        "SerialNo=1)",
        "SerialNo=1 and",
        "SerialNo 1",
        "SerialNo",
        "= 1",
        "SerialNo=1 or or SerialNo=2",
        "SerialNo ! 1",
        "Name like",
        "Name is 1",
        "[OrderNo='A1'",
        "SerialNo=1x",
        "SerialNo=1 SerialNo=2",
    };
    for (const char *f : bad) {
        Dataset ds = orders();
        // A working filter goes in first, so the test can tell a rejected filter from one that was
        // half applied: the text and the three visible rows must both be unchanged afterwards.
        ds.setFilter("HideFlag=1");
        try {
            ds.setFilter(QString::fromUtf8(f));
            ADD_FAILURE() << "no error for " << f;
        } catch (const DbError &e) {
            EXPECT_FALSE(e.text().isEmpty());
            EXPECT_EQ(e.kind(), DbError::Kind::General);
        }
        // The previous filter stays in force.
        EXPECT_EQ(ds.filter(), "HideFlag=1") << f;
        EXPECT_EQ(ds.rowCount(), 3) << f;
    }
    Dataset ds = orders();
    try {
        ds.setFilter("Nope=1");
        FAIL();
    } catch (const DbError &e) {
        // The message has to name the unknown field, so that the reader can tell which part of the
        // filter is wrong.
        EXPECT_TRUE(e.text().contains("Nope")) << s(e.text());
    }
}

// Setting a filter text switches filtering on by itself. Switching it off keeps the text, so it
// can be switched on again without being retyped, whereas setting an empty text clears it and
// switches filtering off.
TEST(Dataset, FilteredOnOff)
{
    Dataset ds = orders();
    ds.setFilter("HideFlag=1");
    EXPECT_TRUE(ds.filtered());
    EXPECT_EQ(ds.rowCount(), 3);
    ds.setFiltered(false);
    EXPECT_EQ(ds.rowCount(), 6);
    EXPECT_EQ(ds.filter(), "HideFlag=1");
    ds.setFiltered(true);
    EXPECT_EQ(ds.rowCount(), 3);
    ds.setFilter(QString());
    EXPECT_FALSE(ds.filtered());
    EXPECT_EQ(ds.rowCount(), 6);
}

// ====================================================================== sort

TEST(Dataset, MultiFieldSortWithDesc)
{
    Dataset ds = orders();
    // Each field carries its own direction, so DESC after OrderNo does not reach SerialNo, which
    // stays ascending within each order.
    ds.setSort("OrderNo DESC, SerialNo");
    EXPECT_EQ(ds.sort(), "OrderNo DESC, SerialNo");
    QStringList got;
    for (int r = 0; r < ds.rowCount(); ++r)
        got << ds.value(r, "OrderNo").toString() + "-" + ds.value(r, "SerialNo").toString();
    EXPECT_EQ(got, (QStringList{"C3-10", "B2-1", "B2-2", "A1-1", "A1-2", "A1-3"}));

    ds.setSort("serialno desc, orderno asc");
    got.clear();
    for (int r = 0; r < ds.rowCount(); ++r)
        got << ds.value(r, "OrderNo").toString() + "-" + ds.value(r, "SerialNo").toString();
    // Serial numbers run 10, 3, 2, 1, and each tie is settled by OrderNo ascending, which puts
    // A1-2 ahead of B2-2 and A1-1 ahead of B2-1.
    EXPECT_EQ(got, (QStringList{"C3-10", "A1-3", "A1-2", "B2-2", "A1-1", "B2-1"}));

    // Nulls first; texts in dictionary order (letters before case).
    ds.setSort("Name");
    // "abc" comes before "ABD" because c precedes d; case matters less than the letters. By code
    // point the capitals would come first.
    EXPECT_EQ(column(ds, "Name"), (QStringList{"<null>", "", "abc", "ABD", "O'Brien", "xab"}));
    ds.setSort("Price DESC");
    EXPECT_EQ(column(ds, "Price"), (QStringList{"10", "3.5", "2.5", "1.5", "0.1", "<null>"}));

    // Stable: equal keys keep the reading order.
    ds.setSort("HideFlag");
    // The rows with flag 0 come first as 1, 3, 2 and those with flag 1 follow as 2, 1, 10, each
    // group in the order it was read.
    EXPECT_EQ(column(ds, "SerialNo"), (QStringList{"1", "3", "2", "2", "1", "10"}));

    // Empty text restores the reading order.
    ds.setSort(QString());
    EXPECT_EQ(column(ds, "SerialNo"), (QStringList{"1", "2", "3", "1", "2", "10"}));

    EXPECT_THROW(ds.setSort("Nope"), DbError);
}

TEST(Dataset, SortNumbersNumericallyAndDateTexts)
{
    Dataset ds = makeDataset({"N", "D"},
                             {{10, "2024-01-02 00:00:00"}, {9, "2023-12-31 23:00:00"}, {100, "2024-01-02"}, {-1, QVariant()}});
    ds.setSort("N");
    EXPECT_EQ(column(ds, "N"), (QStringList{"-1", "9", "10", "100"}));
    ds.setSort("D");
    // Dates held as text sort as text: the date alone is a prefix of the date with its time, so it
    // comes first, although it was read later. The null comes before both.
    EXPECT_EQ(column(ds, "D"), (QStringList{"<null>", "2023-12-31 23:00:00", "2024-01-02", "2024-01-02 00:00:00"}));

    // Texts in a numeric field sort numerically.
    Dataset t;
    // The field is declared double but receives strings. The declared type decides the order: as
    // text, "10" and "100" would come before "9.5".
    t.addField("Qty", QMetaType::fromType<double>());
    for (const char *v : {"10", "9.5", "100"}) {
        t.append();
        t.setValue("Qty", QString::fromUtf8(v));
        t.post();
    }
    t.setSort("Qty");
    EXPECT_EQ(column(t, "Qty"), (QStringList{"9.5", "10", "100"}));
}

// Chinese texts sort by pinyin, as their readers look them up, not by code point; they come
// before Latin texts.
TEST(Dataset, ChineseTextsSortByPinyin)
{
    Dataset ds = makeDataset({"Name"}, {{"张三"}, {"李四"}, {"王五"}, {"阿明"}, {"北京"}, {"Zoe"}, {"bob"}});
    ds.setSort("Name");
    // The first syllables are a, bei, li, wang and zhang, which gives this order. Of the Latin
    // names, bob comes before Zoe because case does not decide.
    EXPECT_EQ(column(ds, "Name"), (QStringList{"阿明", "北京", "李四", "王五", "张三", "bob", "Zoe"}));
    ds.setSort("Name DESC");
    EXPECT_EQ(column(ds, "Name"), (QStringList{"Zoe", "bob", "张三", "王五", "李四", "北京", "阿明"}));
}

// A grid sorts texts as the SQL pinyin collation does, however many repeat; values of mixed
// kinds land where a posted row would put them, so an unchanged row never moves.
TEST(Dataset, SortOrdersAsThePinyinCollationAndAsOneRowIsPlaced)
{
    // These 30 surnames, stepped through by 7 and 13, make a pattern that starts over every 30
    // rows, so the 400 rows hold only 30 different names of two to four characters. That many
    // repeats tests a sort which may treat equal texts together.
    const QString chars = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡林郭何高罗郑梁谢宋唐许韩冯邓曹");
    QList<QVariantList> rows;
    QStringList names;
    for (int i = 0; i < 400; ++i) {
        const QString name = QString(chars.at(i * 7 % chars.size())) + chars.at(i * 13 % chars.size()) + QString(i % 3, chars.at(i % 5));
        rows << QVariantList{name};
        names << name;
    }
    Dataset ds = makeDataset({"Name"}, rows);
    ds.setSort("Name");
    // The expected order is worked out apart from the dataset, straight from the comparison
    // function the sort is meant to agree with.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return sql::comparePinyin(a, b) < 0; });
    EXPECT_EQ(column(ds, "Name"), names);
    ds.setSort("Name DESC");
    // Reversing is enough for the descending order: repeated names are identical texts, so it does
    // not show which of them comes first.
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(column(ds, "Name"), names);

    // Mixes nulls, numbers, numeric text, Chinese and Latin text, dates and date texts, some of
    // them repeated. Such a list has no obvious natural order, so the test checks only that
    // sorting the whole and placing a single row agree.
    const QVariantList mixed{QVariant(), 3, QStringLiteral("10"), 2.5, QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("abc"),
                             QDate(2024, 1, 2), QDateTime(QDate(2024, 1, 2), QTime(0, 0)), QDateTime(QDate(2023, 12, 31), QTime(23, 0)),
                             QStringLiteral("2024-01-01"), QStringLiteral("李四"), QDate(2023, 5, 1), QVariant(), -7LL, QStringLiteral("Zoe")};
    // The same values run under an untyped and a double field, since the declared type can change
    // how a text such as "10" compares.
    for (const char *declared : {"untyped", "double"}) {
        SCOPED_TRACE(declared);
        Dataset m = makeDataset({"V", "Id"}, {}, {qstrcmp(declared, "double") == 0 ? QMetaType::fromType<double>() : QMetaType(), QMetaType::fromType<int>()});
        for (int i = 0; i < mixed.size(); ++i) {
            m.append();
            m.setValue("V", mixed.at(i));
            m.setValue("Id", i);
            m.post();
        }
        for (const char *order : {"V", "V DESC"}) {
            m.setSort(order);
            // Rows are followed by Id, because V repeats: two nulls or two equal names trading
            // places would not be visible in V itself.
            const QStringList sorted = column(m, "Id");
            for (int r = 0; r < m.rowCount(); ++r) {
                m.moveTo(r);
                m.edit();
                // Writing back the value just read makes post place the row again without any real
                // change. If the placement used a different comparison from the full sort, or put
                // ties elsewhere, the Id list would change.
                m.setValue("V", m.value(r, "V"));
                m.post();
                EXPECT_EQ(column(m, "Id"), sorted) << order << " row " << r;
            }
        }
    }
}

TEST(Dataset, PostReappliesFilterAndSortToTheRow)
{
    Dataset ds = orders();
    ds.setFilter("HideFlag=1");  // A1-2, B2-1, C3-10
    // Position 1 in the filtered view is B2-1. It stays visible during the edit so that the row
    // does not vanish under the user, and drops out only at post.
    ds.moveTo(1);
    ds.setValue("HideFlag", 0);
    EXPECT_EQ(ds.rowCount(), 3);  // still visible while edited
    ds.post();
    EXPECT_EQ(ds.rowCount(), 2);  // the filter no longer admits it
    // Position 1 is now held by C3-10, the row that followed the one that left the view.
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.text("OrderNo"), "C3");
    EXPECT_EQ(ds.pendingUpdates(), 1);

    ds.append();
    ds.setValue("OrderNo", "N1");
    EXPECT_EQ(ds.rowCount(), 3);
    ds.post();
    // The new row's HideFlag is null, so HideFlag=1 does not admit it. It is hidden after post but
    // still a pending insert, and it is counted among the 7 rows once filtering is off.
    EXPECT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(ds.pendingInserts(), 1);
    ds.setFiltered(false);
    EXPECT_EQ(ds.rowCount(), 7);

    Dataset sorted = orders();
    sorted.setSort("SerialNo");
    EXPECT_EQ(column(sorted, "SerialNo"), (QStringList{"1", "1", "2", "2", "3", "10"}));
    sorted.first();  // A1-1
    sorted.setValue("SerialNo", 5);
    sorted.post();
    EXPECT_EQ(column(sorted, "SerialNo"), (QStringList{"1", "2", "2", "3", "5", "10"}));
    // A1-1 with its new serial number 5 belongs after 3 and before 10, which is position 4; the
    // cursor follows the row, not the position.
    EXPECT_EQ(sorted.recNo(), 4);  // the current row moved with its values
    EXPECT_EQ(sorted.text("OrderNo"), "A1");
    sorted.append();
    sorted.setValue("SerialNo", 0);
    sorted.post();
    EXPECT_EQ(column(sorted, "SerialNo"), (QStringList{"0", "1", "2", "2", "3", "5", "10"}));
    EXPECT_EQ(sorted.recNo(), 0);

    // setValue(row, ...) reaches the row it names even when posting another edit first moves rows.
    Dataset f = orders();
    f.setFilter("HideFlag=1");  // A1-2, B2-1, C3-10
    f.first();
    f.setValue("HideFlag", 0);  // pending edit of A1-2, which leaves the view when posted
    // Row 2 means C3-10 as the view stands at the call. Posting the open edit drops A1-2 and moves
    // C3-10 to position 1, so the target row has to be settled before that post, or the name would
    // go to the wrong row or to none.
    f.setValue(2, "Name", "named");
    EXPECT_EQ(column(f, "OrderNo"), (QStringList{"B2", "C3"}));
    EXPECT_EQ(f.text("OrderNo"), "C3");
    EXPECT_EQ(f.text("Name"), "named");
}

// Filter and sort are independent: a filter set later keeps the sort order, and clearing it brings
// C3-10 back in its sorted place at the top.
TEST(Dataset, SortAndFilterTogether)
{
    Dataset ds = orders();
    ds.setSort("SerialNo DESC");
    ds.setFilter("OrderNo <> 'C3'");
    EXPECT_EQ(column(ds, "SerialNo"), (QStringList{"3", "2", "2", "1", "1"}));
    ds.setFilter(QString());
    EXPECT_EQ(column(ds, "SerialNo"), (QStringList{"10", "3", "2", "2", "1", "1"}));
}

// ====================================================================== locate and bookmarks

TEST(Dataset, LocateWithOptions)
{
    // Matching is by exact case unless CaseInsensitive is given. A failed search returns false and
    // leaves the current row alone.
    Dataset ds = orders();
    EXPECT_TRUE(ds.locate("Name", "ABD"));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(ds.locate("Name", "abd"));
    EXPECT_EQ(ds.recNo(), 4);  // unchanged when not found
    EXPECT_TRUE(ds.locate("Name", "abd", Dataset::CaseInsensitive));
    EXPECT_EQ(ds.recNo(), 4);
}

TEST(Dataset, LocateOptionsInDetail)
{
    Dataset ds = orders();
    // Starting on the last row shows that locate searches from the top: the match, row 4, lies
    // before the current row.
    ds.moveTo(5);
    EXPECT_TRUE(ds.locate("name", "abd", Dataset::CaseInsensitive));
    EXPECT_EQ(ds.text("SerialNo"), "2");
    EXPECT_EQ(ds.text("OrderNo"), "B2");

    EXPECT_FALSE(ds.locate("Name", "ab"));
    // PartialKey matches the beginning of the text and still respects case, so "ab" finds "abc" in
    // row 0 while "AB" passes it over and finds "ABD" in row 4. The options can be combined with
    // |.
    EXPECT_TRUE(ds.locate("Name", "ab", Dataset::PartialKey));
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.locate("Name", "AB", Dataset::PartialKey));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_TRUE(ds.locate("Name", "xA", Dataset::PartialKey | Dataset::CaseInsensitive));
    EXPECT_EQ(ds.recNo(), 5);

    // With several fields, all of them must match in the same row, and each value belongs to the
    // field at the same place in the list. Lists of different lengths throw.
    EXPECT_TRUE(ds.locate(QStringList{"OrderNo", "SerialNo"}, QVariantList{"B2", 2}));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_TRUE(ds.locate(QStringList{"orderno", "serialno"}, QVariantList{"A1", "3"}));  // number as text
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.locate("Name", QVariant()));  // null finds null
    // Row 1 holds the null. Row 2 holds an empty text, which is not the same thing.
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.locate("Price", 0.1));
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_FALSE(ds.locate("SerialNo", 4));
    EXPECT_EQ(ds.recNo(), 5);

    // Only visible rows.
    ds.setFilter("OrderNo='A1'");
    EXPECT_FALSE(ds.locate("OrderNo", "B2"));
    // A row hidden by the filter cannot be located, and the position returned counts visible rows
    // only.
    EXPECT_TRUE(ds.locate("SerialNo", 2));
    EXPECT_EQ(ds.recNo(), 1);

    EXPECT_THROW(ds.locate(QStringList{"OrderNo"}, QVariantList{"A1", 1}), DbError);
    EXPECT_THROW(ds.locate("Nope", 1), DbError);
}

// The stored values are texts while the keys are date types, so they have to be compared by
// meaning. A plain date matches the text that has midnight as its time.
TEST(Dataset, LocateDates)
{
    Dataset ds = makeDataset({"D"}, {{"2024-01-01 00:00:00"}, {"2024-01-02 10:00:00"}});
    EXPECT_TRUE(ds.locate("D", QDateTime(QDate(2024, 1, 2), QTime(10, 0))));
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.locate("D", QDate(2024, 1, 1)));
    EXPECT_EQ(ds.recNo(), 0);
}

TEST(Dataset, BookmarksSurviveSortAndFilter)
{
    Dataset ds = orders();
    ds.moveTo(3);  // B2-1
    const Dataset::Bookmark b = ds.bookmark();
    // Zero is kept to mean no row, so a real bookmark has to differ from it; gotoBookmark(0) fails
    // at the end of this test.
    EXPECT_NE(b, 0u);
    ds.moveTo(0);
    EXPECT_NE(ds.bookmark(), b);

    ds.setSort("Price DESC");
    ds.first();
    EXPECT_TRUE(ds.gotoBookmark(b));
    EXPECT_EQ(ds.text("OrderNo"), "B2");
    EXPECT_EQ(ds.text("SerialNo"), "1");
    // B2-1 moved from position 3 to 0 because its price of 10 is the highest, and the bookmark
    // still found it.
    EXPECT_EQ(ds.recNo(), 0);  // highest price

    ds.setFilter("HideFlag=0");
    // B2-1 has HideFlag 1, so this filter hides it and the bookmark cannot be reached. The
    // bookmark remains good and works again once filtering is off.
    EXPECT_FALSE(ds.gotoBookmark(b));
    ds.setFiltered(false);
    EXPECT_TRUE(ds.gotoBookmark(b));
    EXPECT_EQ(ds.text("Name"), "O'Brien");

    // The current row stays current across sort and filter changes when it stays visible.
    ds.setSort("SerialNo DESC");
    EXPECT_EQ(ds.bookmark(), b);
    ds.setFilter("OrderNo='B2'");
    EXPECT_EQ(ds.bookmark(), b);

    // Bookmarks of rows added later are unique too; a deleted row's bookmark is gone.
    ds.setFilter(QString());
    ds.append();
    // The bookmark is taken before the post and must still name the same row after it.
    const Dataset::Bookmark nb = ds.bookmark();
    ds.post();
    EXPECT_NE(nb, b);
    ds.gotoBookmark(b);
    ds.deleteRow();
    EXPECT_FALSE(ds.gotoBookmark(b));
    EXPECT_TRUE(ds.gotoBookmark(nb));
    EXPECT_FALSE(ds.gotoBookmark(0));
}

// ====================================================================== observers

TEST(Dataset, ObserversAndDisableControls)
{
    Dataset ds = orders();
    RecordingObserver obs;
    ds.addObserver(&obs);
    // Adding the same observer twice must not double the notifications; the single entry in
    // currents after next proves it.
    ds.addObserver(&obs);  // once only

    ds.next();
    EXPECT_EQ(obs.currents, (QList<int>{1}));
    ds.setValue("Name", "n");
    EXPECT_FALSE(obs.rows.isEmpty());
    EXPECT_EQ(obs.rows.last(), 1);
    ds.post();

    // Assigning a fresh recorder clears what was recorded but keeps the object's address, so it
    // stays registered.
    obs = RecordingObserver();
    ds.disableControls();
    ds.disableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    ds.setSort("Name");
    ds.last();
    ds.setValue("Name", "m");
    ds.post();
    ds.enableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    // Disabling is counted like handler suspension. Sorting, moving and editing send nothing while
    // it lasts, and the last enable replaces them all with a single reset, after which an observer
    // has to reread everything.
    EXPECT_EQ(obs.resets, 0);
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(obs.resets, 1);
    EXPECT_TRUE(obs.rows.isEmpty());
    EXPECT_TRUE(obs.currents.isEmpty());

    obs = RecordingObserver();
    ds.setFilter("HideFlag=1");
    EXPECT_GE(obs.resets, 1);
    ds.removeObserver(&obs);
    obs = RecordingObserver();
    ds.next();
    EXPECT_TRUE(obs.currents.isEmpty());
}

// ====================================================================== database

namespace {

// Runs every test below once per database engine. EngineTest supplies conn and openSecond; each
// test gets its own newly filled Items table.
class DatasetDb : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base class only returns from the base SetUp, so it has to be
        // checked here before conn is used.
        if (IsSkipped())
            return;
        conn->execSchema(QStringLiteral(
            "CREATE TABLE Items (ID {IDENTITY}, Code varchar(20) NOT NULL, Name varchar(50), Qty int, "
            "Price {DOUBLE}, Made {DATETIME})"));
        // Gives C1, N1, 10, 1.25, then C2 with a null name, 20, 2.5, then C3, N3, 30, 3.75, made
        // on 1 to 3 January at 8:30. The tests count on the IDs being 1 to 3 and on C2's missing
        // name.
        for (int i = 1; i <= 3; ++i)
            conn->exec(QStringLiteral("INSERT INTO Items (Code, Name, Qty, Price, Made) VALUES (?, ?, ?, ?, ?)"),
                       Params{QStringLiteral("C%1").arg(i), i == 2 ? QVariant() : QVariant(QStringLiteral("N%1").arg(i)),
                              i * 10, i * 1.25, QDateTime(QDate(2024, 1, i), QTime(8, 30))});
    }

    Dataset readItems() { return conn->query(QStringLiteral("SELECT * FROM Items ORDER BY ID")); }

    QStringList rowsOf(Connection &c)
    {
        // Reads the table anew through the given connection, so the result shows what is stored,
        // not what a dataset holds. Only Name marks a null; a null Qty comes out as an empty last
        // part, as in "5|C5|<null>|".
        Dataset ds = c.query(QStringLiteral("SELECT ID, Code, Name, Qty FROM Items ORDER BY ID"));
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << QStringList{ds.text("ID"), ds.text("Code"), ds.isNull("Name") ? QStringLiteral("<null>") : ds.text("Name"),
                               ds.text("Qty")}
                       .join(QLatin1Char('|'));
        return out;
    }
};

} // namespace

TEST_P(DatasetDb, FromQueryReadsFieldsAndRows)
{
    Dataset ds = conn->query(QStringLiteral("SELECT ID, Code AS TheCode, Name, Qty, Price, Made FROM Items ORDER BY ID"));
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.fieldCount(), 6);
    // Compared in lower case because engines may change the case of an alias; lookups ignore case
    // anyway.
    EXPECT_EQ(ds.fieldName(1).toLower(), "thecode");
    EXPECT_TRUE(ds.hasField("THECODE"));
    EXPECT_TRUE(ds.fieldType(0).isValid());
    EXPECT_EQ(ds.text("TheCode"), "C1");
    EXPECT_EQ(ds.toInt("Qty"), 10);
    EXPECT_DOUBLE_EQ(ds.toDouble("Price"), 1.25);
    EXPECT_EQ(ds.toDateTime("Made"), QDateTime(QDate(2024, 1, 1), QTime(8, 30)));
    EXPECT_EQ(ds.text("Made"), "2024-01-01 08:30:00");
    EXPECT_TRUE(ds.isNull("Name") == false);
    ds.next();
    EXPECT_TRUE(ds.isNull("Name"));
    EXPECT_FALSE(ds.hasPendingChanges());

    // A query without rows still gives the full set of fields, so a form or an insert can be built
    // from it.
    Dataset empty = conn->query(QStringLiteral("SELECT * FROM Items WHERE ID < 0"));
    EXPECT_EQ(empty.fieldCount(), 6);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.eof());
}

// Whether a column holds figures is never its first row's word: a sum empty in its first rows, a
// CASE whole in one row and real in the next, a count and a text read as such on both engines;
// a sum empty in every row is whatever its query declares it (the server says; the embedded
// engine says nothing and the query's owner declares it), and a told kind stays.
TEST_P(DatasetDb, AColumnsKindComesFromItsQueryNeverItsFirstRow)
{
    // Each code forms one group. Later is null for C1, then 2.5 and 3.75; Mixed is 0, 0 and 3.75;
    // Never is null throughout; LaterName has a value only for C3, since C2's name is null as
    // well.
    Dataset ds = conn->query(QStringLiteral(
        "SELECT Code, SUM(CASE WHEN Code<>'C1' THEN Price ELSE NULL END) AS Later, SUM(CASE WHEN Code='C3' THEN Price ELSE 0 END) AS Mixed, "
        "SUM(CASE WHEN Code='X' THEN Price ELSE NULL END) AS Never, COUNT(*) AS N, MAX(CASE WHEN Code<>'C1' THEN Name END) AS LaterName "
        "FROM Items GROUP BY Code ORDER BY Code"));
    ASSERT_EQ(ds.rowCount(), 3);
    ASSERT_TRUE(ds.value(0, QStringLiteral("Later")).isNull());
    const QMetaType real = QMetaType::fromType<double>();
    EXPECT_EQ(ds.fieldType(ds.fieldIndex(QStringLiteral("Later"))), real);
    EXPECT_EQ(ds.fieldType(ds.fieldIndex(QStringLiteral("Mixed"))), real);
    EXPECT_TRUE(isFigureType(ds.fieldType(ds.fieldIndex(QStringLiteral("N")))));
    EXPECT_EQ(ds.fieldType(ds.fieldIndex(QStringLiteral("LaterName"))), QMetaType::fromType<QString>());
    EXPECT_FALSE(isFigureType(ds.fieldType(ds.fieldIndex(QStringLiteral("Code")))));
    const int never = ds.fieldIndex(QStringLiteral("Never"));
    // An engine may report the type or leave it unknown when no row has a value, so either answer
    // is accepted before the declaration.
    EXPECT_TRUE(!ds.fieldType(never).isValid() || ds.fieldType(never) == real);
    ds.declareFieldType(never, real);
    EXPECT_EQ(ds.fieldType(never), real);
    // Declaring fills in an unknown type only; LaterName is already known to be text and must stay
    // so.
    ds.declareFieldType(ds.fieldIndex(QStringLiteral("LaterName")), real);
    EXPECT_EQ(ds.fieldType(ds.fieldIndex(QStringLiteral("LaterName"))), QMetaType::fromType<QString>());
    // Sorted as figures: the empty first, then by value.
    ds.setSort(QStringLiteral("Later DESC"));
    EXPECT_EQ(ds.value(0, QStringLiteral("Code")).toString(), QStringLiteral("C3"));
}

// Rows read through the engine's own row reader are the rows the query itself gives: the same
// fields, types, values and nulls, for stored columns, expressions and an empty result.
TEST_P(DatasetDb, EngineRowReaderGivesWhatTheQueryGives)
{
    conn->exec(QStringLiteral("INSERT INTO Items (Code, Name, Qty, Price, Made) VALUES ('C4', '名''称', NULL, NULL, NULL)"));
    conn->execSchema(QStringLiteral("CREATE TABLE Kinds (K int, Big bigint, Small smallint, Amount numeric(18,2), Ratio {DOUBLE}, "
                                    "Flag boolean, Day date, Stamp {DATETIME}, Bin {BLOB}, Fixed char(4), Word text)"));
    // One row fills each column type and the next sets only K, so each type is also read as null.
    // The byte array needs its length given because it starts with a zero byte.
    conn->exec(QStringLiteral("INSERT INTO Kinds VALUES (?, ?, ?, ?, ?, TRUE, ?, ?, ?, ?, ?)"),
               Params{1, qlonglong(9000000000LL), 7, 12.5, -0.25, QDate(2026, 3, 1), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)),
                      QByteArray("\x00\x01z", 3), QStringLiteral("ab"), QStringLiteral("长文本")});
    conn->exec(QStringLiteral("INSERT INTO Kinds (K) VALUES (2)"));
    const QString texts[] = {
        QStringLiteral("SELECT * FROM Kinds ORDER BY K"),
        QStringLiteral("SELECT * FROM Items ORDER BY ID"),
        QStringLiteral("SELECT ID, Code || Name AS CN, Qty * 2 AS Q2, Price / 2 AS P2, COUNT(*) OVER () AS N FROM Items ORDER BY ID"),
        QStringLiteral("SELECT * FROM Items WHERE ID < 0"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        QSqlQuery q = conn->run(text, Params{});
        // The same text is read twice, once row by row through the Qt query and once through the
        // connection's own reading. The first serves as the reference for the second.
        const Dataset plain = Dataset::fromQuery(q);
        const Dataset read = conn->query(text);
        ASSERT_EQ(read.fieldCount(), plain.fieldCount());
        ASSERT_EQ(read.rowCount(), plain.rowCount());
        for (int f = 0; f < plain.fieldCount(); ++f) {
            // A computed column's kind is every row's (a whole number read as a 64-bit one), where
            // the Qt driver alone gives its first row's.
            if (read.fieldType(f) != plain.fieldType(f))
                EXPECT_TRUE(isFigureType(read.fieldType(f)) && isFigureType(plain.fieldType(f))) << f;
            for (int r = 0; r < plain.rowCount(); ++r) {
                const QVariant a = plain.value(r, f), b = read.value(r, f);
                // Type and null-ness are checked apart from the value, since QVariant can call two
                // numbers of different types equal.
                EXPECT_EQ(b.typeId(), a.typeId()) << r << "," << f;
                EXPECT_EQ(b.isNull(), a.isNull()) << r << "," << f;
                EXPECT_EQ(b, a) << r << "," << f;
            }
        }
    }
}

// Rows read in bulk are kept packed: every row reads its own value (nulls included), editing one
// row leaves the others as read, merged edits read back as the new originals, and a copy keeps
// its rows after the dataset it was copied from has been given other rows.
TEST_P(DatasetDb, RepeatedTextsReadAsEveryRowsOwnValue)
{
    conn->exec(QStringLiteral("DELETE FROM Items"));
    constexpr int kRows = 700;
    {
        // One transaction around the 700 inserts avoids a commit for each. The inner block ends
        // the statement and the transaction before the rows are read.
        Transaction t(*conn);
        Connection::Statement ins(*conn, QStringLiteral("INSERT INTO Items (Code, Name, Qty) VALUES (?, ?, ?)"));
        // Three names repeat through the rows and each fifth row has a null, starting at row 4.
        // Qty equals i, and reading by Qty makes row r the one inserted with i = r, so each
        // expected value can be worked out from the row number.
        for (int i = 0; i < kRows; ++i)
            ins.exec(Params{QStringLiteral("C%1").arg(i), i % 5 == 4 ? QVariant() : QVariant(QStringLiteral("类别%1").arg(i % 3)), i});
        t.commit();
    }
    Dataset ds = conn->query(QStringLiteral("SELECT Code, Name, Qty FROM Items ORDER BY Qty"));
    ASSERT_EQ(ds.rowCount(), kRows);
    // Checks all rows but the one being edited. An ASSERT inside a lambda leaves only the lambda,
    // so the test itself carries on after a failure here.
    const auto expectRows = [&](int skip) {
        for (int r = 0; r < kRows; ++r) {
            if (r == skip)
                continue;
            ASSERT_EQ(ds.value(r, QStringLiteral("Code")).toString(), QStringLiteral("C%1").arg(r)) << r;
            if (r % 5 == 4)
                ASSERT_TRUE(ds.value(r, QStringLiteral("Name")).isNull()) << r;
            else
                ASSERT_EQ(ds.value(r, QStringLiteral("Name")).toString(), QStringLiteral("类别%1").arg(r % 3)) << r;
        }
    };
    expectRows(-1);
    for (const int row : {3, 600}) {
        ds.moveTo(row);
        ds.setValue(QStringLiteral("Name"), QStringLiteral("改"));
        ds.setValue(QStringLiteral("Code"), QStringLiteral("X"));
        ds.post();
        EXPECT_EQ(ds.value(row, QStringLiteral("Name")).toString(), QStringLiteral("改"));
        expectRows(row);
        // Puts the row back, so that the next round and the final check see the rows exactly as
        // read.
        ds.cancelChanges();
    }
    expectRows(-1);

    ds.moveTo(5);
    ds.setValue(QStringLiteral("Name"), QStringLiteral("并"));
    ds.post();
    ds.mergeChanges();
    ds.moveTo(5);
    EXPECT_EQ(ds.oldValue(QStringLiteral("Name")).toString(), QStringLiteral("并"));
    EXPECT_FALSE(ds.hasPendingChanges());
    auto copy = std::make_unique<Dataset>(ds);
    // Assigning an empty result gives up the old rows in ds; the copy must own or share them well
    // enough to go on reading them.
    ds = conn->query(QStringLiteral("SELECT Code FROM Items WHERE Qty < 0"));
    EXPECT_EQ(copy->value(5, QStringLiteral("Name")).toString(), QStringLiteral("并"));
    EXPECT_EQ(copy->value(kRows - 1, QStringLiteral("Code")).toString(), QStringLiteral("C%1").arg(kRows - 1));
    EXPECT_TRUE(copy->value(4, QStringLiteral("Name")).isNull());
}

TEST_P(DatasetDb, FilterSortAndLocateOnReadValues)
{
    // Date-times compare through their canonical text on both engines.
    Dataset ds = readItems();
    // A date without a time is a prefix of the full text, so C2's "2024-01-02 08:30:00" sorts
    // after '2024-01-02', and C3's time of 8:30 puts it after '2024-01-03'. Only C2 lies between.
    ds.setFilter(QStringLiteral("Made >= '2024-01-02' and Made < '2024-01-03'"));
    EXPECT_EQ(column(ds, "Code"), (QStringList{"C2"}));
    ds.setFilter(QStringLiteral("Made = '2024-01-03 08:30:00' or Name = Null"));
    EXPECT_EQ(column(ds, "Code"), (QStringList{"C2", "C3"}));
    ds.setFilter(QStringLiteral("Qty > 15 and Price < 3"));
    EXPECT_EQ(column(ds, "Code"), (QStringList{"C2"}));
    ds.setFilter(QString());
    ds.setSort(QStringLiteral("Made DESC"));
    EXPECT_EQ(column(ds, "Code"), (QStringList{"C3", "C2", "C1"}));
    // C2 comes first because its null name sorts before N1 and N3; the second field does not come
    // into play here.
    ds.setSort(QStringLiteral("Name, Qty DESC"));
    EXPECT_EQ(column(ds, "Code"), (QStringList{"C2", "C1", "C3"}));
    EXPECT_TRUE(ds.locate(QStringLiteral("made"), QDateTime(QDate(2024, 1, 3), QTime(8, 30))));
    EXPECT_EQ(ds.text("Code"), "C3");
    EXPECT_TRUE(ds.locate(QStringLiteral("QTY"), QStringLiteral("10")));
    EXPECT_EQ(ds.text("Code"), "C1");
}

TEST_P(DatasetDb, ApplyInsertsUpdatesDeletes)
{
    Dataset ds = readItems();
    ds.setValue("Name", "first");  // row 1
    ds.post();
    ds.next();
    ds.deleteRow();  // row 2
    ds.append();
    ds.setValue("Code", "C4");
    ds.setValue("Name", "it's \"quoted\" 'twice'");
    ds.setValue("Qty", 40);
    ds.setValue("Made", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    ds.post();
    ds.append();
    ds.setValue("Code", "C5");  // only Code: the rest take defaults / null
    ds.post();
    EXPECT_EQ(ds.pendingInserts(), 2);
    EXPECT_EQ(ds.pendingUpdates(), 1);
    EXPECT_EQ(ds.pendingDeletes(), 1);

    // Writes the inserts, updates and deletes together and, on success, merges them, so the
    // dataset has nothing pending afterwards.
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    EXPECT_FALSE(ds.hasPendingChanges());
    EXPECT_FALSE(conn->inTransaction());

    // The new rows get IDs 4 and 5: the identity goes on counting and does not reuse the deleted
    // 2. Columns that were not set are stored as null.
    EXPECT_EQ(rowsOf(*conn), (QStringList{"1|C1|first|10", "3|C3|N3|30", "4|C4|it's \"quoted\" 'twice'|40", "5|C5|<null>|"}));
    Dataset back = conn->query(QStringLiteral("SELECT Name, Made FROM Items WHERE Code = 'C4'"));
    EXPECT_EQ(back.text("Name"), "it's \"quoted\" 'twice'");
    EXPECT_EQ(back.toDateTime("Made"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));

    // After merging, a further change is keyed by the values now held.
    ds.first();
    ds.setValue("Name", "again");
    // The edit was not posted by hand; applyChanges posts it first. It also finds row 1 only
    // because merging made "first" the original name.
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    EXPECT_EQ(rowsOf(*conn).first(), "1|C1|again|10");
}

TEST_P(DatasetDb, QuoteRoundTrip)
{
    Dataset ds = readItems();
    const QString tricky = QStringLiteral("O'Brien''s; DROP TABLE Items; -- 中文");
    ds.setValue("Name", tricky);
    ds.post();
    // Table and key names are given in lower case here and must still match the table's own.
    ds.applyChanges(*conn, QStringLiteral("items"), {QStringLiteral("id")});
    Dataset back = readItems();
    EXPECT_EQ(back.text("Name"), tricky);
    // The quoted original is also a working optimistic key.
    back.setValue("Qty", 11);
    // With Name as the key, the update finds its row only if the quotes, semicolon and Chinese
    // characters compare equal to what was stored.
    back.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("Name")});
    EXPECT_EQ(readItems().toInt("Qty"), 11);
}

TEST_P(DatasetDb, OnlyTableColumnsAreWritten)
{
    // Twice is computed and Memo exists only in the dataset, so neither is a column of Items.
    // Changes to them must be left out of the statements: Qty stays 10 in row 1, and the new row's
    // Qty stays null in spite of Twice being 5.
    Dataset ds = conn->query(QStringLiteral("SELECT ID, Code, Name, Qty * 2 AS Twice FROM Items ORDER BY ID"));
    ds.addField(QStringLiteral("Memo"));
    ds.setValue("Twice", 99);
    ds.setValue("Memo", "not a column");
    ds.setValue("Name", "n1");
    ds.post();
    ds.next();
    ds.setValue("Twice", 1);  // nothing the table has changed: no statement
    ds.post();
    ds.append();
    ds.setValue("Code", "C9");
    ds.setValue("Twice", 5);
    ds.post();
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    EXPECT_EQ(rowsOf(*conn), (QStringList{"1|C1|n1|10", "2|C2|<null>|20", "3|C3|N3|30", "4|C9|<null>|"}));
}

TEST_P(DatasetDb, ConflictingUpdateThrowsAndWritesNothing)
{
    Dataset ds = readItems();
    const QStringList before = rowsOf(*conn);

    auto other = openSecond();
    // This commits after ds has read its rows, so ds still takes "N3" for the stored name of row
    // 3.
    EXPECT_EQ(other->exec(QStringLiteral("UPDATE Items SET Name = 'theirs' WHERE ID = 3")), 1);
    const QStringList afterOther = rowsOf(*conn);

    ds.setValue("Name", "mine1");  // row 1: fine on its own
    ds.post();
    ds.next();
    ds.deleteRow();  // row 2: fine on its own
    ds.last();
    ds.setValue("Name", "mine3");  // row 3: changed elsewhere
    ds.post();
    ds.append();
    ds.setValue("Code", "C4");
    ds.post();

    try {
        // The row with ID 3 still exists, but its name is no longer the original "N3", so the
        // update matches no row. The changes to rows 1 and 2 and the insert would succeed alone
        // and must be undone with it.
        ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
        FAIL() << "no conflict";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Conflict);
        EXPECT_TRUE(e.isConflict());
        EXPECT_EQ(e.text(), QStringLiteral("数据已被其他用户修改，请刷新后重试！"));
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(rowsOf(*conn), afterOther);
    EXPECT_EQ(rowsOf(*other), afterOther);
    EXPECT_NE(before, afterOther);
    // The dataset keeps its pending changes.
    EXPECT_EQ(ds.pendingUpdates(), 2);
    EXPECT_EQ(ds.pendingDeletes(), 1);
    EXPECT_EQ(ds.pendingInserts(), 1);
}

// An update checks the key and the originals of the columns it changes. The other user touched
// only Qty, so writing Name succeeds and their 77 is kept.
TEST_P(DatasetDb, ChangeOfAnotherColumnElsewhereIsNoConflict)
{
    Dataset ds = readItems();
    auto other = openSecond();
    other->exec(QStringLiteral("UPDATE Items SET Qty = 77 WHERE ID = 1"));
    ds.setValue("Name", "mine");
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    EXPECT_EQ(rowsOf(*conn).first(), "1|C1|mine|77");
}

TEST_P(DatasetDb, RowDeletedElsewhereConflicts)
{
    {
        Dataset ds = readItems();
        auto other = openSecond();
        other->exec(QStringLiteral("DELETE FROM Items WHERE ID = 1"));
        ds.setValue("Qty", 1);
        ds.post();
        // EXPECT_THROW checks only the type of the exception, so the inner block looks at its kind
        // first and then throws it on.
        EXPECT_THROW(
            {
                try {
                    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
                } catch (const DbError &e) {
                    EXPECT_EQ(e.kind(), DbError::Kind::Conflict);
                    throw;
                }
            },
            DbError);
    }
    {
        Dataset ds = readItems();  // rows 2 and 3
        auto other = openSecond();
        other->exec(QStringLiteral("DELETE FROM Items WHERE ID = 2"));
        ds.last();
        ds.setValue("Name", "x");  // would succeed
        // Moving to the first row posts the edit of row 3, which makes it part of the same save as
        // the delete.
        ds.first();
        ds.deleteRow();  // row 2, gone already
        try {
            ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
            FAIL() << "no conflict";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Conflict);
        }
        // The name is still N3: the update that would have succeeded was undone when the delete
        // found no row.
        EXPECT_EQ(rowsOf(*conn), (QStringList{"3|C3|N3|30"}));
    }
}

// In SQL, comparing with = NULL does not match anything, so a null original has to be tested with
// IS NULL. Otherwise filling in an empty name would be reported as a conflict each time.
TEST_P(DatasetDb, NullOriginalsAreMatchedWithIsNull)
{
    Dataset ds = readItems();
    ds.moveTo(1);  // Name is null
    ASSERT_TRUE(ds.isNull("Name"));
    ds.setValue("Name", "filled");
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    EXPECT_EQ(rowsOf(*conn).at(1), "2|C2|filled|20");

    // And back to null: the original is now "filled".
    ds.moveTo(1);
    ds.setValue("Name", QVariant());
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    EXPECT_EQ(rowsOf(*conn).at(1), "2|C2|<null>|20");

    // Someone else fills the null in: our update of the same column conflicts.
    auto other = openSecond();
    other->exec(QStringLiteral("UPDATE Items SET Name = 'theirs' WHERE ID = 2"));
    ds.moveTo(1);
    ds.setValue("Name", "mine");
    // The dataset still holds null as the original, while the stored name is now "theirs", so the
    // test for null fails and the other user's value is kept.
    EXPECT_THROW(ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")}), DbError);
    EXPECT_EQ(rowsOf(*conn).at(1), "2|C2|theirs|20");
}

// With no key fields, a row is found by the original values of all its columns, nulls included.
// This makes conflicts stricter: a changed Price blocks an update of Qty, which a save keyed by ID
// would let through.
TEST_P(DatasetDb, WithoutKeyFieldsAllOriginalValuesAreTheKey)
{
    Dataset ds = readItems();
    ds.moveTo(1);  // a row with a null
    ds.setValue("Qty", 21);
    ds.post();
    ds.last();
    ds.deleteRow();
    ds.applyChanges(*conn, QStringLiteral("Items"), {});
    EXPECT_EQ(rowsOf(*conn), (QStringList{"1|C1|N1|10", "2|C2|<null>|21"}));

    // Any column changed elsewhere is now a conflict.
    Dataset again = readItems();
    auto other = openSecond();
    other->exec(QStringLiteral("UPDATE Items SET Price = 9 WHERE ID = 1"));
    again.setValue("Qty", 12);
    try {
        again.applyChanges(*conn, QStringLiteral("Items"), {});
        FAIL() << "no conflict";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Conflict);
    }
}

// The sum 0.1 + 0.2 prints as 0.3 but is stored as a slightly different double, so a key built
// from the printed text would not find the row. The value has to reach the WHERE at full
// precision.
TEST_P(DatasetDb, InexactDoublesAndDateTimesAreWorkingKeys)
{
    conn->exec(QStringLiteral("INSERT INTO Items (Code, Price, Made) VALUES (?, ?, ?)"),
               Params{QStringLiteral("D1"), 0.1 + 0.2, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))});
    Dataset ds = conn->query(QStringLiteral("SELECT * FROM Items WHERE Code = 'D1'"));
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_DOUBLE_EQ(ds.toDouble("Price"), 0.1 + 0.2);
    ds.setValue("Qty", 1);
    ds.applyChanges(*conn, QStringLiteral("Items"), {});  // every original value is in the WHERE
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Qty FROM Items WHERE Code = 'D1'")).toInt(), 1);
    ds.setValue("Price", 1.0 / 3);
    ds.setValue("Made", QDateTime(QDate(2024, 5, 7), QTime(0, 0)));
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    ds.setValue("Qty", 2);
    // The key now contains 1/3 and the new Made, values this dataset wrote itself and did not read
    // back. They must equal what the engine stored.
    ds.applyChanges(*conn, QStringLiteral("Items"), {});
    Dataset back = conn->query(QStringLiteral("SELECT * FROM Items WHERE Code = 'D1'"));
    EXPECT_EQ(back.toInt("Qty"), 2);
    EXPECT_DOUBLE_EQ(back.toDouble("Price"), 1.0 / 3);
    EXPECT_EQ(back.text("Made"), "2024-05-07 00:00:00");
}

TEST_P(DatasetDb, InsideAnOuterTransactionAConflictRollsBackOnlyTheBatch)
{
    conn->begin();
    conn->exec(QStringLiteral("INSERT INTO Items (Code) VALUES ('OUTER')"));
    Dataset ds = readItems();
    auto other = openSecond();
    ds.setValue("Name", "mine");
    ds.post();
    ds.last();  // the OUTER row, unseen by other; make it disappear inside our transaction
    // Deletes the row behind the dataset's back on the same connection, so the coming update of it
    // finds nothing and raises the conflict.
    conn->exec(QStringLiteral("DELETE FROM Items WHERE Code = 'OUTER'"));
    ds.setValue("Name", "gone");
    EXPECT_THROW(ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")}), DbError);
    EXPECT_TRUE(conn->inTransaction());
    // Depth 1 means that the batch ended its own inner level and left the caller's transaction
    // open, so the caller can still decide to commit or roll back.
    EXPECT_EQ(conn->transactionDepth(), 1);
    EXPECT_EQ(rowsOf(*conn).first(), "1|C1|N1|10");  // the batch's first update was undone
    conn->commit();
}

TEST_P(DatasetDb, ManyInsertsWithMixedNullShapes)
{
    Dataset ds = conn->query(QStringLiteral("SELECT * FROM Items WHERE ID < 0"));
    ds.disableControls();
    for (int i = 0; i < 500; ++i) {
        ds.append();
        ds.setValue("Code", QStringLiteral("K%1").arg(i));
        // Even rows have no Name and each third row has no Qty, which gives four patterns of set
        // and unset columns in changing order, as a save that reuses prepared inserts would have
        // to handle.
        if (i % 2)
            ds.setValue("Name", QStringLiteral("name %1").arg(i));
        if (i % 3)
            ds.setValue("Qty", i);
        ds.setValue("Price", i * 0.5);
        ds.post();
    }
    ds.enableControls();
    EXPECT_EQ(ds.pendingInserts(), 500);
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Items")).toInt(), 503);
    // The 250 even numbers below 500 lack a name, and C2 adds one more. Qty is missing for 0, 3,
    // up to 498, which makes 167, and K7 costs 7 * 0.5 = 3.5.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Items WHERE Name IS NULL")).toInt(), 1 + 250);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM Items WHERE Qty IS NULL")).toInt(), 167);
    EXPECT_DOUBLE_EQ(conn->scalar(QStringLiteral("SELECT Price FROM Items WHERE Code = 'K7'")).toDouble(), 3.5);
}

TEST_P(DatasetDb, BadArgumentsThrow)
{
    Dataset ds = readItems();
    ds.setValue("Name", "x");
    EXPECT_THROW(ds.applyChanges(*conn, QStringLiteral("NoSuchTable"), {QStringLiteral("ID")}), DbError);
    // The table argument must be the name of an existing table; text with a statement in it is
    // refused like any unknown name. So is a key field the table does not have, and each refusal
    // leaves the change pending and no transaction open.
    EXPECT_THROW(ds.applyChanges(*conn, QStringLiteral("Items; DROP TABLE Items"), {QStringLiteral("ID")}), DbError);
    EXPECT_THROW(ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("Nope")}), DbError);
    EXPECT_TRUE(ds.hasPendingChanges());
    EXPECT_FALSE(conn->inTransaction());
    // Nothing pending: nothing to do, not even a table check.
    Dataset clean = readItems();
    EXPECT_NO_THROW(clean.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")}));
}

// A test of this class may also stand below this line: googletest joins tests and engines when the
// program starts, not in source order.
TAVRO_INSTANTIATE_ENGINES(DatasetDb);

// The zone the rows' date-times are made in is loaded once and is the system's own: a TZ already
// set is kept; with none, a local date-time has the same offset as before.
TEST(LocalTimeZone, LoadedOnceAsTheSystemsOwn)
{
    // An unset variable and an empty one both read back as an empty array, so a separate flag is
    // needed to restore the right state.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    LoadLocalTimeZoneOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
    qunsetenv("TZ");
    // Makes the C library drop the zone set above and return to the system's, so the offsets taken
    // next are those of the system.
    tzset();
    // A summer and a winter day are both checked, because a zone with daylight saving has two
    // offsets and one day alone could hide a difference.
    const QDate summer(2026, 7, 1), winter(2026, 1, 15);
    const int summerOffset = QDateTime(summer, QTime(9, 30)).offsetFromUtc();
    const int winterOffset = QDateTime(winter, QTime(9, 30)).offsetFromUtc();
    LoadLocalTimeZoneOnce();
    // With TZ unset, the call names the system's zone file explicitly. The offsets must not move,
    // since it is the same zone as before.
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(QDateTime(summer, QTime(9, 30)).offsetFromUtc(), summerOffset);
    EXPECT_EQ(QDateTime(winter, QTime(9, 30)).offsetFromUtc(), winterOffset);
    // The environment is shared by the whole process, so it has to be put back for the tests that
    // run later, and tzset makes the C library notice.
    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
}

// A withheld field reads the mask in every row, as read and as now, in the dataset and its copies:
// nothing sorts, sums or converts the figure behind it, it takes no value, and a save writes
// none of it: an edited row keeps its stored price, a new row gets the column's own.
TEST_P(DatasetDb, AWithheldFieldReadsTheMaskAndASaveLeavesItsColumnAlone)
{
    Dataset ds = readItems();
    // The field is found in any letter case, and a name the dataset lacks is passed over without
    // an error, so one list of names can serve different queries.
    ds.withhold({QStringLiteral("price"), QStringLiteral("NoSuchField")});
    ASSERT_TRUE(ds.isWithheld(QStringLiteral("Price")));
    EXPECT_FALSE(ds.isWithheld(QStringLiteral("Qty")));
    // Copied after withholding, so the loop shows that the mask goes along with the data.
    const Dataset copy(ds);
    for (const Dataset *d : {static_cast<const Dataset *>(&ds), &copy})
        for (int r = 0; r < d->rowCount(); ++r) {
            EXPECT_TRUE(isWithheld(d->value(r, QStringLiteral("Price"))));
            EXPECT_EQ(d->value(r, QStringLiteral("Price")).toString(), withheldText());
        }
    EXPECT_EQ(ds.text(QStringLiteral("Price")), withheldText());
    EXPECT_EQ(ds.oldValue(QStringLiteral("Price")).toString(), withheldText());
    // A conversion gives 0, as for a null, so a total over this field does not reveal the 1.25
    // behind it.
    EXPECT_EQ(ds.toDouble(QStringLiteral("Price")), 0.0);
    ds.setSort(QStringLiteral("Price DESC"));  // the read order stands: no figure to order by
    // By the real prices C3 with 3.75 would come first; C1 on top shows that the order gives
    // nothing away.
    EXPECT_EQ(ds.text(QStringLiteral("Code")), QStringLiteral("C1"));
    ds.setSort(QString());

    // Setting a withheld field is ignored without an error, so code that fills in a whole row
    // still works. The change to Qty in the same edit is kept and saved.
    ds.setValue(QStringLiteral("Price"), 99.5);
    ds.setValue(QStringLiteral("Qty"), 11);
    ds.post();
    EXPECT_EQ(ds.text(QStringLiteral("Price")), withheldText());
    ds.append();
    ds.setValue(QStringLiteral("Code"), QStringLiteral("C4"));
    ds.setValue(QStringLiteral("Price"), 7.25);
    ds.post();
    ds.applyChanges(*conn, QStringLiteral("Items"), {QStringLiteral("ID")});
    const Dataset stored = conn->query(QStringLiteral("SELECT Code, Qty, Price FROM Items ORDER BY Code"));
    ASSERT_EQ(stored.rowCount(), 4);
    EXPECT_EQ(stored.value(0, QStringLiteral("Qty")).toInt(), 11);
    // Row 0 keeps its price of 1.25, so neither 99.5 nor the mask text reached the table. The new
    // C4, which is row 3 by Code, has a null price because its 7.25 was ignored as well.
    EXPECT_DOUBLE_EQ(stored.value(0, QStringLiteral("Price")).toDouble(), 1.25);
    EXPECT_TRUE(stored.value(3, QStringLiteral("Price")).isNull());
}
