#include "tavro/documents/document.h"

#include "tavro/documents/actionfailure.h"
#include "kinds/batchinsert.h"
#include "kinds/kindsupport.h"
#include "tavro/documents/postings.h"
#include "tavro/database/money.h"
#include "tavro/services/figures.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QSet>
#include <cmath>

namespace tavro::documents {

namespace {

using kinds::refuse;

// A failure inside an action's transaction: the user's message naming the action that failed,
// with the reason itself kept in detail() for the user log.
[[noreturn]] void failAction(const QString &action, const DbError &e)
{
    throw DbError(orderActionErrorText(action, e), e.kind(), e.text());
}

QString aliasOf(const QString &keyExpr)
{
    const int dot = keyExpr.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : keyExpr.left(dot + 1);
}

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
    QList<Params> rows;
    rows.reserve(ds.rowCount());
    for (int r = 0; r < ds.rowCount(); ++r) {
        Params values;
        values.reserve(fieldIdx.size());
        for (int i : fieldIdx)
            values << ds.value(r, i);
        rows << values;
    }
    // The connection keeps the prepared chunk statements for the next chunk and save.
    insertBatched(conn, QStringLiteral("%1 (%2)").arg(table, cols.join(QStringLiteral(", "))), rows);
}


// The lines' amount columns (db::lineMoneyColumns) on the money grid; a text left by a bad
// typing stays for validation to name.
void putLinesOnMoneyGrid(Dataset &lines)
{
    lines.suspendHandlers();
    for (const QString &f : db::lineMoneyColumns()) {
        const int c = lines.fieldIndex(f);
        for (int r = 0; c >= 0 && r < lines.rowCount(); ++r) {
            const QVariant v = lines.value(r, c);
            if (v.isNull() || v.typeId() == QMetaType::QString)
                continue;
            const double d = v.toDouble();
            if (std::isfinite(d) && db::OnMoneyGrid(d) != d)
                lines.setValue(r, f, db::OnMoneyGrid(d));
        }
    }
    lines.resumeHandlers();
}

} // namespace

QString orderSaveErrorText(const DbError &e)
{
    return orderActionErrorText(QStringLiteral("保存"), e);
}

QString orderActionErrorText(const QString &action, const DbError &e)
{
    const QString head = QStringLiteral("单据") + action + QStringLiteral("失败！失败原因：");
    if (e.isDuplicateKey() && action == QStringLiteral("保存"))
        return head + QStringLiteral("单号不允许重复，而您输入的单号已经存在。");
    return head + e.text();
}

bool isOrderActionFailure(const QString &text)
{
    for (const char *action : {"保存", "审核", "反审核", "冲红"})
        if (text.startsWith(QStringLiteral("单据") + QString::fromUtf8(action) + QStringLiteral("失败！")))
            return true;
    return false;
}

Document::Document(Session session, const DocumentKind &kind) : Document(std::move(session), kind, m_ownHeader, m_ownLines, m_ownCs) {}

Document::Document(Session session, const DocumentKind &kind, Dataset &header, Dataset &lines, Dataset &cs)
    : m_session(std::move(session))
    , m_kind(&kind)
    , m_header(header)
    , m_lines(lines)
    , m_cs(cs)
{
    sql::requireIdentifier(kind.headerTable);
    if (!kind.lineTable.isEmpty())
        sql::requireIdentifier(kind.lineTable);
    if (!kind.csTable.isEmpty())
        sql::requireIdentifier(kind.csTable);
    sql::requireIdentifier(kind.keyField);
}

Document::Document(Document &&other) noexcept
    : m_captionsRead(other.m_captionsRead)
    , m_session(std::move(other.m_session))
    , m_kind(other.m_kind)
    , m_ownHeader(std::move(other.m_ownHeader))
    , m_ownLines(std::move(other.m_ownLines))
    , m_ownCs(std::move(other.m_ownCs))
    , m_header(&other.m_header == &other.m_ownHeader ? m_ownHeader : other.m_header)
    , m_lines(&other.m_lines == &other.m_ownLines ? m_ownLines : other.m_lines)
    , m_cs(&other.m_cs == &other.m_ownCs ? m_ownCs : other.m_cs)
    , m_state(other.m_state)
    , m_selectSources(other.m_selectSources)
{
    for (int i = 0; i < 2; ++i)
        m_captions[i] = std::move(other.m_captions[i]);
    for (int i = 0; i < 3; ++i) {
        m_selects[i] = std::move(other.m_selects[i]);
        m_keyExprs[i] = std::move(other.m_keyExprs[i]);
    }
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
                          const QString &linesKeyExpr, const QString &csKeyExpr, std::array<SqlSource, 3> sources)
{
    m_selectSources = sources;
    m_selects[0] = header;
    m_selects[1] = lines;
    m_selects[2] = cs;
    m_keyExprs[0] = headerKeyExpr;
    m_keyExprs[1] = linesKeyExpr;
    m_keyExprs[2] = csKeyExpr;
}

QString Document::selectByKey(const QString &select, const QString &key, int part, sql::Dialect dialect)
{
    // A module SQL text takes the condition in its "%s" and keeps its own order.
    QString order;
    if (part > 0)
        order = QStringLiteral(" ORDER BY ") + aliasOf(key) + QStringLiteral("SerialNo");
    if (part == 2)
        order += QStringLiteral(", ") + aliasOf(key) + QStringLiteral("ColorNo, ") + aliasOf(key) + QStringLiteral("SizeNo");
    return sql::underCondition(select, key + QStringLiteral(" = ?"), sql::NoSlot::AddWhere, dialect, order).text;
}

Dataset Document::readPart(int part, const QString &table, const QString &number) const
{
    const QString key = m_keyExprs[part].isEmpty() ? m_kind->keyField : m_keyExprs[part];
    if (m_selects[part].isEmpty())
        return db().query(selectByKey(QStringLiteral("SELECT * FROM ") + table, key, part, db().driver().dialect()), Params{number});
    return db().queryText(m_selectSources[part], selectByKey(m_selects[part], key, part, db().driver().dialect()), Params{number});
}

bool Document::loadHeader(const QString &number)
{
    m_header = readPart(0, m_kind->headerTable, number);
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
        *sets[i] = readPart(i, tables[i], number);
    }
    m_state = EditState::Browse;
    return !m_header.isEmpty();
}

void Document::newDocument()
{
    load(QString());
    m_header.append();
    if (m_session.getBillType != 2 || m_kind->numberAlways) {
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

InvalidDocument::InvalidDocument(Invalid invalid)
    : DbError(invalid.message, DbError::Kind::Refused)
    , m_invalid(std::move(invalid))
{
}

Invalid Document::validate() const
{
    const Invalid values = checkValues();
    if (values.failed())
        return values;
    return m_kind->validate ? m_kind->validate(*this) : Invalid{};
}

void Document::save()
{
    if (m_state == EditState::Browse)
        return;
    for (Dataset *ds : {&m_header, &m_lines, &m_cs})
        if (ds->state() != Dataset::State::Browse)
            ds->post();
    // Lines without goods (expense item) are the blank rows of the grid.
    for (int r = m_lines.hasField(m_kind->lineRef.field) ? m_lines.rowCount() - 1 : -1; r >= 0; --r) {
        if (isBlankLine(m_lines, r)) {
            m_lines.moveTo(r);
            m_lines.deleteRow();
        }
    }
    normaliseNumbers();
    if (m_kind->prepareSave)
        m_kind->prepareSave(*this);
    // A line's amounts lie on the money grid however they came (typed, imported, worked out), and
    // the document's amount is the sum of its lines on that grid: the one figure its lines, footer,
    // header, print and the partner's balance all read.
    putLinesOnMoneyGrid(m_lines);
    if (!m_header.isEmpty()) {
        for (const auto &[headerCol, lineCol] : m_kind->headerSums) {
            if (!m_header.hasField(headerCol) || !m_lines.hasField(lineCol))
                continue;
            double sum = 0;
            for (int r = 0; r < m_lines.rowCount(); ++r)
                sum += m_lines.value(r, lineCol).toDouble();
            m_header.setValue(0, headerCol, db::OnMoneyGrid(sum));
        }
    }
    // A new document is stored unapproved and unreversed whatever its header was filled from (a
    // copied or imported approved one): only the approval posts and stamps.
    if (m_state == EditState::New && !m_header.isEmpty()) {
        for (const char *flag : {"CheckFlag", "RedFlag", "HasRed"})
            if (m_header.hasField(QLatin1String(flag)) && m_header.value(0, QLatin1String(flag)).toInt() != 0)
                m_header.setValue(0, QLatin1String(flag), 0);
        for (const char *stamp : {"CheckMan", "CheckDate", "RedMan", "RedDate"})
            if (m_header.hasField(QLatin1String(stamp)) && !m_header.value(0, QLatin1String(stamp)).isNull())
                m_header.setValue(0, QLatin1String(stamp), QVariant());
    }
    // The outside record's identifier is written only by the download that took the document
    // over, which moved its stock then: a plain save never makes a document such a one (a typed
    // identifier would also hide the shop's own record of that number from the next download).
    // A document the download made keeps its identifier; the kind refuses it changed.
    for (const QString &f : m_kind->takenOverIds) {
        if (m_header.isEmpty() || !m_header.hasField(f) || m_header.isNull(f))
            continue;
        if (m_state == EditState::New
            || db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(f, m_kind->headerTable, m_kind->keyField), Params{number()}).isNull())
            m_header.setValue(0, f, QVariant());
    }
    const Invalid invalid = validate();
    if (invalid.failed())
        throw InvalidDocument(invalid);

    if (m_state == EditState::New && (m_session.getBillType != 2 || m_kind->numberAlways)) {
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
    // What the kind's step changes in memory (keys it put on the rows) goes back with a failed
    // save, so that the next save starts from what the user entered.
    Dataset linesBefore, csBefore;
    QHash<QString, QVariant> optionsBefore;
    if (m_kind->beforeSave) {
        linesBefore = m_lines;
        csBefore = m_cs;
        optionsBefore = m_options;
    }
    auto restore = [&] {
        if (!m_kind->beforeSave)
            return;
        m_lines.suspendHandlers();
        m_cs.suspendHandlers();
        m_lines = linesBefore;
        m_cs = csBefore;
        m_cs.resumeHandlers();
        m_lines.resumeHandlers();
        m_options = optionsBefore;
    };
    // The kind's refusals reach the user as they are; the transaction rolls back with them.
    try {
        if (m_kind->beforeSave)
            m_kind->beforeSave(*this);
    } catch (...) {
        restore();
        throw;
    }
    try {
        if (m_state == EditState::Edit) {
            // A workstation may have approved the document since it was opened for editing: the
            // test and the replacement of its rows happen under its lock.
            if (lockStored(no) && IsOrderFlagSet(m_session, m_kind->headerTable, QStringLiteral("CheckFlag"), no))
                refuse(QStringLiteral("该单已审核，不允许操作！"));
            deleteStored(no, true);
        }
        insertRows(c, m_kind->headerTable, m_header, QStringLiteral("生成主表SQL时为空"));
        if (!m_kind->lineTable.isEmpty())
            insertRows(c, m_kind->lineTable, m_lines, QStringLiteral("生成细表SQL时为空"));
        if (!m_kind->csTable.isEmpty())
            insertRows(c, m_kind->csTable, m_cs, QStringLiteral("生成颜色尺码表SQL时为空"));
        t.commit();
    } catch (const DbError &e) {
        t.rollback();
        restore();
        failAction(QStringLiteral("保存"), e);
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
        if (lockStored(no) && IsOrderFlagSet(m_session, m_kind->headerTable, QStringLiteral("CheckFlag"), no))
            refuse(QStringLiteral("该单已审核，不允许操作！"));
        if (m_kind->beforeDelete)
            m_kind->beforeDelete(*this);
        deleteStored(no, true);
        writeLog(QStringLiteral("删除[") + logCaption() + QStringLiteral("]完毕,单据编号为(") + no + QLatin1Char(')'));
        t.commit();
    } catch (const DbError &e) {
        t.rollback();
        writeLog(QStringLiteral("删除[") + logCaption() + QStringLiteral("]失败！,单据编号为(") + no + QStringLiteral(")  原因:") + e.text());
        load(no);
        throw DbError(QStringLiteral("删除单据失败！，原因：") + e.text(), e.kind(), e.text());
    }
    reloadAfterCommit(no);
}

bool Document::lockAndLoadHeader(const QString &no)
{
    // Under the lock the action sees its own transaction's rows, which the guard's reader, a
    // session of its own, cannot: a text an operator wrote or changed is not read here. The
    // table's own row serves the action, and the changed text is read, guarded, once the action
    // has committed (reloadAfterCommit).
    if (!m_selects[0].isEmpty() && m_selectSources[0] == SqlSource::Program)
        return lockStored(no) && loadHeader(no);
    // The table's own row, read and locked by one statement.
    m_header = db().query(selectByKey(QStringLiteral("SELECT * FROM ") + m_kind->headerTable, m_kind->keyField, 0, db().driver().dialect()) + db().driver().lockRowsClause(),
                          Params{no});
    m_state = EditState::Browse;
    return !m_header.isEmpty();
}

QVariantList Document::headerValues() const
{
    QVariantList values;
    if (m_state != EditState::Browse || m_header.rowCount() != 1 || m_header.hasPendingChanges())
        return values;
    for (int i = 0; i < m_header.fieldCount(); ++i)
        values << m_header.value(0, i);
    return values;
}

bool Document::linesStillStored(const QVariantList &loadedHeader) const
{
    // Every save writes the header row again with the lines' totals, so a header read under the
    // lock that equals the one read with the lines finds them as they were read.
    return m_kind->actionsKeepLines && !loadedHeader.isEmpty() && !m_lines.hasPendingChanges() && !m_cs.hasPendingChanges()
        && headerValues() == loadedHeader;
}

bool Document::lockStored(const QString &no)
{
    const QString &key = m_kind->keyField;
    return !db().query(QStringLiteral("SELECT %1 FROM %2 WHERE %1=?").arg(key, m_kind->headerTable) + db().driver().lockRowsClause(),
                       Params{no})
                .isEmpty();
}

namespace {

Dataset *partSet(Dataset &h, Dataset &l, Dataset &c, int i)
{
    return i == 0 ? &h : i == 1 ? &l : &c;
}

// A value of a number column that binds as a number: none, or finite.
bool isNumberValue(const QVariant &v, double *out = nullptr)
{
    if (v.isNull())
        return true;
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return true;
        d = t.toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    if (out)
        *out = d;
    return ok && std::isfinite(d);
}

QString lineText(int row)
{
    return QStringLiteral("第%1行").arg(row + 1);
}

} // namespace

void Document::normaliseNumbers()
{
    const QString tables[3] = {m_kind->headerTable, m_kind->lineTable, m_kind->csTable};
    for (int i = 0; i < 3; ++i) {
        if (tables[i].isEmpty())
            continue;
        Dataset &ds = *partSet(m_header, m_lines, m_cs, i);
        ds.suspendHandlers();
        for (const ColumnShape &c : db().columnShapes(tables[i])) {
            const int f = ds.fieldIndex(c.name);
            if (!c.number || f < 0)
                continue;
            for (int r = 0; r < ds.rowCount(); ++r) {
                const QVariant v = ds.value(r, f);
                if (v.typeId() != QMetaType::QString)
                    continue;
                double d = 0;
                if (v.toString().trimmed().isEmpty())
                    ds.setValue(r, c.name, QVariant());
                else if (isNumberValue(v, &d))
                    ds.setValue(r, c.name, d);
            }
        }
        ds.resumeHandlers();
    }
}

QString Document::captionOf(Invalid::Part part, const QString &field) const
{
    if (!m_captionsRead) {
        m_captionsRead = true;
        const QString keys[2] = {m_kind->mainSql, m_kind->detailSql};
        for (int i = 0; i < 2; ++i) {
            if (keys[i].isEmpty())
                continue;
            const Dataset d = db().query(QStringLiteral("SELECT SqFieldName, COALESCE(CClientName, SqCFieldName) AS Caption FROM XTSqlField WHERE DataNo=?"),
                                         Params{keys[i]});
            for (int r = 0; r < d.rowCount(); ++r)
                m_captions[i].insert(d.value(r, 0).toString().toLower(), d.value(r, 1).toString());
        }
    }
    if (part == Invalid::Part::ColorSize) {
        if (field.compare(QLatin1String("ColorNo"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("颜色");
        if (field.compare(QLatin1String("SizeNo"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("尺码");
    }
    QString c = m_captions[part == Invalid::Part::Header ? 0 : 1].value(field.toLower());
    if (c.isEmpty())
        c = m_kind->fieldCaptions.value(field.toLower());
    return c.isEmpty() ? field : c;
}

Invalid Document::checkValues() const
{
    // The line of each SerialNo, so a colour x size row is named by its line.
    QHash<QString, int> lineOfSerial;
    if (m_lines.hasField(QStringLiteral("SerialNo")))
        for (int r = 0; r < m_lines.rowCount(); ++r)
            lineOfSerial.insert(m_lines.value(r, QStringLiteral("SerialNo")).toString(), r);
    const QString tables[3] = {m_kind->headerTable, m_kind->lineTable, m_kind->csTable};
    const Invalid::Part parts[3] = {Invalid::Part::Header, Invalid::Part::Lines, Invalid::Part::ColorSize};
    // The lines first: the header's totals are summed from them, and a bad line value is what
    // the user typed.
    for (int i : {1, 2, 0}) {
        if (tables[i].isEmpty())
            continue;
        const Dataset &ds = i == 0 ? m_header : i == 1 ? m_lines : m_cs;
        const QList<ColumnShape> shapes = db().columnShapes(tables[i]);
        for (int r = 0; r < ds.rowCount(); ++r) {
            const int line = i == 0 ? -1 : i == 1 ? r : lineOfSerial.value(ds.value(r, QStringLiteral("SerialNo")).toString(), -1);
            const QString where = line < 0 ? QString() : lineText(line);
            for (const ColumnShape &c : shapes) {
                const int f = ds.fieldIndex(c.name);
                if (f < 0)
                    continue;
                const QVariant v = ds.value(r, f);
                const QString caption = captionOf(parts[i], c.name);
                if (c.number) {
                    const QString fault = services::FigureFault(caption, v, where);
                    if (!fault.isEmpty())
                        return {fault, c.name, parts[i], r};
                }
                if (c.maxLength > 0 && !c.number && v.typeId() == QMetaType::QString && v.toString().size() > c.maxLength)
                    return {where + QStringLiteral("“%1”超过了%2个字符！").arg(caption).arg(c.maxLength), c.name, parts[i], r};
            }
        }
    }
    // Master data the rows name must exist: one query per table for all its keys.
    struct Ref {
        Invalid::Part part;
        const Dataset *ds = nullptr;
        QString field, table, key, caption;
    };
    QList<Ref> refs;
    for (const DocumentKind::Reference &h : m_kind->headerRefs)
        refs << Ref{Invalid::Part::Header, &m_header, h.field, h.table, h.key, h.caption};
    refs << Ref{Invalid::Part::Lines, &m_lines, m_kind->lineRef.field, m_kind->lineRef.table, m_kind->lineRef.key, m_kind->lineRef.caption};
    for (const DocumentKind::Reference &l : m_kind->moreLineRefs)
        refs << Ref{Invalid::Part::Lines, &m_lines, l.field, l.table, l.key, l.caption};
    if (!m_kind->csTable.isEmpty()) {
        refs << Ref{Invalid::Part::ColorSize, &m_cs, QStringLiteral("ColorNo"), QStringLiteral("JBColor"), QStringLiteral("ColorNo"), QStringLiteral("颜色")};
        refs << Ref{Invalid::Part::ColorSize, &m_cs, QStringLiteral("SizeNo"), QStringLiteral("JBSize"), QStringLiteral("SizeNo"), QStringLiteral("尺码")};
    }
    for (const Ref &ref : refs) {
        // A line key of no single table (the documents a payment settles) is not looked up.
        if (!ref.ds->hasField(ref.field) || ref.table.isEmpty())
            continue;
        QStringList keys;
        for (int r = 0; r < ref.ds->rowCount(); ++r) {
            const QString k = ref.ds->value(r, ref.field).toString();
            if (!k.isEmpty() && !keys.contains(k))
                keys << k;
        }
        if (keys.isEmpty())
            continue;
        QSet<QString> found;
        constexpr int kChunk = 200;
        for (int from = 0; from < keys.size(); from += kChunk) {
            const QStringList part = keys.mid(from, kChunk);
            Params p;
            for (const QString &k : part)
                p << k;
            const Dataset d = db().query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
                                             .arg(ref.key, ref.table, QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                         p);
            for (int r = 0; r < d.rowCount(); ++r)
                found.insert(d.value(r, 0).toString());
        }
        const QVariantMap madeAtSave =
            ref.part == Invalid::Part::Lines && ref.field == m_kind->lineRef.field ? m_options.value(kLineRefsMadeAtSave).toMap() : QVariantMap();
        for (int r = 0; r < ref.ds->rowCount(); ++r) {
            const QString k = ref.ds->value(r, ref.field).toString();
            if (k.isEmpty() || found.contains(k) || madeAtSave.contains(k))
                continue;
            int line = r;
            if (ref.part == Invalid::Part::ColorSize)
                line = lineOfSerial.value(ref.ds->value(r, QStringLiteral("SerialNo")).toString(), -1);
            const QString where = ref.part == Invalid::Part::Header || line < 0 ? QString() : lineText(line) + QStringLiteral("的");
            return {where + ref.caption + QStringLiteral("“%1”不存在！").arg(k), ref.field, ref.part, r};
        }
    }
    return {};
}

bool Document::isBlankLine(const Dataset &lines, int row) const
{
    if (lines.value(row, m_kind->lineRef.field).toString().trimmed().isEmpty())
        return true;
    for (const DocumentKind::Reference &l : m_kind->moreLineRefs)
        if (lines.hasField(l.field) && lines.value(row, l.field).toString().trimmed().isEmpty())
            return true;
    return false;
}

int Document::copyAsNew()
{
    for (Dataset *ds : {&m_header, &m_lines, &m_cs})
        if (ds->state() != Dataset::State::Browse)
            ds->post();
    Dataset header(m_header), lines(m_lines), cs(m_cs);
    const QString serialField = QStringLiteral("SerialNo");
    // Lines keep their order and are numbered 1..n; their colour x size rows follow them.
    QHash<QString, int> serialOf;
    for (int r = lines.rowCount() - 1; r >= 0; --r) {
        if (isBlankLine(lines, r)) {
            lines.moveTo(r);
            lines.deleteRow();
        }
    }
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.hasField(serialField)) {
            serialOf.insert(lines.value(r, serialField).toString(), r + 1);
            lines.setValue(r, serialField, r + 1);
        }
    }
    if (cs.hasField(serialField)) {
        for (int r = cs.rowCount() - 1; r >= 0; --r) {
            const auto it = serialOf.constFind(cs.value(r, serialField).toString());
            if (it == serialOf.constEnd()) {
                cs.moveTo(r);
                cs.deleteRow();
            } else {
                cs.setValue(r, serialField, it.value());
            }
        }
    }
    auto clear = [](Dataset &ds, const QStringList &fields, const QVariant &v) {
        for (const QString &f : fields)
            if (ds.hasField(f))
                for (int r = 0; r < ds.rowCount(); ++r)
                    ds.setValue(r, f, v);
    };
    clear(header, {QStringLiteral("CheckFlag"), QStringLiteral("RedFlag"), QStringLiteral("HasRed"), QStringLiteral("FinishFlag"),
                   QStringLiteral("StopFlag")}, 0);
    clear(header, {QStringLiteral("CheckMan"), QStringLiteral("CheckDate"), QStringLiteral("RedMan"), QStringLiteral("RedDate")}, QVariant());
    clear(header, m_kind->linkFields, QString());
    clear(header, m_kind->takenOverIds, QVariant());
    // What payments settled of the original is no part of the new document.
    if (header.hasField(QStringLiteral("PayAmount")))
        clear(header, {QStringLiteral("PayAmount"), QStringLiteral("AdjustAmount")}, 0);
    clear(lines, {QStringLiteral("InStoreQty"), QStringLiteral("ReturnQty"), QStringLiteral("OutStoreQty")}, 0);
    clear(cs, {QStringLiteral("InStoreQty"), QStringLiteral("OutStoreQty")}, 0);
    // The cost an approval found and left belongs to that approval (its un-approval puts it back):
    // the copy is approved by nobody yet.
    const QStringList keptCost{QStringLiteral("CostFound"), QStringLiteral("CostLeft")};
    clear(header, keptCost, QVariant());
    clear(lines, keptCost, QVariant());

    newDocument();
    const QString number = this->number();
    const QVariant date = m_header.hasField(QStringLiteral("OrderDate")) ? m_header.value(0, QStringLiteral("OrderDate")) : QVariant();
    m_header = header;
    m_lines = lines;
    m_cs = cs;
    if (m_header.isEmpty())
        m_header.append();
    m_header.setValue(0, m_kind->keyField, number);
    if (m_header.hasField(QStringLiteral("OrderDate")))
        m_header.setValue(0, QStringLiteral("OrderDate"), date);
    if (m_header.hasField(QStringLiteral("Operator")))
        m_header.setValue(0, QStringLiteral("Operator"), m_session.userName);
    m_state = EditState::New;
    return int(m_lines.rowCount());
}

QList<DocAction> Document::allowedActions() const
{
    if (m_state != EditState::Browse)
        return {DocAction::Save, DocAction::Cancel, DocAction::Copy};
    QList<DocAction> out{DocAction::Add};
    if (number().isEmpty())
        return out;
    out << DocAction::Copy;
    const bool red = headerFlag(QStringLiteral("RedFlag")) == 1 || headerFlag(QStringLiteral("HasRed")) == 1;
    if (headerFlag(QStringLiteral("CheckFlag")) == 1) {
        if (!red && m_kind->canRed)
            out << DocAction::Red;
        if (!red)
            out << DocAction::Unapprove;
    } else {
        out << DocAction::Edit << DocAction::Delete << DocAction::Approve;
    }
    return out;
}

void Document::reloadAfterCommit(const QString &no, bool headerOnly)
{
    // The action is done and committed; a failed re-read must not report it as failed. The
    // datasets then show nothing until the next load.
    try {
        if (headerOnly)
            loadHeader(no);
        else
            load(no);
    } catch (const DbError &) {
        m_header.clear();
        m_lines.clear();
        m_cs.clear();
        m_state = EditState::Browse;
    }
}

Dataset *Document::stampedRow(Dataset &stamped, bool headerOnly) const
{
    return headerOnly && m_selects[0].isEmpty() ? &stamped : nullptr;
}

void Document::adoptAfterCommit(const QString &number, Dataset &stamped, bool headerOnly)
{
    if (!stampedRow(stamped, headerOnly) || stamped.rowCount() != 1) {
        reloadAfterCommit(number, headerOnly);
        return;
    }
    m_header = std::move(stamped);
    m_state = EditState::Browse;
}

QString Document::logCaption() const
{
    return m_session.logCaption.isEmpty() ? m_kind->caption : m_session.logCaption;
}

void Document::writeLog(const QString &text) const
{
    if (m_session.writeLog)
        m_session.writeLog(m_kind->moduleNo, text);
}

QString Document::actionLogText(const QString &verb, const QString &caption, const QString &number, const QString &error)
{
    return error.isEmpty()
        ? verb + QLatin1Char('[') + caption + QStringLiteral(" ]完毕,单据编号为(") + number + QLatin1Char(')')
        : verb + QLatin1Char('[') + caption + QStringLiteral("]发生错误,单据编号为(") + number + QStringLiteral(",原因:") + error;
}

template <class Fn> void Document::runAction(const QString &verb, Fn &&fn)
{
    const QString no = number();
    try {
        fn();
    } catch (const UserError &e) {
        // Any refusal or failure of the action is logged once, with the engine's own reason
        // where a database failure carries one.
        const auto *db = dynamic_cast<const DbError *>(&e);
        writeLog(actionLogText(verb, logCaption(), no,
                               !db || db->kind() == DbError::Kind::Refused || db->detail().isEmpty() ? e.text() : db->detail()));
        try {
            load(no);
        } catch (const UserError &) {
            // the original error is what the user must see
        }
        throw;
    }
}

void Document::approve()
{
    const QString no = number();
    runAction(QStringLiteral("审核"), [&] {
        if (no.isEmpty())
            refuse(QStringLiteral("空单不能审核！"));
        // The status test and the writes under one lock: of two workstations approving the
        // document at once, the second finds it approved.
        const QVariantList loaded = headerValues();
        Transaction t(db());
        if (!lockAndLoadHeader(no))
            refuse(QStringLiteral("空单不能审核！"));
        const bool keepLines = linesStillStored(loaded);
        if (storedFlagSet(QStringLiteral("CheckFlag")))
            refuse(QStringLiteral("该单已审核，不能再次审核。"));
        if (m_kind->beforeApprove)
            m_kind->beforeApprove(*this);
        Dataset stamped;
        try {
            if (m_kind->approve)
                m_kind->approve(*this);
            if (m_kind->frameStamps)
                SetOrderChecked(m_session, m_kind->headerTable, no, m_session.userName, stampedRow(stamped, keepLines));
            t.commit();
        } catch (const DbError &e) {
            t.rollback();
            failAction(QStringLiteral("审核"), e);
        }
        adoptAfterCommit(no, stamped, keepLines);
    });
    writeLog(actionLogText(QStringLiteral("审核"), logCaption(), no, {}));
}

QString Document::redReverse()
{
    const QString no = number();
    QString red;
    runAction(QStringLiteral("冲红"), [&] {
        if (no.isEmpty())
            refuse(QStringLiteral("空单不能冲红！"));
        if (!m_kind->canRed)
            refuse(QStringLiteral("该单不能冲红！"));
        Transaction t(db());
        if (!lockAndLoadHeader(no))
            refuse(QStringLiteral("空单不能冲红！"));
        if (headerFlag(QStringLiteral("HasRed")) == 1 || headerFlag(QStringLiteral("RedFlag")) == 1)
            refuse(QStringLiteral("该单已冲红，不能再次冲红。"));
        if (headerFlag(QStringLiteral("CheckFlag")) != 1)
            refuse(QStringLiteral("该单未审核，不能冲红。"));
        if (m_kind->beforeRed)
            m_kind->beforeRed(*this);
        try {
            if (m_kind->redReverse)
                red = m_kind->redReverse(*this);
            if (m_kind->frameStamps)
                SetOrderHasRed(m_session, m_kind->headerTable, no);
            t.commit();
        } catch (const DbError &e) {
            t.rollback();
            failAction(QStringLiteral("冲红"), e);
        }
        reloadAfterCommit(red.isEmpty() ? no : red);
    });
    writeLog(actionLogText(QStringLiteral("冲红"), logCaption(), no, {}));
    return red;
}

void Document::unapprove()
{
    const QString no = number();
    runAction(QStringLiteral("反审核"), [&] {
        if (no.isEmpty())
            refuse(QStringLiteral("该单未审核，不能反审核。"));
        const QVariantList loaded = headerValues();
        Transaction t(db());
        if (!lockAndLoadHeader(no))
            refuse(QStringLiteral("该单未审核，不能反审核。"));
        const bool keepLines = linesStillStored(loaded);
        if (m_kind->beforeUnapprove)
            m_kind->beforeUnapprove(*this);
        if (!storedFlagSet(QStringLiteral("CheckFlag")))
            refuse(QStringLiteral("该单未审核，不能反审核。"));
        if (headerFlag(QStringLiteral("HasRed")) == 1 || headerFlag(QStringLiteral("RedFlag")) == 1)
            refuse(QStringLiteral("该单已冲红，不能反审核。"));
        Dataset stamped;
        try {
            if (m_kind->unapprove)
                m_kind->unapprove(*this);
            if (m_kind->frameStamps)
                ClearOrderChecked(m_session, m_kind->headerTable, no, stampedRow(stamped, keepLines));
            t.commit();
        } catch (const DbError &e) {
            t.rollback();
            failAction(QStringLiteral("反审核"), e);
        }
        adoptAfterCommit(no, stamped, keepLines);
    });
    writeLog(actionLogText(QStringLiteral("反审核"), logCaption(), no, {}));
}

} // namespace tavro::documents
