#pragma once

// The SKU barcode window: explicit barcodes of goods variants, typed or imported from a sheet.

#include "tavro/core/formregistry.h"
#include "tavro/core/rootreport.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QString>
#include <functional>

class QLineEdit;
class QToolButton;

namespace tavro::masterdata {

// A query window of the report base over the explicit SKU barcodes (module SQL "SqlSetBarCode").
// Its grid is editable and holds unsaved lines until "保存" writes every line back; a line gets its
// goods from a typed code or the goods pick dialog, its colour and size from the colour-size
// picker (generic '001' for a dimension the goods does not use). The base's print and chart
// buttons serve as "删除条码" and "导入" here.
class TfrmSetBarCode : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSetBarCode(const core::FormCreateArgs &args);

    QLineEdit *edtGoodsCode = nullptr;   // condition boxes
    QLineEdit *edtGoodsName = nullptr;
    QLineEdit *edtBarCode = nullptr;
    QToolButton *tbSave = nullptr;       // "保存" (bOtherA)
    QToolButton *tbD = nullptr;          // "删除行"

    // The import's open-file dialog; tests answer it. Returns the chosen file, empty when cancelled.
    std::function<QString(QWidget *owner)> chooseImportFile;

    void bOtherAExecute();
    void tbDClick();
    void suitbPrintClick();
    void tbWordClick();
    // The import of one workbook into the grid (replacing its lines).
    void ImportSheet(const QString &path);

    // Line entry: the handlers of GoodsCode, ColorName and SizeName, and the ellipsis of each.
    void GoodsTextChange(const QString &field);
    void ColorNameChange();
    void SizeNameChange();
    void CellEllipsis(const QString &field);
    // One picked goods of the pick dialog: last 1 more follow, 2 the last one.
    void WMSelectGoods(const QString &goodsNo, int last);

    void initDbGrid(DataGrid *grid, const QString &dataSql) override;
    // After every opening: the line handlers, and blank lines to type into (20 at the window's
    // opening, 50 after a query).
    void dtsReportAfterOpen() override;

protected:
    void IniForm() override;
    // Fills the current line from a goods row (an empty row clears the goods).
    virtual void FillSkuLine(const Dataset &goods);

private:
    void fillBlankLines(int count);
    void removeLinesWithout(const QString &field);
    void attachHandlers(bool on);
    void openGoodsPicker(const QString &text);
    int m_blankLines = 20;
    bool m_lineFilled = false;   // once FillSkuLine ran, GoodsName edits look goods up too
    bool m_goodsBusy = false;
    bool m_colorBusy = false;
    bool m_sizeBusy = false;
};

void RegisterSetBarCodeForm(core::FormRegistry &registry);

} // namespace tavro::masterdata
