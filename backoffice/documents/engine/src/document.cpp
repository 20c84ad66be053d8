#include "tavro/documents/document.h"

#include "tavro/documents/postings.h"
#include "tavro/platform/sqltext.h"

#include <cmath>

namespace tavro::documents {

namespace {

[[noreturn]] void refuse(const QString &text)
{
    throw DbError(text, DbError::Kind::Refused);
}

// A failure inside an action's transaction: the user's message, with the reason itself kept in
// detail() for the user log.
[[noreturn]] void failAction(const DbError &e)
{
    throw DbError(orderSaveErrorText(e), e.kind(), e.text());
}

QString aliasOf(const QString &keyExpr)
{
    const int dot = keyExpr.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : keyExpr.left(dot + 1);
}

// Values bound per INSERT statement when a dataset is written: a few rows per round trip, yet
// few values per statement, for binding slows down with their number on the embedded engine
// (a save of 200 lines x 6 sizes took four times as long with 100 rows per statement).
constexpr int kInsertValues = 150;

// emptyText names the table whose statement came out empty (header, lines or colour × size).
void insertRows(Connection &conn, const QString &table, const Dataset &ds, const QString &emptyText)
{
    if (ds.rowCount() == 0)
        return;
    QStringList cols;
    QList<int> fieldIdx;
    for (const QString &c : conn.columnNames(table)) {
        const int i = ds.fieldIndex(c);
        if (i < 0)
            continue;
        cols << c;
        fieldIdx << i;
    }
    if (cols.isEmpty())
        throw DbError(emptyText);
    const QString row = QLatin1Char('(') + QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, cols.join(QStringLiteral(", ")));
    const int chunk = std::max(1, kInsertValues / int(cols.size()));
    for (int from = 0; from < ds.rowCount(); from += chunk) {
        const int n = std::min(chunk, ds.rowCount() - from);
        Params values;
        values.reserve(n * cols.size());
        for (int r = from; r < from + n; ++r)
            for (int i : fieldIdx)
                values << ds.value(r, i);
        // The connection keeps the prepared chunk statements for the next chunk and save.
        conn.exec(head + QStringList(n, row).join(QLatin1Char(',')), values);
    }
}

double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

} // namespace

QString orderSaveErrorText(const DbError &e)
{
    if (e.isDuplicateKey())
        return QStringLiteral("单据保存失败！失败原因：单号不允许重复，而您输入的单号已经存在。");
    return QStringLiteral("单据保存失败！失败原因：") + e.text();
}

Document::Document(Session session, const DocumentKind &kind)
    : m_session(std::move(session))
    , m_kind(&kind)
{
    sql::requireIdentifier(kind.headerTable);
    sql::requireIdentifier(kind.lineTable);
    if (!kind.csTable.isEmpty())
        sql::requireIdentifier(kind.csTable);
    sql::requireIdentifier(kind.keyField);
}

Document::~Document() = default;

QString Document::number() const
{
    if (m_header.isEmpty() || !m_header.hasField(m_kind->keyField))
        return {};
    return m_header.value(0, m_kind->keyField).toString();
}

int Document::headerFlag(const QString &field) const
{
    if (m_header.isEmpty() || !m_header.hasField(field))
        return 0;
    return m_header.value(0, field).toInt();
}

bool Document::storedFlagSet(const QString &field) const
{
    // The header was just read from the table; a select without the column asks the table.
    if (!m_header.isEmpty() && m_header.hasField(field))
        return headerFlag(field) == 1;
    return IsOrderFlagSet(m_session, m_kind->headerTable, field, number());
}

void Document::setSelects(const QString &header, const QString &lines, const QString &cs, const QString &headerKeyExpr,
                          const QString &linesKeyExpr, const QString &csKeyExpr)
{
    m_selects[0] = header;
    m_selects[1] = lines;
    m_selects[2] = cs;
    m_keyExprs[0] = headerKeyExpr;
    m_keyExprs[1] = linesKeyExpr;
    m_keyExprs[2] = csKeyExpr;
}

bool Document::loadHeader(const QString &number)
{
    const QString select = m_selects[0].isEmpty() ? QStringLiteral("SELECT * FROM ") + m_kind->headerTable : m_selects[0];
    const QString key = m_keyExprs[0].isEmpty() ? m_kind->keyField : m_keyExprs[0];
    m_header = db().query(select + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?"), Params{number});
    m_state = EditState::Browse;
    return !m_header.isEmpty();
}

bool Document::load(const QString &number)
{
    const QString tables[3] = {m_kind->headerTable, m_kind->lineTable, m_kind->csTable};
    Dataset *sets[3] = {&m_header, &m_lines, &m_cs};
    for (int i = 0; i < 3; ++i) {
        if (tables[i].isEmpty()) {
            sets[i]->clear();
            continue;
        }
        const QString select = m_selects[i].isEmpty() ? QStringLiteral("SELECT * FROM ") + tables[i] : m_selects[i];
        const QString key = m_keyExprs[i].isEmpty() ? m_kind->keyField : m_keyExprs[i];
        QString sql = select + QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?");
        if (i > 0)
            sql += QStringLiteral(" ORDER BY ") + aliasOf(key) + QStringLiteral("SerialNo");
        if (i == 2)
            sql += QStringLiteral(", ") + aliasOf(key) + QStringLiteral("ColorNo, ") + aliasOf(key) + QStringLiteral("SizeNo");
        *sets[i] = db().query(sql, Params{number});
    }
    m_state = EditState::Browse;
    return !m_header.isEmpty();
}

void Document::newDocument()
{
    load(QString());
    m_header.append();
    if (m_session.getBillType != 2) {
        const QString preview = m_session.newNumber(m_kind->billName, false);
        if (preview.isEmpty())
            refuse(QStringLiteral("取单号失败！"));
        m_header.setValue(m_kind->keyField, preview);
    }
    if (m_header.hasField(QStringLiteral("OrderDate")))
        m_header.setValue(QStringLiteral("OrderDate"), m_session.serverTime());
    if (m_header.hasField(QStringLiteral("Operator")))
        m_header.setValue(QStringLiteral("Operator"), m_session.userName);
    m_state = EditState::New;
}

void Document::beginEdit()
{
    if (m_header.isEmpty())
        refuse(QStringLiteral("没有可编辑的单据！"));
    if (IsOrderFlagSet(m_session, m_kind->headerTable, QStringLiteral("CheckFlag"), number()))
        refuse(QStringLiteral("该单已审核，不允许操作！"));
    m_state = EditState::Edit;
}

QString Document::validate() const
{
    return m_kind->validate ? m_kind->validate(*this) : QString();
}

void Document::save()
{
    if (m_state == EditState::Browse)
        return;
    for (Dataset *ds : {&m_header, &m_lines, &m_cs})
        if (ds->state() != Dataset::State::Browse)
            ds->post();
    // Lines without goods are the blank rows of the grid.
    for (int r = m_lines.rowCount() - 1; r >= 0; --r) {
        if (m_lines.value(r, QStringLiteral("GoodsNo")).toString().trimmed().isEmpty()) {
            m_lines.moveTo(r);
            m_lines.deleteRow();
        }
    }
    if (!m_header.isEmpty()) {
        for (const auto &[headerCol, lineCol] : m_kind->headerSums) {
            if (!m_header.hasField(headerCol) || !m_lines.hasField(lineCol))
                continue;
            double sum = 0;
            for (int r = 0; r < m_lines.rowCount(); ++r)
                sum += m_lines.value(r, lineCol).toDouble();
            m_header.setValue(0, headerCol, round4(sum));
        }
    }
    const QString message = validate();
    if (!message.isEmpty())
        refuse(message);

    if (m_state == EditState::New && m_session.getBillType != 2) {
        // Drawn and committed before the save's transaction: a failed save consumes the number.
        const QString no = m_session.newNumber(m_kind->billName, true);
        if (no.isEmpty())
            refuse(QStringLiteral("存取单号时失败！"));
        m_header.setValue(0, m_kind->keyField, no);
    }
    const QString no = number();
    for (Dataset *ds : {&m_lines, &m_cs}) {
        if (!ds->hasField(m_kind->keyField))
            continue;
        ds->suspendHandlers();
        for (int r = 0; r < ds->rowCount(); ++r)
            ds->setValue(r, m_kind->keyField, no);
        ds->resumeHandlers();
    }

    Connection &c = db();
    Transaction t(c);
    try {
        if (m_state == EditState::Edit)
            deleteStored(no, true);
        insertRows(c, m_kind->headerTable, m_header, QStringLiteral("生成主表SQL时为空"));
        insertRows(c, m_kind->lineTable, m_lines, QStringLiteral("生成细表SQL时为空"));
        if (!m_kind->csTable.isEmpty())
            insertRows(c, m_kind->csTable, m_cs, QStringLiteral("生成颜色尺码表SQL时为空"));
        t.commit();
    } catch (const DbError &e) {
        t.rollback();
        failAction(e);
    }
    reloadAfterCommit(no);
}

void Document::deleteStored(const QString &no, bool allowApproved)
{
    if (m_kind->csTable.isEmpty())
        DeleteOrderRows(m_session, m_kind->headerTable, m_kind->lineTable, m_kind->keyField, no, allowApproved);
    else
        DeleteOrderRowsCS(m_session, m_kind->headerTable, m_kind->lineTable, m_kind->csTable, m_kind->keyField, no, allowApproved);
}

void Document::remove()
{
    const QString no = number();
    Transaction t(db());
    try {
        deleteStored(no, m_kind->deletesApproved);
        writeLog(QStringLiteral("删除[") + m_kind->caption + QStringLiteral("]完毕,单据编号为(") + no + QLatin1Char(')'));
        t.commit();
    } catch (const DbError &e) {
        t.rollback();
        writeLog(QStringLiteral("删除[") + m_kind->caption + QStringLiteral("]失败！,单据编号为(") + no + QStringLiteral(")  原因:") + e.text());
        load(no);
        throw DbError(QStringLiteral("删除单据失败！，原因：") + e.text(), e.kind(), e.text());
    }
    reloadAfterCommit(no);
}

void Document::reloadAfterCommit(const QString &no)
{
    // The action is done and committed; a failed re-read must not report it as failed. The
    // datasets then show nothing until the next load.
    try {
        load(no);
    } catch (const DbError &) {
        m_header.clear();
        m_lines.clear();
        m_cs.clear();
        m_state = EditState::Browse;
    }
}

void Document::writeLog(const QString &text) const
{
    if (m_session.writeLog)
        m_session.writeLog(m_kind->moduleNo, text);
}

QString Document::actionLogText(const QString &verb, const QString &caption, const QString &number, const QString &error)
{
    QString text = error.isEmpty()
        ? verb + QLatin1Char('[') + caption + QStringLiteral(" ]完毕,单据编号为(") + number + QLatin1Char(')')
        : verb + QLatin1Char('[') + caption + QStringLiteral("]发生错误,单据编号为(") + number + QStringLiteral(",原因:") + error;
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

template <class Fn> void Document::runAction(const QString &verb, Fn &&fn)
{
    const QString no = number();
    try {
        fn();
    } catch (const DbError &e) {
        writeLog(actionLogText(verb, m_kind->caption, no, e.kind() == DbError::Kind::Refused || e.detail().isEmpty() ? e.text() : e.detail()));
        try {
            load(no);
        } catch (const DbError &) {
            // the original error is what the user must see
        }
        throw;
    }
}

void Document::approve()
{
    const QString no = number();
    runAction(QStringLiteral("审核"), [&] {
        if (no.isEmpty() || !loadHeader(no))
            refuse(QStringLiteral("空单不能审核！"));
        if (storedFlagSet(QStringLiteral("CheckFlag")))
            refuse(QStringLiteral("该单已审核，不能再次审核。"));
        const QDateTime when = m_session.serverTime();
        Transaction t(db());
        try {
            if (m_kind->approve)
                m_kind->approve(*this);
            if (m_kind->frameStamps)
                SetOrderChecked(m_session, m_kind->headerTable, no, when, m_session.userName);
            t.commit();
        } catch (const DbError &e) {
            t.rollback();
            failAction(e);
        }
        reloadAfterCommit(no);
    });
    writeLog(actionLogText(QStringLiteral("审核"), m_kind->caption, no, {}));
}

QString Document::redReverse()
{
    const QString no = number();
    QString red;
    runAction(QStringLiteral("冲红"), [&] {
        if (no.isEmpty() || !loadHeader(no))
            refuse(QStringLiteral("空单不能冲红！"));
        if (headerFlag(QStringLiteral("HasRed")) == 1 || headerFlag(QStringLiteral("RedFlag")) == 1)
            refuse(QStringLiteral("该单已冲红，不能再次冲红。"));
        if (headerFlag(QStringLiteral("CheckFlag")) != 1)
            refuse(QStringLiteral("该单未审核，不能冲红。"));
        Transaction t(db());
        try {
            if (m_kind->redReverse)
                red = m_kind->redReverse(*this);
            if (m_kind->frameStamps)
                SetOrderHasRed(m_session, m_kind->headerTable, no);
            t.commit();
        } catch (const DbError &e) {
            t.rollback();
            failAction(e);
        }
        reloadAfterCommit(red.isEmpty() ? no : red);
    });
    writeLog(actionLogText(QStringLiteral("冲红"), m_kind->caption, no, {}));
    return red;
}

void Document::unapprove()
{
    const QString no = number();
    runAction(QStringLiteral("反审核"), [&] {
        if (no.isEmpty() || !loadHeader(no))
            refuse(QStringLiteral("该单未审核，不能反审核。"));
        if (m_kind->beforeUnapprove)
            m_kind->beforeUnapprove(*this);
        if (!storedFlagSet(QStringLiteral("CheckFlag")))
            refuse(QStringLiteral("该单未审核，不能反审核。"));
        if (headerFlag(QStringLiteral("HasRed")) == 1 || headerFlag(QStringLiteral("RedFlag")) == 1)
            refuse(QStringLiteral("该单已冲红，不能反审核。"));
        Transaction t(db());
        try {
            if (m_kind->unapprove)
                m_kind->unapprove(*this);
            if (m_kind->frameStamps)
                ClearOrderChecked(m_session, m_kind->headerTable, no);
            t.commit();
        } catch (const DbError &e) {
            t.rollback();
            failAction(e);
        }
        reloadAfterCommit(no);
    });
    writeLog(actionLogText(QStringLiteral("反审核"), m_kind->caption, no, {}));
}

} // namespace tavro::documents
