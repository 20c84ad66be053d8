#include "warehousesource.h"

#include "kindsupport.h"

#include "tavro/platform/sqltext.h"

namespace tavro::documents::kinds {

QString offeredSourceCondition(const Dataset &header, const QString &partnerField)
{
    QString where = QStringLiteral(" 1=1 ");
    if (!isBlank(header, partnerField))
        where = QStringLiteral(" a.") + partnerField + QLatin1Char('=') + sql::quote(header.value(0, partnerField).toString()) + QLatin1Char(' ');
    if (!isBlank(header, QStringLiteral("StoreNo")))
        where += QStringLiteral(" And a.StoreNo=") + sql::quote(header.value(0, QStringLiteral("StoreNo")).toString()) + QLatin1Char(' ');
    return where + QStringLiteral(" And COALESCE(a.FinishFlag,0)=0 And COALESCE(a.StopFlag,0)=0 And a.CheckFlag=1 And "
                                  "COALESCE(a.RedFlag,0)<>1 and COALESCE(a.HasRed,0)<>1 ");
}

Invalid checkOfferedSource(const Document &d, const OfferedSource &rule)
{
    const Dataset &h = d.header();
    const QString billOrderNo = QStringLiteral("BillOrderNo");
    if (isBlank(h, billOrderNo) || !h.hasField(QStringLiteral("InOutTypeNo")))
        return {};
    const int type = h.value(0, QStringLiteral("InOutTypeNo")).toInt();
    if (type != 1 && type != 2)
        return {};
    const QString source = h.value(0, billOrderNo).toString().trimmed();
    const QString partnerField = QLatin1String(rule.partnerField);
    const QString caption = QString::fromUtf8(type == 1 ? rule.orderCaption : rule.returnCaption);
    const Dataset src = d.db().query(QStringLiteral("SELECT %1, StoreNo, CheckFlag, FinishFlag, StopFlag, RedFlag, HasRed FROM %2 WHERE OrderNo=?")
                                         .arg(partnerField, QLatin1String(type == 1 ? rule.orderTable : rule.returnTable)),
                                     Params{source});
    const QString named = QStringLiteral("该单引用的") + caption + QStringLiteral("《") + source + QStringLiteral("》");
    if (src.isEmpty())
        return {named + QStringLiteral("不存在！"), billOrderNo};
    auto flag = [&](const char *f) { return src.value(0, QLatin1String(f)).toInt() == 1; };
    const QString verb = QString::fromUtf8(rule.verb);
    if (!flag("CheckFlag") || flag("RedFlag") || flag("HasRed"))
        return {named + QStringLiteral("未审核或已冲红，不能") + verb + QStringLiteral("！"), billOrderNo};
    if (flag("FinishFlag"))
        return {named + QStringLiteral("已完成，不能再") + verb + QStringLiteral("！"), billOrderNo};
    if (flag("StopFlag"))
        return {named + QStringLiteral("已终止，不能再") + verb + QStringLiteral("！"), billOrderNo};
    if (src.text(partnerField) != h.value(0, partnerField).toString())
        return {named + QStringLiteral("不是该") + QString::fromUtf8(rule.partnerCaption) + QStringLiteral("的单据！"), partnerField};
    // A source without a store leaves the store to the document.
    const QString store = src.text(QStringLiteral("StoreNo"));
    if (!store.isEmpty() && store != h.value(0, QStringLiteral("StoreNo")).toString())
        return {named + QStringLiteral("不是该仓库的单据！"), QStringLiteral("StoreNo")};
    return {};
}

void dropUncarriedPrepay(Document &d, bool settledOnly)
{
    Dataset &h = d.header();
    const QString pre = QStringLiteral("OrderPreAmt");
    if (h.isEmpty() || !h.hasField(pre) || h.value(0, pre).toDouble() == 0)
        return;
    if (settledOnly && h.value(0, QStringLiteral("CollateType")).toInt() != 1) {
        h.setValue(0, pre, 0);
        return;
    }
    // The first document of the order carries its prepayment; a copy or a second take-over not.
    if (isBlank(h, QStringLiteral("BillOrderNo")))
        return;
    const QString others = QStringLiteral("SELECT OrderNo FROM %1 WHERE BillOrderNo=? AND OrderNo<>? AND COALESCE(OrderPreAmt,0)<>0 LIMIT 1")
                               .arg(d.kind().headerTable);
    if (!d.db().query(others, Params{h.value(0, QStringLiteral("BillOrderNo")).toString(), d.number()}).isEmpty())
        h.setValue(0, pre, 0);
}

} // namespace tavro::documents::kinds
