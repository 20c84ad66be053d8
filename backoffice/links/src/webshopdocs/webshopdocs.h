#pragma once

#include "tavro/trade/salesbill.h"

namespace tavro::documents {
struct DocumentKind;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavro::links {

// A document the web shop produced (order or delivery): a sales-side window with the client's
// credit beside its header. Its finder lists every document; approval refreshes the receivable
// only, the credit days and limit stay as the document was opened with.
class TfrmWebShopBill : public trade::TfrmClientCreditBill {
    Q_OBJECT
public:
    // The window of kind: the client first in the header's second row, the shipping time last in
    // its third, the credit and the memo below; the concrete window fills the places between.
    TfrmWebShopBill(const core::FormCreateArgs &args, const documents::DocumentKind &kind);

    QLineEdit *dbDtDeleryDate = nullptr;   // Shipping_time, "发货时间"

    void bQueryExecute() override;
    void bCheckExecute() override;

protected:
    void FormCreate() override;
    // A read-only header box of a column the shop filled.
    QLineEdit *ShopValue(const char *name, const QString &field, const QString &label, int row, int column);

private:
    const documents::DocumentKind &m_kind;
};

// "商城订单": the order a shop customer paid, with its payment time and the shop's order status.
class TfrmB2COrder : public TfrmWebShopBill {
    Q_OBJECT
public:
    explicit TfrmB2COrder(const core::FormCreateArgs &args);

    QLineEdit *dbPay_time = nullptr;       // "付款时间"
    QLineEdit *DBOrderStatus = nullptr;    // "订单状态"
};

// "商城发货单": what the shop sent out of its store for a shop order.
class TfrmB2CXSCheck : public TfrmWebShopBill {
    Q_OBJECT
public:
    explicit TfrmB2CXSCheck(const core::FormCreateArgs &args);

    QLineEdit *suidbB2COrdeNo = nullptr;   // "订单号": the shop order delivered
    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
};

} // namespace tavro::links
