#pragma once

#include "tavro/documents/session.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/dataset.h"
#include "tavro/platform/sqltext.h"
#include "tavro/services/pricepolicy.h"

#include <QHash>
#include <array>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavro::documents {

class Document;

// Errors of the document actions are DbError; text() is the user's message. Refusals before a
// posting ("该单已审核，不能再次审核。" and the like) carry Kind::Refused.

// A failed check names where the user must look: the message, the column and, for a line or
// colour x size row, its row in that dataset (-1: the header).
struct Invalid {
    enum class Part { Header, Lines, ColorSize };
    QString message;
    QString field;
    Part part = Part::Header;
    int row = -1;
    bool failed() const { return !message.isEmpty(); }
};

// The refusal of a save or an action by a check: a DbError (Kind::Refused) carrying the failed
// check, so a window can put the focus on the named field.
class InvalidDocument : public DbError {
public:
    explicit InvalidDocument(Invalid invalid);
    const Invalid &invalid() const { return m_invalid; }
private:
    Invalid m_invalid;
};

// The actions of a document's life; allowedActions() says which the document permits now.
enum class DocAction { Add, Edit, Save, Cancel, Delete, Copy, Approve, Red, Unapprove };

// A document kind: everything the engine, its window, its picker, its print template, the
// drill-downs and the menu need to know of it. The steps are plain functions over the Document;
// a kind without a step refuses nothing and posts nothing.
struct DocumentKind {
    // Purchase or sale side: the price policy of its lines, its partner.
    using Side = services::TradeSide;

    QString moduleNo;          // form key, "frmBuyOrder"
    QString caption;           // strModuleCName, "进货订单"; also the drill-down caption
    QString formClass;         // "TfrmBuyOrder": the class the menu command and drill-downs open
    QString pickerClass;       // "TfrmSelectBOrder"
    QString pickerSql, pickerDetailSql;  // module SQL keys of the picker
    Side side = Side::None;
    QString headerTable;       // "JHOrder"
    QString lineTable;         // "JHOrderDetail"; empty for a header-only document (a plan)
    QString csTable;           // "JHOrderDetailCS"; empty for documents without colour x size rows
    QString keyField = QStringLiteral("OrderNo");
    QString billName;          // bill counter, by convention the header table
    // Module SQL keys of the form (the engine loads its own rows; the form shows these).
    QString mainSql, detailSql, detailCsSql;
    // Grid footer: the first column shows "合计", the others are summed.
    QStringList footerFields;
    // Columns of the kind's window and picker (header or lines) that show cost figures, or
    // purchase prices: shown only to operators holding the cost-price (purchase-price) view right.
    QStringList costFields, buyPriceFields;
    // Header columns naming master data, checked to exist at save.
    struct Reference {
        QString field;    // "SupplierNo"
        QString table;    // "JBSupplier"
        QString key;      // "SupplierNo"
        QString caption;  // "供应商"
    };
    QList<Reference> headerRefs;
    // The line column naming what a line is of: empty on the blank rows of the grid (dropped at
    // save and copy), and its master data must exist. Goods by default; expense items.
    Reference lineRef{QStringLiteral("GoodsNo"), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), QStringLiteral("商品")};
    // Further line columns a real line fills besides lineRef (the account money enters on a bank
    // line): a line missing one is a blank row too, and their master data must exist.
    QList<Reference> moreLineRefs;
    // With the account set's sale price policy 4, a new line takes the client's level as its
    // discount (sales orders and deliveries).
    bool clientLevelDiscount = false;
    // Expense lines pick among the income items (other income).
    bool expenseItemsAreIncome = false;
    // Lines take the goods' sale reference price as their price, without a list price (transfers).
    bool referenceSalePrice = false;
    // Lines hold Amount = Quantity x Price without goods amounts (transfers at their sale price).
    bool priceAmount = false;
    // A typed cost price gives the line's CKAmount = Quantity x CKPrice (opening stock).
    bool costPriceAmount = false;
    // A line price above the goods' highest purchase price gives a hint (the purchase order).
    bool maxBuyPriceHint = false;
    // Stocktaking: the lines count stock (a unit quantity sets RealQuantity) and the colour x size
    // entry shows no stock.
    bool countsStock = false;
    // Enter or a double-click on a colour x size line's Quantity opens the matrix entry.
    bool quantityOpensMatrix = true;
    // Captions of columns the account set's field list does not name (lower-case column name).
    QHash<QString, QString> fieldCaptions;
    // Header columns linking the documents approval generated; a copy starts without them.
    QStringList linkFields;
    // Header columns naming the outside record the document was taken over from (the web shop's
    // order or delivery): a copy is no such record and starts without them.
    QStringList takenOverIds;

    // Header totals written on save from the line sums: header column <- line column.
    QList<QPair<QString, QString>> headerSums;
    // The frame stamps approval (SetOrderChecked), clears it at un-approval and marks a reversed
    // document HasRed; kinds whose procedures stamp for them turn this off.
    bool frameStamps = true;
    // A kind without red reversal (stocktaking) never offers it and refuses it.
    bool canRed = true;
    // The window offers copy-as-new (payments, whose lines settle other documents, and the
    // warehouse and production documents do not).
    bool offersCopy = true;
    // The window shows the approval panel: approver, approval date and the status marks.
    bool approvalPanel = true;
    // A new document draws its number from the counter even when the account set has the user
    // type numbers.
    bool numberAlways = false;
    // Approval and un-approval write none of the document's own lines and colour x size rows
    // (they post stock and money from them): afterwards the header alone is read again.
    bool actionsKeepLines = false;

    // Steps. validate returns the first failed check. approve, redReverse and unapprove run
    // inside the action's transaction after the framework's status checks; they throw DbError to
    // refuse (the whole action rolls back). redReverse returns the red copy's number.
    std::function<Invalid(const Document &)> validate;
    std::function<void(Document &)> approve;
    std::function<QString(Document &)> redReverse;
    std::function<void(Document &)> unapprove;
    // Refusals that run under the action's lock before any write and reach the user as they are:
    // of approval after the status test (below-cost lines), of un-approval before it (e.g.
    // "该单已入库，不能反审核！").
    std::function<void(Document &)> beforeApprove;
    std::function<void(Document &)> beforeUnapprove;
    // Save: prepareSave derives what the kind computes from what was entered (a kit's cost, one
    // line per counted goods, the save time) before the header sums and the checks; beforeSave
    // refuses inside the save's transaction before any write (the sources it reads locked), its
    // refusal reaching the user as it is.
    std::function<void(Document &)> prepareSave;
    std::function<void(Document &)> beforeSave;
    // Of red reversal, after its status tests.
    std::function<void(Document &)> beforeRed;
    // Of deletion, under the stored document's lock after its status test.
    std::function<void(Document &)> beforeDelete;
};

// Every kind shipped with the engine, in menu order; the one registry of kinds.
const QList<const DocumentKind *> &allKinds();
// The kind of a module key ("frmBuyOrder") or form class ("TfrmBuyOrder"); null when unknown.
const DocumentKind *findKind(const QString &moduleNoOrClass);
const DocumentKind &purchaseOrderKind();
const DocumentKind &salesOrderKind();
const DocumentKind &salesDeliveryKind();
const DocumentKind &salesExpenseKind();
const DocumentKind &customerReceiptKind();
// The sales return ("销售退回单", XSReOrder), settled at approval like the sales order.
const DocumentKind &salesReturnKind();

// A save's action option: the line keys its kind's beforeSave creates in the save's transaction
// (QVariantMap: key -> what the kind needs to make it), which the check of the lines' master data
// lets pass.
inline const QString kLineRefsMadeAtSave = QStringLiteral("LineRefsMadeAtSave");

// One document with its lines and colour x size rows in three datasets. Forms bind the datasets;
// every action of the document's life goes through this object.
class Document {
public:
    enum class EditState { New = 1, Edit = 2, Browse = 3 };

    Document(Session session, const DocumentKind &kind);
    // A document over datasets the caller owns (a window's): every action reads and writes them in
    // place, so what the window shows is the document itself.
    Document(Session session, const DocumentKind &kind, Dataset &header, Dataset &lines, Dataset &cs);
    ~Document();
    // A moved document keeps its binding; one over its own datasets takes them along.
    Document(Document &&other) noexcept;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // The running program's session for the next actions (the operator may have changed).
    void setSession(Session session) { m_session = std::move(session); }

    const DocumentKind &kind() const { return *m_kind; }
    const Session &session() const { return m_session; }
    Connection &db() const { return m_session.db(); }

    Dataset &header() { return m_header; }
    Dataset &lines() { return m_lines; }
    Dataset &colorSize() { return m_cs; }
    const Dataset &header() const { return m_header; }
    const Dataset &lines() const { return m_lines; }
    const Dataset &colorSize() const { return m_cs; }

    EditState editState() const { return m_state; }
    QString number() const;      // header OrderNo, "" when none

    // Row texts the datasets are read with; defaults "SELECT * FROM <table>". The key condition
    // (" WHERE <keyExpr> = ?") and, for lines and colour x size rows, the order by SerialNo are
    // appended; a text with a "%s" (a module SQL text) takes the key condition there and keeps its
    // own order. Forms set their module SQL texts here to show names beside the codes, with where
    // each comes from: an operator's text is read through the guard.
    void setSelects(const QString &header, const QString &lines, const QString &cs,
                    const QString &headerKeyExpr = {}, const QString &linesKeyExpr = {}, const QString &csKeyExpr = {},
                    std::array<SqlSource, 3> sources = {SqlSource::Operator, SqlSource::Operator, SqlSource::Operator});

    // Loads the stored document (empty datasets with the columns when it does not exist).
    bool load(const QString &number);
    void reload() { load(number()); }
    // A new document: empty datasets with the columns, a previewed number (unless typed by the
    // user), the date from the server and the operator.
    void newDocument();
    void beginEdit();             // the loaded document becomes editable (refused when approved)

    // The values every document must hold (numbers that are numbers, texts within their columns,
    // existing goods, colours, sizes and partners), then the kind's checks; the first failure.
    Invalid validate() const;
    // Saves by the protocol: blank lines (no GoodsNo) dropped, header sums, validation
    // (InvalidDocument), the number drawn and committed before the transaction for a new document
    // (a failed save consumes it), then delete-and-insert of the three row sets in one
    // transaction, which first locks the stored document and refuses it when it was approved
    // meanwhile. Throws DbError with the user's message ("单据保存失败！失败原因：..." for
    // database failures).
    void save();
    // Deletes the stored document; an approved one is refused under the document's lock.
    void remove();
    // The window has started a new document (New) or the editing of the stored one (Edit) in the
    // datasets it binds; save() checks the stored state again under the document's lock.
    void setEditState(EditState state) { m_state = state; }
    // The document shown (stored or being edited) becomes a new one: a previewed number, no
    // approval, red or generated-document stamps, nothing fulfilled, lines without blanks
    // numbered 1..n with their colour x size rows following them. Returns the last line number.
    int copyAsNew();
    // What the document permits now (the toolbar follows it; rights are the window's business).
    QList<DocAction> allowedActions() const;

    // The actions, each one transaction (a savepoint when the caller holds one). The document is
    // reloaded afterwards, also after a failure. Errors carry the user's message.
    void approve();
    QString redReverse();         // returns the red copy's number
    void unapprove();

    // User-log texts of the actions (verb "审核", "冲红", "反审核"), stored as written.
    static QString actionLogText(const QString &verb, const QString &caption, const QString &number, const QString &error);

    // 0 when the header has no such column or no row.
    int headerFlag(const QString &field) const;

    // A choice the user made for the next action (a full or partial count), read by the kind's
    // steps; it stays until set again.
    void setActionOption(const QString &name, const QVariant &value) { m_options.insert(name, value); }
    QVariant actionOption(const QString &name) const { return m_options.value(name); }

private:
    template <class Fn> void runAction(const QString &verb, Fn &&fn);
    void deleteStored(const QString &number, bool allowApproved);
    // A blank grid row: no lineRef, or a further line column missing.
    bool isBlankLine(const Dataset &lines, int row) const;
    // Inside a transaction: locks the stored header row until the transaction ends (the embedded
    // engine's immediate transaction holds the database already); false when there is none.
    bool lockStored(const QString &number);
    // lockStored and loadHeader in one: the stored header locked and read; false when there is none.
    bool lockAndLoadHeader(const QString &number);
    Invalid checkValues() const;
    // Number columns holding typed text: blank becomes no value, a number text its number; what
    // is no number stays for checkValues to name.
    void normaliseNumbers();
    QString captionOf(Invalid::Part part, const QString &field) const;
    mutable QHash<QString, QString> m_captions[2];
    mutable bool m_captionsRead = false;
    // headerOnly: the action wrote no line or cell, and those in memory are the stored ones.
    void reloadAfterCommit(const QString &number, bool headerOnly = false);
    // Where the header is the table's own row and the action wrote no line or cell: the row its
    // stamp returned (stamped: where it is kept) stands for the header read after the commit.
    Dataset *stampedRow(Dataset &stamped, bool headerOnly) const;
    void adoptAfterCommit(const QString &number, Dataset &stamped, bool headerOnly);
    // Before an action's status test under its lock: whether the lines and cells in memory are
    // those stored, judged by the header they were read with against the header read now.
    QVariantList headerValues() const;
    bool linesStillStored(const QVariantList &loadedHeader) const;
    // The text reading part 0 (header), 1 (lines) or 2 (colour x size rows) of one document.
    static QString selectByKey(const QString &select, const QString &key, int part, sql::Dialect dialect);
    // Part i of one document: through the window's module SQL text, which an operator may have
    // written, under the read-only guard; else the part's table.
    Dataset readPart(int part, const QString &table, const QString &number) const;
    // The stored header alone (the actions' status tests and steps read nothing else).
    bool loadHeader(const QString &number);
    // A flag of the stored header, from the row loadHeader just read.
    bool storedFlagSet(const QString &field) const;
    void writeLog(const QString &text) const;
    QString logCaption() const;

    Session m_session;
    const DocumentKind *m_kind = nullptr;
    Dataset m_ownHeader, m_ownLines, m_ownCs;
    // The document's datasets: its own, or those it was bound to.
    Dataset &m_header, &m_lines, &m_cs;
    EditState m_state = EditState::Browse;
    QString m_selects[3];
    std::array<SqlSource, 3> m_selectSources = {SqlSource::Operator, SqlSource::Operator, SqlSource::Operator};
    QString m_keyExprs[3];
    QHash<QString, QVariant> m_options;
};

// "单据保存失败！失败原因：" + reason; a duplicate key gives the duplicate-number reason.
QString orderSaveErrorText(const DbError &e);

} // namespace tavro::documents
