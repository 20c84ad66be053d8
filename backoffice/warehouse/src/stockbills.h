#pragma once

#include "tavro/documentforms/rootorderbill.h"
#include "tavro/documentforms/rootselectorder.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavro::documents {
struct DocumentKind;
}

namespace tavro::warehouse {

// The window of a warehouse document: its kind, its title and the header every stock document
// shares (department, salesman, memo; the store unless the document names two). A concrete window
// adds the rest of its header.
class TfrmStockBill : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    // storeLabel empty: the document has no single store (a transfer).
    TfrmStockBill(const core::FormCreateArgs &args, const documents::DocumentKind &kind, const QString &title, const QString &storeLabel);

    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;
    QLineEdit *suidbDepartment = nullptr;
    QPushButton *btSelectDepartment = nullptr;
    QLineEdit *suidbCounterMan = nullptr;
    QPushButton *btSelectEmployee = nullptr;
    QPlainTextEdit *suidbMemo = nullptr;

protected:
    void FormCreate() override;
    // Department and salesman at row, the memo below them across the header.
    void PlaceCommonRows(int row);
    // The field of a line-grid column; whether the current line is kept by colour and size (its
    // matrix can be opened).
    QString fieldAt(int column) const;
    bool colorSizeLine() const;

    const documents::DocumentKind &m_stockKind;
};

// Opening stock ("初始化库存商品录入"), with the text import "导入期初".
class TfrmInitStoreGoods : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmInitStoreGoods(const core::FormCreateArgs &args);
    QAction *N20 = nullptr;   // "导入期初"
    // Reads a count file (barcode, quantity, price, name per line), creates the goods of unknown
    // barcodes and enters the quantities on the lines.
    void N20Click();
};

// Transfer ("仓库调拨单"): the out-store issues, the in-store receives.
class TfrmCKMove : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKMove(const core::FormCreateArgs &args);
    QLineEdit *suidbOutStoreName = nullptr;
    QPushButton *btOutStore = nullptr;
    QLineEdit *suidbInStoreName = nullptr;
    QPushButton *btInStore = nullptr;

    QAction *N20 = nullptr;   // "条码打印"
    // The label dialog over the stored colour x size rows of the transfer shown.
    void N20Click();
};

// Other receipt and issue ("其他收发货单"): a direction and a type of that direction.
class TfrmCKOtherInOut : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKOtherInOut(const core::FormCreateArgs &args);
    QComboBox *suiCmbStoreType = nullptr;      // "入库类", "出库类"
    QComboBox *suidblkbInOutType = nullptr;    // JBSTInOutType of the direction
    Dataset dtsListType;
    QString strListSQL = QStringLiteral("SELECT * FROM JBSTInOutType WHERE %1 ORDER BY STInOutTypeNo");

    void suiCmbStoreTypeChange();
    void bAddExecute() override;
    void bEditExecute() override;
    void bCancelExecute() override;

protected:
    void dtsMainAfterOpen() override;
    void PrepareSave() override;

private:
    void listTypes(int direction);
    bool m_filling = false;
};

// Loss ("报损单").
class TfrmCKLose : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKLose(const core::FormCreateArgs &args);
};

// The picker of a warehouse document: the kind names its class, caption and module SQL keys.
using TfrmSelectStockOrder = documentforms::TfrmSelectKindOrder;

} // namespace tavro::warehouse
