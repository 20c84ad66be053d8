#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QString>

class QLineEdit;
class QPushButton;

namespace tavro {
class DataGrid;
}

namespace tavro::masterdata {

// ---- "条码打印": a list of SKU barcodes with a number of copies each, from one goods, from a
// document's colour × size rows or from picked goods; printed through the form's templates,
// printed directly as labels through the local label store, or exported to Excel, to five GBK
// text files or to the handheld XML file. The purchase reference price leaves the form only for
// operators who may see purchase prices.
class TfrmPrintBarcode : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmPrintBarcode(const core::FormCreateArgs &args = {});

    // The caller's choice: one goods, or a document (all three or none).
    QString strGoodsNo;
    QString strBTableDetail, strBTableDetailCS, strBOrderNo;

    DataGrid *dbgBarCode = nullptr;
    Dataset dtsBarCode;
    QLineEdit *suiEdtGoods = nullptr;
    QPushButton *suibtPrint = nullptr, *suiButton6 = nullptr, *suiButton1 = nullptr, *suiButton5 = nullptr,
                *suiButton7 = nullptr, *suiButton4 = nullptr, *suiButton2 = nullptr, *suiButton3 = nullptr;

    // One row per label copy (Num times each list row), the purchase price masked when needed.
    Dataset LabelCopies();
    // Appends the SKU barcodes of a goods with one copy each.
    void AddGoods(const QString &goodsNo);

    bool CanPrint() override { return true; }
    void PrintMenuClick(QAction *item) override;

    // The label store and label template beside the program.
    static QString LabelStoreFile();
    static QString LabelTemplateFile();

public slots:
    void suibtPrintMouseDown();   // "打印": the template menu
    void suiButton6Click();       // "直接打印"
    void suiButton1Click();       // "导出Excel"
    void suiButton5Click();       // "导出文本"
    void suiButton7Click();       // "导出PDA"
    void suiButton4Click();       // "选商品"
    void suiButton2Click();       // "删除行"
    void suiButton3Click();       // "退出"

protected:
    void FormShow() override;
    std::vector<report::DataSource> PrintSources() override;

private:
    void build();
    void loadList();
    Dataset m_printRows;
};

// "条码打印" of a document window: the label dialog, shown modally over owner, for the stored
// colour x size rows of document orderNo (its detail and colour x size tables); a document with
// none gives the hint "数据为空，没有条码！" instead.
void PrintDocumentBarcodes(QWidget *owner, bool hasColorSizeRows, const QString &detailTable, const QString &csTable, const QString &orderNo);

} // namespace tavro::masterdata
