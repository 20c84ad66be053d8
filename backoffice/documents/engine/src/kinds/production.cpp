#include "batchinsert.h"
#include "kindsupport.h"
#include "stockdocs.h"
#include "tavro/platform/numbertext.h"

#include "tavro/documents/postings.h"
#include "tavro/database/production.h"
#include "tavro/database/quantity.h"
#include "tavro/database/stock.h"
#include "tavro/documents/linecalc.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/services/goodsline.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"

#include <QSet>
#include <optional>

namespace tavro::documents {

using namespace stock;

namespace {
namespace production_private {

double headerNumber(const Document &d, const QString &field)
{
    const Dataset &h = d.header();
    return h.isEmpty() || !h.hasField(field) ? 0 : h.value(0, field).toDouble();
}

// A plan's produced quantity by a relative update, so that orders approved at once add up.
void addPlanManuQuantity(const Session &s, const QString &planNo, double quantity)
{
    if (planNo.trimmed().isEmpty())
        return;
    s.db().exec(QStringLiteral("UPDATE SCMPlan SET ManuQuantity=%1 WHERE OrderNo=?").arg(db::quantityAddedSql(QStringLiteral("ManuQuantity"), QStringLiteral("?"))),
                Params{quantity, planNo});
}

// Adds sign x the quantities of a document's lines to column of the target rows they name (keys:
// target key column = line column, in key order), all rows in one statement from the lines summed
// per target row. lockFirst: the target rows are locked in key order first so that two documents
// on one target wait for each other (else the caller holds a lock that orders them). summed
// false: each line names a target row of its own and moves it by its own quantity. belowZero set:
// told whether a row written is left below zero, from the write itself, and written how many
// rows it wrote.
void addLineQuantities(const Session &s, const QString &target, const QString &column, const QList<QPair<QString, QString>> &keys,
                       const QString &lineTable, const QString &orderNo, int sign, bool lockFirst, bool summed = true, bool *belowZero = nullptr,
                       int *written = nullptr)
{
    Connection &c = s.db();
    QStringList lineKeys, match, order;
    for (const auto &[t, l] : keys) {
        lineKeys << QStringLiteral("l.") + l;
        match << QStringLiteral("%1.%2=x.%3").arg(target, t, l);
        order << QStringLiteral("%1.%2").arg(target, t);
    }
    const QString lk = lineKeys.join(QStringLiteral(", "));
    const QString grouped = summed ? QStringLiteral("(SELECT %1, SUM(COALESCE(l.Quantity,0)) AS Q FROM %2 l WHERE l.OrderNo=:no "
                                                    "AND COALESCE(l.GoodsNo,'')<>'' GROUP BY %1) x")
                                         .arg(lk, lineTable)
                                   : QStringLiteral("(SELECT %1, COALESCE(l.Quantity,0) AS Q FROM %2 l WHERE l.OrderNo=:no AND COALESCE(l.GoodsNo,'')<>'') x")
                                         .arg(lk, lineTable);
    const NamedParams p{{QStringLiteral("no"), orderNo}, {QStringLiteral("sg"), sign}};
    const QString lock = lockFirst ? c.driver().lockRowsClause(target) : QString();
    if (!lock.isEmpty())
        c.query(QStringLiteral("SELECT %1 FROM %2 JOIN %3 ON %4 ORDER BY %1").arg(order.join(QStringLiteral(", ")), target, grouped,
                                                                                 match.join(QStringLiteral(" AND ")))
                    + lock,
                p);
    const QString update =
        QStringLiteral("UPDATE %1 SET %2=%5 FROM %3 WHERE %4")
            .arg(target, column, grouped, match.join(QStringLiteral(" AND ")), db::quantityAddedSql(target + QLatin1Char('.') + column, QStringLiteral(":sg*x.Q")));
    if (belowZero)
        *belowZero = db::writeLeavesBelow(c, update, target, column, p, written);
    else
        c.exec(update, p);
}

// The processing-order lines a material document's lines name: their TakeQuantity. Every action
// of a material document holds the orders its lines name (their header rows, locked in key order
// before it reads what they hold), which orders the writers of their lines. Returns whether an
// order line written is left holding less than nothing; written: how many order lines it moved.
bool addManuTaken(const Session &s, const QString &lineTable, const QString &orderNo, int sign, bool shared, int *written = nullptr)
{
    bool below = false;
    addLineQuantities(s, QStringLiteral("SCManuOrderDetail"), QStringLiteral("TakeQuantity"),
                      {{QStringLiteral("OrderNo"), QStringLiteral("RelatedOrderNo")}, {QStringLiteral("SerialNo"), QStringLiteral("OrderSerialNo")}},
                      lineTable, orderNo, sign, false, shared, &below, written);
    return below;
}

// The processing orders a stock-in's lines finish: their InStoreQty.
void addManuInStore(const Session &s, const QString &orderNo, int sign)
{
    addLineQuantities(s, QStringLiteral("SCManuOrder"), QStringLiteral("InStoreQty"), {{QStringLiteral("OrderNo"), QStringLiteral("RelatedOrderNo")}},
                      QStringLiteral("SCInStoreOrderDetail"), orderNo, sign, true);
}

// A line naming a processing order that does not exist or is not approved.
Invalid unapprovedManuOrder(const Document &d)
{
    const Dataset &l = d.lines();
    if (!l.hasField(QStringLiteral("RelatedOrderNo")))
        return {};
    for (int r = 0; r < l.rowCount(); ++r) {
        const QString no = l.value(r, QStringLiteral("RelatedOrderNo")).toString().trimmed();
        if (no.isEmpty())
            continue;
        const Dataset o = d.db().query(QStringLiteral("SELECT CheckFlag FROM SCManuOrder WHERE OrderNo=?"), Params{no});
        if (o.isEmpty() || o.value(0, 0).toInt() != 1)
            return {QStringLiteral("第%1行的加工单“%2”").arg(r + 1).arg(no) + (o.isEmpty() ? QStringLiteral("不存在！") : QStringLiteral("未审核！")),
                    QStringLiteral("RelatedOrderNo"), Invalid::Part::Lines, r};
    }
    return {};
}

// What a material document's lines may name: lines of approved, unfinished processing orders of
// the header's workshop, each order line once. lines: (line number, order, order line) in line
// order; the first line that names something else gives the refusal.
struct ManuLineRef {
    int line;
    QString orderNo;
    QVariant orderSerial;
};
struct ManuLineFault {
    int line = 0;   // 1-based; 0: none
    QString text;
};
ManuLineFault manuLineFault(Connection &c, const QString &departmentNo, const QList<ManuLineRef> &lines)
{
    struct Order {
        bool exists = false, approved = false, finished = false;
        QString department;
    };
    QHash<QString, Order> orders;
    QSet<QString> named;
    for (const ManuLineRef &l : lines) {
        auto it = orders.find(l.orderNo);
        if (it == orders.end()) {
            const Dataset o = c.query(QStringLiteral("SELECT CheckFlag, InAllFlag, DepartmentNo FROM SCManuOrder WHERE OrderNo=?"), Params{l.orderNo});
            Order order;
            order.exists = !o.isEmpty();
            order.approved = order.exists && o.value(0, 0).toInt() == 1;
            order.finished = order.exists && o.value(0, 1).toInt() == 1;
            order.department = order.exists ? o.value(0, 2).toString() : QString();
            it = orders.insert(l.orderNo, order);
        }
        const QString head = QStringLiteral("第%1行的加工单“%2”").arg(l.line).arg(l.orderNo);
        if (!it->exists)
            return {l.line, head + QStringLiteral("不存在！")};
        if (!it->approved)
            return {l.line, head + QStringLiteral("未审核！")};
        if (it->finished)
            return {l.line, head + QStringLiteral("已完工！")};
        if (it->department != departmentNo)
            return {l.line, head + QStringLiteral("不是本部门车间的！")};
        const QString key = l.orderNo.toUpper() + QLatin1Char('\x1f') + l.orderSerial.toString();
        if (named.contains(key))
            return {l.line, head + QStringLiteral("已选过！")};
        named.insert(key);
    }
    return {};
}

// The lines in memory naming a processing order.
QList<ManuLineRef> manuLineRefs(const Dataset &l)
{
    QList<ManuLineRef> out;
    if (!l.hasField(QStringLiteral("RelatedOrderNo")))
        return out;
    const bool serials = l.hasField(QStringLiteral("OrderSerialNo"));
    for (int r = 0; r < l.rowCount(); ++r) {
        const QString no = l.value(r, QStringLiteral("RelatedOrderNo")).toString().trimmed();
        if (!no.isEmpty())
            out << ManuLineRef{r + 1, no, serials ? l.value(r, QStringLiteral("OrderSerialNo")) : QVariant()};
    }
    return out;
}

// The first stored line, in line order, that names something manuLineFault refuses, refused with
// its line number; read under the orders' lock.
void refuseForeignManuLine(Connection &c, const QString &lineTable, const QString &no, const QString &department)
{
    const Dataset first = c.query(
        QStringLiteral("SELECT q.N, TRIM(q.K) AS K, o.OrderNo AS O, COALESCE(o.CheckFlag,0) AS C, COALESCE(o.InAllFlag,0) AS F, "
                       "COALESCE(o.DepartmentNo,'') AS D FROM (SELECT SerialNo, RelatedOrderNo AS K, ROW_NUMBER() OVER (ORDER BY SerialNo) AS N, "
                       "ROW_NUMBER() OVER (PARTITION BY UPPER(TRIM(RelatedOrderNo)), OrderSerialNo ORDER BY SerialNo) AS R "
                       "FROM %1 WHERE OrderNo=:no AND COALESCE(GoodsNo,'')<>'') q LEFT JOIN SCManuOrder o ON o.OrderNo=TRIM(q.K) "
                       "WHERE COALESCE(TRIM(q.K),'')<>'' AND (o.OrderNo IS NULL OR COALESCE(o.CheckFlag,0)<>1 OR COALESCE(o.InAllFlag,0)=1 "
                       "OR COALESCE(o.DepartmentNo,'')<>:dept OR q.R>1) ORDER BY q.SerialNo LIMIT 1")
            .arg(lineTable),
        NamedParams{{QStringLiteral("no"), no}, {QStringLiteral("dept"), department}});
    if (first.isEmpty())
        return;
    const QString head = QStringLiteral("第%1行的加工单“%2”").arg(first.value(0, QStringLiteral("N")).toInt()).arg(first.text(QStringLiteral("K")));
    if (first.value(0, QStringLiteral("O")).isNull())
        refuse(head + QStringLiteral("不存在！"));
    if (first.value(0, QStringLiteral("C")).toInt() != 1)
        refuse(head + QStringLiteral("未审核！"));
    if (first.value(0, QStringLiteral("F")).toInt() == 1)
        refuse(head + QStringLiteral("已完工！"));
    if (first.text(QStringLiteral("D")) != department)
        refuse(head + QStringLiteral("不是本部门车间的！"));
    refuse(head + QStringLiteral("已选过！"));
}

// Where a material action refuses, the first line, in line order, that lowers a hold below zero,
// read from the stored lines under the workshop's and the orders' locks, as one row. The
// workshop's hold on material: per processing-order line its TakeQuantity (the approved takes
// less returns naming it); per goods what its approved typed lines (naming no order) took less
// what they returned. A line naming an order line moves that line's hold, a typed line the typed
// hold, each by dir x its quantity (a return's approval and a take's undo: -1), so that neither
// draws on the other and the workshop's whole hold is their sum; lines naming one order line (in
// other letters or blanks too) are compared with it together. The row: the line (SN; null: none),
// the order line it names (K, S; none: typed), its goods and what is held before (L).
Dataset materialLines(Connection &c, const QString &lineTable, const QString &no, const QString &department, int dir)
{
    const QString m = c.driver().materializedClause();
    auto held = [](const char *header, const char *sign) {
        return QStringLiteral("SELECT d.GoodsNo AS G, %2COALESCE(d.Quantity,0) AS Q FROM %1Detail d JOIN %1 h ON h.OrderNo=d.OrderNo "
                              "WHERE h.CheckFlag=1 AND COALESCE(h.DepartmentNo,'')=:dept AND d.GoodsNo IN (SELECT G FROM w) AND COALESCE(d.RelatedOrderNo,'')=''")
            .arg(QLatin1String(header), QLatin1String(sign));
    };
    const NamedParams p{{QStringLiteral("no"), no}, {QStringLiteral("dept"), department}, {QStringLiteral("dir"), dir}};
    return c.query(
        QStringLiteral("WITH m AS %1(SELECT SerialNo AS SN, GoodsNo AS G, RelatedOrderNo AS K, OrderSerialNo AS S, :dir*COALESCE(Quantity,0) AS Q "
                       "FROM %2 WHERE OrderNo=:no AND COALESCE(GoodsNo,'')<>''), "
                       "h AS %1(SELECT CASE WHEN EXISTS (SELECT 1 FROM m WHERE COALESCE(TRIM(K),'')<>'' GROUP BY UPPER(TRIM(K)), S "
                       "HAVING COUNT(*)>1) THEN 1 ELSE 0 END AS H), "
                       "a AS %1(SELECT K, S, MIN(CASE WHEN Q<0 THEN SN END) AS SN, MIN(G) AS G, SUM(Q) AS Q FROM m "
                       "WHERE COALESCE(K,'')<>'' AND (SELECT H FROM h)=1 GROUP BY K, S HAVING SUM(Q)<0 "
                       "UNION ALL SELECT K, S, SN, G, Q FROM m WHERE COALESCE(K,'')<>'' AND Q<0 AND (SELECT H FROM h)=0), "
                       "w AS %1(SELECT G, MIN(CASE WHEN Q<0 THEN SN END) AS SN, SUM(Q) AS Q FROM m WHERE COALESCE(K,'')='' GROUP BY G HAVING SUM(Q)<0), "
                       "t AS %1(SELECT G, SUM(Q) AS Q FROM (%3 UNION ALL %4) x GROUP BY G) "
                       "SELECT f.SN, f.K, f.S, f.G, f.GoodsCode, f.GoodsName, f.L FROM (SELECT 1 AS One) z "
                       "LEFT JOIN (SELECT q.SN, q.K, q.S, q.G, g.GoodsCode, g.GoodsName, q.L FROM ("
                       "SELECT a.SN, a.K, a.S, a.G, COALESCE(o.TakeQuantity,0) AS L FROM a JOIN SCManuOrderDetail o ON o.OrderNo=a.K AND o.SerialNo=a.S "
                       "WHERE %5 "
                       "UNION ALL "
                       "SELECT w.SN, NULL, NULL, w.G, COALESCE(t.Q,0) FROM w LEFT JOIN t ON t.G=w.G WHERE %6) q "
                       "LEFT JOIN JBGoods g ON g.GoodsNo=q.G ORDER BY q.SN, CASE WHEN q.K IS NULL THEN 1 ELSE 0 END LIMIT 1) f ON 1=1")
            .arg(m, lineTable, held("SCTakeMaterial", ""), held("SCReturnMaterial", "-"),
                 db::belowZeroQuantitySql(QStringLiteral("COALESCE(o.TakeQuantity,0)+a.Q")), db::belowZeroQuantitySql(QStringLiteral("COALESCE(t.Q,0)+w.Q"))),
        p);
}

// The document's workshop, locked by every material action before the orders its lines name, so
// that two actions on the same material wait for each other.
void lockWorkshop(Document &d)
{
    Connection &c = d.db();
    const QString lock = c.driver().lockRowsClause();
    if (!lock.isEmpty())
        c.query(QStringLiteral("SELECT DepartmentNo FROM JBDepartMent WHERE DepartmentNo=?") + lock,
                Params{headerText(d, QStringLiteral("DepartmentNo")).trimmed()});
}

// A material document's action that moves what the workshop holds by dir x its lines (see
// materialLines) is refused where that would fall below zero: an approval as returning more than
// is held, an un-approval or red reversal (verb) naming the approved return to undo first. Reads
// the first line, in line order, that would, order lines' and typed holds alike; returns if none.
void refuseBelowTaken(Document &d, int dir, const QString &verb)
{
    Connection &c = d.db();
    const QString department = headerText(d, QStringLiteral("DepartmentNo")).trimmed();
    const Dataset first = materialLines(c, d.kind().lineTable, d.number(), department, dir);
    if (first.value(0, QStringLiteral("SN")).isNull())
        return;
    const QString order = first.text(QStringLiteral("K"));
    if (verb.isEmpty()) {
        const QString holder = order.isEmpty() ? QStringLiteral("本部门车间") : QStringLiteral("加工单“%1”").arg(order);
        refuse(QStringLiteral("商品\"[%1]%2\" 的退料数量超过了%3已领料未退料的数量（%4），不能审核！")
                   .arg(first.text(QStringLiteral("GoodsCode")), first.text(QStringLiteral("GoodsName")), holder,
                        numberToText(qMax(0.0, first.toDouble(QStringLiteral("L"))))));
    }
    // The latest return still standing that brought back material of that order line (or of the
    // goods by a typed line).
    const QString standing = QStringLiteral("SELECT MAX(h.OrderNo) FROM SCReturnMaterial h JOIN SCReturnMaterialDetail d ON d.OrderNo=h.OrderNo "
                                            "WHERE h.CheckFlag=1 AND COALESCE(h.RedFlag,0)<>1 AND COALESCE(h.HasRed,0)<>1 AND h.OrderNo<>:no AND ");
    const QString ret = order.isEmpty()
        ? c.scalar(standing + QStringLiteral("COALESCE(h.DepartmentNo,'')=:dept AND d.GoodsNo=:g AND COALESCE(d.RelatedOrderNo,'')=''"),
                   NamedParams{{QStringLiteral("no"), d.number()}, {QStringLiteral("dept"), department}, {QStringLiteral("g"), first.value(0, QStringLiteral("G"))}})
              .toString()
        : c.scalar(standing + QStringLiteral("d.RelatedOrderNo=:k AND d.OrderSerialNo=:s"),
                   NamedParams{{QStringLiteral("no"), d.number()}, {QStringLiteral("k"), order}, {QStringLiteral("s"), first.value(0, QStringLiteral("S"))}})
              .toString();
    refuse(QStringLiteral("该单的领料已有退料，请先%1对应的退料单《%2》！").arg(verb, ret));
}

// What a material action (verb: see refuseBelowTaken) checks before it posts, and the hold it
// moves by dir x its lines. An approval (verb empty) first refuses lines naming what they may
// not: approval holds the processing orders the stored lines name until it ends, so an order
// cannot be un-approved or finished between the check and the posting. Where a typed line lowers
// a hold, the lines are compared with the holds (refuseBelowTaken); the order lines' holds are
// then moved, and the update tells whether one fell below zero. The caller holds the workshop
// (lockWorkshop); the orders the lines name are locked here. What is asked of the stored lines
// first is one row, in one pass over them, without a temporary table:
// - N: how many lines name an order line;
// - F (at approval): a line names an order that is missing, unapproved, finished or of another
//   workshop; each order the lines name is looked up once;
// - W: a typed line lowers the workshop's typed hold.
// Whether two lines name one order line (in other letters or blanks too) takes a sort of the
// lines, and is asked only where the answer counts: before a typed line's refusal, and where the
// holds' update, moving each order line by the one line naming it, moved fewer order lines than N
// (a line naming an order line twice, in other letters, or one that does not exist). The approval
// refuses such lines; an un-approval or red reversal takes the update back to its savepoint and
// moves the order lines by the lines summed per order line.
void moveMaterialHolds(Document &d, int dir, const QString &verb)
{
    Connection &c = d.db();
    const QString lineTable = d.kind().lineTable;
    const QString no = d.number();
    const QString department = headerText(d, QStringLiteral("DepartmentNo"));
    kinds::lockSourcesOfLines(c, QStringLiteral("SCManuOrder"), lineTable, no);
    const bool approval = verb.isEmpty();
    const QString lines = QStringLiteral("FROM %1 WHERE OrderNo=:no AND COALESCE(GoodsNo,'')<>''").arg(lineTable);
    // Where every line names the same order (as one usually does) that order is looked up once;
    // else each order the lines name, once.
    const QString foreign = approval
        ? QStringLiteral("CASE WHEN a.K1 IS NULL THEN 0 WHEN a.K1=a.K2 THEN CASE WHEN EXISTS (SELECT 1 FROM SCManuOrder o WHERE o.OrderNo=TRIM(a.K1) "
                         "AND COALESCE(o.CheckFlag,0)=1 AND COALESCE(o.InAllFlag,0)<>1 AND COALESCE(o.DepartmentNo,'')=:ldept) THEN 0 ELSE 1 END "
                         "WHEN EXISTS (SELECT 1 FROM (SELECT DISTINCT TRIM(RelatedOrderNo) AS K %1 AND COALESCE(TRIM(RelatedOrderNo),'')<>'') n "
                         "LEFT JOIN SCManuOrder o ON o.OrderNo=n.K WHERE o.OrderNo IS NULL OR COALESCE(o.CheckFlag,0)<>1 OR COALESCE(o.InAllFlag,0)=1 "
                         "OR COALESCE(o.DepartmentNo,'')<>:ldept) THEN 1 ELSE 0 END")
              .arg(lines)
        : QStringLiteral("0");
    NamedParams p{{QStringLiteral("no"), no}, {QStringLiteral("dir"), dir}};
    if (approval)
        p.insert(QStringLiteral("ldept"), department);
    // N counts a line whose order is blanks too: it moves nothing, and the count tells so.
    const QString named = approval ? QStringLiteral(", MIN(CASE WHEN COALESCE(TRIM(RelatedOrderNo),'')<>'' THEN RelatedOrderNo END) AS K1, "
                                                    "MAX(CASE WHEN COALESCE(TRIM(RelatedOrderNo),'')<>'' THEN RelatedOrderNo END) AS K2")
                                   : QString();
    const Dataset asked = c.query(QStringLiteral("SELECT a.N, a.W, %2 AS F FROM (SELECT COUNT(CASE WHEN COALESCE(RelatedOrderNo,'')<>'' THEN 1 END) AS N, "
                                                 "MAX(CASE WHEN COALESCE(RelatedOrderNo,'')='' AND :dir*COALESCE(Quantity,0)<0 THEN 1 ELSE 0 END) AS W%3 %1) a")
                                      .arg(lines, foreign, named),
                                  p);
    const auto twoOnOneOrderLine = [&] {
        return c.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 %1 AND COALESCE(TRIM(RelatedOrderNo),'')<>'' "
                                       "GROUP BY UPPER(TRIM(RelatedOrderNo)), OrderSerialNo HAVING COUNT(*)>1) THEN 1 ELSE 0 END")
                            .arg(lines),
                        NamedParams{{QStringLiteral("no"), no}})
                   .toInt()
            == 1;
    };
    // The first line naming a foreign order or an order line named before is refused.
    if (approval && asked.toInt(QStringLiteral("F")) == 1)
        refuseForeignManuLine(c, lineTable, no, department);
    // A typed line's hold has no row of its own to tell; an order line's before it may be the first.
    if (asked.toInt(QStringLiteral("W")) == 1) {
        if (approval && twoOnOneOrderLine())
            refuseForeignManuLine(c, lineTable, no, department);
        refuseBelowTaken(d, dir, verb);
    }
    std::optional<Transaction> undo;
    if (!approval)
        undo.emplace(c);
    int moved = 0;
    bool shared = false;
    bool below = addManuTaken(d.session(), lineTable, no, dir, false, &moved);
    if (moved != asked.toInt(QStringLiteral("N")) && twoOnOneOrderLine()) {
        // The approval's refusal names the second line on that order line (grouped as here).
        if (approval)
            refuseForeignManuLine(c, lineTable, no, department);
        if (undo) {
            undo->rollback();
            undo.reset();
        }
        shared = true;
        below = addManuTaken(d.session(), lineTable, no, dir, true);
    }
    if (undo)
        undo->commit();
    if (!below)
        return;
    // An order line is left holding less than nothing: taken back, the lines are compared with
    // what was held before to name the first that takes a hold below zero. None does where a hold
    // already below zero was only raised.
    addManuTaken(d.session(), lineTable, no, -dir, shared);
    refuseBelowTaken(d, dir, verb);
    addManuTaken(d.session(), lineTable, no, dir, shared);
}

// The stock-in's lines name existing, approved processing orders: read from the stored lines
// under the orders' lock, so that an order cannot be taken back between the check and the
// posting. The first line naming anything else, in line order.
void refuseUnapprovedManuOrders(Document &d)
{
    Connection &c = d.db();
    const QString lines = d.kind().lineTable;
    kinds::lockSourcesOfLines(c, QStringLiteral("SCManuOrder"), lines, d.number());
    const Dataset first = c.query(QStringLiteral("SELECT q.N, q.K, o.OrderNo FROM (SELECT SerialNo, TRIM(RelatedOrderNo) AS K, "
                                                 "ROW_NUMBER() OVER (ORDER BY SerialNo) AS N FROM %1 WHERE OrderNo=? AND COALESCE(GoodsNo,'')<>'') q "
                                                 "LEFT JOIN SCManuOrder o ON o.OrderNo=q.K WHERE COALESCE(q.K,'')<>'' "
                                                 "AND (o.OrderNo IS NULL OR COALESCE(o.CheckFlag,0)<>1) ORDER BY q.SerialNo LIMIT 1")
                                      .arg(lines),
                                  Params{d.number()});
    if (first.isEmpty())
        return;
    refuse(QStringLiteral("第%1行的加工单“%2”").arg(first.value(0, 0).toInt()).arg(first.text(QStringLiteral("K")))
           + (first.value(0, 2).isNull() ? QStringLiteral("不存在！") : QStringLiteral("未审核！")));
}

// An approved stock-in, take or return naming the processing order no (one not in red first, the
// latest), as "生产入库单《X》": the order must stay approved and stored while it stands.
QString documentNaming(Connection &c, const QString &no)
{
    static const char *const kinds[][2] = {{"SCInStoreOrder", "生产入库单"}, {"SCTakeMaterial", "领料单"}, {"SCReturnMaterial", "退料单"}};
    for (const auto &[table, caption] : kinds) {
        const QString found = c.scalar(QStringLiteral("SELECT h.OrderNo FROM %1 h WHERE h.CheckFlag=1 AND EXISTS (SELECT 1 FROM %1Detail d "
                                                      "WHERE d.OrderNo=h.OrderNo AND d.RelatedOrderNo=?) ORDER BY COALESCE(h.RedFlag,0), h.OrderNo DESC LIMIT 1")
                                           .arg(QLatin1String(table)),
                                       Params{no})
                                  .toString();
        if (!found.isEmpty())
            return QString::fromUtf8(caption) + QStringLiteral("《") + found + QStringLiteral("》");
    }
    return {};
}

const DocumentKind::Reference kGoodsRef{QStringLiteral("GoodsNo"), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), QStringLiteral("商品")};
const DocumentKind::Reference kDepartmentRef{QStringLiteral("DepartmentNo"), QStringLiteral("JBDepartMent"), QStringLiteral("DepartmentNo"),
                                             QStringLiteral("部门车间")};
const DocumentKind::Reference kEmployeeRef{QStringLiteral("EmployeeNo"), QStringLiteral("JBEmployee"), QStringLiteral("EmployeeNo"),
                                           QStringLiteral("生产工人")};

// The material take (take true) or return: the same document with mirrored postings. Approval
// takes (sign +1) from the store and adds to the processing-order lines' TakeQuantity; a return
// does the opposite.
DocumentKind materialKind(bool take)
{
    StockDoc sd = take ? describe("SCTakeMaterial", "frmSCTakeMaterial", "领料单", "TfrmSCTakeMaterial", "TfrmSelectSCTakeMaterial",
                                  "SelectSCTakeMaterial", "SelectSCTakeMaterialDetail")
                       : describe("SCReturnMaterial", "frmReturnMaterial", "退料单", "TfrmReturnMaterial", "TfrmSelectReturnMaterial",
                                  "SelectReturnMaterial", "SelectReturnMaterialDetail");
    sd.footer = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity")};
    DocumentKind k = makeStockKind(sd);
    k.headerRefs[1].caption = QStringLiteral("部门车间");
    k.headerRefs[2].caption = take ? QStringLiteral("领料人") : QStringLiteral("退料人");
    // The window stamps the approval itself: no stock procedure does it for these documents.
    k.frameStamps = true;
    // Approval and un-approval post from the lines and write none of them.
    k.actionsKeepLines = true;
    k.validate = [](const Document &d) -> Invalid {
        Invalid i = validatePlain(d, QStringLiteral("仓库不能为空！ "));
        if (i.failed())
            return i;
        if (isBlank(d.header(), QStringLiteral("DepartmentNo")))
            return {QStringLiteral("部门车间不能为空！ "), QStringLiteral("DepartmentNo")};
        i = noLines(d);
        if (i.failed())
            return i;
        const ManuLineFault fault = manuLineFault(d.db(), headerText(d, QStringLiteral("DepartmentNo")), manuLineRefs(d.lines()));
        if (fault.line == 0)
            return {};
        return {fault.text, QStringLiteral("RelatedOrderNo"), Invalid::Part::Lines, fault.line - 1};
    };
    const int out = take ? 1 : -1;   // +1: the approval issues from the store
    // The workshop is locked before the orders by every action that moves what it holds; the
    // checks move the order lines' holds (a refusal there is the action's own, before it posts).
    const auto check = [out](Document &d, int dir, const QString &verb) {
        lockWorkshop(d);
        moveMaterialHolds(d, dir * out, verb);
    };
    k.beforeApprove = [check](Document &d) { check(d, 1, {}); };
    k.beforeUnapprove = [check](Document &d) {
        // Runs before the status test: only an approved document standing undoes anything.
        if (d.headerFlag(QStringLiteral("CheckFlag")) != 1 || d.headerFlag(QStringLiteral("HasRed")) == 1 || d.headerFlag(QStringLiteral("RedFlag")) == 1)
            return;
        check(d, -1, QStringLiteral("反审核"));
    };
    k.beforeRed = [check](Document &d) { check(d, -1, QStringLiteral("冲红")); };
    // The checks before it have just read the lines.
    auto post = [out](Document &d, const QString &no, int sign) {
        postLines(d.session(), d.kind(), no, headerText(d, QStringLiteral("StoreNo")), -out * sign, false, QStringLiteral("Price"), true);
    };
    k.approve = [post](Document &d) { post(d, d.number(), 1); };
    k.unapprove = [post](Document &d) { post(d, d.number(), -1); };
    k.redReverse = [post](Document &d) {
        const QString red = makeRedCopy(d, {QStringLiteral("CKAmount")}, {QStringLiteral("Quantity"), QStringLiteral("CKAmount")});
        // The negated copy posted as an approval undoes the document's stock; its holds moved back
        // with the checks.
        post(d, red, 1);
        return red;
    };
    return k;
}

} // namespace production_private
} // namespace

const DocumentKind &masterPlanKind()
{
    using namespace production_private;
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.moduleNo = QStringLiteral("frmSCMPlan");
        k.offersCopy = false;
        k.caption = QStringLiteral("主生产计划单");
        k.formClass = QStringLiteral("TfrmSCMPlan");
        k.pickerClass = QStringLiteral("TfrmSelectSCMPlan");
        k.pickerSql = QStringLiteral("SQLSelectSCMPlan");
        k.headerTable = QStringLiteral("SCMPlan");
        k.billName = QStringLiteral("SCMPlan");
        k.mainSql = QStringLiteral("SQLSCMPlan");
        k.headerRefs = {kGoodsRef};
        k.numberAlways = true;
        // A plan posts nothing: there is nothing a red copy could undo.
        k.canRed = false;
        k.validate = [](const Document &d) -> Invalid {
            const Dataset &h = d.header();
            if (isBlank(h, QStringLiteral("OrderDate")))
                return {QStringLiteral("开单日期不能为空！"), QStringLiteral("OrderDate")};
            if (isBlank(h, QStringLiteral("GoodsNo")))
                return {QStringLiteral("拆卸商品不能为空！ "), QStringLiteral("GoodsName")};
            if (isBlank(h, QStringLiteral("FinishDate")))
                return {QStringLiteral("计划完工日期不能为空！ "), QStringLiteral("FinishDate")};
            if (isBlank(h, QStringLiteral("Quantity")))
                return {QStringLiteral("计划数量不能为空！ "), QStringLiteral("Quantity")};
            return {};
        };
        k.beforeUnapprove = [](Document &d) {
            // Processing orders taken back in parts leave no hair: 0.1 + 0.2 put in, both back, is none.
            if (!db::QuantityIsZero(headerNumber(d, QStringLiteral("ManuQuantity"))))
                refuse(QStringLiteral("该单已加工，不能反审核！"));
        };
        return k;
    }();
    return kind;
}

const DocumentKind &manuOrderKind()
{
    using namespace production_private;
    static const DocumentKind kind = [] {
        DocumentKind k;
        k.moduleNo = QStringLiteral("frmSCManuOrder");
        k.offersCopy = false;
        k.caption = QStringLiteral("生产单");
        k.formClass = QStringLiteral("TfrmSCManuOrder");
        k.pickerClass = QStringLiteral("TfrmSelectSCManu");
        k.pickerSql = QStringLiteral("SQLSelectSCManuOrder");
        k.pickerDetailSql = QStringLiteral("SQLSelectSCManuOrderDetail");
        k.costFields = {QStringLiteral("CKPrice"), QStringLiteral("CKAmount")};
        k.headerTable = QStringLiteral("SCManuOrder");
        k.lineTable = QStringLiteral("SCManuOrderDetail");
        k.billName = QStringLiteral("SCManuOrder");
        k.mainSql = QStringLiteral("SQLSCManuOrder");
        k.detailSql = QStringLiteral("SQLSCManuOrderDetail");
        k.footerFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity")};
        k.headerRefs = {kDepartmentRef, kEmployeeRef, kGoodsRef};
        k.numberAlways = true;
        // Its approval moves no stock: a red copy would undo nothing.
        k.canRed = false;
        k.validate = [](const Document &d) -> Invalid {
            const Dataset &h = d.header();
            if (Invalid i = kinds::firstBlank(h, {{"OrderDate", "开单日期不能为空！"},
                                             {"DepartmentNo", "组部门车间不能为空！ "},
                                             {"GoodsNo", "商品不能为空！ "},
                                             {"Quantity", "生产数量不能为空！ "},
                                             {"BeginDate", "开工日期不能为空！"},
                                             {"EndDate", "完工日期不能为空！"}});
                i.failed())
                return i;
            if (h.value(0, QStringLiteral("BeginDate")).toDateTime() > h.value(0, QStringLiteral("EndDate")).toDateTime())
                return {QStringLiteral("开工日期不能大于完工日期！"), QStringLiteral("EndDate")};
            return {};
        };
        // An order cut from a plan takes what the plan still has: read under the plan's lock, so
        // that orders of one plan approved at once take it one after the other.
        k.beforeApprove = [](Document &d) {
            const QString plan = headerText(d, QStringLiteral("MPlanOrderNo")).trimmed();
            if (plan.isEmpty())
                return;
            Connection &c = d.db();
            const Dataset p = c.query(QStringLiteral("SELECT CheckFlag, StopFlag, COALESCE(Quantity,0)-COALESCE(ManuQuantity,0) FROM SCMPlan "
                                                     "WHERE OrderNo=?")
                                          + c.driver().lockRowsClause(),
                                      Params{plan});
            const QString head = QStringLiteral("主生产计划单“%1”").arg(plan);
            if (p.isEmpty())
                refuse(head + QStringLiteral("不存在！"));
            if (p.value(0, 0).toInt() != 1)
                refuse(head + QStringLiteral("未审核！"));
            if (p.value(0, 1).toInt() == 1)
                refuse(head + QStringLiteral("已停止！"));
            const double left = p.value(0, 2).toDouble();
            const double wanted = headerNumber(d, QStringLiteral("Quantity"));
            if (db::BelowZeroQuantity(left - wanted))
                refuse(head + QStringLiteral("只剩%1未加工，不能加工%2！").arg(numberToText(left), numberToText(wanted)));
        };
        k.approve = [](Document &d) {
            addPlanManuQuantity(d.session(), headerText(d, QStringLiteral("MPlanOrderNo")), headerNumber(d, QStringLiteral("Quantity")));
        };
        k.beforeUnapprove = [](Document &d) {
            // Stock-ins taken back in parts leave no hair: 0.1 + 0.2 in, both back, is none.
            if (!db::QuantityIsZero(headerNumber(d, QStringLiteral("InStoreQty"))))
                refuse(QStringLiteral("该单入库，不能反审核！"));
            // Documents in red net to nothing, yet still name the order.
            if (d.headerFlag(QStringLiteral("CheckFlag")) != 1)
                return;
            const QString by = documentNaming(d.db(), d.number());
            if (!by.isEmpty())
                refuse(QStringLiteral("该单已有%1，不能反审核！").arg(by));
        };
        k.beforeDelete = [](Document &d) {
            const QString by = documentNaming(d.db(), d.number());
            if (!by.isEmpty())
                refuse(QStringLiteral("该单已有%1，不能删除！").arg(by));
        };
        k.unapprove = [](Document &d) {
            const Session &s = d.session();
            addPlanManuQuantity(s, headerText(d, QStringLiteral("MPlanOrderNo")), -headerNumber(d, QStringLiteral("Quantity")));
            UpdateOrderField(s, QStringLiteral("SCManuOrder"), d.number(), QStringLiteral("InAllFlag"), QStringLiteral("0"));
        };
        return k;
    }();
    return kind;
}

const DocumentKind &takeMaterialKind()
{
    using namespace production_private;
    static const DocumentKind kind = materialKind(true);
    return kind;
}

const DocumentKind &returnMaterialKind()
{
    using namespace production_private;
    static const DocumentKind kind = materialKind(false);
    return kind;
}

const DocumentKind &inStoreKind()
{
    using namespace production_private;
    static const DocumentKind kind = [] {
        StockDoc sd = describe("SCInStoreOrder", "frmSCInStoreOrder", "生产验收入库单", "TfrmSCInStoreOrder", "TfrmSelectSCInstore",
                               "SQLSelectSCInStore", "SQLSelectSCInStoreDetail");
        sd.sums = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}, {QStringLiteral("Quantity"), QStringLiteral("Quantity")}};
        sd.negHeader = {QStringLiteral("CKAmount"), QStringLiteral("Quantity")};
        DocumentKind k = makeStockKind(sd);
        k.headerRefs[1].caption = QStringLiteral("部门车间");
        k.headerRefs[2].caption = QStringLiteral("经手人");
        k.validate = [](const Document &d) -> Invalid {
            Invalid i = validatePlain(d, QStringLiteral("仓库不能为空！ "));
            if (i.failed())
                return i;
            i = noLines(d);
            return i.failed() ? i : unapprovedManuOrder(d);
        };
        k.beforeApprove = refuseUnapprovedManuOrders;
        // P_UpdateCKStock books the goods at CKPrice, recomputes the cost and stamps the approval.
        k.approve = [](Document &d) {
            const Session &s = d.session();
            ExecUpdateCKStock(s, d.number(), QStringLiteral("SCInStoreOrder"), 0, 1, 4, 0, s.userName, db::CostStep::Approval);
            addManuInStore(s, d.number(), 1);
        };
        k.unapprove = [](Document &d) {
            const Session &s = d.session();
            ExecUpdateCKStock(s, d.number(), QStringLiteral("SCInStoreOrder"), 1, 1, 4, 1, s.userName, db::CostStep::Unapproval);
            addManuInStore(s, d.number(), -1);
        };
        k.redReverse = [](Document &d) {
            const Session &s = d.session();
            const QString red = makeRedCopy(d, {QStringLiteral("CKAmount"), QStringLiteral("Quantity")},
                                            {QStringLiteral("Quantity"), QStringLiteral("CKAmount")});
            // The negative quantities received at their cost take the goods and their cost out.
            postLines(s, d.kind(), red, headerText(d, QStringLiteral("StoreNo")), 1, true, QStringLiteral("CKPrice"));
            addManuInStore(s, red, 1);
            SetOrderHasRed(s, d.kind().headerTable, d.number());
            return red;
        };
        return k;
    }();
    return kind;
}

void FinishManuOrder(const Session &s, const QString &orderNo)
{
    Connection &c = s.db();
    Transaction t(c);
    const Dataset h = c.query(QStringLiteral("SELECT CheckFlag, InAllFlag FROM SCManuOrder WHERE OrderNo=?") + c.driver().lockRowsClause(),
                              Params{orderNo});
    if (h.isEmpty() || h.value(0, 0).toInt() != 1)
        refuse(QStringLiteral("该单未审核，不能完工！"));
    if (h.value(0, 1).toInt() == 1)
        refuse(QStringLiteral("该单已完工，不需再完工！"));
    c.exec(QStringLiteral("UPDATE SCManuOrder SET InAllFlag=1 WHERE OrderNo=?"), Params{orderNo});
    t.commit();
}

Dataset BomComponents(Connection &conn, const QString &goodsNo)
{
    return conn.query(QStringLiteral("SELECT a.CGoodsNo AS GoodsNo, b.GoodsCode, b.GoodsName, b.BarCode, b.Model, b.BaseUnit, "
                                     "COALESCE(b.CostPrice,0) AS CostPrice, a.Quantity FROM JBGoodsCombine a "
                                     "LEFT JOIN JBGoods b ON a.CGoodsNo=b.GoodsNo WHERE a.GoodsNo=? ORDER BY a.CGoodsNo"),
                      Params{goodsNo});
}

void ScaleMaterialLines(Dataset &lines, double oldQty, double newQty)
{
    // A header quantity of nothing at the quantity precision is nothing to scale from: a hair
    // there would blow the lines typed since up by 1e16.
    if (db::QuantityIsZero(oldQty))
        return;
    const bool amounts = lines.hasField(QStringLiteral("CKAmount")) && lines.hasField(QStringLiteral("CKPrice"));
    const QString key = lines.hasField(QStringLiteral("GoodsCode")) ? QStringLiteral("GoodsCode") : QStringLiteral("GoodsNo");
    lines.suspendHandlers();
    for (int r = 0; r < lines.rowCount(); ++r) {
        if (lines.value(r, key).toString().isEmpty())
            continue;
        const double q = db::OnQuantityGrid(newQty * (lines.value(r, QStringLiteral("Quantity")).toDouble() / oldQty));
        lines.setValue(r, QStringLiteral("Quantity"), q);
        if (amounts)
            lines.setValue(r, QStringLiteral("CKAmount"), q * lines.value(r, QStringLiteral("CKPrice")).toDouble());
        services::UnitQuantityAtLineRate(lines, r);
    }
    lines.resumeHandlers();
}

PlanProposal ProposeFromPlan(Connection &conn, const QString &planNo)
{
    using namespace production_private;
    const Dataset p = conn.query(QStringLiteral("SELECT a.GoodsNo, b.GoodsName, a.FinishDate, %1 AS Quantity "
                                                "FROM SCMPlan a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo WHERE a.OrderNo=?")
                                     .arg(db::quantityOnGridSql(QStringLiteral("COALESCE(a.Quantity,0)-COALESCE(a.ManuQuantity,0)"))),
                                 Params{planNo});
    PlanProposal out;
    if (p.isEmpty())
        return out;
    out.goodsNo = p.value(0, 0).toString();
    out.goodsName = p.value(0, 1).toString();
    out.finishDate = p.value(0, 2);
    out.quantity = p.value(0, 3).toDouble();
    return out;
}

Dataset ManuOrderMaterialLines(Connection &conn, const QString &manuOrderNo, bool forReturn)
{
    // What is left to take is a difference of typed figures: on the quantity grid, 0.3 less 0.1
    // proposes 0.2, as every proposal of an open quantity does.
    const QString qty = forReturn ? QStringLiteral("COALESCE(a.TakeQuantity,0)")
                                  : db::quantityOnGridSql(QStringLiteral("COALESCE(a.Quantity,0)-COALESCE(a.TakeQuantity,0)"));
    return conn.query(QStringLiteral("SELECT a.OrderNo, a.SerialNo, a.GoodsNo, %1 AS Quantity, b.BarCode, b.GoodsCode, b.GoodsName, b.Model, "
                                     "COALESCE(b.CostPrice,0) AS CostPrice, b.BaseUnit FROM SCManuOrderDetail a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo WHERE a.OrderNo=? "
                                     "ORDER BY a.SerialNo")
                          .arg(qty),
                      Params{manuOrderNo});
}

} // namespace tavro::documents

namespace tavro::documents {

namespace {
namespace production_private {

QString goodsName(Connection &conn, const QString &goodsNo)
{
    return conn.scalar(QStringLiteral("SELECT GoodsName FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo}).toString();
}

} // namespace production_private
} // namespace

void FillBomScratch(Connection &conn, const QList<BomNode> &nodes)
{
    // Each workstation keeps its own rows.
    conn.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS AA (GoodsNo VARCHAR(20), L VARCHAR(20))"));
    Transaction t(conn);
    conn.exec(QStringLiteral("DELETE FROM AA"));
    QList<Params> rows;
    rows.reserve(nodes.size());
    for (const BomNode &n : nodes)
        rows << Params{n.goodsNo, n.depth == 0 ? QStringLiteral("0") + QString::number(n.position) : QString::number(n.position)};
    insertBatched(conn, QStringLiteral("AA (GoodsNo, L)"), rows);
    t.commit();
}

QString BomCycleComponent(Connection &conn, const QString &parentNo, const QStringList &components)
{
    const QHash<QString, QList<BomNode>> boms = db::StoredBoms(conn);
    for (const QString &c : components) {
        // Does c, through the stored bills, reach the parent?
        QStringList todo{c};
        QSet<QString> seen;
        while (!todo.isEmpty()) {
            const QString g = todo.takeLast();
            if (g == parentNo)
                return c;
            if (seen.contains(g))
                continue;
            seen.insert(g);
            for (const BomNode &n : boms.value(g))
                todo << n.goodsNo;
        }
    }
    return {};
}

void SaveBom(Connection &conn, const QString &parentNo, const QList<BomLine> &lines)
{
    using namespace production_private;
    QStringList components;
    for (const BomLine &l : lines) {
        if (components.contains(l.componentNo))
            throw DbError(QStringLiteral("商品") + goodsName(conn, l.componentNo) + QStringLiteral(" 已存在！"), DbError::Kind::Refused);
        components << l.componentNo;
    }
    Transaction t(conn);
    const QString cycle = BomCycleComponent(conn, parentNo, components);
    if (!cycle.isEmpty())
        throw DbError(QStringLiteral("商品“%1”已包含本商品，不能作为它的物料！").arg(goodsName(conn, cycle)), DbError::Kind::Refused);
    conn.exec(QStringLiteral("DELETE FROM JBGoodsCombine WHERE GoodsNo=?"), Params{parentNo});
    Connection::Statement ins(conn, QStringLiteral("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) VALUES (?, ?, ?, ?)"));
    for (const BomLine &l : lines)
        ins.exec(Params{parentNo, l.componentNo, l.quantity, l.loseRate.isNull() || l.loseRate.toString().isEmpty() ? QVariant() : QVariant(l.loseRate.toDouble())});
    if (!lines.isEmpty())
        conn.exec(QStringLiteral("UPDATE JBGoods SET CombineFlag=1 WHERE GoodsNo=?"), Params{parentNo});
    t.commit();
}

} // namespace tavro::documents
