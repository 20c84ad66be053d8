#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"
#include "tavro/services/scanentry.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tavro {
class DataGrid;
}

namespace tavro::documentforms {

// "快速扫描": barcodes scanned into a list, one row per scan, totalled per barcode and handed to the
// document with "汇总生成"; the list can be written to and read from a scan file and written as a
// stocktaking file. The list belongs to the dialog, so two workstations never share it.
class TfrmQucikScan : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQucikScan(QWidget *parent = nullptr);

    bool blnOK = false;        // ended with "汇总生成"
    Dataset dtsBarCode;        // BarCode, GoodsCode, GoodsName, ColorName, SizeName, Quanity
    Dataset dtsTotal;          // BarCode, Quantity

    DataGrid *dbgReport = nullptr;
    QLineEdit *suiEdtBarcode = nullptr;     // "条形码："
    QLineEdit *suiEdtBarcodeQty = nullptr;  // "数量：", "1"
    QPushButton *suiButton1 = nullptr;      // "汇总生成"
    QPushButton *suiButton2 = nullptr;      // "关闭"
    QToolButton *SpeedButton1 = nullptr;    // "导入/导出"
    QMenu *suiPopupMenu1 = nullptr;
    QAction *N1 = nullptr;                  // "导出扫描数据"
    QAction *N2 = nullptr;                  // "导入扫描数据"
    QAction *N3 = nullptr;                  // "导出盘点文件"

    // The list's rows and their totals per barcode.
    QList<services::ScanListRow> ListRows() const;
    QList<services::ScanTotal> Totals() const { return services::TotalScanRows(ListRows()); }

    // Enter in the barcode edit: one list row for a known barcode.
    void suiEdtBarcodeEnter();
    void suiButton1Click();
    void suiButton2Click();
    void N1Click();
    void N2Click();
    void N3Click();

protected:
    void FormShow() override;

private:
    void appendRow(const services::ScanListRow &row);
};

} // namespace tavro::documentforms
