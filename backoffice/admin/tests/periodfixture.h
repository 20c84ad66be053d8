#pragma once

// A small account set for the rebuild and carry-forward tests, and the whole set as a snapshot.
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/test/snapshot.h"

#include <QDateTime>
#include <QStringList>

namespace tavro::admintest {

// Stores K1, K2; goods G1 (colours R, B of size M) and G2; supplier S1 owing 300 with 100 at the
// opening; client C1; an approved opening document in K1 (G1: 10 at 5, split R 4 / B 6) and in K2
// (G1: 5 at 8, G2: 2 at 3), an unapproved one in K1 (G2: 99 at 1); a purchase order; stock
// that the documents of the year moved away from the opening; operator 01 with a right.
inline void fillSet(Connection &c, bool withUsers = true)
{
    const auto run = [&](const char *sql, const QList<QVariantList> &rows) {
        for (const QVariantList &r : rows)
            c.exec(QString::fromUtf8(sql), r);
    };
    run("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K1", "01", "总仓"}, {"K2", "02", "门店"}});
    run("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, LastBuyPrice) VALUES (?,?,?,?,?)",
        {{"G1", "001", "衬衫", 7.5, 9.0}, {"G2", "002", "长裤", 4.0, 4.0}});
    run("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, PreAmount, NeedPay, BuyAmount, AdvanceAmount, StopFlag) "
        "VALUES (?,?,?,?,?,?,?,0)",
        {{"S1", "GYS01", "东方布业", 100.0, 300.0, 800.0, 20.0}});
    run("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, PreAmount, NeedRecive, SaleAmount, StopFlag) VALUES (?,?,?,?,?,?,0)",
        {{"C1", "KH01", "城南店", 50.0, 120.0, 900.0}});
    run("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, BeginAmount, Amount) VALUES (?,?,?,?,?)",
        {{"A1", "A1", "现金", 1000.0, 1500.0}});
    run("INSERT INTO CKInitStore (OrderNo, OrderDate, StoreNo, CheckFlag) VALUES (?,?,?,?)",
        {{"QC01", QDateTime(QDate(2026, 1, 1), QTime()), "K1", 1}, {"QC02", QDateTime(QDate(2026, 1, 1), QTime()), "K2", 1},
         {"QC03", QDateTime(QDate(2026, 1, 2), QTime()), "K1", 0}});
    run("INSERT INTO CKInitStoreDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) VALUES (?,?,?,?,?,?)",
        {{"QC01", 1, "G1", 10.0, 5.0, 50.0}, {"QC02", 1, "G1", 5.0, 8.0, 40.0}, {"QC02", 2, "G2", 2.0, 3.0, 6.0}, {"QC03", 1, "G2", 99.0, 1.0, 99.0}});
    run("INSERT INTO CKInitStoreDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)",
        {{"QC01", 1, "R", "M", 4.0}, {"QC01", 1, "B", "M", 6.0}, {"QC02", 1, "R", "M", 5.0}, {"QC02", 2, "001", "001", 2.0},
         {"QC03", 1, "001", "001", 99.0}});
    run("INSERT INTO CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice) VALUES (?,?,?,?)",
        {{"K1", "G1", 7.0, 6.0}, {"K2", "G1", 5.0, 8.0}, {"K2", "G2", 0.0, 3.0}});
    run("INSERT INTO CKCurrStoreCS (StoreNo, GoodsNo, ColorNo, SizeNo, Quantity) VALUES (?,?,?,?,?)",
        {{"K1", "G1", "R", "M", 1.0}, {"K1", "G1", "B", "M", 6.0}, {"K2", "G1", "R", "M", 5.0}, {"K2", "G2", "001", "001", 0.0}});
    run("INSERT INTO JHOrder (OrderNo, OrderDate, SupplierNo, StoreNo, Amount, CheckFlag) VALUES (?,?,?,?,?,?)",
        {{"JD01", QDateTime(QDate(2026, 2, 1), QTime()), "S1", "K1", 300.0, 1}});
    if (withUsers)
        run("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES (?,?,?,'',?)",
            {{"900", "admin", "管理员", 1}, {"01", "op1", "张三", 0}});
    run("INSERT INTO XTOPRight (UserNo, ModuleId, RightTypeNo) VALUES (?,?,?)", {{"01", "920004", "01"}});
    c.exec(QStringLiteral("UPDATE JBBill SET OrderNo=41 WHERE BillName='CKInitStore'"));
}

// Every table's rows: the whole set, for before/after comparisons.
inline test::DatabaseSnapshot snapshot(Connection &c)
{
    return test::DatabaseSnapshot(c);
}

} // namespace tavro::admintest
