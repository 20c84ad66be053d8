#pragma once

// Random sequences of what a user can do to the documents of every kind, with the books-balance
// check after each accepted action and "nothing changed" after each refused one. A failing
// sequence is shrunk to the shortest list that still fails and printed as code for a plain test.

#include "documentfixture.h"

#include <QStringList>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tavro::randomtest {

// The kinds the actions reach (each names its document kind, or the card and till records).
enum class K {
    PurchaseOrder, SalesOrder, Receipt, Delivery, PurchaseReturn, SalesReturn, SupplierPayment, CustomerReceipt,
    PurchaseExpense, SalesExpense, OtherExpense, OtherIncome, Bank, OpeningStock, Transfer, OtherInOut, Loss,
    Assembly, Disassembly, StockCheck, WholeCheck, CountEntry, CostAdjustment, Promotion, Card, TopUp, TillSale
};

// What a user does. New saves a new document of the kind (variant: mode, lines, store, partner);
// Edit changes a stored one's first quantity and saves it; TakeOver makes a receipt or delivery
// (return-out, return-in) from an order or return, whole, partial or beyond it; ReturnOf a return
// from an order; Collate a payment or receipt settling the partner's open documents; Approve,
// Unapprove, Red and Delete act on the pick-th stored document of the kind. Cards: New issues a
// stored-value card, New TopUp tops one up, Delete TopUp deletes a top-up; New TillSale rings up
// a sale on the till (card payment by variant) and uploads it; DayClose runs the retail day close.
enum class V { New, Edit, TakeOver, ReturnOf, Collate, Approve, Unapprove, Red, Delete, DayClose };

struct Action {
    V verb = V::New;
    K kind = K::PurchaseOrder;
    int pick = 0;     // which stored document, counted from the newest (modulo how many there are)
    int variant = 0;  // the choices of a new document or take-over
};

const char *name(V v);
const char *name(K k);
// "{V::New, K::SalesOrder, 0, 3}"
std::string code(const Action &a);

// The outcome of one run: empty when every step kept the books.
struct Failure {
    int step = -1;          // the failing action's index
    std::string what;       // what broke
};

class RandomActions : public doctest::DocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The small set every run starts from: two stores, goods with and without colour x size and a
    // kit, two suppliers and two clients with opening balances, two accounts with opening money,
    // opening stock in both stores through its document, and the till of a shop with two
    // stored-value cards issued there, one topped up.
    void buildSet();
    // Back to the state after SetUp and buildSet (a fresh copy of the prepared set).
    void restart();

    // Plays the actions from the set; the first broken step, or nullopt. trace lists each step.
    std::optional<Failure> play(const std::vector<Action> &actions, QStringList *trace = nullptr);
    // play() from where the set is (fresh after SetUp or restart), failing the test with the
    // broken step and the steps before it.
    void expectPlays(const std::vector<Action> &actions);
    // A random action list of count steps from seed.
    static std::vector<Action> draw(unsigned seed, int count);
    // Plays seed's actions; on a failure shrinks them and adds a test failure naming the seed and
    // the shortest failing list as code.
    void runSeed(unsigned seed, int count);
    // The account set's option letting stock go below zero, for the actions that follow.
    void allowNegativeStock(bool allow = true) { m_negativeStock = allow; }

private:
    // One action; throws UserError when the program refuses it.
    void act(const Action &a);
    QStringList numbers(K k);
    QString picked(K k, int pick);
    // Kinds' fill helpers.
    void newDocument(K k, int variant);
    void takeOver(K k, int pick, int variant);
    void returnOf(K k, int pick, int variant);
    void collate(K k, int variant);
    void edit(K k, int pick, int variant);
    double cost(const QString &goods);
    // The till of shop 01 (store S2), connected to the set, with its local file and an open shift.
    void openTill();
    void closeTill();
    void issueCard(int variant);
    void topUp(int pick, int variant);
    void deleteTopUp(int pick);
    void tillSale(int pick, int variant);
    void dayClose();
    std::vector<Action> shrink(const std::vector<Action> &actions, const Failure &first);
    // The operator's session with the set's negative-stock option.
    documents::Session user();
    bool m_negativeStock = false;
    int m_accountNo = 0;
    QString m_tillHome;
    QStringList m_hints;  // what the till said
};

} // namespace tavro::randomtest
