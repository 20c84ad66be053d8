#pragma once

#include "tavro/documents/document.h"
#include "tavro/documents/postings.h"
#include "tavro/test/engines.h"
#include "tavro/test/snapshot.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace tavro::doctest {

// One line of a test document: goods, quantity, price and its colour x size cells
// ("C1/Z1" -> quantity).
struct TestLine {
    QString goodsNo;
    double quantity = 0;
    double price = 0;
    QList<QPair<QString, double>> cells;
};

// The lines most tests use: G1 10 pieces in two cells (C1/Z1 4, C1/Z2 6) at 12, G2 5 pieces
// without cells at 30. Amount 270.
inline const QList<TestLine> kLines = {
    {QStringLiteral("G1"), 10, 12, {{QStringLiteral("C1/Z1"), 4}, {QStringLiteral("C1/Z2"), 6}}},
    {QStringLiteral("G2"), 5, 30, {}},
};

// The kinds of the purchase and sales side and the finance documents, which the order-life tests
// here drive; the warehouse kinds have their own fixture (stock documents).
QList<const documents::DocumentKind *> tradeKinds();

// A fresh account set with the real schema and a little master data: goods G1 "[A001]衬衫" (cost
// 10) and G2 "[A002]裤子" (cost 20), colours C1, C2 and sizes Z1, Z2, Z3, store S1, supplier SP1,
// client CL1, settlement accounts AC1 and AC2, expense item E1. Documents without colour x size rows
// (expenses) take each test line as an expense line of quantity x price.
class DocumentTest : public tavro::test::EngineTest {
protected:
    void SetUp() override;
    // Every case ends with the books-balance check, but a case that wrote rows of its own which
    // no posting made (or that meets a fault not yet mended) says why it is left out.
    void TearDown() override;
    void booksNeedNotBalance(const char *why) { m_booksUnchecked = QString::fromUtf8(why); }
    // A case about to write rows of its own to meet a refusal: the books as the postings left them
    // are checked now, not at its end.
    void checkBooksThenOwnRows(const char *why);

    documents::Session session(Connection &c);
    documents::Session session() { return session(*conn); }

    // Saves a new purchase order and returns its number.
    QString saveOrder(int mode, const QList<TestLine> &lines, double preAmount = 0, Connection *on = nullptr);
    // A new document of kind with its partner (SP1 or CL1), store S1, account AC1, the settlement
    // mode and lines, not yet saved; lines are valued at their price (sales lines at cost too).
    void fill(documents::Document &d, int mode, const QList<TestLine> &lines, double preAmount = 0);
    // The colour x size rows ("C1/Z1" -> quantity) of line serial; a count's cells are counted
    // from a book of 0.
    static void appendCells(documents::Document &d, int serial, const QList<QPair<QString, double>> &cells);
    QString saveDocument(const documents::DocumentKind &kind, int mode, const QList<TestLine> &lines, double preAmount = 0,
                         Connection *on = nullptr);
    // A payment (supplierPaymentKind) or receipt (customerReceiptKind) of SP1 or CL1 of the pay
    // type and amount through account (none: empty), collating the warehouse documents given
    // (number -> amount): saved only, or approved.
    QString savedMoney(const documents::DocumentKind &kind, int payType, double amount, const QString &account,
                       const QList<QPair<QString, double>> &collated = {});
    QString approvedMoney(const documents::DocumentKind &kind, int payType, double amount, const QString &account,
                          const QList<QPair<QString, double>> &collated = {});
    // A new warehouse document of kind (purchase receipt or sales delivery) of type, taken over
    // from source (type 1: an order, 2: a return), edited by edit before it is saved; not approved.
    QString takeOver(const documents::DocumentKind &kind, const QString &source, int type,
                     const std::function<void(documents::Document &)> &edit = {});
    // Stock on hand in S1 for sales to draw on: G1 100 in each of its cells C1/Z1, C1/Z2, C2/Z2,
    // G2 100.
    void stockUp();
    // Stock given as a shop starts: an approved opening-stock document of store at the goods' own
    // costs (the lines' prices are not used), so the stock balances against its movements.
    void openingStock(const QList<TestLine> &lines, const QString &store = QStringLiteral("S1"));
    // Stock that leaves store meanwhile (sold, lost): an approved loss document.
    void loseStock(const QList<TestLine> &lines, const QString &store = QStringLiteral("S1"));
    // An approved warehouse document of kind (one store, lines at the goods' costs).
    void approveStockLines(const documents::DocumentKind &kind, const QList<TestLine> &lines, const QString &store);
    // The goods totals of CKCurrStore and the sums of their CKCurrStoreCS cells, for goods with
    // colours and sizes ("G1:300|..." on both sides when they agree).
    QString stockTotals();
    QString cellTotals();
    // A header field set to a value before save, and the refusal the save must give.
    struct SaveCheck {
        const char *field;
        QVariant value;
        const char *message;  // UTF-8
    };
    // Each check on a filled document of kind without settlement account; then a document
    // without lines must refuse with noLines.
    void expectSaveRefusals(const documents::DocumentKind &kind, const QList<SaveCheck> &checks, const QString &noLines);
    // True for kinds whose lines are goods (they move stock).
    static bool goodsKind(const documents::DocumentKind &kind) { return kind.lineRef.field == QLatin1String("GoodsNo"); }
    // The partner's balance column of the kind's side (supplier or client).
    double partner(const documents::DocumentKind &kind, const QString &column);
    // What the shipped arrears report of the kind's side (客户催款统计表, 供应商欠款统计) shows as
    // still owed on one warehouse document; 0 when it does not list it.
    double arrears(const documents::DocumentKind &kind, const QString &orderNo);

    // Copies the stored, approved document d as new and saves the copy: the cost its approval
    // found and left (CostFound, CostLeft of its lines or of a kit's header) stays the original's.
    void expectCopyKeepsNoCost(documents::Document &d);

    // Every row of a dataset as "field=value ..." lines, in its order.
    static QStringList datasetRows(const Dataset &ds);
    // The document in memory shows what is stored: its header, lines and cells as a fresh load reads them.
    void expectShowsStored(const documents::Document &d, const char *when);
    double num(const QString &sql, const Params &params = {});
    QString text(const QString &sql, const Params &params = {});
    double stock(const QString &goods, const QString &store = QStringLiteral("S1"));
    double cellStock(const QString &goods, const QString &color, const QString &size, const QString &store = QStringLiteral("S1"));
    double supplier(const QString &column);
    double account();
    // Every row of every table of the account set: two snapshots are equal exactly when nothing
    // changed.
    test::DatabaseSnapshot snapshot(const QStringList &ignoredTables = {});

    // Runs action with the connection failing its 1st, 2nd, ... statement until it succeeds; after
    // every failure the account set (but the ignored tables) must be as before. An action may go
    // through with the failure absorbed after its commit (a document's re-read): its work must then
    // be stored, and true is returned: the caller reads the outcome from the database, as the
    // action's objects (an emptied document) do not show it.
    bool failAtEveryStatement(const std::function<void()> &action, const QStringList &ignoredTables = {});
    // Approval, un-approval and, where the kind has it, red reversal of the stored document no,
    // each with a failure at every statement.
    void failEveryAction(documents::Document &d, const QString &no);
    // Two workstations at once: mine runs on this connection inside a transaction left open, other
    // on a second connection meanwhile, which must wait until this one commits. Returns what other
    // raised (nullopt when it went through).
    std::optional<DbError> raceWorkstations(const std::function<void()> &mine, const std::function<void(Connection &)> &other);
    // Two workstations acting on the stored document no of kind at once: this one holds its action
    // open while another connection runs the same action, which must wait. Returns the other's
    // refusal (empty when it succeeded).
    QString raceOnDocument(const documents::DocumentKind &kind, const QString &no, const std::function<void(documents::Document &)> &action);

    QStringList log;

private:
    QString m_booksUnchecked;
};

} // namespace tavro::doctest
