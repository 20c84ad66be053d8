// The customer-relations window and the editors of the follow-up records.

#include "clientmanage.h"

#include "../retailforms.h"
#include "ownerwizard.h"

#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/rights.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QHash>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

namespace tavro::retail {

using namespace tavro::masterdata;

namespace {

// A control of a follow-up editor. Shown: a read-only text of a field another control chooses.
enum class Kind { Text, Memo, Date, Number, Check, Sex, Lookup, Shown };
// Describes one control. The field name does triple duty: it is the bound column, the tail of the
// control's object name and the key under which the editor finds the control again to give it
// focus.
struct FieldSpec {
    const char *field = nullptr, *caption = nullptr;
    Kind kind;
    // An entry without "%1" is used as it stands. One with "%1" cannot run until Opened() has
    // filled in the customer number.
    const char *lookupSql = nullptr;   // Lookup: the list ("%1" the customer number, quoted)
    const char *lookupKey = nullptr, *lookupName = nullptr;
};
// A field that must not be blank, with the hint shown when it is. CheckInputs() walks these in
// list order and stops at the first blank one, so the order decides which message the user sees.
struct RequiredSpec {
    const char *field = nullptr, *message = nullptr;
};
// Everything the window and the generic editor need to know about one page of records. An empty
// editorClass marks a page that has no editor, and word is appended to the popup menu's verbs, for
// example "新增" + "联系人".
struct RecordTab {
    const char *caption = nullptr, *moduleSql = nullptr, *table = nullptr, *key = nullptr, *editorClass = nullptr, *editorCaption = nullptr, *word = nullptr;
    QList<FieldSpec> fields;
    QList<RequiredSpec> required;
};

// COALESCE makes a user whose StopFlag is NULL count as active, the same as 0.
const char *const kActiveUsers = "Select * From JBUser Where COALESCE(StopFlag,0)=0";
const char *const kLinkMen = "Select * From KHContactMan Where ClientNo=%1";

const QList<RecordTab> &recordTabs()
{
    // Built once and not changed afterwards. Editors keep a reference to their entry and pointers
    // to its FieldSpecs, so the list must outlive them and must not be rebuilt. The strings are
    // used as table and column names at run time; a respelled one still compiles and shows up as a
    // failure later.
    static const QList<RecordTab> tabs{
        {"联 系 记 录", "KH_SQLContact", "KHContact", "ContactNo", "TfrmContactEdit", "编辑联系记录", "联系记录",
         {{"ContactDate", "联系日期", Kind::Date},
          {"CMeansNo", "联系方式", Kind::Lookup, "Select * From KHContactMeans", "CMeansNo", "CMeansName"},
          {"CMeansNo", "编  号", Kind::Shown},
          {"CKindNo", "联系性质", Kind::Lookup, "Select * From KHContactKind", "CKindNo", "CKindNAme"},
          {"Content", "联系内容", Kind::Memo},
          {"BackMsg", "反馈信息", Kind::Memo},
          {"NextDdate", "下次联系日期", Kind::Date},
          {"LinkManNo", "客户联系人", Kind::Lookup, kLinkMen, "LinkManNo", "LinkManName"}},
         {{"CMeansNo", "联系人方式不能为空"}, {"CKindNo", "联系性质名称不能为空"}, {"Content", "联系内容不能为空"}}},
        {"联 系 人", "KH_SQLContactMan", "KHContactMan", "LinkManNo", "TfrmContactManEdit", "编辑联系人", "联系人",
         {{"LinkManCode", "编  号", Kind::Text},
          {"LinkManName", "姓  名", Kind::Text},
          {"Department", "部  门", Kind::Text},
          {"Sex", "性  别", Kind::Sex},
          {"Duty", "职  务", Kind::Text},
          {"TelePhone", "电  话", Kind::Text},
          {"BirthDate", "生  日", Kind::Date},
          {"MobilPhone", "手  机", Kind::Text},
          {"Email", "E_Mail", Kind::Text},
          {"QQ", "QQ", Kind::Text},
          {"MSN", "MSN", Kind::Text},
          {"Address", "地  址", Kind::Text},
          {"Memo", "备  注", Kind::Memo},
          {"MainFlag", "主联系人", Kind::Check}},
         {{"LinkManCode", "联系人编号不能为空"}, {"LinkManName", "联系人名称不能为空"}}},
        {"销 售 机 会", "KH_SQLSaleChance", "KHSaleChance", "SaleChanceNo", "TfrmKHSaleChance", "销售机会编辑", "销售机会",
         {{"Theme", "机会主题", Kind::Text},
          {"CreateDate", "录入时间", Kind::Date},
          {"PreDate", "预计成交日", Kind::Date},
          {"PreAmount", "预计成交额", Kind::Number},
          {"DiffAmount", "双方报价差额", Kind::Number},
          {"ChanceLevelNo", "机会等级", Kind::Lookup, "Select * From KHBChanceLevel", "ChanceLevelNo", "ChanceLeveName"},
          {"UserNo", "我方报价人", Kind::Lookup, kActiveUsers, "UserNo", "UserName"},
          {"LinkManNo", "客户报价人", Kind::Lookup, kLinkMen, "LinkManNo", "LinkManName"},
          {"Description", "销售机会描述", Kind::Memo},
          {"FinishFlag", "是否已完成", Kind::Check}},
         {{"Theme", "主题不能为空"}, {"ChanceLevelNo", "机会等级不能为空"}}},
        {"服 务 记 录", "KH_SQLSever", "KHServer", "KHSeverNo", "TfrmKHServer", "客户服务记录", "服务记录",
         {{"ServerDate", "服务日期", Kind::Date},
          {"ServerDays", "服务天数", Kind::Number},
          {"ContactPhone", "电  话", Kind::Text},
          {"MobilePohne", "手   机", Kind::Text},
          {"UserNo", "受理人", Kind::Lookup, kActiveUsers, "UserNo", "UserName"},
          {"LinkManNo", "客户联系人", Kind::Lookup, kLinkMen, "LinkManNo", "LinkManName"},
          {"ServerContent", "服务内容", Kind::Memo},
          {"Method", "解决方法", Kind::Memo}},
         {{"UserNo", "受理人编号不能为空"}, {"ServerContent", "服务内容不能为空"}}},
        {"回 访 记 录", "KH_SQLInterview", "KHInterview", "InteviewNo", "TfrmKHInterview", "客户回访记录编辑", "回访记录",
         {{"InterviewDate", "回访日期", Kind::Date},
          {"InterViewTime", "回访时间", Kind::Text},
          {"InteviewTypeNo", "回访类型", Kind::Lookup, "Select * From KHBInterviewType", "InteviewTypeNo", "InteviewTypeName"},
          {"UserNo", "受理人", Kind::Lookup, kActiveUsers, "UserNo", "UserName"},
          {"LinkManNo", "客户联系人", Kind::Lookup, kLinkMen, "LinkManNo", "LinkManName"},
          {"InterviewContent", "回访内容", Kind::Memo},
          {"BackMSG", "反馈信息", Kind::Memo}},
         {{"UserNo", "受理人编号不能为空"}, {"InterviewContent", "回访内容不能为空"}}},
        {"相 关 合 同", "KH_SQLCompact", "KHCompact", "CompactNo", "TfrmKHCompact", "客户相关合同编辑", "相关合同",
         {{"EndorseDate", "签订日期", Kind::Date},
          {"ExcueDate", "生效日期", Kind::Date},
          {"EndDate", "结束日期", Kind::Date},
          {"CompactName", "合同主题", Kind::Text},
          {"UserNo", "我方签订人", Kind::Lookup, kActiveUsers, "UserNo", "UserName"},
          {"LinkManNo", "客户签订人", Kind::Lookup, kLinkMen, "LinkManNo", "LinkManName"},
          {"CompactContent", "合同内容", Kind::Memo}},
         {{"CompactName", "合同主题不能为空"}, {"CompactContent", "合同内容不能为空"}}},
        {"终 止 客 户", "KH_SQLStop", "KHStop", "StopNo", "TfrmKHStop", "终止合作编辑", "终止合作",
         {{"StopDate", "终止日期", Kind::Date}, {"Reasons", "终止原因", Kind::Memo}},
         {{"Reasons", "终止原因不能为空"}}},
        {"经手人变更记录", "KH_SQLOPChange", "KHOPChange", "KHOPChangeNo", "", "", "", {}, {}},
    };
    return tabs;
}

// These constants are positions in recordTabs(), which are also the page indexes of the tab
// widget. The log of changes is the eighth entry, hence 7. Adding or moving an entry ahead of
// these means changing the numbers here too.
constexpr int kChangeLogTab = 7;
// Selects the editor with goods lines in recordAdd() and recordEdit(), and makes recordDelete()
// remove the detail rows as well.
constexpr int kSaleChanceTab = 2;
constexpr int kStopTab = 6;

// The editor of one kind of follow-up record: the customer comes from the window; a new record
// belongs to it. The end of cooperation also stops the customer, in the saving transaction.
class TfrmClientRecordEdit : public TfrmMasterEdit {
public:
    // Builds the form from the tab's field list in list order, which is the order of the rows on
    // screen. The lookups are created here but get their lists in Opened(), when the customer is
    // finally known.
    TfrmClientRecordEdit(QWidget *parent, const RecordTab &tab, const QString &clientNo)
        : TfrmMasterEdit(parent, tab.editorClass, QString::fromUtf8(tab.editorCaption)), strClientNo(clientNo), m_tab(tab)
    {
        QFormLayout *h = header();
        for (const FieldSpec &f : tab.fields) {
            // The object name is the prefix plus the column, so ContactDate gives
            // "suidbContactDate". Two entries for one column would collide, which is why the
            // read-only kind below uses another prefix.
            const QByteArray name = QByteArray("suidb") + f.field;
            QWidget *input = nullptr;
            switch (f.kind) {
            case Kind::Text: input = textBox(h, name.constData(), u(f.caption), f.field); break;
            case Kind::Memo: input = memoBox(h, name.constData(), u(f.caption), f.field); break;
            case Kind::Date: input = dateBox(h, name.constData(), u(f.caption), f.field); break;
            case Kind::Number: input = numberBox(h, name.constData(), u(f.caption), f.field); break;
            case Kind::Check: {
                auto *box = new QCheckBox(u(f.caption), h->parentWidget());
                box->setObjectName(QLatin1String(name));
                h->addRow(QString(), box);
                // Ticked is written as "1" and unticked as "0", which suits flag columns such as
                // MainFlag and FinishFlag.
                dsBaseInfo->bind(box, QLatin1String(f.field), QStringLiteral("1"), QStringLiteral("0"));
                input = box;
                break;
            }
            case Kind::Sex: input = textCombo(h, name.constData(), u(f.caption), f.field, {QString(), u("男"), u("女")}); break;
            case Kind::Lookup: {
                auto *combo = lookupCombo(h, name.constData(), u(f.caption), f.field);
                // Keeps the address of the FieldSpec inside the static table, not of a copy. The
                // loop variable is a reference for that reason; taking it by value would leave a
                // dangling pointer.
                m_lookups.append({combo, &f});
                input = combo;
                break;
            }
            case Kind::Shown: {
                // The chosen row's number: typing here could name a row the choice does not hold.
                QLineEdit *edit = textBox(h, (QByteArray("suiedt") + f.field).constData(), u(f.caption), f.field);
                edit->setReadOnly(true);
                edit->setFocusPolicy(Qt::NoFocus);
                // Skips the insert after the switch. CMeansNo appears twice on the contact page,
                // as a lookup and as this text; registering the text would replace the lookup in
                // m_inputs, and a failed check would then send the focus to a control that cannot
                // take it.
                continue;
            }
            }
            m_inputs.insert(QLatin1String(f.field), input);
        }
        // The end of cooperation is one record per save, kept on screen; nothing to continue with.
        if (StaysOpenAfterSave())
            suichkContinue->hide();
    }

    // Starts as the customer selected in the window; for an existing record Opened() replaces it
    // with the number stored in the row.
    QString strClientNo;

protected:
    // Fills in the defaults of a new record. Today's date goes into the first field if that field
    // is a date, so contacts, services, visits, contracts and stops get it. A sale chance starts
    // with Theme and gets no date here.
    void NewRecord() override
    {
        setField(QStringLiteral("ClientNo"), strClientNo);
        if (!m_tab.fields.isEmpty() && m_tab.fields.first().kind == Kind::Date)
            setField(QLatin1String(m_tab.fields.first().field), QDateTime(QDate::currentDate(), QTime(0, 0)));
    }
    // Settles the customer number first and loads the lookups second, because the contact-person
    // list is filtered by that number. Reversing the two would list the people of the wrong
    // customer if the row's number differs from the one passed in.
    void Opened() override
    {
        if (!adding())
            strClientNo = text(QStringLiteral("ClientNo"));
        for (const auto &[combo, field] : m_lookups)
        {
            QString list = QString::fromUtf8(field->lookupSql);
            // Lists without a placeholder, such as the active users, skip arg(), which would
            // otherwise print a Qt warning about a missing argument.
            if (list.contains(QLatin1String("%1")))
                list = list.arg(sql::quote(strClientNo));
            combo->setList(SharedConnection(), list, QLatin1String(field->lookupKey), QLatin1String(field->lookupName));
        }
    }
    // Whitespace alone counts as blank because the text is trimmed first. On failure the hint is
    // shown, the focus moves to the field's control if it has one, and false is returned with
    // later requirements unchecked.
    bool CheckInputs() override
    {
        for (const RequiredSpec &r : m_tab.required) {
            if (!text(QLatin1String(r.field)).trimmed().isEmpty())
                continue;
            ShowHintBox(u(r.message));
            if (QWidget *w = m_inputs.value(QLatin1String(r.field)))
                w->setFocus();
            return false;
        }
        // Written again after the checks, so the row carries the customer number even if the field
        // was cleared since NewRecord().
        setField(QStringLiteral("ClientNo"), strClientNo);
        return true;
    }
    // Uses the connection handed in, so that stopping the customer belongs to the same transaction
    // as the KHStop row. Running it on another connection would let one succeed without the other.
    void AfterRowSaved(Connection &conn, bool) override
    {
        if (QLatin1String(m_tab.table) == QLatin1String("KHStop"))
            conn.exec(QStringLiteral("UPDATE JBClient SET StopFlag=1 WHERE ClientNo=?"), Params{strClientNo});
    }
    // value(0) yields an empty RequiredSpec when the list is empty, and the lookup in m_inputs
    // then gives a null widget instead of failing.
    QWidget *SaveFailedFocus() const override { return m_inputs.value(QLatin1String(m_tab.required.value(0).field)); }
    bool StaysOpenAfterSave() const override { return QLatin1String(m_tab.table) == QLatin1String("KHStop"); }
    // Relies on the tab having at least one field, since first() on an empty list is not allowed.
    // The change log has none, but recordAdd() and recordEdit() turn that page away before an
    // editor is made.
    void Continued() override
    {
        setField(QStringLiteral("ClientNo"), strClientNo);
        if (QWidget *first = m_inputs.value(QLatin1String(m_tab.fields.first().field)))
            first->setFocus();
    }

protected:
    // Refers to an entry of the static table, which lives until the program ends.
    const RecordTab &m_tab;
    QList<QPair<DbLookupCombo *, const FieldSpec *>> m_lookups;
    // Column name to input control. Fields of Kind::Shown are left out.
    QHash<QString, QWidget *> m_inputs;
};

// The sale chance with its quoted goods: the lines are saved with the chance, in its transaction,
// and the chance's price difference is the sum of theirs.
class TfrmKHSaleChance : public TfrmClientRecordEdit {
public:
    // The base constructor has already laid out the tab's own fields, so the goods grid lands
    // below them. The lines themselves are loaded in Opened().
    TfrmKHSaleChance(QWidget *parent, const RecordTab &tab, const QString &clientNo) : TfrmClientRecordEdit(parent, tab, clientNo)
    {
        dbgLines = new DataGrid(pnlBody);
        dbgLines->setObjectName(QStringLiteral("dbgLines"));
        dbgLines->setDataset(&dtsLines);
        header()->addRow(u("销售机会商品"), dbgLines);
        popLines = new QMenu(this);
        popLines->addAction(u("新增"), this, [this] { RunGuarded([this] { pickGoods(); }); });
        popLines->addAction(u("删除行"), this, [this] {
            if (linesEditable() && !dtsLines.isEmpty())
                dtsLines.deleteRow();
        });
        dbgLines->setPopupMenu(popLines);
        // Opens the goods picker for a double click on the goods name alone. The column is
        // recognised by its field name, so the columns can be reordered without touching this; the
        // range check covers clicks outside them.
        connect(dbgLines, &DataGrid::cellDoubleClicked, this, [this](int, int column) {
            const QVector<GridColumn> columns = dbgLines->columns();
            if (column >= 0 && column < columns.size() && columns.at(column).fieldName == QLatin1String("GoodsName"))
                RunGuarded([this] { pickGoods(); });
        });
    }

    DataGrid *dbgLines = nullptr;
    QMenu *popLines = nullptr;
    // The quoted goods being edited. Changes stay in memory until AfterRowSaved() writes them.
    Dataset dtsLines;

    // Appends a line of the goods row (GoodsNo, GoodsCode, GoodsName, CostPrice); a goods already
    // among the lines is refused with "已存在该商品！".
    void addGoodsLine(const Dataset &goods)
    {
        if (!linesEditable() || goods.isEmpty())
            return;
        const QString goodsNo = goods.text(QStringLiteral("GoodsNo"));
        // Compares goods numbers, not codes or names, so two goods that share a name can both be
        // quoted.
        for (int r = 0; r < dtsLines.rowCount(); ++r)
            if (dtsLines.value(r, QStringLiteral("GoodsNo")).toString() == goodsNo) {
                ShowHintBox(u("已存在该商品！"));
                return;
            }
        // Keeps SaleChanceLineChange() from running for the values set here. The quantity starts
        // at 0, and the amounts are worked out once the user enters a quantity or a price.
        dtsLines.suspendHandlers();
        dtsLines.append();
        dtsLines.setValue(QStringLiteral("GoodsNo"), goodsNo);
        dtsLines.setValue(QStringLiteral("GoodsCode"), goods.text(QStringLiteral("GoodsCode")));
        dtsLines.setValue(QStringLiteral("GoodsName"), goods.text(QStringLiteral("GoodsName")));
        dtsLines.setValue(QStringLiteral("CPrice"), goods.value(QStringLiteral("CostPrice")));
        dtsLines.setValue(QStringLiteral("Quantity"), 0);
        dtsLines.post();
        dtsLines.resumeHandlers();
    }

protected:
    void Opened() override
    {
        // The base class must go first: it settles the customer number and fills the lookups.
        TfrmClientRecordEdit::Opened();
        // Remembers the key the lines are loaded under; AfterRowSaved() deletes by it.
        m_openedKey = adding() ? QString() : strKeyValue;
        dtsLines = SharedConnection().query(
            QStringLiteral("SELECT a.*, b.GoodsCode, b.GoodsName FROM KHSaleChanceDetail a LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo "
                           "WHERE a.SaleChanceNo=? ORDER BY b.GoodsCode"),
            Params{m_openedKey});
        // Attached after the query because the assignment above replaces the dataset. The five
        // fields are the ones a user can type into that affect a total; CPrice, CAmount and
        // DiffAmount are filled by code.
        for (const char *f : {"Quantity", "WePrice", "WeAmount", "ClientPrice", "ClientAmount"})
            dtsLines.setFieldHandler(QLatin1String(f), SaleChanceLineChange);
        dbgLines->setDataset(&dtsLines);
        dbgLines->setColumns({{QStringLiteral("GoodsCode"), u("商品编号"), 90, true, true},
                              {QStringLiteral("GoodsName"), u("商品名称"), 120, true, true},
                              {QStringLiteral("CPrice"), u("成本价"), 70, true, true},
                              {QStringLiteral("Quantity"), u("数量"), 60},
                              {QStringLiteral("CAmount"), u("成本金额"), 80, true, true},
                              {QStringLiteral("WePrice"), u("我方报价|单价"), 70},
                              {QStringLiteral("WeAmount"), u("我方报价|金额"), 80},
                              {QStringLiteral("ClientPrice"), u("客户报价|单价"), 70},
                              {QStringLiteral("ClientAmount"), u("客户报价|金额"), 80},
                              {QStringLiteral("DiffAmount"), u("报价差额"), 80, true, true},
                              {QStringLiteral("Memo"), u("备注"), 120}});
        // A chance opened for viewing shows its lines but does not let them be changed.
        dbgLines->setReadOnly(!linesEditable());
        // Cost columns follow the cost-price right.
        core::ApplyCostPriceView(*dbgLines, QStringLiteral("CPrice"), QStringLiteral("CAmount"));
        suichkContinue->hide();
    }
    bool CheckInputs() override
    {
        if (!TfrmClientRecordEdit::CheckInputs())
            return false;
        // A line still being edited is posted first, so that its last typed values take part in
        // the sum and are saved.
        if (dtsLines.state() != Dataset::State::Browse)
            dtsLines.post();
        // With lines present their sum overwrites whatever was typed into the difference field:
        // lines of 3 and -1.5 give 1.5. With no lines the typed value stands.
        if (!dtsLines.isEmpty()) {
            double diff = 0;
            for (int r = 0; r < dtsLines.rowCount(); ++r)
                diff += dtsLines.value(r, QStringLiteral("DiffAmount")).toDouble();
            setField(QStringLiteral("DiffAmount"), diff);
        }
        return true;
    }
    void AfterRowSaved(Connection &conn, bool wasNew) override
    {
        TfrmClientRecordEdit::AfterRowSaved(conn, wasNew);
        if (dtsLines.isEmpty())
            return;
        const QString key = text(QStringLiteral("SaleChanceNo"));
        // The lines are replaced as a whole: the stored ones go, then the grid's rows are inserted
        // again. There is no comparison of old and new rows, so both steps need to stay on this
        // connection and in this order.
        conn.exec(QStringLiteral("DELETE FROM KHSaleChanceDetail WHERE SaleChanceNo=?"), Params{m_openedKey});
        Connection::Statement insert(conn, QStringLiteral("INSERT INTO KHSaleChanceDetail (SaleChanceNo, GoodsNo, CPrice, Quantity, CAmount, "
                                                          "WePrice, WeAmount, ClientPrice, ClientAmount, DiffAmount, Memo) "
                                                          "VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        for (int r = 0; r < dtsLines.rowCount(); ++r) {
            if (dtsLines.value(r, QStringLiteral("GoodsCode")).toString().isEmpty())
                continue;   // blank rows drop out
            // The parameters are positional: the chance's key first, then ten values in the order
            // of the INSERT's column list. A column added to one list must be added to the other,
            // along with a further placeholder.
            Params p{key};
            for (const char *f : {"GoodsNo", "CPrice", "Quantity", "CAmount", "WePrice", "WeAmount", "ClientPrice", "ClientAmount", "DiffAmount", "Memo"})
                p << dtsLines.value(r, QLatin1String(f));
            insert.exec(p);
        }
        // A second save from the same window must delete the lines just written. For a new chance
        // the key was not known at opening, so it is taken over here.
        m_openedKey = key;
    }

private:
    // intEdit is 1 when recordAdd() opens the editor and 2 when recordEdit() opens it for changes.
    // Mode 3, plain opening, leaves the lines locked.
    bool linesEditable() const { return intEdit == 1 || intEdit == 2; }
    void pickGoods()
    {
        if (!linesEditable())
            return;
        Dataset goods;
        if (LookupOrSelectGoods(QStringLiteral("GoodsName"), QString(), QString(), goods))
            addGoodsLine(goods);
    }
    QString m_openedKey;
};

} // namespace

// Keeps quantity, prices and amounts of a line consistent after one of them changes. With quantity
// 3, cost 10, our price 12 and the customer's price 11, the amounts become 30, 36 and 33, and the
// difference 3. Field names are compared without regard to case.
void SaleChanceLineChange(Dataset &line, const QString &field)
{
    // The writes below touch fields that have this same handler. Without the suspension, setting
    // an amount would call back in and recompute the price it came from.
    line.suspendHandlers();
    const auto num = [&](const char *f) { return line.value(QLatin1String(f)).toDouble(); };
    const double qty = num("Quantity");
    if (field.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0) {
        line.setValue(QStringLiteral("CAmount"), qty * num("CPrice"));
        line.setValue(QStringLiteral("WeAmount"), qty * num("WePrice"));
        line.setValue(QStringLiteral("ClientAmount"), qty * num("ClientPrice"));
    } else if (field.compare(QLatin1String("WePrice"), Qt::CaseInsensitive) == 0) {
        line.setValue(QStringLiteral("WeAmount"), qty * num("WePrice"));
    } else if (field.compare(QLatin1String("ClientPrice"), Qt::CaseInsensitive) == 0) {
        line.setValue(QStringLiteral("ClientAmount"), qty * num("ClientPrice"));
    } else if (field.compare(QLatin1String("WeAmount"), Qt::CaseInsensitive) == 0) {
        // An amount typed by hand sets the price: 40 for a quantity of 4 gives 10. With quantity 0
        // there is nothing to divide by, so the price keeps its value.
        if (qty != 0)
            line.setValue(QStringLiteral("WePrice"), num("WeAmount") / qty);
    } else if (field.compare(QLatin1String("ClientAmount"), Qt::CaseInsensitive) == 0) {
        if (qty != 0)
            line.setValue(QStringLiteral("ClientPrice"), num("ClientAmount") / qty);
    }
    // Runs for all branches and must come after them, since it reads the amounts they have just
    // written. It is negative when the customer's amount is the higher one.
    line.setValue(QStringLiteral("DiffAmount"), num("WeAmount") - num("ClientAmount"));
    line.resumeHandlers();
}

// Adds the record pages, their shared popup menu and the share and transfer commands to the
// customer list. Handlers run inside RunGuarded, and one menu serves all pages by looking at the
// current tab when it is used.
TfrmClientManage::TfrmClientManage(const ListDesc &desc, const core::FormCreateArgs &args) : TfrmMasterList(desc, args)
{
    pgcRecords = new QTabWidget(this);
    pgcRecords->setObjectName(QStringLiteral("pgcRecords"));
    popRecords = new QMenu(this);
    popRecords->setObjectName(QStringLiteral("popRecords"));
    NRecordAdd = popRecords->addAction(QStringLiteral("新增"), this, [this] { RunGuarded([this] { recordAdd(); }); });
    NRecordEdit = popRecords->addAction(QStringLiteral("修改"), this, [this] { RunGuarded([this] { recordEdit(2); }); });
    NRecordDelete = popRecords->addAction(QStringLiteral("删除"), this, [this] { RunGuarded([this] { recordDelete(); }); });
    NRecordOpen = popRecords->addAction(QStringLiteral("打开"), this, [this] { RunGuarded([this] { recordEdit(3); }); });
    // Dataset, grid and page are added together, so one index addresses all three. The list of
    // datasets is complete before openRecords() hands addresses of its elements to the grids;
    // growing it later could move them.
    for (const RecordTab &tab : recordTabs()) {
        records.append(Dataset());
        auto *grid = new DataGrid(pgcRecords);
        grid->setObjectName(QStringLiteral("dbg") + QLatin1String(tab.table));
        grid->setReadOnly(true);
        grid->setRowSelect(true);
        grid->setPopupMenu(popRecords);
        recordGrids << grid;
        pgcRecords->addTab(grid, QString::fromUtf8(tab.caption));
        // Tests the first character, so an empty class name means no editor and no reaction to a
        // double click.
        if (*tab.editorClass)
            connect(grid, &DataGrid::cellDoubleClicked, this, [this] { RunGuarded([this] { recordEdit(3); }); });
    }
    layout()->addWidget(pgcRecords);
    // Connected after the loop on purpose: QTabWidget already emits currentChanged when its first
    // page is added, and openRecords() would then run on half-built lists.
    connect(pgcRecords, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { openRecords(); }); });
    NShareClient = suiDetailMenu->addAction(QStringLiteral("共享客户"), this, [this] { RunGuarded([this] { shareClient(false); }); });
    NMoveClient = suiDetailMenu->addAction(QStringLiteral("移交客户"), this, [this] { RunGuarded([this] { shareClient(true); }); });
    // Moving to another customer and reloading the list are separate signals, and either can
    // change whose records should be shown.
    connect(dbgBaseInfo->model(), &DatasetModel::datasetCurrentChanged, this, [this] { RunGuarded([this] { openRecords(); }); });
    connect(dbgBaseInfo->model(), &DatasetModel::datasetRefreshed, this, [this] { RunGuarded([this] { openRecords(); }); });
}

void TfrmClientManage::FormShow()
{
    TfrmMasterList::FormShow();
    // Without the right to view, neither the grids nor the records are set up.
    if (OpNoViewRight)
        return;
    for (int i = 0; i < recordTabs().size(); ++i)
        initDbGrid(recordGrids[i], QLatin1String(recordTabs().at(i).moduleSql));
    pgcRecords->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) emits no signal when the first page is already
    // current.
    openRecords();
}

void TfrmClientManage::bAddExecute()
{
    const QTreeWidgetItem *node = suiTreeType ? suiTreeType->currentItem() : nullptr;
    // New customers may go only into a category without subcategories. With no tree or no selected
    // node the check is passed over and the base class decides.
    if (node && node->childCount() > 0) {
        ShowMessageBox(QStringLiteral("只能在最后一级增加！ "), QStringLiteral("提示"), QMessageBox::Information);
        return;
    }
    TfrmMasterList::bAddExecute();
}

QString TfrmClientManage::currentClientNo() const
{
    return dtsBaseData.isEmpty() ? QString() : dtsBaseData.text(QStringLiteral("ClientNo"));
}

// Loads the records of the current customer for the visible page alone; other pages are queried
// when the user turns to them. It also renames the menu items to match the page.
void TfrmClientManage::openRecords()
{
    const int tab = pgcRecords->currentIndex();
    if (tab < 0 || dtsBaseData.isEmpty())
        return;
    const RecordTab &t = recordTabs().at(tab);
    // The filter names the alias "a", so the SQL stored for each of these modules has to give that
    // alias to a table with ClientNo.
    records[tab] = core::QueryModuleSQL(SharedConnection(), QLatin1String(t.moduleSql), QStringLiteral("a.ClientNo=") + sql::quote(currentClientNo()));
    recordGrids[tab]->setDataset(&records[tab]);
    const QString word = QString::fromUtf8(t.word);
    NRecordAdd->setText(QStringLiteral("新增") + word);
    NRecordEdit->setText(QStringLiteral("修改") + word);
    NRecordDelete->setText(QStringLiteral("删除") + word);
    NRecordOpen->setText(QStringLiteral("打开") + word);
}

// Checks the page, the list's own add button, the organisation code and the customer before
// building an editor. The button's enabled state thus governs follow-up records as well as
// customers.
void TfrmClientManage::recordAdd()
{
    const int tab = pgcRecords->currentIndex();
    if (tab < 0 || tab == kChangeLogTab || !bAdd->isEnabled())
        return;
    if (core::Login().OrganCode.isEmpty()) {
        ShowHintBox(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    if (currentClientNo().isEmpty())
        return;
    // Remembered so that a save reloads the grid only while this page is still the current one.
    m_lastCommandTab = tab;
    const RecordTab &t = recordTabs().at(tab);
    // The smart pointer destroys the editor when this method ends, which is after the modal form
    // has closed. The window is its parent as well, and Qt removes the child from it on deletion.
    std::unique_ptr<TfrmClientRecordEdit> editor(tab == kSaleChanceTab ? new TfrmKHSaleChance(this, t, currentClientNo())
                                                                       : new TfrmClientRecordEdit(this, t, currentClientNo()));
    editor->strTableName = QLatin1String(t.table);
    editor->strTableKey = QLatin1String(t.key);
    // A condition that is never true opens the module's SQL for its columns with no rows, leaving
    // an empty set for the new record. Table, key and mode must be set before the form is shown.
    editor->setBaseModule(QLatin1String(t.moduleSql), QStringLiteral("1=2"));
    editor->intEdit = 1;
    connect(editor.get(), &core::TfrmRootSet::DataChanged, this, [this] {
        if (m_lastCommandTab == pgcRecords->currentIndex())
            openRecords();
    });
    core::ShowModalForm(editor.get());
}

// Mode 2 changes the record and needs the edit button enabled; mode 3 just opens it and does not
// ask for that.
void TfrmClientManage::recordEdit(int mode)
{
    const int tab = pgcRecords->currentIndex();
    if (tab < 0 || tab == kChangeLogTab || records[tab].isEmpty() || (mode == 2 && !bEdit->isEnabled()))
        return;
    const RecordTab &t = recordTabs().at(tab);
    const QString key = records[tab].text(QLatin1String(t.key));
    if (key.isEmpty())
        return;
    m_lastCommandTab = tab;
    std::unique_ptr<TfrmClientRecordEdit> editor(tab == kSaleChanceTab ? new TfrmKHSaleChance(this, t, currentClientNo())
                                                                       : new TfrmClientRecordEdit(this, t, currentClientNo()));
    editor->strTableName = QLatin1String(t.table);
    editor->strTableKey = QLatin1String(t.key);
    editor->setBaseModule(QLatin1String(t.moduleSql), QStringLiteral("1=1"));
    editor->strKeyValue = key;
    editor->intEdit = mode;
    connect(editor.get(), &core::TfrmRootSet::DataChanged, this, [this] {
        if (m_lastCommandTab == pgcRecords->currentIndex())
            openRecords();
    });
    core::ShowModalForm(editor.get());
    // A save reloads the grid through DataChanged and loses the current row, so the record is
    // looked up again by its key.
    records[tab].locate(QLatin1String(t.key), key);
}

void TfrmClientManage::recordDelete()
{
    const int tab = pgcRecords->currentIndex();
    if (tab < 0 || tab == kChangeLogTab || records[tab].isEmpty() || !bDeleteOrder->isEnabled())
        return;
    const RecordTab &t = recordTabs().at(tab);
    const QVariant key = records[tab].value(QLatin1String(t.key));
    if (key.isNull())
        return;
    // Applies to tables that have a SysFlag column; hasField() comes first so that the others are
    // not asked for a missing field.
    if (records[tab].hasField(QStringLiteral("SysFlag")) && records[tab].toInt(QStringLiteral("SysFlag")) == 1) {
        ShowErrorBox(QStringLiteral("系统默认，不能删除"));
        return;
    }
    // Taken before the deletion, because openRecords() replaces the dataset.
    const int at = records[tab].recNo();
    const bool deleted = DeleteRecordRow(*this, QStringLiteral("删除") + windowTitle() + NRecordDelete->text() + key.toString(),
                                         QLatin1String(t.table), QLatin1String(t.key), key, [&](Connection &conn) {
                                             // The detail rows of a sale chance are removed on the
                                             // connection the deletion passes in, so they do not
                                             // remain without their chance.
                                             if (tab == kSaleChanceTab)
                                                 conn.exec(QStringLiteral("DELETE FROM KHSaleChanceDetail WHERE SaleChanceNo=?"), Params{key});
                                         });
    if (!deleted)
        return;
    openRecords();
    // Stays at the same place in the list, or on the new last row if the last one went: deleting
    // row 4 of rows 0 to 4 leaves 0 to 3, and min(4, 3) selects 3.
    records[tab].moveTo(std::min(at, records[tab].rowCount() - 1));
}

void TfrmClientManage::shareClient(bool transfer)
{
    if (dtsBaseData.isEmpty())
        return;
    // An administrator may share customers but not transfer them.
    if (transfer && core::IsAdminByCode(core::Login().CurrentUserCode)) {
        ShowHintBox(QStringLiteral("系统管理员不能移交客户，请共享客户！"));
        return;
    }
    // The menu's single-instance window: an open wizard is brought forward and reused.
    const QString code = dtsBaseData.text(QStringLiteral("ClientCode"));
    core::MdiHost *host = core::TfrmRootReport::drillDownHost();
    if (!host)
        return;
    // Both wizards are opened by their registered class names, so those names must match the
    // registration.
    const core::FormRegistry::Opened opened =
        core::formRegistry().openSingle(transfer ? QStringLiteral("TfrmMoveClient") : QStringLiteral("TfrmShareClient"), *host, this);
    // Runs for a new and a reused window alike, so a wizard that was already open switches to the
    // customer selected now. If the form is of another type or was not opened, the cast gives null
    // and nothing happens.
    if (auto *wizard = qobject_cast<TfrmOwnerWizard *>(opened.form))
        wizard->queryCode(code);
}

void RegisterClientManageForms(core::FormRegistry &registry)
{
    ListDesc desc = MakeList("TfrmClientManage", "客户进程管理", "SQLClient", "JBClient", "ClientNo", "TfrmClientEdit");
    desc.typeTable = QStringLiteral("JBClientType");
    desc.typeKey = QStringLiteral("TypeNo");
    desc.typeCode = QStringLiteral("TypeCode");
    desc.typeName = QStringLiteral("TypeName");
    desc.rootCaption = u("客户类别");
    // The description is captured by value because the factory is called long after this function
    // has returned.
    registry.registerForm(desc.className, [desc](const core::FormCreateArgs &args) -> QWidget * { return new TfrmClientManage(desc, args); });
}

} // namespace tavro::retail

#include "moc_clientmanage.cpp"
