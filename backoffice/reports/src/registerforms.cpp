/*
 * Registers the report forms of this module with the form registry, group by group, and installs
 * the viewer that shows a goods' colour and size rows in the documents' matrix dialog.
 */
#include "tavro/reports/registerforms.h"

#include "allordermsg/allordermsg.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/rootreport.h"
#include "tavro/documentforms/csentry.h"

#include "matrix/sizematrix.h"
#include "saletotal/saletotal.h"
#include "standard/standardreport.h"
#include "userreports/userreportforms.h"
#include "ownquery/ownquery.h"
#include "advice/purchaseadvice.h"
#include "sqlmade/sqlmade.h"

namespace tavro::reports {

namespace {

// The matrix dialog of the documents, view only, over the report's colour × size rows.
void showColourSizeView(QWidget *owner, const core::ColourSizeView &view)
{
    // The dialog lives on the stack, so its fields are filled first and it is gone once the modal
    // call returns.
    documentforms::TfrmCSShowForm dialog(owner);
    dialog.setWindowTitle(QStringLiteral("颜色尺码明细-〖货品: ") + view.goodsName + QStringLiteral("〗"));
    dialog.intState = 0;
    dialog.strOrderNo.clear();
    dialog.intSerailNo = 0;
    dialog.strGoodsNo = view.goodsNo;
    dialog.dtsCSDetail = view.rows;
    dialog.blnStockVisible = false;
    dialog.strFieldName = view.fieldName;
    core::ShowModalForm(&dialog);
}

} // namespace

void registerForms(core::FormRegistry &registry)
{
    // Hands core a plain function, so that core can open the dialog without depending on the
    // document forms.
    core::setColourSizeViewer(showColourSizeView);
    registerStandardReports(registry);
    registerAllOrderMsg(registry);
    registerSaleTotals(registry);
    registerUserReportForms(registry);
    registerOwnQueryReports(registry);
    registerPurchaseAdvice(registry);
    registerSqlMade(registry);
    registerSizeMatrices(registry);
}

} // namespace tavro::reports
