#include "xsexpense.h"

#include "tavro/documents/document.h"
#include "tavro/widgets/dbcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

TfrmXSExpense::TfrmXSExpense(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("销售费用单"));
    suidbClient = LookupEdit("suidbClient", QStringLiteral("ClientName"), 2);
    btClient = ChooserButton("btClient", 2);
    PlaceHeaderControls(QStringLiteral("客户"), 1, 0, {suidbClient, btClient});
    suidbExpenseType = new QComboBox(pnlMain);
    suidbExpenseType->setObjectName(QStringLiteral("suidbExpenseType"));
    suidbExpenseType->addItems({QStringLiteral("对方垫付"), QStringLiteral("我方垫付"), QStringLiteral("自营费用")});
    // The type is stored as its text.
    connect(suidbExpenseType, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (Editing() && !dtsMain.isEmpty() && dtsMain.text(QStringLiteral("ExpenseType")) != text)
            dtsMain.setValue(QStringLiteral("ExpenseType"), text);
    });
    PlaceHeaderControls(QStringLiteral("费用类型"), 1, 1, {suidbExpenseType});
    suidbDepartment = LookupEdit("suidbDepartment", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门"), 2, 0, {suidbDepartment, btSelectDepartment});
    suidbCounterMan = LookupEdit("suidbCounterMan", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    PlaceHeaderControls(QStringLiteral("业务员"), 2, 1, {suidbCounterMan, btSelectEmployee});
    chkCollateMoney = new QCheckBox(QStringLiteral("结款"), pnlMain);
    chkCollateMoney->setObjectName(QStringLiteral("chkCollateMoney"));
    static_cast<QGridLayout *>(pnlMain->layout())->addWidget(chkCollateMoney, 3, 0);
    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = ChooserButton("btSelectRePay", 4);
    PlaceHeaderControls(QStringLiteral("结算帐户"), 3, 1, {suidbRePayType, btSelectRePay})->setObjectName(QStringLiteral("lblRePayType"));
    suidbMemo = new QPlainTextEdit(pnlMain);
    suidbMemo->setObjectName(QStringLiteral("suidbMemo"));
    suidbMemo->setMaximumHeight(44);
    binder->bind(suidbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), 4, 0, {suidbMemo}, 2);
    bRed->setVisible(true);
    bCopy->setVisible(true);
    pnlBottom->show();
}

void TfrmXSExpense::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    UseKind(documents::salesExpenseKind());
}

void TfrmXSExpense::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    {
        const QSignalBlocker block(chkCollateMoney);
        chkCollateMoney->setChecked(false);
    }
    if (dtsMain.isEmpty())
        return;
    dtsMain.edit();
    dtsMain.setValue(QStringLiteral("ExpenseType"), QStringLiteral("对方垫付"));
    dtsMain.setValue(QStringLiteral("CollateType"), 0);
    suidbExpenseType->setCurrentIndex(0);
}

void TfrmXSExpense::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    const QSignalBlocker boxes(chkCollateMoney), types(suidbExpenseType);
    chkCollateMoney->setChecked(!dtsMain.isEmpty() && dtsMain.toInt(QStringLiteral("CollateType")) == 1);
    suidbExpenseType->setCurrentIndex(dtsMain.isEmpty() ? -1 : suidbExpenseType->findText(dtsMain.text(QStringLiteral("ExpenseType")).trimmed()));
}

// ============================================================== TfrmSelectXSExpense

TfrmSelectXSExpense::TfrmSelectXSExpense(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectXSExpense"));
    setWindowTitle(QStringLiteral("选择销售费用单"));
}

void TfrmSelectXSExpense::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    strMDataSQL = documents::salesExpenseKind().pickerSql;
    strDDataSQL = documents::salesExpenseKind().pickerDetailSql;
}

} // namespace tavro::trade
