// Every document kind's window, opened through its menu command by a plain operator holding the
// rights of every module, runs 新增, 修改, 保存, 审核, 反审核 and 红冲 by its keys without a box the
// action did not ask for.
#include "tillonset.h"

#include "tavro/core/commandregistry.h"
#include "tavro/documentforms/csentry.h"
#include "tavro/documents/document.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/documents/purchasing.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/documents/stockkinds.h"

#include "openingstock.h"
#include "tavro/core/printing.h"
#include "tavro/core/rootform.h"
#include "tavro/documentforms/rootorderbill.h"
#include "tavro/platform/numbertext.h"
#include "tavro/test/pdftext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavro;
using tavro::coretest::pumpEvents;

namespace {

// Every figure a grid shows: the cells of its figure columns and their totals, as shown.
QStringList figuresShown(const DataGrid &grid)
{
    QStringList out;
    const Dataset *ds = grid.dataset();
    if (!ds)
        return out;
    const QVector<GridColumn> columns = grid.columns();
    for (int c = 0; c < grid.columnCount(); ++c) {
        const int f = ds->fieldIndex(columns.at(c).fieldName);
        if (!grid.isColumnVisible(c) || f < 0 || !isFigureType(ds->fieldType(f)))
            continue;
        QStringList shown{grid.footerText(c)};
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            shown << grid.model()->index(r, c).data().toString();
        for (const QString &text : shown)
            if (isNumberText(text))
                out << text;
    }
    return out;
}

// The window's first template of its print menu, else its print button: what a person prints by.
std::function<void()> printCommand(QWidget *form)
{
    if (auto *root = qobject_cast<core::TfrmRoot *>(form); root && root->suiPrintMenu)
        for (QAction *a : root->suiPrintMenu->actions())
            if (a->objectName().startsWith(QLatin1String("Pm")))
                return [a] {
                    EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
                    a->trigger();
                };
    // A button that only drops its menu down prints nothing by itself.
    if (auto *button = form->findChild<QToolButton *>(QStringLiteral("suitbPrint")); button && !button->menu())
        return [button, form] {
            EXPECT_TRUE(button->isVisibleTo(form) && button->isEnabled()) << button->text().toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        };
    return {};
}

// What a document window's header shows: every input, box, list and label of its panels as a
// person reads them (hidden or switched off said so), in panel order.
QStringList headerShown(const documentforms::TfrmRootOrder &w)
{
    QStringList out;
    for (const QFrame *panel : {w.pnlMain, w.pnlBottom})
        for (const QWidget *c : panel->findChildren<QWidget *>()) {
            QString shown;
            if (const auto *e = qobject_cast<const QLineEdit *>(c))
                shown = e->text();
            else if (const auto *m = qobject_cast<const QPlainTextEdit *>(c))
                shown = m->toPlainText();
            else if (const auto *b = qobject_cast<const QAbstractButton *>(c))
                shown = b->isCheckable() ? QLatin1String(b->isChecked() ? "ticked" : "unticked") : b->text();
            else if (const auto *x = qobject_cast<const QComboBox *>(c))
                shown = x->currentText();
            else if (const auto *l = qobject_cast<const QLabel *>(c))
                shown = l->text();
            else
                continue;
            const QString name = c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName();
            out << name + (c->isVisibleTo(&w) ? QString() : QStringLiteral(" hidden")) + (c->isEnabled() ? QString() : QStringLiteral(" off"))
                       + QLatin1Char(' ') + shown;
        }
    return out;
}

// What one showing has that the other has not: "- was" and "+ now" lines.
QStringList changes(const QStringList &was, const QStringList &now)
{
    QStringList out;
    for (const QString &line : was)
        if (!now.contains(line))
            out << QStringLiteral("- ") + line;
    for (const QString &line : now)
        if (!was.contains(line))
            out << QStringLiteral("+ ") + line;
    return out;
}

// A figure as text read as its value (an empty input for none, as a null figure shows).
bool sameFigure(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const double x = a.isEmpty() ? 0 : a.toDouble(&okA), y = b.isEmpty() ? 0 : b.toDouble(&okB);
    return (okA || a.isEmpty()) && (okB || b.isEmpty()) && (okA || okB) && qAbs(x - y) < 0.005;
}

// The header's bound inputs that do not show what the header row holds: "field: shown / held".
QStringList notShowingTheRecord(const documentforms::TfrmRootOrder &w)
{
    // A settlement box shows its mode; any other box a flag of 1.
    static const QHash<QString, QString> modes{
        {QStringLiteral("chkSelectStore"), QStringLiteral("1")}, {QStringLiteral("chkSelectPay"), QStringLiteral("2")},
        {QStringLiteral("chkSelectPayNStore"), QStringLiteral("3")}};
    const Dataset &h = w.dtsMain;
    const QStringList hidden = w.HiddenFigureFields();
    QStringList out;
    for (QWidget *c : w.binder->controls()) {
        const QString field = w.binder->fieldOf(c);
        if (!h.hasField(field) || hidden.contains(field, Qt::CaseInsensitive))
            continue;
        const QString held = h.isEmpty() ? QString() : h.text(field);
        QString shown, expected = held;
        if (const auto *e = qobject_cast<const QLineEdit *>(c))
            shown = e->text();
        else if (const auto *m = qobject_cast<const QPlainTextEdit *>(c))
            shown = m->toPlainText();
        else if (const auto *b = qobject_cast<const QCheckBox *>(c)) {
            shown = QLatin1String(b->isChecked() ? "ticked" : "unticked");
            expected = QLatin1String(held.toDouble() == modes.value(b->objectName(), QStringLiteral("1")).toDouble() ? "ticked" : "unticked");
        } else if (const auto *d = qobject_cast<const TDateInput *>(c)) {
            shown = d->date().toString(Qt::ISODate);
            expected = held.isEmpty() ? QString() : h.toDateTime(field).date().toString(Qt::ISODate);
        } else
            continue;
        if (shown != expected && !sameFigure(shown, expected))
            out << field + QStringLiteral(": ") + shown + QStringLiteral(" / ") + held;
    }
    return out;
}

class EveryKindsWindow : public apptest::TillOnSetFixture {
protected:
    void SetUp() override
    {
        TillOnSetFixture::SetUp();
        if (IsSkipped())
            return;
        exec("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES (?,?,?,0)", {{"K2", "CK02", "门店"}});
        exec("INSERT INTO JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName) VALUES (?,?,?)", {{"D1", "01", "裁剪车间"}});
        exec("INSERT INTO JBSTInOutType (STInOutTypeNo, Name, InOutFlag) VALUES (?,?,?)", {{1, "赠品入库", 0}});
        exec("INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, Amount) VALUES (?,?,?,0)", {{"A2", "ZH02", "银行"}});
        exec("INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName) VALUES (?,?,?)", {{"E1", "FY01", "运费"}});
        // P1 is made of two pairs of socks.
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CostPrice, CombineFlag, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,?,?,0)",
             {{"P1", "JK001", "夹克", "件", 0, "001", "001", 6, 1}});
        exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES (?,?,?)", {{"P1", "G2", 2}});
    }

    // The menu command that opens a window of the class: its shown one, else the hidden one.
    static QString commandOf(const QString &formClass)
    {
        QString hidden;
        for (const core::MenuEntry &e : core::menuEntries()) {
            if (!e.isCommand() || e.formClassText() != formClass)
                continue;
            if (!e.hidden)
                return e.keyText();
            if (hidden.isEmpty())
                hidden = e.keyText();
        }
        return hidden;
    }

    using Values = QList<std::pair<const char *, QVariant>>;
    static inline const Values kOneLine = {
        {"SerialNo", 1}, {"GoodsNo", "G2"}, {"GoodsCode", "SP002"}, {"Quantity", 2}, {"RealQuantity", 2}, {"Price", 8},
        {"OrigPrice", 8}, {"SPrice", 8}, {"SalesPrice", 8}, {"BuyAmount", 16}, {"SaleAmount", 16}, {"Amount", 16},
        {"CKPrice", 3}, {"CkNPrice", 4}, {"CKAmount", 6}, {"ExpenseNo", "E1"}, {"OutRePayType", "A1"},
        {"InRePayType", "A2"}};

    // A document's header with every settlement box ticked and its figures typed.
    static inline const Values kEveryBoxAndFigure = {{"CollateType", 1}, {"SettleTypeFlag", 2}, {"PatchAmount", 16}, {"ThisPayAmount", 16},
                                                     {"PreAmount", 16},  {"RePayType", "A1"},    {"Memo", "全选全填"}};

    // A saved document of the kind, made as its window makes one: the test's partners, stores,
    // workshop and goods wherever the kind has the field, and its lines (one line of two pairs of
    // socks at 8 unless given), each field where the kind has it.
    QString savedDocument(const documents::DocumentKind &kind, const QString &wholeCount, const QList<Values> &lines = {kOneLine},
                          const Values &header = {})
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;
        documents::Document d(s, kind);
        d.newDocument();
        Dataset &h = d.header();
        const QDateTime day(QDate::currentDate(), QTime(0, 0));
        for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SupplierNo", "S1"}, {"ClientNo", "KH1"}, {"StoreNo", "K1"}, {"OutStoreNo", "K1"}, {"InStoreNo", "K2"},
                 {"DepartmentNo", "D1"}, {"AccSubjectNo", "A1"}, {"RePayType", "A1"}, {"InOutTypeNo", 1}, {"CXFlag", 1},
                 {"BeginDate", day}, {"EndDate", day.addDays(30)}, {"FinishDate", day.addDays(30)}, {"GoodsNo", "P1"},
                 {"Quantity", 1}, {"Amount", 16}, {"ExpenseType", "我方垫付"}, {"PayType", 2}, {"InOutFlag", 0},
                 {"WholeOrderNo", wholeCount}})
            if (h.hasField(QLatin1String(f)))
                h.setValue(QLatin1String(f), v);
        for (const auto &[f, v] : header)
            if (h.hasField(QLatin1String(f)))
                h.setValue(QLatin1String(f), v);
        h.post();
        for (const Values &line : kind.lineTable.isEmpty() ? QList<Values>() : lines) {
            Dataset &l = d.lines();
            l.append();
            for (const auto &[f, v] : line)
                if (l.hasField(QLatin1String(f)))
                    l.setValue(QLatin1String(f), v);
            l.post();
        }
        d.save();
        return d.number();
    }

    // An approved document of the kind: one line of a goods at a price, moving the given cells.
    QString approvedCells(const documents::DocumentKind &kind, const Values &header, const QString &goods, double price,
                          const QList<coretest::StockCell> &cells)
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;
        documents::Document d(s, kind);
        d.newDocument();
        for (const auto &[f, v] : header)
            if (d.header().hasField(QLatin1String(f)))
                d.header().setValue(QLatin1String(f), v);
        d.header().post();
        double quantity = 0;
        for (const coretest::StockCell &c : cells)
            quantity += c.quantity;
        Dataset &l = d.lines();
        l.append();
        for (const auto &[f, v] : Values{{"SerialNo", 1}, {"GoodsNo", goods}, {"Quantity", quantity}, {"Price", price}, {"OrigPrice", price},
                                         {"Amount", quantity * price}, {"BuyAmount", quantity * price}, {"SaleAmount", quantity * price}})
            if (l.hasField(QLatin1String(f)))
                l.setValue(QLatin1String(f), v);
        l.post();
        coretest::appendCells(d.colorSize(), 1, goods, cells);
        d.save();
        d.approve();
        return d.number();
    }

    void approve(const documents::DocumentKind &kind, const QString &number)
    {
        documents::Session s = documents::counterSession(db(), QStringLiteral("张三"));
        s.minusStorage = true;
        documents::Document d(s, kind);
        ASSERT_TRUE(d.load(number));
        d.approve();
    }
};

} // namespace

// Each kind: 新增 and 取消; its saved document opened as a drill-down opens it, then 修改, 保存,
// 审核, 反审核, 审核 and 红冲 where the kind has it, each taking effect; the only boxes are the
// questions the actions ask, the only window the count's choice of method; the books balance after.
TEST_P(EveryKindsWindow, EveryActionShowsOnlyTheBoxesItAsksFor)
{
    QString wholeCount;
    for (const documents::DocumentKind *kind : documents::allKinds()) {
        SCOPED_TRACE(kind->caption.toStdString());
        QString no;
        try {
            no = savedDocument(*kind, wholeCount);
        } catch (const UserError &e) {
            ADD_FAILURE() << "not made: " << e.text().toStdString();
            continue;
        }
        // What a kind's approval needs made first: an approved count entry of the whole-store
        // count (and a count of its own for the entry's life), material the workshop took.
        if (kind == &documents::wholeCheckKind()) {
            approve(documents::countEntryKind(), savedDocument(documents::countEntryKind(), no));
            wholeCount = savedDocument(*kind, QString());
        }
        if (kind == &documents::returnMaterialKind())
            approve(documents::takeMaterialKind(), savedDocument(documents::takeMaterialKind(), QString()));
        const QString command = commandOf(kind->formClass);
        ASSERT_FALSE(command.isEmpty());
        documentforms::TfrmRootOrderBill *w = openDocumentWindow(command, *kind);
        ASSERT_NE(w, nullptr) << command.toStdString();
        w->window()->show();
        const auto flag = [&](const char *field) {
            return db().scalar(QStringLiteral("SELECT COALESCE(%1,0) FROM %2 WHERE OrderNo=?").arg(QLatin1String(field), kind->headerTable), Params{no})
                .toInt();
        };
        coretest::OnlyExpectedBoxes boxes;
        // The count's approval asks how to count (部分盘点 is the default, taken by 确定).
        QStringList modals;
        core::ScopedModalRunner noModal([&](QWidget *form) {
            if (kind == &documents::stockCheckKind() && form->objectName() == QLatin1String("frmCheckMethod"))
                if (auto *ok = form->findChild<QPushButton *>(QStringLiteral("suiButton1"))) {
                    ok->click();
                    return 1;
                }
            modals << form->objectName();
            return 0;
        });
        // The cost adjustment asks before re-costing at each approval.
        if (kind == &documents::costAdjustmentKind())
            for (int i = 0; i < 2; ++i)
                boxes.expect(QStringLiteral("调整成本后将所有的[单据成本]更新为最新成本，！是否需要调整？"));
        if (kind->canRed)
            boxes.expect(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        typeCommandKey(*w, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(w->bSave->isEnabled()) << "新增";
        typeCommandKey(*w, Qt::Key_B, Qt::ControlModifier);
        w->OpenDocument(no);
        pumpEvents();
        typeCommandKey(*w, Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(w->bSave->isEnabled()) << "修改";
        typeCommandKey(*w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(w->bSave->isEnabled()) << "保存";
        typeCommandKey(*w, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(flag("CheckFlag"), 1) << "审核";
        typeCommandKey(*w, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(flag("CheckFlag"), 0) << "反审核";
        typeCommandKey(*w, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(flag("CheckFlag"), 1) << "审核";
        if (kind->canRed) {
            typeCommandKey(*w, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
            EXPECT_EQ(flag("HasRed"), 1) << "红冲";
        }
        EXPECT_EQ(modals, QStringList{}) << "windows nobody asked for";
        core::CloseForm(w);
        pumpEvents();
    }
}

// Every kind's window shows the record it lands on, whatever it showed before: a document with
// every settlement box ticked and its figures typed, then a plain one after it. 末单 shows the
// plain one, 上单 the full one; 新增 then shows what 新增 shows in a window that never showed a
// document, and 取消 (undo), 下单 / 上单 and 复制 show what viewing their document shows; at each
// step every bound input shows the header row.
TEST_P(EveryKindsWindow, EveryMoveShowsTheRecordItLandsOn)
{
    QString wholeCount;
    for (const documents::DocumentKind *kind : documents::allKinds()) {
        SCOPED_TRACE(kind->caption.toStdString());
        QString plain, full;
        try {
            full = savedDocument(*kind, wholeCount, {kOneLine}, kEveryBoxAndFigure);
            plain = savedDocument(*kind, wholeCount);
        } catch (const UserError &e) {
            ADD_FAILURE() << "not made: " << e.text().toStdString();
            continue;
        }
        if (kind == &documents::wholeCheckKind())
            wholeCount = plain;
        const QString command = commandOf(kind->formClass);
        ASSERT_FALSE(command.isEmpty());
        documentforms::TfrmRootOrderBill *w = openDocumentWindow(command, *kind);
        ASSERT_NE(w, nullptr) << command.toStdString();
        w->window()->show();
        coretest::OnlyExpectedBoxes boxes;
        const auto showsItsRecord = [&](const char *step, const QString &number) {
            EXPECT_EQ(w->HeaderText(kind->keyField), number) << step;
            EXPECT_EQ(notShowingTheRecord(*w), QStringList{}) << step;
        };
        typeCommandKey(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(w->bSave->isEnabled()) << "新增";
        const QStringList newShown = headerShown(*w);
        showsItsRecord("新增 in a window that showed nothing", w->HeaderText(kind->keyField));
        typeCommandKey(*w, Qt::Key_B, Qt::ControlModifier);
        typeCommandKey(*w, Qt::Key_End, Qt::ControlModifier);
        const QStringList plainShown = headerShown(*w);
        showsItsRecord("末单", plain);
        typeCommandKey(*w, Qt::Key_PageUp, Qt::ControlModifier);
        const QStringList fullShown = headerShown(*w);
        showsItsRecord("上单", full);
        for (const char *box : {"chkCollateMoney", "chkSelectPay"})
            if (auto *b = w->findChild<QCheckBox *>(QLatin1String(box)))
                EXPECT_TRUE(b->isChecked()) << box;

        // The keyboard in a figure the new document does not offer stays in the window.
        for (const char *name : {"suiThisPatchAmount", "suidbPreAmount"})
            if (auto *figure = w->findChild<QLineEdit *>(QLatin1String(name)); figure && figure->isVisibleTo(w) && figure->isEnabled())
                QTest::mouseClick(figure, Qt::LeftButton);
        typeCommandKey(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(w->bSave->isEnabled()) << "新增";
        EXPECT_TRUE(w->isAncestorOf(QApplication::focusWidget())) << "新增 leaves the keyboard in the window";
        EXPECT_EQ(changes(newShown, headerShown(*w)), QStringList{}) << "新增 after the full document";
        showsItsRecord("新增", w->HeaderText(kind->keyField));
        typeCommandKey(*w, Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(changes(fullShown, headerShown(*w)), QStringList{}) << "取消";
        showsItsRecord("取消", full);
        typeCommandKey(*w, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(changes(plainShown, headerShown(*w)), QStringList{}) << "下单";
        showsItsRecord("下单", plain);
        typeCommandKey(*w, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(changes(fullShown, headerShown(*w)), QStringList{}) << "上单";
        showsItsRecord("上单", full);
        if (kind->offersCopy) {
            auto *copy = w->findChild<QToolButton *>(QStringLiteral("suitbCopy"));
            ASSERT_TRUE(copy && copy->isVisibleTo(w) && copy->isEnabled());
            QTest::mouseClick(copy, Qt::LeftButton);
            pumpEvents();
            EXPECT_TRUE(w->bSave->isEnabled()) << "复制";
            EXPECT_EQ(notShowingTheRecord(*w), QStringList{}) << "复制";
            typeCommandKey(*w, Qt::Key_B, Qt::ControlModifier);
            EXPECT_EQ(changes(fullShown, headerShown(*w)), QStringList{}) << "取消 after 复制";
        }
        core::CloseForm(w);
        pumpEvents();
    }
}

// A settle-at-once box ticked on a new document books its money: for every kind whose window has
// one (结款, 预收, 预付), 末单 shows a document with it ticked, 新增 shows it unticked, and the new
// document is entered by keys and the mouse (partner, store, a line, the box, the account, the
// money), saved and
// approved: the account moves by the money typed, or by the whole amount where no part is typed.
TEST_P(EveryKindsWindow, ASettleBoxTickedOnANewDocumentBooksItsMoney)
{
    const auto account = [&] { return db().scalar(QStringLiteral("SELECT Amount FROM JBAccountDetail WHERE AccSubjectNo='A1'")).toDouble(); };
    const auto typeAndEnter = [](QLineEdit *edit, const QString &text) {
        coretest::keysInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        pumpEvents();
    };
    int windows = 0;
    for (const documents::DocumentKind *kind : documents::allKinds()) {
        SCOPED_TRACE(kind->caption.toStdString());
        documentforms::TfrmRootOrderBill *w = openDocumentWindow(commandOf(kind->formClass), *kind);
        ASSERT_NE(w, nullptr);
        QCheckBox *box = nullptr;
        for (const char *name : {"chkCollateMoney", "chkSelectPay"})
            if (auto *b = w->findChild<QCheckBox *>(QLatin1String(name)); b && b->isVisibleTo(w))
                box = b;
        if (!box) {
            core::CloseForm(w);
            pumpEvents();
            continue;
        }
        ++windows;
        w->window()->show();
        coretest::OnlyExpectedBoxes boxes;
        try {
            savedDocument(*kind, QString(), {kOneLine}, kEveryBoxAndFigure);
        } catch (const UserError &e) {
            ADD_FAILURE() << "not made: " << e.text().toStdString();
            continue;
        }
        typeCommandKey(*w, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(box->isChecked()) << "末单";
        typeCommandKey(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(w->bSave->isEnabled()) << "新增";
        EXPECT_FALSE(box->isChecked()) << "新增";
        const auto edit = [&](int tag) -> QLineEdit * {
            for (QLineEdit *e : w->findChildren<QLineEdit *>())
                if (e->property("Tag").toInt() == tag && e->isVisibleTo(w))
                    return e;
            return nullptr;
        };
        QLineEdit *partner = edit(1) ? edit(1) : edit(2);
        ASSERT_NE(partner, nullptr);
        typeAndEnter(partner, edit(1) ? QStringLiteral("GYS01") : QStringLiteral("KH01"));
        if (QLineEdit *store = edit(3))
            typeAndEnter(store, QStringLiteral("CK01"));
        if (w->dtsDetail.hasField(QStringLiteral("GoodsCode"))) {
            typeGoods(*w, 0, QStringLiteral("SP002"));
            EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Quantity"), QStringLiteral("2")), QStringList{});
        } else {
            EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("ExpenseName"), QStringLiteral("运费")), QStringList{});
            EXPECT_EQ(typeIntoCell(*w, 0, QStringLiteral("Amount"), QStringLiteral("16")), QStringList{});
        }
        ASSERT_TRUE(box->isEnabled());
        // On its square: a box wider than its caption takes no click beside it.
        QStyleOptionButton look;
        look.initFrom(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &look, box).center());
        pumpEvents();
        EXPECT_TRUE(box->isChecked());
        QLineEdit *accountEdit = edit(4);
        ASSERT_TRUE(accountEdit && accountEdit->isEnabled());
        typeAndEnter(accountEdit, QStringLiteral("ZH01"));
        double money = 0;
        for (const char *name : {"suiThisPatchAmount", "suidbPreAmount"})
            if (auto *figure = w->findChild<QLineEdit *>(QLatin1String(name)); figure && figure->isVisibleTo(w)) {
                ASSERT_TRUE(figure->isEnabled()) << name;
                coretest::keysInto(figure, QStringLiteral("3"));
                money = 3;
            }
        typeCommandKey(*w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(w->bSave->isEnabled()) << "保存";
        const QString no = w->HeaderText(kind->keyField);
        if (money == 0)
            money = db().scalar(QStringLiteral("SELECT Amount FROM %1 WHERE OrderNo=?").arg(kind->headerTable), Params{no}).toDouble();
        EXPECT_GT(money, 0);
        const double before = account();
        typeCommandKey(*w, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CheckFlag FROM %1 WHERE OrderNo=?").arg(kind->headerTable), Params{no}).toInt(), 1) << "审核";
        EXPECT_DOUBLE_EQ(qAbs(account() - before), money) << "the account moves by the money";
        core::CloseForm(w);
        pumpEvents();
    }
    EXPECT_EQ(windows, 8);
}

// Paper equals screen: every kind's window and every cross-tab, and a long list, print every
// figure and total they show, whole and at the places shown. The first line or row is empty in
// some figure columns (a discount, a size), and the figures and totals are wider than their columns.
TEST_P(EveryKindsWindow, EveryPrintShowsEveryFigureItsWindowShowsWhole)
{
    const QString pdf = test::scratchFolder() + QStringLiteral("/paper.pdf");
    const auto expectPrinted = [&](const QString &what, QWidget *form, const DataGrid *grid) {
        ASSERT_NE(grid, nullptr) << what.toStdString();
        const std::function<void()> print = printCommand(form);
        ASSERT_TRUE(bool(print)) << what.toStdString() << ": nothing to print by";
        const QStringList shown = figuresShown(*grid);
        const QStringList words = coretest::printedPdfWords(print, pdf);
        QStringList missing;
        for (const QString &figure : shown)
            if (!words.contains(figure))
                missing << figure;
        EXPECT_FALSE(shown.isEmpty()) << what.toStdString();
        EXPECT_TRUE(missing.isEmpty()) << what.toStdString() << " prints without " << missing.join(QLatin1Char(' ')).toStdString() << "\n"
                                       << words.join(QLatin1Char(' ')).toStdString();
    };

    const QList<Values> lines = {
        {{"SerialNo", 1}, {"GoodsNo", "G2"}, {"GoodsCode", "SP002"}, {"Quantity", 2}, {"RealQuantity", 2}, {"Price", 45.35}, {"Amount", 90.7},
         {"BuyAmount", 90.7}, {"SaleAmount", 90.7}, {"ExpenseNo", "E1"}, {"OutRePayType", "A1"}, {"InRePayType", "A2"}},
        {{"SerialNo", 2}, {"GoodsNo", "G2"}, {"GoodsCode", "SP002"}, {"Quantity", 12345.125}, {"RealQuantity", 12345.125}, {"Price", 45.35},
         {"OrigPrice", 45.5}, {"Discount", 99.67032967032966}, {"SPrice", 45.5}, {"SalesPrice", 45.5}, {"Amount", 559851.42},
         {"BuyAmount", 559851.42}, {"SaleAmount", 561703.19}, {"CKPrice", 3.333}, {"CkNPrice", 4.125}, {"CKAmount", 41146.3},
         {"ExpenseNo", "E1"}, {"OutRePayType", "A1"}, {"InRePayType", "A2"}}};
    QString wholeCount;
    for (const documents::DocumentKind *kind : documents::allKinds()) {
        SCOPED_TRACE(kind->caption.toStdString());
        QString no;
        try {
            no = savedDocument(*kind, wholeCount, lines);
        } catch (const UserError &e) {
            ADD_FAILURE() << "not made: " << e.text().toStdString();
            continue;
        }
        if (kind == &documents::wholeCheckKind())
            wholeCount = no;
        // A plan has no lines.
        if (kind->lineTable.isEmpty())
            continue;
        documentforms::TfrmRootOrderBill *w = openDocumentWindow(commandOf(kind->formClass), *kind);
        ASSERT_NE(w, nullptr);
        w->OpenDocument(no);
        pumpEvents();
        expectPrinted(kind->caption, w, w->dbgDetail);
        core::CloseForm(w);
        pumpEvents();
    }

    // Stock, purchases, sales and orders of the shirt in colours and sizes: its first colour has
    // no S and no XL, the generic size only the socks' last row.
    coretest::approveOpeningStock(db(), QStringLiteral("K1"),
                                  {{QStringLiteral("G1"), QStringLiteral("C01"), QStringLiteral("Z02"), 1234.5},
                                   {QStringLiteral("G1"), QStringLiteral("C01"), QStringLiteral("Z03"), 2},
                                   {QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z01"), 3.25},
                                   {QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z04"), 10000.75},
                                   {QStringLiteral("G2"), QStringLiteral("001"), QStringLiteral("001"), 7}});
    const QList<coretest::StockCell> moved{{QStringLiteral("G1"), QStringLiteral("C01"), QStringLiteral("Z02"), 1000},
                                           {QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z01"), 3},
                                           {QStringLiteral("G1"), QStringLiteral("C02"), QStringLiteral("Z04"), 3000}};
    approvedCells(documents::warehousePurchaseKind(), {{"SupplierNo", "S1"}, {"StoreNo", "K1"}, {"InOutTypeNo", 1}, {"CollateType", 0}},
                  QStringLiteral("G1"), 3.17, moved);
    approvedCells(documents::salesDeliveryKind(), {{"ClientNo", "KH1"}, {"StoreNo", "K1"}, {"InOutTypeNo", 1}, {"CollateType", 0}},
                  QStringLiteral("G1"), 3.1721, moved);
    approvedCells(documents::salesOrderKind(), {{"ClientNo", "KH1"}, {"StoreNo", "K1"}}, QStringLiteral("G1"), 3.4714, moved);
    // A long list: forty goods in stock at a cost wider than its column, the first without one.
    QList<coretest::StockCell> many;
    for (int i = 10; i < 50; ++i) {
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CostPrice, StopFlag) "
             "VALUES (?,?,?,'件',0,'001','001',?,0)",
             {{QStringLiteral("G%1").arg(i), QStringLiteral("SP1%1").arg(i), QStringLiteral("长款%1").arg(i), i == 10 ? QVariant() : QVariant(12345.678 + i)}});
        many.append({QStringLiteral("G%1").arg(i), QStringLiteral("001"), QStringLiteral("001"), 32.5 + i});
    }
    coretest::approveOpeningStock(db(), QStringLiteral("K1"), many);

    for (const char *formClass : {"TfrmQryCKCurrStoreCS", "TfrmQryGoodsSaleCS", "TfrmQryGoodsJHCS", "TfrmQryGoodsSaleOrderCS", "TfrmQryCKSalesHP",
                                  "TfrmQryCKCurrStoreDetail"}) {
        SCOPED_TRACE(formClass);
        const QString command = commandOf(QString::fromLatin1(formClass));
        ASSERT_FALSE(command.isEmpty());
        ASSERT_TRUE(menu->click(command));
        pumpEvents();
        QWidget *form = host->findMdiForm(core::formComponentName(QString::fromLatin1(formClass)));
        ASSERT_NE(form, nullptr);
        auto *query = form->findChild<QAbstractButton *>(QStringLiteral("suiBtQuery"));
        ASSERT_NE(query, nullptr);
        EXPECT_TRUE(query->isVisibleTo(form) && query->isEnabled());
        QTest::mouseClick(query, Qt::LeftButton);
        pumpEvents();
        const auto *grid = form->findChild<DataGrid *>(QStringLiteral("dbgReport"));
        ASSERT_NE(grid, nullptr);
        EXPECT_GT(grid->model()->rowCount(), 0);
        expectPrinted(QString::fromLatin1(formClass), form, grid);
        core::CloseForm(form);
        pumpEvents();
    }
}

TAVRO_INSTANTIATE_ENGINES(EveryKindsWindow);

namespace {

class EveryMatrixWindow : public EveryKindsWindow {};

} // namespace

// Every window whose lines take their quantities from the colour x size matrix, a new document's
// line of 男装衬衫 (红 黑 白 by S M L XL): in the matrix Tab goes from a row's last size to the next
// row's first, Shift+Tab back, never into a heading or a total, so each figure typed lands in the
// cell it was typed for: 10 8 5 3 | 6 4 2, then three Shift+Tabs back to 红 XL, 7 over its 3.
TEST_P(EveryMatrixWindow, TabTakesEachFigureToTheNextCellThatTakesOne)
{
    int windows = 0;
    for (const documents::DocumentKind *kind : documents::allKinds()) {
        if (kind->csTable.isEmpty() || !(kind->quantityOpensMatrix || kind->countsStock))
            continue;
        SCOPED_TRACE(kind->caption.toStdString());
        const QString command = commandOf(kind->formClass);
        ASSERT_FALSE(command.isEmpty());
        documentforms::TfrmRootOrderBill *w = openDocumentWindow(command, *kind);
        ASSERT_NE(w, nullptr) << command.toStdString();
        w->window()->show();
        typeCommandKey(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(w->bSave->isEnabled()) << "新增: " << messages.texts().join(QLatin1Char('|')).toStdString();
        // A count's lines need its store first.
        for (const char *store : {"StoreNo", "OutStoreNo"})
            if (w->dtsMain.hasField(QLatin1String(store)))
                w->dtsMain.setValue(QLatin1String(store), QStringLiteral("K1"));
        typeGoods(*w, 0, QStringLiteral("SP001"));
        w->dtsDetail.post();
        ASSERT_EQ(messages.texts(), QStringList{}) << "the line was not taken";
        // The count takes its counted quantities, every other kind its quantities.
        const QString field = kind->countsStock ? QStringLiteral("RealQuantity") : QStringLiteral("Quantity");
        QTableView *lines = w->dbgDetail->view();
        const int column = w->dbgDetail->columnIndex(field);
        ASSERT_GE(column, 0) << field.toStdString();
        w->window()->activateWindow();
        tavro::test::waitForActive(w->window());
        lines->setFocus();
        lines->setCurrentIndex(lines->model()->index(0, column));
        // The whole-store count shows its counted quantities read-only (they come from its count
        // entries): there Tab walks the same cells.
        bool takesFigures = false;
        const bool came = coretest::workModal<documentforms::TfrmCSShowForm>([&] { QTest::keyClick(lines, Qt::Key_Return); },
                                                                            [&](documentforms::TfrmCSShowForm &f) {
            takesFigures = f.btnOK->isEnabled();
            for (const char *figure : {"10", "8", "5", "3", "6", "4", "2"}) {
                if (takesFigures)
                    coretest::typeKeys(QString::fromLatin1(figure));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            EXPECT_EQ(f.grdEditQty->currentIndex(), f.grdEditQty->model()->index(2, 4)) << "黑 XL";
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(f.grdEditQty->currentIndex(), f.grdEditQty->model()->index(1, 4)) << "红 XL";
            if (takesFigures)
                coretest::typeKeys(QStringLiteral("7"));
            QTest::keyClick(QApplication::focusWidget(), takesFigures ? Qt::Key_F5 : Qt::Key_Escape);
        });
        ASSERT_TRUE(came) << "Enter opened no matrix";
        EXPECT_EQ(takesFigures, kind != &documents::wholeCheckKind());
        if (!takesFigures) {
            messages.answers << QMessageBox::Yes;
            core::CloseForm(w);
            pumpEvents();
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据没有保存，确实要退出吗？")});
            messages.clear();
            continue;
        }
        EXPECT_DOUBLE_EQ(w->dtsDetail.toDouble(field), 42);
        QStringList cells;
        for (int r = 0; r < w->dtsDetailCS.rowCount(); ++r)
            if (w->dtsDetailCS.value(r, field).toDouble() != 0)
                cells << w->dtsDetailCS.value(r, QStringLiteral("ColorName")).toString() + w->dtsDetailCS.value(r, QStringLiteral("SizeName")).toString()
                             + QLatin1Char(' ') + w->dtsDetailCS.value(r, field).toString();
        cells.sort();
        EXPECT_EQ(cells.join(QLatin1Char(',')).toStdString(), "红L 5,红M 8,红S 10,红XL 7,黑L 2,黑M 4,黑S 6");
        ++windows;
        // The new document is dropped by the closing's question.
        messages.answers << QMessageBox::Yes;
        core::CloseForm(w);
        pumpEvents();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("数据没有保存，确实要退出吗？")});
        messages.clear();
    }
    EXPECT_GT(windows, 10);
}

TAVRO_INSTANTIATE_ENGINES(EveryMatrixWindow);
