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

// Appends the cells of one goods to a document's colour x size rows under its line's serial number.
inline void appendCells(Dataset &cs, int serialNo, const QString &goods, const QList<StockCell> &cells)
{
    for (const StockCell &cell : cells) {
        if (cell.goods != goods)
            continue;
        cs.append();
        cs.setValue(QStringLiteral("SerialNo"), serialNo);
        cs.setValue(QStringLiteral("ColorNo"), cell.color);
        cs.setValue(QStringLiteral("SizeNo"), cell.size);
        cs.setValue(QStringLiteral("Quantity"), cell.quantity);
        cs.post();
    }
}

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
        appendCells(d.colorSize(), i + 1, goods[i], cells);
    }
    d.save();
    d.approve();
    return d.number();
}

} // namespace tavro::coretest
