#pragma once

// Stock given to a test as a shop starts: an approved opening-stock document, so that the stock
// balances against the documents that moved it and the books-balance check finds nothing.
#include "tavro/documents/document.h"
#include "tavro/documents/session.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/platform/dataset.h"

#include <QList>
#include <QString>

namespace tavro::coretest {

// One stocked cell; goods kept without colours and sizes are stocked in "001"/"001".
struct StockCell {
    QString goods, color, size;
    double quantity = 0;
};

// Approves one opening-stock document of store holding the cells, a line per goods (in the
// order first named) at the goods' own cost, so the goods keep their cost. Returns its number.
inline QString approveOpeningStock(Connection &c, const QString &store, const QList<StockCell> &cells)
{
    documents::Document d(documents::counterSession(c, QStringLiteral("张三")), documents::openingStockKind());
    d.newDocument();
    d.header().setValue(QStringLiteral("StoreNo"), store);
    d.header().post();
    QStringList goods;
    for (const StockCell &cell : cells)
        if (!goods.contains(cell.goods))
            goods << cell.goods;
    for (int i = 0; i < goods.size(); ++i) {
        const double cost = c.scalar(QStringLiteral("SELECT COALESCE(CostPrice,0) FROM JBGoods WHERE GoodsNo=?"), Params{goods[i]}).toDouble();
        double quantity = 0;
        for (const StockCell &cell : cells)
            if (cell.goods == goods[i])
                quantity += cell.quantity;
        Dataset &l = d.lines();
        l.append();
        l.setValue(QStringLiteral("SerialNo"), i + 1);
        l.setValue(QStringLiteral("GoodsNo"), goods[i]);
        l.setValue(QStringLiteral("Quantity"), quantity);
        l.setValue(QStringLiteral("CKPrice"), cost);
        l.setValue(QStringLiteral("CKAmount"), quantity * cost);
        l.post();
        for (const StockCell &cell : cells) {
            if (cell.goods != goods[i])
                continue;
            Dataset &cs = d.colorSize();
            cs.append();
            cs.setValue(QStringLiteral("SerialNo"), i + 1);
            cs.setValue(QStringLiteral("ColorNo"), cell.color);
            cs.setValue(QStringLiteral("SizeNo"), cell.size);
            cs.setValue(QStringLiteral("Quantity"), cell.quantity);
            cs.post();
        }
    }
    d.save();
    d.approve();
    return d.number();
}

} // namespace tavro::coretest
