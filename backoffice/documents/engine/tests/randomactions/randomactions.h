#pragma once

// Random sequences of what a user can do to the documents of every kind, with the books-balance
// check after each accepted action and "nothing changed" after each refused one. A failing
// sequence is shrunk to the shortest list that still fails and printed as code for a plain test.

#include "documentfixture.h"

#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tavro::randomtest {

// The kinds the actions reach (each names its document kind, or the card and till records).
enum class K {
    PurchaseOrder, SalesOrder, Receipt, Delivery, PurchaseReturn, SalesReturn, SupplierPayment, CustomerReceipt,
    PurchaseExpense, SalesExpense, OtherExpense, OtherIncome, Bank, OpeningStock, Transfer, OtherInOut, Loss,
    Assembly, Disassembly, StockCheck, WholeCheck, CountEntry, CostAdjustment, Promotion, MasterPlan, ManuOrder, TakeMaterial,
    ReturnMaterial, InStore, WebOrder, WebDelivery, Card, TopUp, TillSale
};

// What a user does. New saves a new document of the kind (variant: mode, lines, store, partner);
// Edit changes a stored one's first quantity and saves it; TakeOver makes a receipt or delivery
// (return-out, return-in) from an order or return, whole, partial or beyond it; ReturnOf a return
// from an order; Collate a payment or receipt settling the partner's open documents; Approve,
// Unapprove, Red and Delete act on the pick-th stored document of the kind. Cards: New issues a
// stored-value card, New TopUp tops one up, Edit TopUp moves one to another card, Delete TopUp
// deletes one; New TillSale rings up a sale on the till (colour x size goods, card payment,
// offline and uploaded or connected by variant), ReturnOf TillSale takes an earlier sale back at
// the till; DayClose runs the retail day close; Finish marks a processing order finished. New
// WebOrder and WebDelivery take the shop's documents over as the order download does (a delivery
// also entered by hand, by variant).
enum class V { New, Edit, TakeOver, ReturnOf, Collate, Approve, Unapprove, Red, Delete, DayClose, Finish };

struct Action {
    V verb = V::New;
    K kind = K::PurchaseOrder;
    int pick = 0;     // which stored document, counted from the newest (modulo how many there are)
    int variant = 0;  // the choices of a new document or take-over
    int who = 0;      // 1: the second operator at a workstation of their own
};

const char *name(V v);
const char *name(K k);
// "{V::New, K::SalesOrder, 0, 3}" ("..., 3, 1}" by the second operator)
std::string code(const Action &a);

// How often each kind x verb was accepted and refused.
struct Tally {
    std::map<std::pair<int, int>, std::array<int, 2>> counts;  // (kind, verb) -> accepted, refused
    void add(const Action &a, bool accepted) { ++counts[{int(a.kind), int(a.verb)}][accepted ? 0 : 1]; }
    int accepted(K k, V v) const;
    // The table, a line per kind with "verb accepted/refused" for each verb drawn.
    std::string table() const;
};
// The kinds x verbs the draw's tours reach: each is to be accepted at least once over the fixed
// seeds.
std::vector<std::pair<K, V>> touredPairs();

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
    // kit, a product P1 made of cloth M1 and G2 in workshop D1, two suppliers and two clients
    // with opening balances (one a web-shop member), two accounts with opening money, opening
    // stock in both stores through its document, the web shop's store, the till of a shop with
    // two stored-value cards issued there, one topped up, and a second operator's workstation.
    void buildSet();
    // Back to the state after SetUp and buildSet (a fresh copy of the prepared set).
    void restart();

    // Plays the actions from the set; the first broken step, or nullopt. trace lists each step.
    std::optional<Failure> play(const std::vector<Action> &actions, QStringList *trace = nullptr);
    // play() from where the set is (fresh after SetUp or restart), failing the test with the
    // broken step and the steps before it.
    void expectPlays(const std::vector<Action> &actions);
    // A random action list of count steps from seed, with the seed's tours (whole lives of a few
    // kinds) woven in; it runs past count to end a tour.
    static std::vector<Action> draw(unsigned seed, int count);
    // Plays seed's actions; on a failure shrinks them and adds a test failure naming the seed and
    // the shortest failing list as code.
    void runSeed(unsigned seed, int count);
    // The account set's option letting stock go below zero, for the actions that follow.
    void allowNegativeStock(bool allow = true) { m_negativeStock = allow; }
    // What the seeds' plays did, kind by kind (shrinking is not counted).
    Tally tally;
    // Lines in a second unit of their goods (G2's singles or boxes) in approved documents at the
    // end of each seed's play, summed over the seeds: what the books were checked with.
    int secondUnitLines = 0;

private:
    // One action; throws UserError when the program refuses it.
    void act(const Action &a);
    QStringList numbers(K k);
    // The pick-th stored document of the kind counted from the one made last: a step's document
    // after a day close is the one it made, not the day close's receipt, whose number ("SK7")
    // sorts after the counter's ("SK000011").
    QString picked(K k, int pick);
    // Brings the order in which the documents were made up to date with what is stored: those gone
    // leave it, new ones join at its end (by number among themselves); called after each step.
    void noteMade(K k);
    void noteMade();
    // Kinds' fill helpers.
    void newDocument(K k, int variant);
    void takeOver(K k, int pick, int variant);
    void returnOf(K k, int pick, int variant);
    void collate(K k, int variant);
    void edit(K k, int pick, int variant);
    void productionDocument(K k, int pick, int variant);
    void webShopDocument(K k, int pick, int variant);
    void countEntry(int variant);
    double cost(const QString &goods);
    // The till of shop 01 (store S2), connected to the set, with its local file and an open shift.
    void openTill();
    void closeTill();
    void issueCard(int variant);
    void topUp(int pick, int variant);
    void deleteTopUp(int pick);
    void moveTopUp(int pick);
    void tillSale(int pick, int variant);
    void tillReturn(int pick, int variant);
    void dayClose();
    int approvedSecondUnitLines();
    std::vector<Action> shrink(const std::vector<Action> &actions, const Failure &first);
    // Per goods of a document whose approval keeps the cost it found and left (CostFound,
    // CostLeft of its lines or of a kit's header): the goods' cost now and what the document kept
    // (null where nothing).
    struct KeptCost {
        double now = 0;
        QVariant found;
        QVariant left;
    };
    std::map<QString, KeptCost> keptCosts(K k, const QString &no);
    // Whether the approval of the stored document no moves the goods' cost and so must keep it.
    bool approvalKeepsCost(K k, const QString &no);
    // How the cost adjustment no left its goods against its promise: approved, each at its line's
    // new cost; un-approved, at the cost its approval found (before, as read before the action);
    // either way every stock row and sales line of the goods at that cost. Empty when it kept it.
    std::string adjustedCostBroken(const QString &no, const std::map<QString, KeptCost> &before, bool approved);
    // What an action promises, read before it runs: the records of its kind and the one it acts on.
    struct Before {
        QStringList records;
        QString target;  // the stored record the verb acts on; empty for a new one
        QString card;    // an edited top-up's card
        std::map<QString, KeptCost> costs;  // an approval's or un-approval's target's goods
    };
    Before beforeAction(const Action &a);
    // The records of a kind: its documents, cards, top-ups or till sales.
    QStringList records(K k);
    // How an accepted action left its record, against what its verb promises (a document saved
    // anew, approved with its posting made, un-approved with it gone, reversed by an approved
    // red copy, deleted with its lines; a card, top-up or till sale made, a top-up moved, the
    // till's sales closed, a processing order finished); empty when it kept the promise.
    std::string brokenPromise(const Action &a, const Before &was);
    // Whether the books see the document's approval: with its CheckFlag set to the other value
    // (for a moment, rolled back) the books-balance check finds a fault.
    bool booksSeeApproval(const documents::DocumentKind &kind, const QString &no, int flag);
    // The document's approval posts nothing: an expense of the shop's own cost, lines of nothing.
    bool movesNothing(K k, const QString &no);
    // The operator's session with the set's negative-stock option; who 1: the second operator's,
    // on a connection of their own.
    documents::Session user();
    bool m_negativeStock = false;
    int m_who = 0;  // the operator of the action being played
    bool m_counting = false;  // plays of the seeds count into tally
    std::map<int, QStringList> m_made;  // per kind: the stored numbers in the order they were made (the set's own by number)
    std::map<QString, bool> m_keepsCost;  // per table: it has CostFound
    std::unique_ptr<Connection> m_second;
    int m_accountNo = 0;
    QString m_tillHome;
    QStringList m_hints;  // what the till said
};

} // namespace tavro::randomtest
