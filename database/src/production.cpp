/*
 * Turns the stored one-level goods combinations into a flat, depth-first list of nodes with
 * accumulated quantities. StoredBoms loads all combinations at once, keyed by parent, and
 * ExpandBom picks the matching roots and walks that hash in memory without a query per node. The
 * walk runs twice, first to count and then to fill, and both passes share the rule that a
 * component already on the path from the root is listed but not entered.
 */
#include "tavro/database/production.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/sqltext.h"

namespace tavro::db {

namespace {

// How many nodes the expansion below goodsNo holds, so that the list is allocated once.
qsizetype countBelow(const QHash<QString, QList<BomNode>> &boms, const QString &goodsNo, QStringList &path)
{
    // goodsNo may refer to an element of path, as in the call from ExpandBom, so it is used here
    // before path grows and not afterwards.
    const auto it = boms.constFind(goodsNo);
    if (it == boms.constEnd())
        return 0;
    qsizetype n = 0;
    for (const BomNode &c : it.value()) {
        ++n;
        // Must stop where expandNode stops, or the reserved size no longer fits the list.
        if (path.contains(c.goodsNo))
            continue;
        path << c.goodsNo;
        n += countBelow(boms, c.goodsNo, path);
        path.removeLast();
    }
    return n;
}

// Appends the components of goodsNo below a node of the given depth and need, depth first.
void expandNode(const QHash<QString, QList<BomNode>> &boms, const QString &goodsNo, int depth, double need, QStringList &path,
                QList<BomNode> &out)
{
    const auto it = boms.constFind(goodsNo);
    if (it == boms.constEnd())
        return;
    const QList<BomNode> &components = it.value();
    for (qsizetype i = 0; i < components.size(); ++i) {
        out.append(components.at(i));
        BomNode &n = out.last();
        n.depth = depth + 1;
        n.position = int(i) + 1;
        // Needs multiply down the tree: 2 of a part per root and 3 of a screw per part make 6
        // screws.
        n.totalQuantity = need * n.quantity;
        // path holds just the ancestors, so a component used in two branches is no cycle. Not
        // entering a repeated ancestor is what ends the recursion on looped data.
        n.cycle = path.contains(n.goodsNo);
        if (n.cycle)
            continue;
        // n refers into out, which the expansion below grows.
        const QString child = n.goodsNo;
        const double childNeed = n.totalQuantity;
        path << child;
        expandNode(boms, child, depth + 1, childNeed, path, out);
        path.removeLast();
    }
}

} // namespace

QHash<QString, QList<BomNode>> StoredBoms(Connection &conn)
{
    // The values are read by column index below, so the order of this SELECT matters. Its sorting
    // also fixes the sibling positions, and the LEFT JOIN keeps components without a JBGoods row.
    const Dataset d = conn.query(QStringLiteral("SELECT a.GoodsNo, a.CGoodsNo, a.Quantity, b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit, a.LoseRate "
                                                "FROM JBGoodsCombine a LEFT JOIN JBGoods b ON a.CGoodsNo=b.GoodsNo ORDER BY a.GoodsNo, a.CGoodsNo"));
    QHash<QString, QList<BomNode>> out;
    for (int r = 0; r < d.rowCount(); ++r) {
        BomNode n;
        n.parentNo = d.value(r, 0).toString();
        n.goodsNo = d.value(r, 1).toString();
        n.quantity = d.value(r, 2).toDouble();
        n.goodsCode = d.value(r, 3).toString();
        n.goodsName = d.value(r, 4).toString();
        n.model = d.value(r, 5).toString();
        n.baseUnit = d.value(r, 6).toString();
        n.loseRate = d.value(r, 7).toDouble();
        out[n.parentNo] << n;
    }
    return out;
}

QList<BomNode> ExpandBom(Connection &conn, const QString &codePart, const QString &namePart)
{
    // DISTINCT makes one root of a goods that has several component rows. A goods without a
    // JBGoods row matches only when both search parts are empty. Subassemblies that match become
    // roots too.
    const Dataset roots = conn.query(QStringLiteral("SELECT DISTINCT a.GoodsNo, b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit FROM JBGoodsCombine a "
                                                    "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo WHERE COALESCE(b.GoodsCode,'') LIKE ? ESCAPE '\\' "
                                                    "AND COALESCE(b.GoodsName,'') LIKE ? ESCAPE '\\' ORDER BY b.GoodsCode, a.GoodsNo"),
                                     Params{QLatin1Char('%') + sql::escapeLike(codePart) + QLatin1Char('%'),
                                            QLatin1Char('%') + sql::escapeLike(namePart) + QLatin1Char('%')});
    const QHash<QString, QList<BomNode>> boms = StoredBoms(conn);
    QList<BomNode> out;
    qsizetype size = roots.rowCount();
    for (int r = 0; r < roots.rowCount(); ++r) {
        QStringList path{roots.value(r, 0).toString()};
        size += countBelow(boms, path.first(), path);
    }
    out.reserve(size);
    for (int r = 0; r < roots.rowCount(); ++r) {
        BomNode root;
        root.goodsNo = root.parentNo = roots.value(r, 0).toString();
        root.goodsCode = roots.value(r, 1).toString();
        root.goodsName = roots.value(r, 2).toString();
        root.model = roots.value(r, 3).toString();
        root.baseUnit = roots.value(r, 4).toString();
        // A root gets its own index in the result, while components are numbered from 1 among
        // their siblings.
        root.position = int(out.size());
        out << root;
        QStringList path{root.goodsNo};
        expandNode(boms, root.goodsNo, 0, 1.0, path, out);
    }
    return out;
}

// Can be called repeatedly on a connection: existing tables stay, along with their rows, so
// emptying them is up to the caller.
void EnsurePlanningScratch(Connection &conn)
{
    conn.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS TempMRPGoods (GoodsNo VARCHAR(20) NOT NULL PRIMARY KEY)"));
    conn.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS SCMrpOrder_Temp (OrderNo VARCHAR(20) NOT NULL PRIMARY KEY)"));
}

} // namespace tavro::db
