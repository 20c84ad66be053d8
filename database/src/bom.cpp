/*
 * Flattens nested parts lists from JBGoodsCombine into rows in depth-first order, each parent
 * directly before its components. ExpandBom picks the roots by code and name, loads the whole
 * table once through StoredBoms, and lets expandNode walk that hash in memory, so the recursion
 * runs no queries.
 */
#include "tavro/database/bom.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/sqltext.h"

namespace tavro::db {

namespace {

void expandNode(const QHash<QString, QList<BomNode>> &boms, const BomNode &parent, QStringList &path, QList<BomNode> &out)
{
    // A goods number without components yields an empty list here, which ends the recursion.
    const QList<BomNode> components = boms.value(parent.goodsNo);
    for (int i = 0; i < components.size(); ++i) {
        BomNode n = components.at(i);
        n.depth = parent.depth + 1;
        n.position = i + 1;
        // Quantities multiply down the path: 3 per unit under a parent total of 2 gives 6, and 4
        // per unit below that gives 24.
        n.totalQuantity = parent.totalQuantity * n.quantity;
        // The path holds ancestors only, so a part used in two branches is expanded in both. If A
        // contains B and B contains A, the rows are A, B, A, the last flagged and not expanded;
        // without this the recursion would not end.
        n.cycle = path.contains(n.goodsNo);
        out << n;
        if (n.cycle)
            continue;
        path << n.goodsNo;
        expandNode(boms, n, path, out);
        path.removeLast();
    }
}

} // namespace

QHash<QString, QList<BomNode>> StoredBoms(Connection &conn)
{
    // Ordering by CGoodsNo fixes the sibling order that expandNode numbers from 1. The left join
    // keeps components that have no JBGoods row.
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
    // The filter applies to roots only; their components appear whatever their code or name.
    // COALESCE lets a root without a JBGoods row match when both parts are empty.
    const Dataset roots = conn.query(QStringLiteral("SELECT DISTINCT a.GoodsNo, b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit FROM JBGoodsCombine a "
                                                    "LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo WHERE COALESCE(b.GoodsCode,'') LIKE ? ESCAPE '\\' "
                                                    "AND COALESCE(b.GoodsName,'') LIKE ? ESCAPE '\\' ORDER BY b.GoodsCode, a.GoodsNo"),
                                     Params{QLatin1Char('%') + sql::escapeLike(codePart) + QLatin1Char('%'),
                                            QLatin1Char('%') + sql::escapeLike(namePart) + QLatin1Char('%')});
    const QHash<QString, QList<BomNode>> boms = StoredBoms(conn);
    QList<BomNode> out;
    for (int r = 0; r < roots.rowCount(); ++r) {
        BomNode root;
        root.goodsNo = root.parentNo = roots.value(r, 0).toString();
        root.goodsCode = roots.value(r, 1).toString();
        root.goodsName = roots.value(r, 2).toString();
        root.model = roots.value(r, 3).toString();
        root.baseUnit = roots.value(r, 4).toString();
        // Index of the root's own row in the result, counted from 0 across earlier trees.
        root.position = int(out.size());
        out << root;
        QStringList path{root.goodsNo};
        expandNode(boms, root, path, out);
    }
    return out;
}

} // namespace tavro::db
