#pragma once

#include "tavro/core/rootform.h"
#include "tavro/core/rootreport.h"
#include "tavro/platform/dataset.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavro {
class DataGrid;
}

namespace tavro::production {

// The bill-of-materials browser ("物料清单"): every goods with a bill of materials as a tree
// expanded to its last level (a goods met again on its own path is shown and not followed), the
// details of the node clicked, and the editor of a node's components.
class TfrmSCBom : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSCBom(const core::FormCreateArgs &args);

    QLineEdit *edtGoodsCode = nullptr;    // "成品编号"
    QLineEdit *edtGoodsName = nullptr;    // "成品名称"
    QTreeWidget *suitreeBase = nullptr;
    QPushButton *suiButton1 = nullptr;    // "物料清单维护"
    QLabel *lblCode = nullptr, *lblName = nullptr, *lblType = nullptr, *lblModel = nullptr, *lblUnit = nullptr,
           *lblCostPrice = nullptr, *lblStock = nullptr, *lblCQuantity = nullptr;
    bool blnCostPriceRight = false;

    // "查 询": the tree anew (and the per-connection AA rows).
    void QueryTree();
    // The details of the node.
    void suitreeBaseClick(QTreeWidgetItem *item);
    // "物料清单维护".
    void suiButton1Click();

    // The printed expansion of the bills the condition boxes select (procedure Expand), reopened
    // before every print.
    Dataset dtsPrintBom;
    void SetReportOperatorVariable(QHash<QString, QString> &variables) override;

protected:
    void FormShow() override;
    // The report's rows and the printed expansion ("dtsPrintBom").
    std::vector<report::DataSource> PrintSources() override;

private:
    void OpenPrintBom();
};

// The editor of one goods' components ("物料维护"): typed or picked goods with CombineFlag 1, a
// quantity and a loss rate each; "确定" replaces the stored bill in one transaction and refuses a
// component that contains the goods.
class TfrmSetBom : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSetBom(const core::FormCreateArgs &args = {});

    QString strGoodsNo, strGoodsCode, strGoodsName, strGoodsModel;
    bool blnSaved = false;

    Dataset dtsCombine;
    DataGrid *dbgGoodsCombine = nullptr;
    QAction *N1 = nullptr;               // "删除行"
    QPushButton *suiButton1 = nullptr;   // "确定"
    QPushButton *suiButton2 = nullptr;   // "取消"
    QLabel *lblGoods = nullptr;

    // The component typed into the current row: by exact name or code, else the goods picker,
    // whose every picked goods becomes a component.
    void ComponentLookup(const QString &text);
    // One goods of a pick into the current row; the next pick goes to the next row.
    void ComponentPicked(const QString &goodsNo, int last);
    // A double-click in the code column of the editable grid: the look-up with nothing typed.
    void dbgGoodsCombineDblClick(int row, int column);
    // The current row becomes goods goodsNo with quantity 1; a goods already listed is refused.
    void FillComponentLine(const QString &goodsNo);
    void N1Click();
    void suiButton1Click();

protected:
    void FormShow() override;

private:
    bool m_filling = false;
};

// The where-used report ("产品结构逆向展开"): the products a component goes into.
class TfrmSCCBOM : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSCCBOM(const core::FormCreateArgs &args);
};

} // namespace tavro::production
