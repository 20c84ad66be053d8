#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QVector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavro {
class DataGrid;
struct GridColumn;
class TDateInput;
}

namespace tavro::production {

// A dialog over a list of lines the user ticks (btSelect) in memory, with "全  选" and "全 清".
class TfrmTickedLinesDialog : public core::TfrmRootDialog {
    Q_OBJECT
public:
    TfrmTickedLinesDialog(const core::FormCreateArgs &args, const QString &caption);

    Dataset dtsLines;
    DataGrid *dbgLines = nullptr;
    QPushButton *btAll = nullptr;     // "全  选"
    QPushButton *btNone = nullptr;    // "全 清"

    void TickAll(bool on);

protected:
    // The grid with its columns and the two tick buttons, added to layout.
    void AddLinesGrid(QVBoxLayout *layout, const QVector<GridColumn> &columns);
    QPushButton *AddButton(QLayout *layout, const char *name, const QString &caption, const std::function<void()> &fn);
};

// "销售订单转主生产计划单": open sales-order lines of a delivery period become plans.
class TfrmAutoCreatePlan : public TfrmTickedLinesDialog {
    Q_OBJECT
public:
    explicit TfrmAutoCreatePlan(const core::FormCreateArgs &args = {});

    TDateInput *dtBegin = nullptr;
    TDateInput *dtEnd = nullptr;
    QLineEdit *edtOrderNo = nullptr;     // "单据编号"
    QLineEdit *edtGoodsCode = nullptr;   // "商品编号"
    QPushButton *btQuery = nullptr;      // "查询"
    QPushButton *btCreate = nullptr;     // "转成主生产计划单"

    void btQueryClick();
    void btCreateClick();

protected:
    void FormShow() override;
};

// "销售订单需求整合": the ticked lines' goods projected, production suggested, and on
// confirmation plans made and the projection kept.
class TfrmSCSOmrpBala : public TfrmTickedLinesDialog {
    Q_OBJECT
public:
    explicit TfrmSCSOmrpBala(const core::FormCreateArgs &args = {});

    QStackedWidget *pgMain = nullptr;
    QCheckBox *chkSafe = nullptr;        // "考虑安全库存"
    Dataset dtsSuggest;
    DataGrid *dbgSuggest = nullptr;
    QPushButton *btNext1 = nullptr, *btNext2 = nullptr, *btPrev2 = nullptr, *btPrev3 = nullptr, *btConfirm = nullptr;
    QPushButton *btRequery = nullptr;    // "整合查询"

    void btNext1Click();
    // The working projection of the current suggestion's goods.
    void btRequeryClick();
    void btConfirmClick();

protected:
    void FormShow() override;
};

// "MRP运算": the planned production lines ticked become the requirement lines of one numbered run.
class TfrmMRPCalculate : public TfrmTickedLinesDialog {
    Q_OBJECT
public:
    explicit TfrmMRPCalculate(const core::FormCreateArgs &args = {});

    QLineEdit *edtOrderNo = nullptr;     // "MRP运算单号："
    QCheckBox *chkSafe = nullptr;        // "考虑安全库存"
    QCheckBox *chkLose = nullptr;        // "考虑损耗率"
    QPushButton *btRun = nullptr;        // "运  算"

    void btRunClick();

protected:
    void FormShow() override;
};

} // namespace tavro::production
