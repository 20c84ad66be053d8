/*
 * Lists documents for a default month and passes the current row's type and number on to the
 * matching document window.
 */
#include "allordermsg/allordermsg.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"

#include <QComboBox>

namespace tavro::reports {

TfrmQryAllOrderMsg::TfrmQryAllOrderMsg(const core::FormCreateArgs &args) : core::TfrmRootReport(args)
{
    setWindowTitle(QStringLiteral("单据汇总信息"));
    AddDatePair(QStringLiteral("OrderDate"));
    suicmbOrderType = AddComboBox(QStringLiteral("suicmbOrderType"), QStringLiteral("OrderType"),
                                  core::ConditionTag::TextContains, QStringLiteral("单据类型"), DocumentTypeCaptions());
    setMDataSQL(QStringLiteral("SQLQryAllOrderMsg"));
    setViewFormType(2);
}

void TfrmQryAllOrderMsg::FormCreate()
{
    core::TfrmRootReport::FormCreate();
    // Comes after the base has created the form, so the month goes into the date boxes made in the
    // constructor.
    ApplyDefaultMonth(QStringLiteral("OrderDate"));
}

void TfrmQryAllOrderMsg::OpenDrillDown(int viewType)
{
    core::TfrmRootReport::OpenDrillDown(viewType);
    // With no row to read, the number is empty and no document is opened.
    const QString orderNo = CurrentValue(QStringLiteral("OrderNo"));
    if (orderNo.isEmpty())
        return;
    OpenDocumentByType(CurrentValue(QStringLiteral("OrderType")), orderNo);
}

void registerAllOrderMsg(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmQryAllOrderMsg>(registry, QStringLiteral("TfrmQryAllOrderMsg"));
}

} // namespace tavro::reports

#include "moc_allordermsg.cpp"
