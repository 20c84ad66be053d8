#pragma once

#include "tavro/platform/connection.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tavro::db {

// One node of an expanded bill of materials (JBGoodsCombine: GoodsNo the parent, CGoodsNo a
// component), in tree order: a root (depth 0, parentNo its own goods) or a component with its
// quantity and loss rate in its parent. position is the root's place among all nodes (from 0) or
// the component's place in its parent's list (from 1); totalQuantity what one root needs of it.
struct BomNode {
    QString parentNo, goodsNo, goodsCode, goodsName, model, baseUnit;
    double quantity = 0;
    double loseRate = 0;
    double totalQuantity = 1;
    int depth = 0;
    int position = 0;
    bool cycle = false;   // the goods is already on the path from its root: not expanded again
};

// The stored bills: the components of every parent, in component order.
QHash<QString, QList<BomNode>> StoredBoms(Connection &conn);

// The goods with a bill of materials whose code and name contain the texts given (empty: any),
// each followed depth-first by its components. A goods met again on its own path is listed once
// more, marked, and not expanded: an expansion always ends.
QList<BomNode> ExpandBom(Connection &conn, const QString &codePart = {}, const QString &namePart = {});

// The scratch tables of a requirement consolidation run, the connection's own (temporary), so
// that two workstations never mix their rows: TempMRPGoods (GoodsNo) the goods of the run, and
// SCMrpOrder_Temp (OrderNo) the orders left out of it, each key once.
void EnsurePlanningScratch(Connection &conn);

} // namespace tavro::db
