#include "tavro/masterdata/pinyin.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

namespace tavro::masterdata {

// ---- the batch

const QList<PinyinCodeTable> &PinyinCodeTables()
{
    static const QList<PinyinCodeTable> tables = {
        {QStringLiteral("JBSupplier"), QStringLiteral("SupplierName"), QStringLiteral("SupplierNo")},
        {QStringLiteral("JBClient"), QStringLiteral("ClientName"), QStringLiteral("ClientNo")},
        {QStringLiteral("JBGoods"), QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")},
    };
    return tables;
}

namespace {

struct CodeChange {
    qsizetype table;  // index into the batch's tables
    QVariant key;
    QString code;
};

// The code a row gets; never null, so that a switched-off setting stores '' rather than NULL.
QString codeOf(const QString &name, int flags)
{
    QString code = flags == 0 ? QString() : PinyinCode(name, flags);
    return code.isNull() ? QStringLiteral("") : code;
}

// The rows of one table whose stored code differs from the one their name gives.
void collectChanges(Connection &conn, qsizetype index, const PinyinCodeTable &t, int flags, PinyinBatchResult &result,
                    std::vector<CodeChange> &changes)
{
    QSqlQuery rows = conn.run(QStringLiteral("SELECT ") + t.keyField + QStringLiteral(", ") + t.nameField
                                  + QStringLiteral(", PinyinCode FROM ") + t.table,
                              Params{});
    while (nextRow(rows)) {
        ++result.rows;
        QString code = codeOf(rows.value(1).toString(), flags);
        const QVariant stored = rows.value(2);
        if (!stored.isNull() && stored.toString() == code)
            continue;
        changes.push_back({index, rows.value(0), std::move(code)});
    }
}

// About 200 progress steps whatever the size, at least one per 1,000 rows.
qsizetype progressStep(qsizetype total)
{
    return std::clamp<qsizetype>(total / 200, 1, 1000);
}

} // namespace

PinyinBatchResult RegeneratePinyinCodes(Connection &conn, const QList<PinyinCodeTable> &tables, int flags,
                                        const PinyinBatchProgress &progress)
{
    for (const PinyinCodeTable &t : tables) {
        sql::requireIdentifier(t.table);
        sql::requireIdentifier(t.nameField);
        sql::requireIdentifier(t.keyField);
    }
    PinyinBatchResult result;
    // Declared before the transaction so that it is freed after the rollback: PostgreSQL refuses
    // to free a statement inside a failed transaction.
    std::unique_ptr<Connection::Statement> update;
    Transaction tx(conn);
    // Every row is read before the first write: an open read would see the table change under it.
    std::vector<CodeChange> changes;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (conn.tableExists(tables.at(i).table))
            collectChanges(conn, i, tables.at(i), flags, result, changes);
        else
            result.skipped << tables.at(i).table;
    }

    // The new codes go into a scratch table of the connection in multi-row inserts, then each
    // table takes them in one UPDATE: a round trip per changed row costs seconds on a server.
    const qsizetype total = qsizetype(changes.size());
    const qsizetype step = progressStep(total);
    auto goOn = [&](qsizetype done) {
        if (!progress || progress(done, total))
            return true;
        result.cancelled = true;
        return false;
    };
    if (!goOn(0))
        return result;
    if (total > 0) {
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS TmpPinyinCode"));
        conn.exec(QStringLiteral("CREATE TEMP TABLE TmpPinyinCode (TableNo INTEGER, KeyValue VARCHAR(200), Code VARCHAR(255))"));
        // Three values a row, within every engine's parameter limit, and no more than a progress step.
        const qsizetype kChunk = std::min<qsizetype>(300, step);
        QString chunkSql;
        qsizetype reported = 0;
        for (qsizetype from = 0; from < total; from += kChunk) {
            const qsizetype n = std::min(kChunk, total - from);
            const QString sql = QStringLiteral("INSERT INTO TmpPinyinCode (TableNo, KeyValue, Code) VALUES ")
                                + QStringList(n, QStringLiteral("(?,?,?)")).join(QLatin1Char(','));
            if (sql != chunkSql) {
                update = std::make_unique<Connection::Statement>(conn, sql);
                chunkSql = sql;
            }
            Params values;
            values.reserve(n * 3);
            for (qsizetype i = from; i < from + n; ++i) {
                const CodeChange &c = changes[size_t(i)];
                values << int(c.table) << c.key.toString() << c.code;
            }
            update->exec(values);
            const qsizetype done = from + n;
            if (done - reported >= step || done == total) {
                reported = done;
                if (!goOn(done))
                    return result;  // the transaction rolls back, the scratch table with it
            }
        }
        update.reset();
        conn.exec(QStringLiteral("CREATE INDEX IX_TmpPinyinCode ON TmpPinyinCode (TableNo, KeyValue)"));
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const PinyinCodeTable &t = tables.at(i);
            if (result.skipped.contains(t.table))
                continue;
            conn.exec(QStringLiteral("UPDATE %1 SET PinyinCode=x.Code FROM TmpPinyinCode x WHERE x.TableNo=? AND x.KeyValue=%1.%2")
                          .arg(t.table, t.keyField),
                      Params{int(i)});
        }
        conn.exec(QStringLiteral("DROP TABLE TmpPinyinCode"));
    }
    tx.commit();
    result.updated = total;
    return result;
}

// ---- the dialog

TfrmCreatePinyinCode::TfrmCreatePinyinCode(QWidget *parent) : core::TfrmRootDialog(parent)
{
    build();
}

TfrmCreatePinyinCode::TfrmCreatePinyinCode(const core::FormCreateArgs &args) : core::TfrmRootDialog(args)
{
    build();
}

void TfrmCreatePinyinCode::build()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmCreatePinyinCode"));
    setWindowTitle(QStringLiteral("批量生成拼音码"));
    auto make = [this](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto *box = make(new QGroupBox(this), "suiGroupBox1");
    suichkSupplier = make(new QCheckBox(QStringLiteral("供应商资料"), box), "suichkSupplier");
    suichkClient = make(new QCheckBox(QStringLiteral("客户资料"), box), "suichkClient");
    suichkGoods = make(new QCheckBox(QStringLiteral("商品资料"), box), "suichkGoods");
    ProgressBar1 = make(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    suiButton1 = make(new QPushButton(QStringLiteral("开始生成"), this), "suiButton1");
    suiBtnCancel = make(new QPushButton(QStringLiteral("取消"), this), "suiBtnCancel");
    suiBtnCancel->setEnabled(false);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmCreatePinyinCode::suiButton1Click);
    connect(suiBtnCancel, &QPushButton::clicked, this, &TfrmCreatePinyinCode::suiBtnCancelClick);

    auto *boxes = new QVBoxLayout(box);
    boxes->addWidget(suichkSupplier);
    boxes->addWidget(suichkClient);
    boxes->addWidget(suichkGoods);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
}

QList<PinyinCodeTable> TfrmCreatePinyinCode::tickedTables() const
{
    const QCheckBox *const ticks[] = {suichkSupplier, suichkClient, suichkGoods};
    QList<PinyinCodeTable> tables;
    for (qsizetype i = 0; i < CodeTables.size() && i < 3; ++i) {
        if (ticks[i]->isChecked())
            tables << CodeTables.at(i);
    }
    return tables;
}

void TfrmCreatePinyinCode::setRunning(bool on)
{
    m_running = on;
    for (QWidget *w : {static_cast<QWidget *>(suiButton1), static_cast<QWidget *>(suichkSupplier),
                       static_cast<QWidget *>(suichkClient), static_cast<QWidget *>(suichkGoods)})
        w->setEnabled(!on);
    suiBtnCancel->setEnabled(on);
}

bool TfrmCreatePinyinCode::reportProgress(qsizetype done, qsizetype total)
{
    ProgressBar1->setRange(0, int(qMax<qsizetype>(total, 1)));
    ProgressBar1->setValue(int(done));
    // The batch runs on the main thread; the cancel button and the close box work in between.
    QCoreApplication::processEvents();
    return !m_cancel;
}

void TfrmCreatePinyinCode::suiButton1Click()
{
    if (m_running)
        return;
    m_result = PinyinBatchResult{};
    try {
        if (!core::IsAdminByCode(core::Login().CurrentUserCode)) {
            tavro::ShowHintBox(QStringLiteral("只有系统管理员才拥有此功能！"));
            return;
        }
        const QList<PinyinCodeTable> tables = tickedTables();
        if (tables.isEmpty())
            return;
        m_cancel = false;
        setRunning(true);
        m_result = RegeneratePinyinCodes(core::DMFM().PADOConnetion1, tables, core::Login().OrganPinyinFlag,
                                         [this](qsizetype done, qsizetype total) { return reportProgress(done, total); });
        setRunning(false);
    } catch (const DbError &e) {
        setRunning(false);
        tavro::ShowError(e);
    }
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        close();
    }
}

void TfrmCreatePinyinCode::suiBtnCancelClick()
{
    m_cancel = true;
}

void TfrmCreatePinyinCode::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // Closing stops the batch; the dialog closes once it has rolled back.
        m_cancel = true;
        m_closeWhenDone = true;
        event->ignore();
        return;
    }
    core::TfrmRootDialog::closeEvent(event);
}

void registerPinyinForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmCreatePinyinCode>(registry, QStringLiteral("TfrmCreatePinyinCode"));
}

} // namespace tavro::masterdata
