#pragma once

#include "tavro/documentforms/rootorderbill.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::trade {

// A document window of the selling side: the header controls its documents share, each placed
// with its label where the concrete window puts it.
class TfrmSalesBill : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmSalesBill(const core::FormCreateArgs &args);

    QLineEdit *suidbClient = nullptr;
    QPushButton *btClient = nullptr;
    QLineEdit *suidbDepartment = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbCounterMan = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QLineEdit *suidbRePayType = nullptr;
    QPushButton *btSelectRePay = nullptr;
    QCheckBox *chkCollateMoney = nullptr;    // "结款", where the document settles with money
    QPlainTextEdit *suidbMemo = nullptr;

protected:
    void PlaceClient(int row, int column);
    // The department and the salesman, side by side from column on.
    void PlaceStaff(int row, int column);
    void PlaceAccount(int row, int column);
    void PlaceCollateBox(int row, int column);
    void PlaceMemo(int row, int span);
};

// A sales-side document window that shows the client's credit beside its header: the receivable
// net of advances, the credit days and the credit limit, for information only. They follow the
// record's client (a new document's own, none at first) and are read again at every opening.
class TfrmClientCreditBill : public TfrmSalesBill {
    Q_OBJECT
public:
    explicit TfrmClientCreditBill(const core::FormCreateArgs &args);

    QLabel *lblNeedRecive = nullptr;   // beside "客户欠款："
    QLabel *lblMaxDay = nullptr;       // beside "信用天数："
    QLabel *lblMaxAmount = nullptr;    // beside "信用额度："

    void RefreshCredit();

protected:
    // The three labels on one row of the header panel.
    void PlaceCreditLabels(int row);
    void dtsMainAfterOpen() override;
    void ShowRecord() override;

private:
    QString m_creditClient;   // whose credit the labels show
};

} // namespace tavro::trade
