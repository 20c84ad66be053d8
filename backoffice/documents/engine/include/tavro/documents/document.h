#pragma once

#include "tavro/documents/session.h"
#include "tavro/platform/dataset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavro::documents {

class Document;

// Errors of the document actions are DbError; text() is the user's message. Refusals before a
// posting ("该单已审核，不能再次审核。" and the like) carry Kind::Refused.

// A document kind: its tables, key, counter, module and the steps of its actions. The steps are
// plain functions over the Document; a kind without a step refuses nothing and posts nothing.
struct DocumentKind {
    QString moduleNo;          // form key, "frmBuyOrder"
    QString caption;           // strModuleCName, "进货订单"
    QString headerTable;       // "JHOrder"
    QString lineTable;         // "JHOrderDetail"
    QString csTable;           // "JHOrderDetailCS"; empty for documents without colour x size rows
    QString keyField = QStringLiteral("OrderNo");
    QString billName;          // bill counter, by convention the header table
    // Module SQL keys of the form (the engine loads its own rows; the form shows these).
    QString mainSql, detailSql, detailCsSql;

    // Header totals written on save from the line sums: header column <- line column.
    QList<QPair<QString, QString>> headerSums;
    // Deletes of this kind's own rows also remove approved documents (orders and returns whose
    // un-approval deletes what their approval generated).
    bool deletesApproved = false;
    // The frame stamps approval (SetOrderChecked), clears it at un-approval and marks a reversed
    // document HasRed; kinds whose procedures stamp for them turn this off.
    bool frameStamps = true;

    // Steps. validate returns a message (empty = valid). approve, redReverse and unapprove run
    // inside the action's transaction after the framework's status checks; they throw DbError to
    // refuse (the whole action rolls back). redReverse returns the red copy's number.
    std::function<QString(const Document &)> validate;
    std::function<void(Document &)> approve;
    std::function<QString(Document &)> redReverse;
    std::function<void(Document &)> unapprove;
    // Refusals of un-approval that run before the framework's status test (e.g. "该单已入库，不能反审核！").
    std::function<void(Document &)> beforeUnapprove;
};

// The kinds shipped with the engine, by module key ("frmBuyOrder", ...); null when unknown.
const DocumentKind *findKind(const QString &moduleNo);
const DocumentKind &purchaseOrderKind();

// One document with its lines and colour x size rows in three datasets. Forms bind the datasets;
// every action of the document's life goes through this object.
class Document {
public:
    enum class EditState { New = 1, Edit = 2, Browse = 3 };

    Document(Session session, const DocumentKind &kind);
    ~Document();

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
    // appended. Forms set their module SQL texts here to show names beside the codes.
    void setSelects(const QString &header, const QString &lines, const QString &cs,
                    const QString &headerKeyExpr = {}, const QString &linesKeyExpr = {}, const QString &csKeyExpr = {});

    // Loads the stored document (empty datasets with the columns when it does not exist).
    bool load(const QString &number);
    void reload() { load(number()); }
    // A new document: empty datasets with the columns, a previewed number (unless typed by the
    // user), the date from the server and the operator.
    void newDocument();
    void beginEdit();             // the loaded document becomes editable (refused when approved)

    // Checks of the kind (first failure's message, empty = valid).
    QString validate() const;
    // Saves by the protocol: blank lines (no GoodsNo) dropped, header sums, validation, the
    // number drawn and committed before the transaction for a new document (a failed save
    // consumes it), then delete-and-insert of the three row sets in one transaction. Throws
    // DbError with the user's message ("单据保存失败！失败原因：..." for database failures).
    void save();
    // Deletes the stored document (refused when approved unless the kind deletes approved rows).
    void remove();

    // The actions, each one transaction (a savepoint when the caller holds one). The document is
    // reloaded afterwards, also after a failure. Errors carry the user's message.
    void approve();
    QString redReverse();         // returns the red copy's number
    void unapprove();

    // User-log texts of the actions (verb "审核", "冲红", "反审核"; quotes doubled).
    static QString actionLogText(const QString &verb, const QString &caption, const QString &number, const QString &error);

    // 0 when the header has no such column or no row.
    int headerFlag(const QString &field) const;

private:
    template <class Fn> void runAction(const QString &verb, Fn &&fn);
    void deleteStored(const QString &number, bool allowApproved);
    void reloadAfterCommit(const QString &number);
    // The stored header alone (the actions' status tests and steps read nothing else).
    bool loadHeader(const QString &number);
    // A flag of the stored header, from the row loadHeader just read.
    bool storedFlagSet(const QString &field) const;
    void writeLog(const QString &text) const;

    Session m_session;
    const DocumentKind *m_kind;
    Dataset m_header, m_lines, m_cs;
    EditState m_state = EditState::Browse;
    QString m_selects[3];
    QString m_keyExprs[3];
};

// "单据保存失败！失败原因：" + reason; a duplicate key gives the duplicate-number reason.
QString orderSaveErrorText(const DbError &e);

} // namespace tavro::documents
