#pragma once

#include "saletotal/gridlistreport.h"

class QComboBox;
class QLineEdit;

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// One month of sales as a cross-table computed by a procedure of the account database: by store,
// goods, brand or goods type, the days down the rows (with line, bar and pie charts) or across the
// columns. The till's window and the back office's differ only in caption and procedures.
class TfrmQrySaleTotal : public TfrmGridListReport {
    Q_OBJECT
public:
    TfrmQrySaleTotal(const core::FormCreateArgs &args, const QString &caption, const QString &acrossProcedure,
                     const QString &downProcedure);

    QLineEdit *dtMonth = nullptr;               // "开始日期" (dtBeginDate), "yyyy/MM"
    QComboBox *suirdpDAte = nullptr;            // "日期排列": 竖排, 横排
    QComboBox *suiRdpTotal = nullptr;           // "汇总方式": 按仓库, 按商品, 按品牌, 按类别
    QLineEdit *suiStore = nullptr;              // "仓  库", the store's name
    QLineEdit *suiEditGoodsTypeName = nullptr;  // "商品类别", its subtree by the picked automatic code
    QLineEdit *suiEdtOrderNo = nullptr;         // "商品编号"
    QLineEdit *suiEdit1 = nullptr;              // "品牌名称"
    // The chart legends: the value column of each series, in order.
    QStringList lslLegend;
    // The procedure and arguments of the last opening.
    QString lastProcedure;
    QVariantList lastArguments;

    void suiBtQueryClick() override;
    void BindCharts() override;
    void dtsReportAfterOpen() override;

protected:
    void FormCreate() override;
    void IniForm() override;

private:
    void open(bool down, int grouping, const QStringList &filters);

    QString m_across, m_down;
};

void registerSaleTotals(core::FormRegistry &registry);

} // namespace tavro::reports
