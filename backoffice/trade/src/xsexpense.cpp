/*
 * Sets up the sales expense window, its defaults for a new document and its finder, all over the
 * sales expense kind. The constructor arranges the inherited header blocks around the expense type
 * box, FormCreate sets the kind, and bAddExecute fills in the defaults once the base has added the
 * record.
 */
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

namespace tavro::trade {

using namespace tavro::core;
using namespace tavro::documentforms;

TfrmXSExpense::TfrmXSExpense(const FormCreateArgs &args) : TfrmSalesBill(args)
{
    setWindowTitle(QStringLiteral("销售费用单"));
    PlaceClient(1, 0);
    suidbExpenseType = new QComboBox(pnlMain);
    suidbExpenseType->setObjectName(QStringLiteral("suidbExpenseType"));
    suidbExpenseType->addItems({QStringLiteral("对方垫付"), QStringLiteral("我方垫付"), QStringLiteral("自营费用")});
    // Bound by text, so the wording itself is the field's value; rewording an item would part it
    // from documents already stored.
    binder->bindText(suidbExpenseType, QStringLiteral("ExpenseType"));
    PlaceHeaderControls(QStringLiteral("费用类型"), 1, 1, {suidbExpenseType});
    PlaceStaff(2, 0);
    PlaceCollateBox(3, 0);
    PlaceAccount(3, 1);
    PlaceMemo(4, 2);
}

void TfrmXSExpense::FormCreate()
{
    TfrmSalesBill::FormCreate();
    UseKind(documents::salesExpenseKind());
}

void TfrmXSExpense::bAddExecute()
{
    TfrmSalesBill::bAddExecute();
    // An add that left no header record has nothing to receive the defaults.
    if (dtsMain.isEmpty())
        return;
    dtsMain.edit();
    // Has to be spelled exactly like one of the box's items.
    dtsMain.setValue(QStringLiteral("ExpenseType"), QStringLiteral("对方垫付"));
    dtsMain.setValue(QStringLiteral("CollateType"), 0);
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

#include "moc_xsexpense.cpp"
