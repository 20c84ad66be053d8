#pragma once

// Purchase advice: the open sales order lines set against the stock; the marked shortages become
// one purchase order and their sales order rows are marked as sent.

#include "tavro/platform/connection.h"

#include <QList>
#include <QString>

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

struct AdviceLine {
    QString orderNo;    // sales order
    int serialNo = 0;   // its line
    QString goodsNo, colorNo, sizeNo;
    double quantity = 0;  // the shortage to order
};

// In one transaction of conn: the shortages summed per goods, colour and size (skipZero: lines of
// shortage 0 are neither ordered nor marked), one purchase order of supplierNo with one line per
// goods (price the goods' reference price) and its colour x size rows, and SendFlag on the sales
// rows taken. Answers the new order's number. A failure leaves no order, no mark and no number
// used.
QString CreateAdvicePurchaseOrder(Connection &conn, const QList<AdviceLine> &lines, const QString &supplierNo,
                                  const QString &operatorName, bool skipZero);

void registerPurchaseAdvice(core::FormRegistry &registry);

} // namespace tavro::reports
