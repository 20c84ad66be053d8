/*
 * Puts the sale tests on a working till and fills the server or the till's own file with the rows
 * they need. Setup runs from shop and cashier rows through the connection, local file and shift to
 * a freshly started sale; teardown checks the books while the server is still open. Goods,
 * promotions and cards are plain inserts, whereas opening stock goes through a document that is
 * saved and approved. A sale's state is split between the fixture's engine and the global
 * current-sale values, so both are reset or set together.
 */
#include "saletest.h"

#include "tavro/documents/document.h"
#include "tavro/documents/session.h"
#include "tavro/documents/stockkinds.h"
#include "tavro/test/booksbalance.h"

#include "tavro/pos/shift.h"
#include "tavro/pos/tillconfig.h"

namespace tavro::test {

void SaleTest::SetUp()
{
    PosTest::SetUp();
    // A fatal failure or skip in the base only returns from the base's own SetUp, so it has to be
    // tested again here before the server is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    addShop(QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("S01"));
    addCashier(QStringLiteral("C01"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("pw"));
    ASSERT_TRUE(connectTill());
    openLocal();
    ASSERT_TRUE(openTillShift(QStringLiteral("01"), QStringLiteral("S01"), QStringLiteral("C01"), QStringLiteral("收银C01")));
    pos::setMessageSink([this](pos::MessageKind, const QString &, const QString &text) { hints << text; });
    // The current-sale values are global and outlive a case; clearing them before NewSale keeps
    // one case's card out of the next.
    pos::ClearCurrentSale();
    sale.NewSale();
}

void SaleTest::TearDown()
{
    // GoogleTest runs TearDown even after SetUp stopped early, so the server may not be open here.
    // An empty reason counts as none and leaves the check on.
    if (!IsSkipped() && m_booksUnchecked.isEmpty() && server().isOpen())
        EXPECT_BOOKS_BALANCE(server());
    pos::ClearCurrentSale();
    PosTest::TearDown();
}

void SaleTest::checkBooksThenOwnRows(const char *why)
{
    // The check must come first: rows the case writes by hand afterwards have no posting behind
    // them.
    EXPECT_BOOKS_BALANCE(server());
    booksNeedNotBalance(why);
}

void SaleTest::otherTillsSale(Connection &on, const QString &orderNo, const QString &card, double cardAmount)
{
    // The whole sale is paid from the card: with cardAmount 30, the header's three amounts are 30
    // and its single line is 1 at 30.
    on.exec(QStringLiteral("INSERT INTO QTSaleOrder (OrderNo, StoreNo, CardCode, CardAmount, Amount, RealAmount) VALUES (?, 'S02', ?, ?, ?, ?)"),
            Params{orderNo, card, cardAmount, cardAmount, cardAmount});
    on.exec(QStringLiteral("INSERT INTO QTSaleOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount) VALUES (?, 1, 1, ?, ?)"),
            Params{orderNo, cardAmount, cardAmount});
}

void SaleTest::addGoods(const QString &no, double sref, const QVariantMap &extra, Connection *on)
{
    // Cost defaults to half the reference price, so sref 100 gives 50. Entries of extra replace
    // these defaults or add columns.
    QVariantMap row{{QStringLiteral("GoodsNo"), no},        {QStringLiteral("GoodsCode"), no},
                    {QStringLiteral("GoodsName"), QStringLiteral("货") + no},
                    {QStringLiteral("SRefPrice"), sref},    {QStringLiteral("CostPrice"), sref / 2},
                    {QStringLiteral("CSOptions"), 0},       {QStringLiteral("Clolor"), QString()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    // Names, marks and values are gathered in one pass so that they stay in step. Keys of extra go
    // into the SQL text as they are and must be real JBGoods columns.
    QStringList cols, marks;
    Params values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    (on ? *on : server()).exec(QStringLiteral("INSERT INTO JBGoods (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), values);
}

void SaleTest::addPromotion(const QString &orderNo, int kind, double cxQty, double giftQty, double addMoney, const QStringList &goods,
                            const QString &storeList, double sprice, double discount, Connection *on)
{
    // The day comes from the server's clock, even when the rows go to the till's file. Both dates
    // are midnight of that day, so EndDate names a day, not a closing moment.
    const QDate today = pos::GetServerTime().date();
    Connection &c = on ? *on : server();
    c.exec(QStringLiteral("INSERT INTO QTCXOrder (OrderNo, CXFlag, CXQty, GiftQty, AddMoney, StoreNoList, BeginDate, EndDate, CheckFlag) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                  Params{orderNo, kind, cxQty, giftQty, addMoney, storeList, QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(0, 0))});
    int serial = 1;
    for (const QString &g : goods)
        c.exec(QStringLiteral("INSERT INTO QTCXOrderDetail (OrderNo, SerialNo, GoodsNo, SPrice, Discount) VALUES (?, ?, ?, ?, ?)"),
               Params{orderNo, serial++, g, sprice, discount});
}

void SaleTest::addCard(const QString &code, const QString &salesType, double discount, double points, double amount, Connection *on)
{
    Connection &c = on ? *on : server();
    c.exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, CardType, SalesType, Discount, Amount, PointTotal, "
                          "TotalSaleAmount, TotalSaleCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
           Params{code, code, QStringLiteral("持卡人"), QStringLiteral("会员卡"), salesType, discount, amount, points});
    // A card's stored value came from its top-up.
    if (amount != 0)
        c.exec(QStringLiteral("INSERT INTO QTAddCardAmount (AddCardNo, CardsCode, EndAmount, InAmount, GiveAmount, Amount) VALUES (?, ?, 0, ?, 0, ?)"),
               Params{QStringLiteral("T") + code, code, amount, amount});
}

void SaleTest::openingStock(const QString &goodsNo, double quantity, const QString &store)
{
    documents::Document d(documents::counterSession(server(), QStringLiteral("张三")), documents::openingStockKind());
    d.newDocument();
    d.header().setValue(QStringLiteral("StoreNo"), store);
    d.header().post();
    // The goods must already be on the server, since the cost is read from its row: cost 50 and
    // quantity 10 make a CKAmount of 500.
    const double cost = server().scalar(QStringLiteral("SELECT COALESCE(CostPrice,0) FROM JBGoods WHERE GoodsNo=?"), Params{goodsNo}).toDouble();
    Dataset &l = d.lines();
    l.append();
    l.setValue(QStringLiteral("SerialNo"), 1);
    l.setValue(QStringLiteral("GoodsNo"), goodsNo);
    l.setValue(QStringLiteral("Quantity"), quantity);
    l.setValue(QStringLiteral("CKPrice"), cost);
    l.setValue(QStringLiteral("CKAmount"), quantity * cost);
    l.post();
    d.save();
    d.approve();
}

void SaleTest::attachCard(const QString &code, const QString &salesType, double discount, int kind)
{
    // The card is recorded both in the global values and in the sale header's first row, so a sale
    // must have been started.
    pos::SaleValues &sv = pos::CurrentSale();
    sv.strCardCode = code;
    sv.strCardSalesType = salesType;
    sv.fltCardDiscount = discount;
    sv.intCardKind = kind;
    sale.dtsMain.setValue(0, QStringLiteral("CardCode"), code);
}

int SaleTest::lineOf(const QString &goodsNo) const
{
    for (int r = 0; r < sale.dtsDetail.rowCount(); ++r) {
        if (sale.dtsDetail.value(r, QStringLiteral("GoodsNo")).toString() == goodsNo)
            return r;
    }
    // No such goods in the sale; check for this before using the result as a row.
    return -1;
}

} // namespace tavro::test
