#pragma once

#include "tavro/documentforms/rootorder.h"
#include "tavro/services/goodsline.h"

#include <QColor>
#include <QHash>
#include <functional>

class QModelIndex;
class QGroupBox;
class QToolButton;

namespace tavro {
class EllipsisDelegate;
}

namespace tavro::documents {
class LineFields;
struct LineCalcResult;
}

namespace tavro::documentforms {

// The header choosers, by the Tag of the controls they serve.
struct ChooserSpec {
    int tag;
    const char *name = nullptr;          // "ChooseSupplier"
    const char *searchColumn = nullptr;  // column the typed text is looked up in; empty: the tree picker
    const char *keyField = nullptr;      // header column of the key
    const char *nameField = nullptr;     // header name column whose change re-runs the chooser
    const char *codeField = nullptr;     // header code column (stores), empty when none
    const char *sourceKey = nullptr;     // columns of the found row
    const char *sourceName = nullptr;
    const char *sourceCode = nullptr;
    bool contacts;             // copies Address, SendAddress, TelePhone, LinkMan, NeedRecive
};
const QList<ChooserSpec> &ChooserSpecs();

// Background of the line rows in the colour x size displays (sky blue).
inline const QColor PivotLineColor = QColor(166, 202, 240);
const ChooserSpec *FindChooser(int tag);

// The lookups the choosers run (the lookup-or-select routines of the master data), by tag; tests
// and later libraries may replace one.
using ChooserLookup = std::function<bool(const QString &searchColumn, const QString &text, Dataset &found)>;
void SetChooserLookup(int tag, ChooserLookup lookup);
ChooserLookup GetChooserLookup(int tag);

// ---- the base of every goods and money document window
//
// Adds to the document window: the header choosers, the settlement boxes under their rights, the
// number preview and defaults of a new document, goods lines typed by code, name, barcode or
// pinyin code or picked, priced by the account set's price policy, units, the line arithmetic of
// the document engine behind the line's change handlers, colour x size entry and display, and
// one-hand entry.
class TfrmRootOrderBill : public TfrmRootOrder {
    Q_OBJECT
public:
    explicit TfrmRootOrderBill(const core::FormCreateArgs &args);
    ~TfrmRootOrderBill() override;

    int intSeria = 0;             // running line number
    int intShow = 0;              // 0 summary, 1 sizes across, 2 colours across
    double fltNAllDiscount = 0;   // last whole-bill discount
    bool BillBlnOneQty = false;   // one-hand pattern armed
    Dataset dtsBillOneQty;        // the pattern: CS, CSNo, CSName, Quantity
    Dataset dtsDetailShow;        // the pivot display

    // ---- components
    QFrame *pnlBarcodeInput = nullptr;
    QLineEdit *suiEdtBarcodeQty = nullptr;  // "数量：" default "1"
    QLineEdit *suiEdtBarcode = nullptr;     // "条形码："
    QToolButton *btImport = nullptr;     // "导入"
    QToolButton *SpeedButton1 = nullptr; // "快速扫描", in the barcode panel
    QToolButton *btColorSize = nullptr;  // "颜色尺码"
    QMenu *mnuColorSize = nullptr;
    QAction *mnuSizeHorizontal = nullptr;
    QAction *mnuColorHorizontal = nullptr;
    QAction *mnuTotalColorSize = nullptr;
    QAction *NOne = nullptr;             // "一手拿货"
    QAction *NAllDiscount = nullptr;     // "整单打折"
    QAction *NFindGoods = nullptr;       // "查找商品"
    QAction *N18 = nullptr;              // "条形码"
    QAction *NImportCheck = nullptr;     // "导入盘点"

    // ---- virtual operations, continuing the document window's order
    virtual void BindLineFieldEvents();
    virtual void LineUnitChange(const QString &field);
    virtual void LineAmountChange(const QString &field);
    virtual void LineTaxChange(const QString &field);
    virtual void CollateFieldChange(const QString &field);
    virtual void ChooseClient();
    // Fills the current line from the goods row (current row of goods); returns its SerialNo, 0
    // when goods is empty.
    virtual int AddGoodsLine(const Dataset &goods, const QString &barcode);
    virtual void AfterGoodsLineAdded();
    virtual int ColorSizeEditMode();

    // ---- header choosers
    // fromButton: its button was pressed; over the current choice shown unchanged it opens the
    // picker on every row, as one who wants another would expect.
    void RunChooser(int tag, bool fromButton = false);
    // After a chooser has written its columns (found or cleared).
    virtual void ChooserDone(int tag) { (void)tag; }
    QWidget *FieldControl(const QString &field) const override;
    void ChooseSupplier() { RunChooser(1); }
    void ChooseStore() { RunChooser(3); }
    void ChooseAccount() { RunChooser(4); }
    void ChooseDepartment() { RunChooser(5); }
    void ChooseSalesman() { RunChooser(6); }
    void ChooseOutStore() { RunChooser(7); }
    void ChooseInStore() { RunChooser(8); }
    void ChooseEmployee() { RunChooser(60); }
    // The settlement panel of order windows (grbSelectType with chkSelectStore "清货",
    // chkSelectPay prepayCaption, chkSelectPayNStore "货款结清"), only the prepayment shown.
    QGroupBox *AddSettleBoxes(const QString &prepayCaption);
    // The change handler of SettleTypeFlag that concrete order forms install.
    void SettleTypeFlagChange();
    void SettleBoxClick(QCheckBox *box);
    void CollateMoneyClick();
    void RecalcThisPayAmount();

    // ---- goods lines, prices and units
    void GoodsTextChange(const QString &field);
    // A goods picked in the goods picker; lParam 1 more follow, 2 last, other a single pick.
    void WMSelectGoods(const QString &goodsNo, int lParam);
    // The next line, one appended after the last.
    void MoveToNextLine();
    void ApplyGoodsPrice(const Dataset &goods);
    double GetPurchasePrice(const Dataset &goods, const QString &supplierNo, const QString &goodsNo);
    double GetSalePrice(const Dataset &goods, const QString &clientNo, const QString &goodsNo);
    double GetLastPurchasePrice(const QString &supplierNo, const QString &goodsNo);
    double GetLastSalePrice(const QString &clientNo, const QString &goodsNo);
    double GetSupplierLevelPrice(const Dataset &goods, const QString &supplierNo);
    double GetClientLevelPrice(const Dataset &goods, const QString &clientNo);
    void CopyHeaderStoreToLine();
    void SyncUnitQuantity();
    void GoodsCodeButtonClick();
    void UnitButtonClick();
    // ---- line-level choosers: the line's store, expense item and the accounts of a transfer
    // The store picker; a pick writes StoreNo, StoreCode, StoreName, no pick changes nothing.
    void ChooseLineStore();
    void LineStoreButtonClick();
    // The expense item by the typed name (income items for the other-income document).
    void ChooseLineExpense();
    void LineExpenseButtonClick();
    // The account picker for the out-account, the in-account or the line's account by the name
    // that changed; no pick, or the other side's account, clears it.
    void ChooseLineAccount(const QString &changedField);
    // The "..." button of a picker column of the lines.
    void LineButtonClick(const QModelIndex &cell);
    // ---- barcode entry and line import (the logic of lookups, files and master data lives in
    // the services library; these enter its results into the lines)
    // Moves to the first line without goods (appending one), enters the barcode through
    // AddBarcodeToOrder and moves on to the next line (appending one after the last).
    // sku: the goods row to enter (LookupScanBarcode's columns) instead of looking the barcode
    // up, for goods the document's save makes.
    bool InputBarcodeLine(const QString &barcode, double qty, const Dataset *sku = nullptr);
    // Enters one SKU barcode, as given (scanner texts are trimmed by whoever read them): the goods'
    // line when the document has one, else the current line filled from the goods; qty is added
    // to the colour x size row and the line, or counted in stocktaking documents. False, with
    // "没有找到该条形码！", when no goods in use has that barcode.
    bool AddBarcodeToOrder(const QString &barcode, double qty, const Dataset *sku = nullptr);
    // Enters every row of rows (ClothBarCode, GoodsNo, ColorNo, SizeNo, Quantity and the goods'
    // columns); an incomplete row stops with "没有找到该条形码:<code>！", rows before it stay.
    bool AddBarcodesFromDataSet(const Dataset &rows);
    // Enter in the barcode panel.
    void suiEdtBarcodeKeyPress();
    // "快速扫描": the quick-scan list, its totals entered line by line.
    void SpeedButton1Click();
    // "导入": goods lines from the first sheet of an Excel workbook.
    void btAAClick();
    // "导入盘点": a stocktaking file of barcodes and quantities.
    void N19Click();
    void ImportStockTakeFile();
    // True when the lines are goods lines, which scanning and importing fill.
    bool GoodsLinesOffered() const;
    // True when the lines count stock (stocktaking): a scan adds to the counted quantity.
    bool LinesCountStock() const;

    // ---- colour x size
    void EditLineColorSize(const QString &field, int mode);
    void SyncGenericColorSizeRow();
    // A take-over from a source document into the new document shown: fill gets a document over
    // copies of the window's rows and returns whether it found the source; the lines and colour x
    // size rows then replace the window's (also when it did not, as the picker promised), the
    // header only when it did, and the lines are padded.
    bool FillFromSource(const std::function<bool(documents::Document &)> &fill);
    double CopyOpenColorSizeRows(const QString &orderNo, const QString &goodsNo, Dataset &target, const Dataset &source,
                                 int newSerial, int sourceSerial);
    void NOneClick();
    void ApplyOneHandPattern(const Dataset &pattern);
    static double GetOneHandQuantity(const Dataset &pattern, const QString &colorNo, const QString &sizeNo);
    void ShowSizesAcross();
    void ShowColorsAcross();
    void ShowLineSummary();

    // ---- helpers of the bill
    void NAllDiscountClick();
    // "查找商品" (Ctrl+F): asks for a goods code or name and moves to the first line holding it.
    void NFindGoodsClick();
    // Enter in the line grid: the next visible cell, the next line's first after the last.
    void MoveToNextCell();
    void N18Click();
    void SetDefaultStore(const QString &code);
    void SetDefaultOutStore(const QString &code);
    void SetDefaultClient(const QString &code);
    void SetDefaultSupplier(const QString &code);
    void SetDefaultAccount(const QString &code);

    void bAddExecute() override;
    void bEditExecute() override;
    void bCheckExecute() override;
    void bUnCheckExecute() override;
    void initDbGrid(DataGrid *grid, const QString &dataSql) override;
    // Prints the lines in the order the template's variable "StortStr" names (a column list such
    // as "GoodsCode" or "Amount DESC"), or in the window's order without one.
    void PrintReport(const core::PrintTemplate &t) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void IniForm() override;
    void dtsMainAfterOpen() override;
    void ShowRecord() override;
    void PrepareSave() override;
    void AfterCopy(int lastSerial) override;
    void dtsDetailAfterOpen() override;
    void dtsDetailCSAfterOpen() override;
    void dtsDetailAfterInsert() override;
    void dbgDetailDblClick(int row, int column);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The module's maximum purchase price of goods (0 none) and its non-discount flag.
    virtual double GoodsMaxBuyPrice(const QString &goodsNo);
    virtual bool GoodsIsNonDiscount(const QString &goodsNo);
    // What filling a line needs of the kind, the header's partner and the account set's options.
    services::GoodsLineContext LineFillContext() const;
    // The account set's price options of the login.
    static services::PriceOptions PriceOptions();
    // Masks the line columns whose prices the operator may not see (the kind names them), in every
    // display of the lines.
    void MaskLineColumns();
    // The goods picker for a typed text; picks arrive through WMSelectGoods.
    virtual void OpenGoodsPicker(const QString &text);

    // Detaches or re-attaches the change handlers of the listed line columns that exist.
    void DetachLineHandlers(const QStringList &fields);
    void AttachAmountHandlers();
    void AttachLineLookups();
    void InstallHeaderHandlers();
    // Runs one computation of the engine's line arithmetic on the current line and shows its
    // messages.
    void RunLineCalc(const std::function<documents::LineCalcResult(documents::LineFields &)> &calc);

    struct GoodsLimits {
        double maxBuyPrice = 0;
        bool nonDiscount = false;
    };
    // Purchase limit and discount flag of goods, read once per goods while the window is open.
    const GoodsLimits &LimitsOf(const QString &goodsNo);

private:
    // Enables or disables the named controls the window has.
    void EnableNamed(std::initializer_list<const char *> names, bool on);
    QHash<QString, GoodsLimits> m_goodsLimits;
    EllipsisDelegate *m_ellipsis = nullptr;
    bool m_moveAfterEdit = false;  // Enter ended a cell edit: move once the edit is written
    void buildBillComponents();
    void addScannedQuantity(int serial, const Dataset &sku, double qty);
    void deleteBlankLines();
    bool countWithoutStore();
    QAction *m_importAction = nullptr;
    void buildPivot(int mode);
    QString selectedField() const;
    QHash<QString, Dataset::FieldHandler> m_savedHeaderHandlers;
    int m_employeeChooser = 60;
};

} // namespace tavro::documentforms
