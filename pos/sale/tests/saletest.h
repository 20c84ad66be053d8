#pragma once

#include "postest.h"

#include "tavro/pos/sale.h"

#include <QVariantMap>

namespace tavro::test {

// A connected till of shop "01" (store "S01", cashier "C01") with its local file and an open
// shift, and helpers that put goods, promotions and cards on the server.
class SaleTest : public PosTest {
protected:
    void SetUp() override;
    // Every case ends with the books-balance check of the server's account set; a case that
    // wrote rows of its own which no posting made says why it is left out.
    void TearDown() override;
    void booksNeedNotBalance(const char *why) { m_booksUnchecked = QString::fromUtf8(why); }
    // A case that goes on to write rows of its own checks the server's books as its postings left
    // them, here, and says why its end is left out.
    void checkBooksThenOwnRows(const char *why);

    // The sale of another till as the server books it: its number and the stored value it took
    // from card (the till's own postings of the card are the caller's).
    static void otherTillsSale(Connection &on, const QString &orderNo, const QString &card, double cardAmount);
    // A goods with code and number no, reference price sref, colours and sizes not used.
    void addGoods(const QString &no, double sref, const QVariantMap &extra = {}, Connection *on = nullptr);
    // An approved promotion in force today at the stores of storeList, on goods (on the server
    // unless on names the till's file).
    void addPromotion(const QString &orderNo, int kind, double cxQty, double giftQty, double addMoney, const QStringList &goods,
                      const QString &storeList = QStringLiteral("S01"), double sprice = 0, double discount = 100, Connection *on = nullptr);
    void addCard(const QString &code, const QString &salesType, double discount, double points = 0, double amount = 0,
                 Connection *on = nullptr);
    // Stock of goods kept without colours and sizes given as a shop starts: an approved
    // opening-stock document of store on the server, at the goods' cost.
    void openingStock(const QString &goodsNo, double quantity, const QString &store = QStringLiteral("S01"));
    // Attaches a card to the sale as card entry does.
    void attachCard(const QString &code, const QString &salesType, double discount, int kind);
    // A line's value by goods code (the first line of that goods).
    int lineOf(const QString &goodsNo) const;
    QVariant line(int row, const char *field) const { return sale.dtsDetail.value(row, QString::fromLatin1(field)); }

    pos::SaleEngine sale;
    QStringList hints;

private:
    QString m_booksUnchecked;
};

} // namespace tavro::test
