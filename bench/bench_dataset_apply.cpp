// Applying 10,000 pending inserts of a Dataset against the same rows through one raw prepared
// statement, both in one transaction, on each engine. Prints both times and their ratio.
#include "benchengines.h"

#include "tavro/platform/dataset.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace tavro;
using namespace tavro::bench;

namespace {

constexpr int kRows = 10000;

// {DOUBLE} is a placeholder and not an SQL type, so this text goes through execSchema and not
// through exec.
const char *kTable = "CREATE TABLE BenchLine (OrderNo VARCHAR(20) NOT NULL, SerialNo INTEGER NOT NULL, GoodsNo VARCHAR(20), "
                     "Quantity {DOUBLE}, Price {DOUBLE}, Amount {DOUBLE}, Memo VARCHAR(100), PRIMARY KEY (OrderNo, SerialNo))";

// Both sides start from an empty table. Rows left from the run before would collide on the primary
// key, as the same order and serial numbers are inserted each time.
void resetTable(Connection &c)
{
    if (c.tableExists(QStringLiteral("BenchLine")))
        c.exec(QStringLiteral("DELETE FROM BenchLine"));
    else
        c.execSchema(QString::fromLatin1(kTable));
}

// The same values feed both sides. Row 8 is goods G000008, quantity 8 % 7 + 1 = 2, price 12.5,
// amount 25. Their order must match the field list in pendingDataset and the column list in
// timeRaw.
QVariantList rowValues(int i)
{
    return {QStringLiteral("XS0001"), i, QStringLiteral("G%1").arg(i % 500, 6, 10, QLatin1Char('0')), double(i % 7 + 1), 12.5, double(i % 7 + 1) * 12.5,
            QStringLiteral("line %1").arg(i)};
}

// Appended and posted without a connection, the rows stay pending as inserts until applyChanges
// writes them.
Dataset pendingDataset()
{
    Dataset d;
    for (const char *f : {"OrderNo", "SerialNo", "GoodsNo", "Quantity", "Price", "Amount", "Memo"})
        d.addField(QString::fromLatin1(f));
    for (int i = 0; i < kRows; ++i) {
        d.append();
        const QVariantList v = rowValues(i);
        for (int c = 0; c < v.size(); ++c)
            d.setValue(d.fieldName(c), v.at(c));
        d.post();
    }
    return d;
}

double timeDataset(Connection &c)
{
    resetTable(c);
    // Built before the clock starts, so filling the dataset is not charged to applyChanges.
    Dataset d = pendingDataset();
    QElapsedTimer t;
    t.start();
    {
        Transaction tx(c);
        // The two fields named are the table's primary key.
        d.applyChanges(c, QStringLiteral("BenchLine"), {QStringLiteral("OrderNo"), QStringLiteral("SerialNo")});
        tx.commit();
    }
    return t.nsecsElapsed() / 1e6;
}

double timeRaw(Connection &c)
{
    resetTable(c);
    std::vector<QVariantList> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back(rowValues(i));
    QElapsedTimer t;
    t.start();
    {
        Transaction tx(c);
        // Preparing the statement falls within the measured time, as does the commit on both
        // sides.
        Connection::Statement st(c, QStringLiteral("INSERT INTO BenchLine (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, Memo) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariantList &r : rows)
            st.exec(r);
        tx.commit();
    }
    return t.nsecsElapsed() / 1e6;
}

void BM_ApplyVsRaw(benchmark::State &state, Engine engine)
{
    Connection c;
    const QString db = openScratchDatabase(c, engine, QStringLiteral("bench"));
    double sumDataset = 0, sumRaw = 0;
    int n = 0;
    for (auto _ : state) {
        const double raw = timeRaw(c);
        const double ds = timeDataset(c);
        sumRaw += raw;
        sumDataset += ds;
        ++n;
        state.SetIterationTime((raw + ds) / 1000.0);
    }
    // A ratio of sums, not a mean of ratios: rounds of 50 and 70 ms against 40 and 60 ms give 120
    // / 100 = 1.20.
    const double ratio = sumDataset / sumRaw;
    state.counters["dataset_ms"] = sumDataset / n;
    state.counters["raw_ms"] = sumRaw / n;
    state.counters["ratio"] = ratio;
    std::printf("%s: %d inserts  Dataset::applyChanges %.1f ms  raw prepared %.1f ms  ratio %.2f (target <= 1.30)\n", engine.name, kRows,
                sumDataset / n, sumRaw / n, ratio);
    dropScratchDatabase(c, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const Engine &e : engines())
        registerManual(std::string("DatasetApply/") + e.name, 3, [e](benchmark::State &state) { BM_ApplyVsRaw(state, e); });
    return runBenchmarks(argc, argv);
}
