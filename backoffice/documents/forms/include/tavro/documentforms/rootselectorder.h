#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavro {
class DataGrid;
}

namespace tavro::documents {
struct DocumentKind;
}

namespace tavro::documentforms {

// ---- the picker of one existing document
//
// Headers filtered by a date range, a status, a number fragment or an advanced condition; the
// lines of the header under the cursor below. A descendant only names its two module SQL keys.
// The caller sets WhereStr (a composed condition of its own, values through sql::quote), shows it
// modally and reads OrderNo (empty: nothing picked). Typed number fragments are bound.
class TfrmRootSelectOrder : public core::TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmRootSelectOrder(QWidget *parent = nullptr);

    QString strOrderNo;
    QString strMSQL, strDSQL;
    SqlSource mSqlSource = SqlSource::Operator, dSqlSource = SqlSource::Operator;   // where each comes from
    QString strWhere;
    QString strwhereExplain;
    QString strBeginDate, strEndDate;

    QString OrderNo() const { return strOrderNo; }
    void setOrderNo(const QString &v) { strOrderNo = v; }
    QString WhereStr() const { return strWhere; }
    void setWhereStr(const QString &v) { strWhere = v; }
    QString ExplainWhere() const { return strwhereExplain; }
    void setExplainWhere(const QString &v) { strwhereExplain = v; }
    QString MainSQL() const { return strMDataSQL; }
    QString DetailSQL() const { return strDDataSQL; }

    // ---- components
    QLineEdit *dbtBeginDate = nullptr;   // "开始日期"
    QLineEdit *dbtEndDate = nullptr;     // "结束日期"
    QLineEdit *edtOrderNo = nullptr;     // "单号"
    QComboBox *suicmbStatus = nullptr;   // "未审核", "已审核", "全部"
    QPushButton *btQuery = nullptr;      // "查找"
    QPushButton *btSelect = nullptr;     // "选择"
    QPushButton *suiButton3 = nullptr;   // "高级查询"
    QPushButton *suiButton4 = nullptr;   // "打印", hidden
    QPushButton *suiButton5 = nullptr;   // "导出"
    QPushButton *suiButton6 = nullptr;   // "退出"
    Dataset dtsMain;
    Dataset dtsDetail;
    DataGrid *dbgMain = nullptr;
    DataGrid *dbgDetail = nullptr;
    QAction *MenuItem1 = nullptr, *MenuItem2 = nullptr, *N1 = nullptr, *N2 = nullptr;

    // " IsNull(CheckFlag,0)=0 " and so on, by the status list; " 1=1 " while the list is hidden.
    QString GetSelectStatusWhere() const;
    void btQueryClick();
    void suiButton3Click();
    void suiButton5Click();
    // The document under the cursor is picked; dialogs choosing several rows override it.
    virtual void btSelectClick();
    void suiButton6Click();
    void dtsMainAfterScroll();

protected:
    void ApplyUserRights() override;
    void IniForm() override;
    bool FormKeyDown(QKeyEvent *event) override;
    // For documents without an approval stamp, or pickers that fix the status themselves: no
    // status list and no status condition.
    void HideStatusChoice();
    // The kind whose documents are picked: its cost and purchase-price columns are masked in
    // both grids as in its window. None: nothing to mask.
    virtual const documents::DocumentKind *PickedKind() const { return nullptr; }
    void initDbGrid(DataGrid *grid, const QString &dataSql) override;
    // After the lines (the headers) are read.
    virtual void dtsDetailAfterOpen() {}
    virtual void dtsMainAfterOpen() {}

private:
    void openMain(const QString &condition, const Params &params);
    QString m_lastDetailKey;
};

// The picker of a document kind: the kind names its class (the component name is the class name
// without its "T") and its module SQL keys; the caption is the picker's own.
class TfrmSelectKindOrder : public TfrmRootSelectOrder {
    Q_OBJECT
public:
    TfrmSelectKindOrder(QWidget *parent, const documents::DocumentKind &kind, const QString &caption);

protected:
    void FormCreate() override;
    const documents::DocumentKind *PickedKind() const override { return &m_kind; }

private:
    const documents::DocumentKind &m_kind;
};

} // namespace tavro::documentforms
