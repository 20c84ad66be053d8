/*
 * Lays out the purchase expense window and sets up its picker, both from the one definition
 * purchaseExpenseKind returns. The window's constructor creates the controls and binds them to
 * header fields, and FormCreate then applies the kind. A new document starts with an expense type
 * already filled in. The picker takes its master and detail SQL from the same kind.
 */
#include "jhexpense.h"

#include "tavro/documents/purchasing.h"
#include "tavro/widgets/dbcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

// ============================================================== TfrmJHExpense

TfrmJHExpense::TfrmJHExpense(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("进货费用单"));
    // An edit and its button share one tag: 1 for the supplier, 5 for the department, 6 for the
    // employee and 4 for the account. Change them in pairs.
    suidbSupplierName = LookupEdit("suidbSupplierName", QStringLiteral("SupplierName"), 1);
    btSelectSupplier = ChooserButton("btSelectSupplier", 1);
    PlaceHeaderControls(QStringLiteral("供应商"), 1, 0, {suidbSupplierName, btSelectSupplier});
    suidbExpenseType = new QComboBox(pnlMain);
    suidbExpenseType->setObjectName(QStringLiteral("suidbExpenseType"));
    // The ExpenseType field holds the caption text, not an index. bAddExecute writes the first
    // caption literally, so renaming that item means changing it there too.
    suidbExpenseType->addItems({QStringLiteral("对方垫付"), QStringLiteral("我方垫付"), QStringLiteral("自营费用")});
    binder->bindText(suidbExpenseType, QStringLiteral("ExpenseType"));
    PlaceHeaderControls(QStringLiteral("费用类型"), 1, 1, {suidbExpenseType});

    suidbDepartmentName = LookupEdit("suidbDepartmentName", QStringLiteral("DepartmentName"), 5);
    btSelectDepartment = ChooserButton("btSelectDepartment", 5);
    PlaceHeaderControls(QStringLiteral("部门"), 2, 0, {suidbDepartmentName, btSelectDepartment});
    suidbEmployeeName = LookupEdit("suidbEmployeeName", QStringLiteral("EmployeeName"), 6);
    btSelectEmployee = ChooserButton("btSelectEmployee", 6);
    PlaceHeaderControls(QStringLiteral("业务员"), 2, 1, {suidbEmployeeName, btSelectEmployee});

    chkCollateMoney = new QCheckBox(QStringLiteral("结款"), pnlMain);
    chkCollateMoney->setObjectName(QStringLiteral("chkCollateMoney"));
    suidbRePayType = LookupEdit("suidbRePayType", QStringLiteral("RePayName"), 4);
    btSelectRePay = ChooserButton("btSelectRePay", 4);
    PlaceHeaderControls(QStringLiteral("结算帐户"), 3, 0, {chkCollateMoney, suidbRePayType, btSelectRePay})
        ->setObjectName(QStringLiteral("lblRePayType"));
    suidbRePayType->setEnabled(false);
    btSelectRePay->setEnabled(false);

    dbMemo = new QPlainTextEdit(pnlMain);
    dbMemo->setObjectName(QStringLiteral("dbMemo"));
    dbMemo->setMaximumHeight(44);
    binder->bind(dbMemo, QStringLiteral("Memo"));
    PlaceHeaderControls(QStringLiteral("备注"), 4, 0, {dbMemo}, 2);
    // Expense lines have no goods: no barcode bar (the base hides the colour x size menu).
    pnlBarcodeInput->hide();
}

void TfrmJHExpense::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    UseKind(documents::purchaseExpenseKind());
}

void TfrmJHExpense::bAddExecute()
{
    // The base has to add the document first, since the default needs a header row to go into; if
    // there is still none, nothing is written.
    TfrmRootOrderBill::bAddExecute();
    if (!dtsMain.isEmpty())
        dtsMain.setValue(QStringLiteral("ExpenseType"), QStringLiteral("对方垫付"));
}

// ============================================================== TfrmSelectJHExpense

TfrmSelectJHExpense::TfrmSelectJHExpense(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectJHExpense"));
    setWindowTitle(QStringLiteral("选择进货费用单"));
}

void TfrmSelectJHExpense::FormCreate()
{
    // The base runs first so that the kind's SQL replaces what it may have set. The number is
    // emptied so that no earlier choice is left in it.
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    const documents::DocumentKind &kind = documents::purchaseExpenseKind();
    strMDataSQL = kind.pickerSql;
    strDDataSQL = kind.pickerDetailSql;
}

} // namespace tavro::trade

#include "moc_jhexpense.cpp"
