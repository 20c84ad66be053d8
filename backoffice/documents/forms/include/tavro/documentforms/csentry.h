#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tavro {
class DataGrid;
}

namespace tavro::documentforms {

// ---- the colour x size matrix of one document line
//
// The opener sets the fields, shows it modally (ShowModalForm), reads blnOK and dblTotalQty.
// Confirmation writes the matrix into the caller's colour x size dataset (cached, saved with the
// document); nothing changes before it.
class TfrmCSShowForm : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCSShowForm(QWidget *parent = nullptr);

    int intState = 0;                 // 0 view only, 1 new, 2 edit
    QString strOrderNo;
    int intSerailNo = 0;
    QString strGoodsNo;
    Dataset *dtsCSDetail = nullptr;   // the caller's rows, edited in place
    QString strFieldName;             // empty: "Quantity"
    QString strStoreNo;               // empty: stock of all stores
    bool blnStockVisible = false;
    bool blnOK = false;
    double dblTotalQty = 0;
    int RowCount = 0, ColCount = 0;
    int intFixTop = 1, intFixLeft = 1, intFixBottom = 1, intFixRight = 1;

    Dataset dtsColor, dtsSize, dtsStock;

    // ---- components
    QTableWidget *grdEditQty = nullptr;
    QTableWidget *grdStock = nullptr;
    QWidget *pnlStock = nullptr;
    QWidget *pnlPhoto = nullptr;
    QLabel *imgPhoto = nullptr;
    QCheckBox *chkSizeHor = nullptr;   // "尺码横排，颜色码竖排"
    QCheckBox *CheckBox1 = nullptr;    // "隐藏库存明细"
    QCheckBox *CheckBox2 = nullptr;    // "显示图片"
    QLabel *lblQty = nullptr;          // "批量录"
    QLineEdit *edtQty = nullptr;
    QPushButton *btnOK = nullptr;      // "确定[F5]"
    QPushButton *btnCancel = nullptr;  // "取消[Esc]"
    QAction *NOneQty = nullptr;        // "一手拿货"

    void InitStringGrid(const Dataset &ds, QTableWidget *grid);
    // Size name, colour name, size code, colour code of a cell (codes empty when not found).
    void GetColorSizeId(QTableWidget *grid, int col, int row, QString &sizeName, QString &colorName, QString &sizeNo,
                        QString &colorNo) const;
    void TotalQuantity(QTableWidget *grid);
    void SaveToDataSet();
    void ExchangeRowCol(QTableWidget *grid);
    void ShowColorPhoto(const QString &goodsNo, const QString &colorNo);
    void NOneQtyClick();
    // Batch fill of the current cell (double-click or F12).
    void BatchFill();
    bool IsQuantityCell(int col, int row) const;
    void chkSizeHorClick();
    void CheckBox1Click();
    void btnOKClick();

protected:
    // No rights gate and no user-log line: the dialog belongs to its document.
    void ApplyUserRights() override;
    void FormShow() override;
    void FormClose() override {}
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window's keys (F5, Esc; in the grid Enter, Up, Down and F12) work whatever has the focus,
    // an open cell editor included.
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void cellChanged(int row, int col);
    void cellSelected(int row, int col);
    void moveCell(int dc, int dr);
    // The keys go to the current cell: its open editor, else the grid.
    void focusCurrentCell();
    // The dialog at least as wide as its options with their whole captions.
    void fitOptions();
    bool m_filling = false;
    QLayout *m_optionsBar = nullptr;
};

// ---- the unit of a line among the goods' base, small and big units
class TfrmSelectUnit : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectUnit(QWidget *parent = nullptr);

    Dataset dtsSelectUnit;           // UnitName, InitPrice; the caller appends the names
    bool blnSelect = false;
    QString strSelectValue;
    DataGrid *dbgSelectUnit = nullptr;

    void AddUnit(const QString &name);
    void dbgSelectUnitDblClick();

protected:
    void ApplyUserRights() override;
    void FormShow() override;
    void FormClose() override {}
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// ---- the one-hand pattern: a quantity per colour or per size
class TfrmOneQuantity : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOneQuantity(QWidget *parent = nullptr);

    Dataset dtsOneQuery;             // CS, CSNo, CSName, Quantity
    bool blnOneQuantity = false;
    DataGrid *dbgOneQuery = nullptr;
    QPushButton *suichkOnequanty = nullptr;  // switch colour / size
    QPushButton *spbtView = nullptr;         // "批量录"
    QPushButton *suiButton1 = nullptr;       // "确定"
    QPushButton *suiButton2 = nullptr;       // "取消"

    static const QString ToSizeCaption;      // "切换到按尺码一手拿"
    static const QString ToColorCaption;     // "切换到按颜色一手拿"

    // The list of every colour ('C') or size ('S'), quantities empty.
    void OpenList(bool sizes);
    void suichkOnequantyClick();
    // "批量录": every row's quantity := the number asked for; false when nothing was set.
    bool spbtViewClick();
    void SetAllQuantities(double qty);
    void suiButton1Click();
    void suiButton2Click();

    // The question of the batch quantity; tests replace it.
    static std::function<bool(QString &text)> &AskBatchQuantity();

protected:
    void ApplyUserRights() override;
    void FormShow() override;
    void FormClose() override {}
};

} // namespace tavro::documentforms
