#pragma once

#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"
#include "tavro/test/engines.h"

#include <QStringList>

namespace tavro::doctest {

// One line of a test document: goods, quantity, price and its colour x size cells
// ("C1/Z1" -> quantity).
struct TestLine {
    QString goodsNo;
    double quantity = 0;
    double price = 0;
    QList<QPair<QString, double>> cells;
};

// A fresh account set with the real schema and a little master data: goods G1 "[A001]衬衫" (cost
// 10) and G2 "[A002]裤子" (cost 20), colours C1, C2 and sizes Z1, Z2, Z3, store S1, supplier SP1,
// settlement account AC1.
class DocumentTest : public tavro::test::EngineTest {
protected:
    void SetUp() override;

    documents::Session session(Connection &c);
    documents::Session session() { return session(*conn); }

    // Saves a new purchase order and returns its number.
    QString saveOrder(int mode, const QList<TestLine> &lines, double preAmount = 0, Connection *on = nullptr);

    double num(const QString &sql, const Params &params = {});
    QString text(const QString &sql, const Params &params = {});
    double stock(const QString &goods, const QString &store = QStringLiteral("S1"));
    double cellStock(const QString &goods, const QString &color, const QString &size, const QString &store = QStringLiteral("S1"));
    double supplier(const QString &column);
    double account();
    // Every row of every table of the account set, as sorted text: two snapshots are equal
    // exactly when nothing changed.
    QStringList snapshot();

    QStringList log;
};

} // namespace tavro::doctest
