#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QDate>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavro {
class DataGrid;
}

namespace tavro::production {

// One period of the projected-stock table: its label and its first and last day.
struct ProjectionPeriod {
    QString label;
    QDate begin, end;
};

// The work calendar of the table: one period a day, a week (ending on Sunday) or a month (ending
// on the first of the next month).
enum class WorkCalendar { Day = 0, Week = 1, Month = 2 };

// The periods from the projection's plan date D: everything overdue before D, D itself, then
// periods of the calendar up to the first one whose end reaches the first of the month three
// months after D.
QList<ProjectionPeriod> ProjectionPeriods(const QDate &planDate, WorkCalendar calendar);

// "需求整合查询": one goods' projected stock by period, with the flows behind it. Shows the
// confirmed projection from the menu, the working one when the wizard opens it.
class TfrmQrySCRequery : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQrySCRequery(const core::FormCreateArgs &args = {});

    int intIsZhengHeFilter = 1;     // 1 confirmed projection, 0 the wizard's working one
    bool blnAutoQuery = false;      // query as the dialog shows

    QLineEdit *edtGoodsCode = nullptr;
    QLineEdit *edtGoodsName = nullptr;
    QPushButton *btSelectGoods = nullptr;   // "......."
    QLabel *lblModel = nullptr, *lblUnit = nullptr, *lblOpening = nullptr, *lblSafety = nullptr, *lblPlanDate = nullptr;
    QCheckBox *chkSafe = nullptr;           // "考虑安全库存", read-only
    QComboBox *cmbCalendar = nullptr;       // "工作历：" 日 / 周 / 月
    QPushButton *btQuery = nullptr;         // "查 询"
    QTabWidget *pgData = nullptr;           // "库存推算", "明细数据"
    Dataset dtsPeriods;
    Dataset dtsFlows;
    DataGrid *dbgPeriods = nullptr;
    DataGrid *dbgFlows = nullptr;

    void btQueryClick();
    void btSelectGoodsClick();

protected:
    void FormShow() override;

private:
    void clearLabels();
};

} // namespace tavro::production
