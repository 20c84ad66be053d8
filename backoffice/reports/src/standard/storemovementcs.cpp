/*
 * Builds the settings row and the window of a stock movement report whose query takes named
 * parameters. The row's create function makes the window, and the constructor finds the two boxes
 * that show picked names and puts a button beside each. A pick writes the name into the box and
 * the code into a member. When the query runs, QueryParams lays those codes over the values the
 * base collects, so a box and its code must change together.
 */
#include "standard/storemovementcs.h"

#include "tavro/core/rootreport.h"
#include "tavro/masterdata/lookup.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace tavro::reports {

namespace {

// Shared by the settings row and QueryParams: the codes reach the row's parameters only while both
// places use the same key.
const QString kTypeParam = QStringLiteral("GoodsTypeCode");
const QString kStoreParam = QStringLiteral("StoreNo");

} // namespace

StandardReportSettings StoreMovementCSReport()
{
    using namespace core::ConditionTag;
    // The boxes name their parameters; Hint and Tag only word the explanation. The period is the
    // own query's, not a condition.
    StandardReportSettings s = DocumentRow(
        "TfrmQryCKCSStoreList", "仓库出入库汇总表（颜色尺码）", "SQLQryCKCSStoreList", 0, Names({"GoodsCode", "StockQty_S", "InQty", "OutQty", "StockQty_E"}),
        {Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"), Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称"),
         Box("suiEdtColor", "ColorName", TextContains, "颜色"), Box("suiEdtSize", "SizeName", TextContains, "尺码"),
         Box("suiEdtGoodsType", "GoodsTypeName", TextEqual, "商品类别名"), Box("suiEdtStore", "StoreName", TextEqual, "仓  库 ")});
    // Only the default period goes. The date pair that DocumentRow puts on OrderDate stays,
    // because BeginDate and EndDate below read it.
    s.periodColumn.clear();
    using Source = QueryParam::Source;
    // The last two stay Empty because their boxes hold names while the query wants codes; the
    // window's QueryParams supplies them.
    s.queryParams = {{QStringLiteral("BeginDate"), Source::BeginDate, {}},
                     {QStringLiteral("EndDate"), Source::EndDate, {}},
                     {QStringLiteral("GoodsCode"), Source::Box, QStringLiteral("suiEdtGoodsCode")},
                     {QStringLiteral("GoodsName"), Source::Box, QStringLiteral("suiEdtGoodsName")},
                     {QStringLiteral("ColorName"), Source::Box, QStringLiteral("suiEdtColor")},
                     {QStringLiteral("SizeName"), Source::Box, QStringLiteral("suiEdtSize")},
                     {kTypeParam, Source::Empty, {}},
                     {kStoreParam, Source::Empty, {}}};
    s.create = [](const core::FormCreateArgs &args, const StandardReportSettings &settings) -> QWidget * {
        return new TfrmQryCKCSStoreList(args, settings);
    };
    return s;
}

TfrmQryCKCSStoreList::TfrmQryCKCSStoreList(const core::FormCreateArgs &args, const StandardReportSettings &settings)
    : TfrmStandardReport(args, settings)
{
    setQueryExplain(QString());
    // The names repeat those in the settings row. Both boxes must be found, since addPickButton
    // uses the pointer at once.
    edtGoodsType = findChild<QLineEdit *>(QStringLiteral("suiEdtGoodsType"));
    edtStore = findChild<QLineEdit *>(QStringLiteral("suiEdtStore"));
    btnGoodsType = addPickButton(edtGoodsType, QStringLiteral("btnGoodsType"));
    btnStore = addPickButton(edtStore, QStringLiteral("btnStore"));
    connect(btnGoodsType, &QAbstractButton::clicked, this, [this] { btnGoodsTypeClick(); });
    connect(btnStore, &QAbstractButton::clicked, this, [this] { btnStoreClick(); });
}

QAbstractButton *TfrmQryCKCSStoreList::addPickButton(QLineEdit *box, const QString &name)
{
    // The box shows what was picked; only its button changes it.
    box->setReadOnly(true);
    auto *button = new QPushButton(QStringLiteral("......."), pnlSimpleQuery);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMaximumWidth(40);
    // The button goes right after its box: a box at index 4 puts it at 5. The cast needs the
    // panel's layout to be a QBoxLayout.
    auto *layout = static_cast<QBoxLayout *>(pnlSimpleQuery->layout());
    layout->insertWidget(layout->indexOf(box) + 1, button);
    return button;
}

void TfrmQryCKCSStoreList::btnGoodsTypeClick()
{
    // The box is read-only, so choosing nothing here is the way back to an empty box and code.
    const std::optional<core::ReportPick> pick = core::RunReportPicker(core::PickerCode::GoodsType, this);
    edtGoodsType->setText(pick ? pick->text : QString());
    strTypeCode = pick ? pick->autoCode : QString();
}

void TfrmQryCKCSStoreList::btnStoreClick()
{
    Dataset picked;
    masterdata::LookupOrSelectStore(QStringLiteral("StoreName"), QString(), QString(), picked);
    // The dataset filled by the lookup, not a return value, tells whether a warehouse was picked.
    const bool found = !picked.isEmpty();
    edtStore->setText(found ? picked.text(QStringLiteral("StoreName")) : QString());
    strStoreNo = found ? picked.text(QStringLiteral("StoreNo")) : QString();
}

NamedParams TfrmQryCKCSStoreList::QueryParams() const
{
    // The boxes show the picked names; the query takes the codes behind them.
    NamedParams values = TfrmStandardReport::QueryParams();
    // Must follow the base's call, which gives these two parameters an empty text.
    values.insert(kTypeParam, strTypeCode);
    values.insert(kStoreParam, strStoreNo);
    return values;
}

} // namespace tavro::reports

#include "moc_storemovementcs.cpp"
