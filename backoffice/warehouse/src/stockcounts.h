#pragma once

#include "stockbills.h"

#include <QDialog>

class QGroupBox;
class QRadioButton;

namespace tavro::warehouse {

// A modal choice between two ways, as a radio group: "选择盘点方法" (partial or full count) and
// "选择操作方式" (add to or replace an earlier count of the same goods). intResult is the item
// chosen with "确定", -1 when cancelled.
class TfrmCountChoice : public QDialog {
    Q_OBJECT
public:
    TfrmCountChoice(QWidget *parent, const char *name, const QString &caption, const QString &title, const QString &item0,
                    const QString &item1);
    int intResult = -1;
    QGroupBox *rgrpCheckOptions = nullptr;
    QRadioButton *item0 = nullptr, *item1 = nullptr;
    QPushButton *suiButton1 = nullptr;   // "确定"
    QPushButton *suiButton2 = nullptr;   // "取消"
};
TfrmCountChoice *newCheckMethodDialog(QWidget *parent);
TfrmCountChoice *newCheckOptionsDialog(QWidget *parent);

// Shows the unapproved documents of a store (the all-documents report filtered to them), once.
void ShowUnapprovedStoreDocuments(QWidget *from, const QString &storeNo);

// Stocktaking, method one ("仓库盘点单（方法1）"): book quantities taken when a goods is entered,
// counted quantities typed, the differences posted at approval as a partial or a full count.
class TfrmCKCheck : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKCheck(const core::FormCreateArgs &args);
    QLineEdit *suidbBeginTime = nullptr;
    QLineEdit *suidbEndTime = nullptr;
    bool blnHasHint = false;
    QAction *suitbCopyOrder = nullptr;   // "导入数据集"
    QAction *suitbRed = nullptr;         // "导出数据集"

    // The sheet as it stands, header, lines and colour x size rows, into Temp\dtsMain.tmp,
    // Temp\dtsDetail.tmp and Temp\dtsDetailCS.tmp of the program folder.
    void suitbRedClick();
    // Those files into the sheet being entered: its header fields (its own number kept), the
    // lines and rows with their serials and book quantities.
    void suitbCopyOrderClick();

    void bAddExecute() override;
    void AfterGoodsLineAdded() override;
    void LineAmountChange(const QString &field) override;
    void ApproveOrder(Dataset &header, Dataset &lines, QString &errorText) override;

protected:
    void dtsDetailAfterOpen() override;
    // Lines picked in the goods picker are counted at once; the notice of unapproved documents
    // waits until the picker has closed, so that the operator meets one window at a time.
    void OpenGoodsPicker(const QString &text) override;
    // Colour x size lines count per cell: Enter on the counted or book column opens the matrix,
    // a typed key on the counted column is refused with the hint.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A double-click on a colour x size line: the matrix of the counted quantities to edit, of
    // the book quantities or differences to read.
    void countCellsClick(int row, int column);
    // A line's count stored: where an earlier line holds its goods, that count is merged.
    void countPosted();
    // The same goods on an earlier line: "累加" adds the earlier count into the line just
    // counted (per colour and size), "覆盖" keeps that line only, cancel drops it.
    void mergeRepeatedGoods();
    bool m_merging = false;
    void setDifferences(int serial);
    // The hint "有对应的仓库单据未审核…" and then the list of the store's unapproved documents.
    void noticeUnapprovedDocuments(const QString &store);
    bool m_picking = false;
    QString m_noticeStore;   // a notice held back while the goods picker is open
};

// Stocktaking, method two: the whole-store count ("仓库盘点单（方法2）"), loaded from the store's
// stock by "开始盘点", summed from its count entries by "盘点数据汇总".
class TfrmCKAllCheck : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKAllCheck(const core::FormCreateArgs &args);
    QLineEdit *suidbBeginTime = nullptr;
    QLineEdit *suidbEndTime = nullptr;
    QPushButton *suibtCreateGoods = nullptr;   // "开始盘点"
    QPushButton *suibtDistrCheck = nullptr;    // "盘点数据汇总"

    void suibtCreateGoodsClick();
    void suibtDistrCheckClick();
    void bAddExecute() override;
    void bEditExecute() override;
    void bCancelExecute() override;
    void ApproveOrder(Dataset &header, Dataset &lines, QString &errorText) override;

protected:
    void dtsMainAfterOpen() override;

private:
    // A double-click on the book or counted quantity of a colour x size line shows its matrix.
    void countCellsClick(int row, int column);
};

// A count entry of method two ("盘点数录入单(方法2)"): counted goods of one whole-store count.
class TfrmCKInputCheck : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKInputCheck(const core::FormCreateArgs &args);
    QComboBox *suidbCheckOrderNo = nullptr;   // the unapproved whole-store counts
    QLineEdit *suidbeditStore = nullptr;
    Dataset dtsCheckOrderNo;

    void bAddExecute() override;

protected:
    void FormShow() override;
    void dtsMainAfterOpen() override;

private:
    void WholeOrderNoChange(int index);
    // The box shows the count the record holds.
    void ShowWholeOrderNo();
    bool m_filling = false;
};

} // namespace tavro::warehouse
