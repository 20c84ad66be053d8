// The payable and receivable ledgers and their totals.
#include "ownquery/ownquery.h"

namespace tavro::reports {

namespace {

using namespace core::ConditionTag;
using Source = QueryParam::Source;

// Holds what differs between the supplier and the client ledgers, so that member() and pair()
// serve both. The instances in build() are filled by position, so the order of these fields must
// match the initialisers there. Column and box names go through fromLatin1 and must stay plain
// ASCII, while the opening type is read as UTF-8.
struct Partner {
    const char *code = nullptr, *name = nullptr;                 // columns
    const char *codeBox = nullptr, *nameBox = nullptr;           // boxes
    const char *codeCaption = nullptr, *nameCaption = nullptr;
    // Goes to the name box only; the code box is built without a picker.
    int picker;
    const char *group = nullptr;                       // ledger group column
    const char *opening = nullptr;                     // opening line type
    // For the supplier these are FKAmount and YFAmount. pair() also sums both in the total and in
    // the ledger, so a name given here has to be a column of both queries.
    const char *settled = nullptr, *advanced = nullptr;          // subtracted movement columns besides the adjustment
};

// A member's row: dated on OrderDate as a document report is, but with no default period.
StandardReportSettings ownRow(const char *className, const char *caption, const char *key, int viewType, QStringList sums)
{
    StandardReportSettings r = DocumentRow(className, caption, key, viewType, std::move(sums), {});
    // Only the period column is dropped. The date pair column is left as DocumentRow() set it,
    // which is why monthlySales() has to clear that one itself.
    r.periodColumn.clear();
    return r;
}

// Builds what the total and the ledger of a partner have in common: panel, parameters and sum
// columns. Both get boxes of the same names, which lets a row of the total write its partner into
// the ledger's boxes.
OwnQuerySettings member(const Partner &p, const char *className, const char *caption, const char *key, int viewType,
                        QStringList sums)
{
    OwnQuerySettings s;
    // The code column goes in front of the amounts the caller names. The supplier ledger, for
    // example, ends up with SupplierCode, FYAmount, YFAmount, FKAmount, AdjustAmount.
    s.report = ownRow(className, caption, key, viewType, QStringList{QString::fromLatin1(p.code)} + sums);
    s.report.boxes = {Box(p.codeBox, p.code, TextEqual, p.codeCaption), Box(p.nameBox, p.name, TextEqual, p.nameCaption, p.picker)};
    // The partner parameters bear the names of the columns: SupplierCode and SupplierName for the
    // supplier, ClientCode and ClientName for the client. Renaming a column in a Partner therefore
    // renames the parameter its query is bound by.
    s.report.queryParams = {{QStringLiteral("BeginDate"), Source::BeginDate, {}},
                            {QStringLiteral("EndDate"), Source::EndDate, {}},
                            {QString::fromLatin1(p.code), Source::BoxAsTyped, QString::fromLatin1(p.codeBox)},
                            {QString::fromLatin1(p.name), Source::BoxAsTyped, QString::fromLatin1(p.nameBox)}};
    return s;
}

// Returns the total first and the ledger second, and build() relies on that order when it changes
// the last element. The class name in detailClass is also the one the ledger is registered under,
// so the total finds its ledger by it.
QList<OwnQuerySettings> pair(const Partner &p, const char *totalClass, const char *totalCaption, const char *totalKey,
                             const char *detailClass, const char *detailCaption, const char *detailKey, QList<TypeWindow> windows)
{
    const QString settled = QString::fromLatin1(p.settled), advanced = QString::fromLatin1(p.advanced);
    OwnQuerySettings total = member(p, totalClass, totalCaption, totalKey, 1,
                                    {QStringLiteral("BeAmount"), QStringLiteral("HKAmount"), QStringLiteral("FYAmount"), advanced, settled,
                                     QStringLiteral("AdjustAmount"), QStringLiteral("EnAmount")});
    // These five settings make a row of the total open the ledger. A filled codeBox is what sends
    // OpenDrillDown() to openLedger(), which reads the two columns from the current row and looks
    // the two boxes up by name in the opened form.
    total.report.detailClass = QString::fromLatin1(detailClass);
    total.codeColumn = QString::fromLatin1(p.code);
    total.nameColumn = QString::fromLatin1(p.name);
    total.codeBox = QString::fromLatin1(p.codeBox);
    total.nameBox = QString::fromLatin1(p.nameBox);

    // EnAmount is left out of the ledger's sums, because there it is a balance after each line,
    // and adding up balances would give a meaningless figure.
    OwnQuerySettings detail = member(p, detailClass, detailCaption, detailKey, 0,
                                     {QStringLiteral("FYAmount"), advanced, settled, QStringLiteral("AdjustAmount")});
    // The adjustment is on the subtracted side, so a positive one lowers the balance. With an
    // opening EnAmount of 1000 and a line of HKAmount 500, FYAmount 20, settled 300 and
    // AdjustAmount 10, the line's balance becomes 1000 + 520 - 310 = 1210.
    detail.ledger = LedgerRule{QString::fromLatin1(p.group), QString::fromUtf8(p.opening), QStringLiteral("EnAmount"),
                               {QStringLiteral("HKAmount"), QStringLiteral("FYAmount")},
                               {advanced, settled, QStringLiteral("AdjustAmount")}};
    // Only the ledger gets windows. Its codeBox stays empty, so OpenDrillDown() passes on to
    // openLineDocument() and a line opens its document.
    detail.typeWindows = std::move(windows);
    // Both open on the current month, but a ledger opened from a total row then takes over the
    // total's dates.
    total.currentMonth = detail.currentMonth = true;
    return {total, detail};
}

// Turns pairs of Type text and form class into windows without a number mark, so the document
// number plays no part and the class given is the one opened. The Type texts are Chinese and need
// fromUtf8; the class names are ASCII.
QList<TypeWindow> windows(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    QList<TypeWindow> out;
    for (const auto &[type, form] : rows)
        out.append({QString::fromUtf8(type), QString::fromLatin1(form), {}, {}});
    return out;
}

// The stock movement ledger and total share their panel and parameters; the ledger compares the
// goods code box with GoodsNo, the total with GoodsCode.
StandardReportSettings stockReport(const char *className, const char *caption, const char *key, int viewType, const char *codeColumn)
{
    // The sums stay empty here; stockLedger() and stockTotal() each set their own sumFields
    // afterwards.
    StandardReportSettings r = ownRow(className, caption, key, viewType, {});
    // Only the column of the goods code box varies. Its name is the same in both reports, so the
    // total can fill the ledger's box although one compares GoodsCode and the other GoodsNo.
    r.boxes = {Box("suiEdtStoreName", "StoreName", TextEqual, "仓库名称", core::PickerCode::Store),
               Box("suiEdtGoodsCode", codeColumn, TextContains, "商品编号"), Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称"),
               Box("suiEdtGoodsTypeName", "GoodsTypeCode", TextContains, "商品类别名称", core::PickerCode::GoodsType)};
    // The type box supplies GoodsTypeCode, while GoodsTypeName is bound empty. The other
    // Source::Empty parameters have no box on this panel either, so they name none.
    r.queryParams = {{QStringLiteral("BeginDate"), Source::BeginDate, {}},
                     {QStringLiteral("EndDate"), Source::EndDate, {}},
                     {QStringLiteral("GoodsTypeCode"), Source::TypeCode, QStringLiteral("suiEdtGoodsTypeName")},
                     {QStringLiteral("GoodsTypeName"), Source::Empty, {}},
                     {QStringLiteral("GoodsCode"), Source::Box, QStringLiteral("suiEdtGoodsCode")},
                     {QStringLiteral("GoodsName"), Source::Box, QStringLiteral("suiEdtGoodsName")},
                     {QStringLiteral("DepartmentName"), Source::Empty, {}},
                     {QStringLiteral("EmployeeName"), Source::Empty, {}},
                     {QStringLiteral("BrandNAme"), Source::Empty, {}},
                     {QStringLiteral("StoreName"), Source::Box, QStringLiteral("suiEdtStoreName")}};
    return r;
}

// The stock movement ledger: every approved stock document line of the period.
OwnQuerySettings stockLedger()
{
    OwnQuerySettings s;
    s.report = stockReport("TfrmQryCKDetail", "库存收发明细表", "SQLQryCKDetail", 0, "GoodsNo");
    s.report.sumFields = Names({"OrderDate"});
    // A title click must not reorder the movements, so the form ignores it for this report.
    s.keepLineOrder = true;
    // Both directions of a movement open the same window, as 调拨入库 and 调拨出库 both open TfrmCKMove.
    // The texts are compared whole with the row's trimmed Type, so a movement kind that is not
    // listed opens nothing.
    s.typeWindows = windows({{"进货收货", "TfrmCKJHOrder"}, {"进货退货", "TfrmCKJHOrder"}, {"销售退货", "TfrmCKXSOrder"},
                             {"销售出货", "TfrmCKXSOrder"}, {"调拨入库", "TfrmCKMove"}, {"调拨出库", "TfrmCKMove"},
                             {"其他入库", "TfrmCKOtherInOut"}, {"其他出库", "TfrmCKOtherInOut"}, {"组装入库", "TfrmCKCombine"},
                             {"组装出库", "TfrmCKCombine"}, {"拆分入库", "TfrmCKDepart"}, {"拆分出库", "TfrmCKDepart"},
                             {"期初录入", "TfrmInitStoreGoods"}, {"生产加工退料", "TfrmReturnMaterial"},
                             {"生产加工验收入库", "TfrmSCInStoreOrder"}, {"生产加工领料", "TfrmSCTakeMaterial"}, {"报损出库", "TfrmCKLose"},
                             {"商城发货", "TfrmB2CXSCheck"}});
    // A count numbered with "PD" is a stocktaking of the first method, any other one of the second.
    for (const char *count : {"盘亏出库", "盘盈入库"})
        s.typeWindows.append({QString::fromUtf8(count), QStringLiteral("TfrmCKCheck"), QStringLiteral("PD"), QStringLiteral("TfrmCKAllCheck")});
    return s;
}

// The stock total: per goods the stock before the period, what came in and went out in it by
// purchase, sale and everything else, and the stock after it. A row opens the goods' ledger.
OwnQuerySettings stockTotal()
{
    OwnQuerySettings s;
    s.report = stockReport("TfrmQryCKTotal", "仓库出入库汇总表", "SQLQryCKTotal", 1, "GoodsCode");
    s.report.sumFields = Names({"GoodsCode", "BeginQuantity", "BeginAmount", "TBuyQuantity", "TBuyAmount", "TNotBuyQuantity", "TNotBuyAmount",
                                "TSaleQuantity", "TSaleAmount", "TNotSaleQuantity", "TNotSaleAmount", "EndQuantity", "EndAmount"});
    // The name given here is repeated as the box of the ShowExecute parameter below; the two must
    // stay equal for the tick to reach the query.
    s.report.checkBox = QStringLiteral("suiCheckBox1");
    s.report.checkCaption = QStringLiteral("只显示本期发生过业务的商品");
    // Appended, not assigned, because stockReport() has already put the shared parameters into the
    // list.
    s.report.queryParams.append({QStringLiteral("ShowExecute"), Source::Check, QStringLiteral("suiCheckBox1")});
    s.report.detailClass = QStringLiteral("TfrmQryCKDetail");
    // The store and the goods type are no part of the row's code and name, so they travel as
    // carried boxes. Without them the ledger would cover other stores or types than the total it
    // was opened from. Source and target names are equal because both panels come from
    // stockReport().
    s.report.carriedBoxes = {{QStringLiteral("suiEdtStoreName"), QStringLiteral("suiEdtStoreName")},
                             {QStringLiteral("suiEdtGoodsTypeName"), QStringLiteral("suiEdtGoodsTypeName")}};
    // The row's goods code and name go into the ledger's boxes through these, after the carried
    // boxes have been applied.
    s.codeColumn = QStringLiteral("GoodsCode");
    s.nameColumn = QStringLiteral("GoodsName");
    s.codeBox = QStringLiteral("suiEdtGoodsCode");
    s.nameBox = QStringLiteral("suiEdtGoodsName");
    return s;
}

// The monthly sales: per goods the stock at the month's start, its sales and sales returns and
// the stock at its end.
OwnQuerySettings monthlySales()
{
    OwnQuerySettings s;
    s.report = ownRow("TfrmQryCKXSMonthTotal", "销售月报表", "SQLQryCKXSMonthTotal", 0,
                      Names({"GoodsCode", "BeQuantity", "BeAmount", "SaleQuantity", "SaleCKAmount", "SaleReQuantity", "SaleReCKAmount",
                             "RealSaleQuantity", "RealSaleCKAmount", "EnQuantity", "EnAmount"}));
    StandardReportSettings &r = s.report;
    // The month picker stands in for the date pair.
    r.datePairColumn.clear();
    // The MonthDate parameter below reads the picker by this name. currentMonth stays false, so
    // the form does not apply a default month to OrderDate.
    r.monthPicker = QStringLiteral("DBBeginDateTime");
    r.hidePeriodMenu = true;
    r.boxes = {Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称"), Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"),
               Box("suiEdtGoodsTypeName", "GoodsTypeName", TextContains, "商品类别名称")};
    // The type box has no picker in this report and its text is bound as typed to GoodsTypeName,
    // unlike the stock reports, which bind a type code.
    r.queryParams = {{QStringLiteral("MonthDate"), Source::Month, QStringLiteral("DBBeginDateTime")},
                     {QStringLiteral("GoodsTypeName"), Source::BoxAsTyped, QStringLiteral("suiEdtGoodsTypeName")},
                     {QStringLiteral("GoodsCode"), Source::Box, QStringLiteral("suiEdtGoodsCode")},
                     {QStringLiteral("GoodsName"), Source::Box, QStringLiteral("suiEdtGoodsName")}};
    return s;
}

// The cash and bank pair: the accounts' balances and the ledger of their movements.
QList<OwnQuerySettings> cashPair()
{
    // Hides the function member() inside this function. The accounts need their own version
    // because the code box stands on AccountCode while its parameter is called AccSubjectCode, and
    // a Partner has a single name for both.
    const auto member = [](const char *className, const char *caption, const char *key, int viewType, QStringList sums) {
        OwnQuerySettings s;
        s.report = ownRow(className, caption, key, viewType, sums);
        s.report.boxes = {Box("suiEdtAccSubjectCode", "AccountCode", TextContains, "帐户编号"),
                          Box("suiEdtAccSubjectName", "AccSubjectName", TextEqual, "帐户名称", core::PickerCode::Account)};
        s.report.queryParams = {{QStringLiteral("BeginDate"), Source::BeginDate, {}},
                                {QStringLiteral("EndDate"), Source::EndDate, {}},
                                {QStringLiteral("AccSubjectCode"), Source::Box, QStringLiteral("suiEdtAccSubjectCode")},
                                {QStringLiteral("AccSubjectName"), Source::Box, QStringLiteral("suiEdtAccSubjectName")}};
        return s;
    };
    OwnQuerySettings total = member("TfrmQryAccountTotal", "现金银行汇总表", "SqlQryAccountTotal", 1,
                                    Names({"AccSubjectCode", "BeginAmount", "NowInAmount", "NowOutAmount", "EndAmount"}));
    // Together with the code and name settings below, this makes a row open its account's ledger
    // for the same dates.
    total.report.detailClass = QStringLiteral("TfrmQryAccountDetail");
    total.codeColumn = QStringLiteral("AccSubjectcode");
    total.nameColumn = QStringLiteral("AccSubjectName");
    total.codeBox = QStringLiteral("suiEdtAccSubjectCode");
    total.nameBox = QStringLiteral("suiEdtAccSubjectName");
    OwnQuerySettings detail =
        member("TfrmQryAccountDetail", "现金银行明细表", "SqlQryAccountDetail", 2, Names({"OrderNo", "NowInAmount", "NowOutAmount"}));
    // The balance restarts when AccSubjectNo changes or at a 期初结存 line. From an opening EndAmount
    // of 200, a line with 50 in and 30 out gets 200 + 50 - 30 = 220. EndAmount is not among the
    // sums above, as it is a running figure.
    detail.ledger = LedgerRule{QStringLiteral("AccSubjectNo"), QStringLiteral("期初结存"), QStringLiteral("EndAmount"),
                               {QStringLiteral("NowInAmount")}, {QStringLiteral("NowOutAmount")}};
    // openLineDocument() takes the document number from this column and opens nothing when it is
    // empty, so the name must fit this query and not the default.
    detail.numberColumn = QStringLiteral("OrderNo");
    // The two sides of a transfer, 转帐支出 and 转帐收入, lead to the same window.
    detail.typeWindows = windows({{"采购付款", "TfrmJHPay"}, {"销售收款", "TfrmXSPay"}, {"其他费用", "TfrmCWExpense"},
                                  {"其他收入", "TfrmCWIncome"}, {"转帐支出", "TfrmCWBank"}, {"转帐收入", "TfrmCWBank"}});
    total.currentMonth = detail.currentMonth = true;
    return {total, detail};
}

// The purchase and sales price analyses: prices of each goods per partner over the period.
QList<OwnQuerySettings> priceAnalyses()
{
    QList<OwnQuerySettings> out;
    // The two reports share panel and parameters; a row here holds what differs. The flag buying
    // decides whether the price columns are restricted.
    const struct {
        const char *className = nullptr, *caption = nullptr, *key = nullptr;
        bool buying;
    } members[] = {{"TfrmQryCKJHCheckAlas", "商品采购价格分析表", "SqlQryCKJHCheckAlas", true},
                   {"TfrmQryCKXSCheckAlas", "商品销售价格分析表", "SqlQryCKXSCheckAlas", false}};
    for (const auto &m : members) {
        OwnQuerySettings s;
        // Neither codeBox nor typeWindows is set for these reports, so a drill-down falls through
        // to the standard report's own handling.
        s.report = ownRow(m.className, m.caption, m.key, 0, Names({"GoodsCode"}));
        s.report.boxes = {Box("suiGoodsName", "GoodsName", TextEqual, "商品名称", core::PickerCode::Goods),
                          Box("suiGoodsCode", "GoodsCode", TextEqual, "商品编号")};
        // Purchase prices are shown only to those who may see them.
        if (m.buying)
            s.report.buyPriceFields = Names({"Amount", "MinPrice", "MaxPrice", "AvgPrice"});
        s.report.queryParams = {{QStringLiteral("BeginDate"), Source::BeginDate, {}},
                                {QStringLiteral("EndDate"), Source::EndDate, {}},
                                {QStringLiteral("GoodsCode"), Source::Box, QStringLiteral("suiGoodsCode")},
                                {QStringLiteral("GoodsName"), Source::Box, QStringLiteral("suiGoodsName")}};
        out << s;
    }
    return out;
}

// Slow-selling goods: stock against what sold, with thresholds on both.
OwnQuerySettings slowSelling()
{
    OwnQuerySettings s;
    s.report = ownRow("TfrmQryXSZSTotal", "滞销商品统计表", "SQLQryXSZSTotal", 0, Names({"GoodsCode", "Quantity", "Amount", "OutQuantity", "OutCKAmount"}));
    StandardReportSettings &r = s.report;
    // The last two boxes are thresholds: sold less than, and in stock more than. Their
    // TextContains does not express that; the values reach the query as the numeric parameters
    // OutQuantity and Quantity.
    r.boxes = {Box("suiEdtStore", "StoreName", TextEqual, "进货仓库名称", core::PickerCode::Store),
               Box("suiEdtGoodsCode", "GoodsCode", TextContains, "商品编号"), Box("suiEdtGoodsName", "GoodsName", TextContains, "商品名称"),
               Box("suiEdtGoodsTypeName", "GoodsTypeName", TextContains, "商品类别名称", core::PickerCode::GoodsType),
               Box("suiEdtClientName", "ClientName", TextEqual, "客户名称", core::PickerCode::Client),
               Box("suiEdtClientCode", "ClientCode", TextContains, "客户编号"),
               Box("suiEditOutQuantity", "OutQuantity", TextContains, "实销数量小于"),
               Box("suiEditQuantity", "Quantity", TextContains, "库存数量大于")};
    r.datesOptional = true;
    // Opens on the current month; emptied, the dates take every sale.
    s.currentMonth = true;
    // GoodsTypeName takes its value from Source::TypeCode here, whereas stockReport() uses that
    // source for GoodsTypeCode. Keep this in mind when copying parameters between the reports.
    s.report.queryParams = {{QStringLiteral("BeginDate"), Source::BeginDate, {}},
                            {QStringLiteral("EndDate"), Source::EndDate, {}},
                            {QStringLiteral("GoodsTypeName"), Source::TypeCode, QStringLiteral("suiEdtGoodsTypeName")},
                            {QStringLiteral("GoodsCode"), Source::Box, QStringLiteral("suiEdtGoodsCode")},
                            {QStringLiteral("GoodsName"), Source::Box, QStringLiteral("suiEdtGoodsName")},
                            {QStringLiteral("ClientCode"), Source::Box, QStringLiteral("suiEdtClientCode")},
                            {QStringLiteral("ClientName"), Source::Box, QStringLiteral("suiEdtClientName")},
                            {QStringLiteral("DepartmentName"), Source::Empty, {}},
                            {QStringLiteral("EmployeeName"), Source::Empty, {}},
                            {QStringLiteral("OutQuantity"), Source::Number, QStringLiteral("suiEditOutQuantity")},
                            {QStringLiteral("Quantity"), Source::Number, QStringLiteral("suiEditQuantity")},
                            {QStringLiteral("StoreName"), Source::Box, QStringLiteral("suiEdtStore")}};
    return s;
}

// Puts the list together once for OwnQueryReports(). It ends up with twelve reports: the stock
// ledger, three pairs of total and ledger, two price analyses and three single reports.
QList<OwnQuerySettings> build()
{
    // Filled by position: after the picker come the group column, the opening type, the settled
    // column and the advanced column. Swapping the last two would not change a balance, as both
    // are subtracted, but it would swap their places in the sum list.
    const Partner supplier{"SupplierCode", "SupplierName", "suiedtSupplierCode", "suiEdtSupplierName", "供应商编号", "供应商名称",
                           core::PickerCode::Supplier, "SupplierNo", "期初应付", "FKAmount", "YFAmount"};
    const Partner client{"ClientCode", "ClientName", "suiedtClientCode", "suiEdtClientName", "客户编号", "客户名称",
                         core::PickerCode::Client, "ClientNo", "期初应收", "SKAmount", "YSAmount"};
    QList<OwnQuerySettings> all{stockLedger()};
    all << pair(supplier, "TfrmQryPayTotal", "应付款总帐", "SQLQryPayTotal", "TfrmQryPayDetail", "应付款明细", "SQLQryPayDetail",
                windows({{"进货收货", "TfrmCKJHOrder"}, {"进货退回", "TfrmCKJHOrder"}, {"我方垫付", "TfrmJHExpense"},
                         {"对方垫付", "TfrmJHExpense"}, {"应付款", "TfrmJHPay"}, {"预付款", "TfrmJHPay"}, {"预付冲应付", "TfrmJHPay"},
                         {"应付转预付", "TfrmJHPay"}, {"直接付款", "TfrmJHPay"}}));
    // The last element is the payable ledger just added, as pair() returns it second: the list
    // holds three entries and index 2 is TfrmQryPayDetail. This line must stay directly after that
    // append, or it marks another report.
    all[all.size() - 1].keepLineOrder = true;
    all << pair(client, "TfrmQryRecTotal", "应收款总帐", "SQLQryRecTotal", "TfrmQryRecDetail", "应收款明细表", "SQLQryRecDetail",
                windows({{"销售出货", "TfrmCKXSOrder"}, {"销售退回", "TfrmCKXSOrder"}, {"我方垫付", "TfrmXSExpense"},
                         {"对方垫付", "TfrmXSExpense"}, {"应收款", "TfrmXSPay"}, {"预收款", "TfrmXSPay"}, {"预收冲应收", "TfrmXSPay"},
                         {"应收转预收", "TfrmXSPay"}, {"直接收款", "TfrmXSPay"}}));
    all << cashPair() << priceAnalyses() << slowSelling() << stockTotal() << monthlySales();
    return all;
}

} // namespace

// The list is built at the first call and then lives until the program ends. Forms keep references
// to its elements and the registered factories keep pointers to them, so it must stay constant and
// must not be returned as a temporary.
const QList<OwnQuerySettings> &OwnQueryReports()
{
    static const QList<OwnQuerySettings> all = build();
    return all;
}

} // namespace tavro::reports
