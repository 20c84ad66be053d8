/*
 * Drives the base lists, their editors, pickers and menu commands with typed and clicked input,
 * then reads the stored rows, rights and messages back by SQL. Rows a test needs are inserted
 * first and rights granted where a form checks them; an editor is then opened directly, or a list
 * through the main menu. Modal dialogs are answered by a ScopedModalRunner or PickerDriver, which
 * must exist before the action that opens them. The message record is shared by the whole test, so
 * it is cleared just before the action whose texts are compared. The database tests are
 * parameterised by engine; the card checks need no database.
 */
#include "baselistsfixture.h"
#include "typing.h"

#include "retail/retail.h"
#include "common/masterforms.h"

#include "mainwindowfixture.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/condition.h"
#include "tavro/core/printing.h"
#include "tavro/core/typetree.h"
#include "tavro/database/accountdb.h"
#include "tavro/report/engine.h"
#include "tavro/test/pdftext.h"
#include "tavro/test/engines.h"
#include "tavro/test/screenshot.h"
#include "tavro/platform/passwordhash.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QTest>
#include <QToolButton>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>
#include <QTabBar>
#include <QTabWidget>

using namespace tavro;
using namespace tavro::masterdata;
using core::Login;
using mdtest::PickerDriver;
using mdtest::pumpEvents;

namespace {

using tavro::coretest::typeText;

// Adds a main window owned by the fixture to the plain editor tests. A test that never calls
// openMain leaves these members null, and TearDown copes with that because resetting an empty
// unique_ptr does nothing.
class BaseListsTest : public mdtest::BaseListsFixture {
protected:
    // The main window with its menu; forms open in its MDI area (host).
    core::CommandMenu *openMain()
    {
        // The four members are filled by reference, so the window and the host stay owned by the
        // fixture. The menu handed back is a plain pointer and must not be used after TearDown.
        coretest::openMainWindow(m_main, m_area, host, m_menu);
        return m_menu;
    }
    void TearDown() override
    {
        // The host goes first because it serves the MDI area inside the window. Left to the
        // destructor the order would be the opposite: members die in reverse order of declaration,
        // and m_main is declared after host. Both go before the base TearDown, which resets the
        // login state, so no list outlives the session it was opened in.
        host.reset();
        m_main.reset();
        BaseListsFixture::TearDown();
    }
    // Reachable by the tests because they look up opened lists on it by name with findMdiForm; it
    // is null until openMain has run.
    std::unique_ptr<core::MdiAreaHost> host;

private:
    std::unique_ptr<QMainWindow> m_main;
    // This pointer and m_menu are not owned here; they are only filled in by openMainWindow.
    QMdiArea *m_area = nullptr;
    core::CommandMenu *m_menu = nullptr;

protected:
    void addSupplier(const char *no, const char *code, const char *name, const char *pinyin, int stop, double pre = 0, double need = 0)
    {
        db().exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, PinyinCode, StopFlag, PreAmount, NeedPay) "
                                 "VALUES (?,?,?,?,?,?,?)"),
                  Params{no, code, QString::fromUtf8(name), pinyin, stop, pre, need});
    }
};

// ---- opening balances: the current balance moves by the change of the opening value, relative to
// what the row holds when the save runs (an approval posted while the editor was open is kept).
TEST_P(BaseListsTest, OpeningBalanceMovesTheCurrentBalance)
{
    // One row of the table is one save. The character pointers name the editor class, the table
    // and its columns, and the input boxes, so that suppliers, clients and accounts go through the
    // same steps below.
    struct Case {
        const char *label;
        const char *editor, *table, *key, *module, *opening, *balance, *codeBox, *nameBox;
        double preBefore, balanceBefore;   // the stored row (none when adding)
        bool adding;
        double postedMeanwhile;            // committed by another action while the editor is open
        double typed;                      // the new opening value
        double expected;
    };
    // In the third case the stored row has opening 100 and balance 400. A posting of 30 makes the
    // balance 430 while the editor is open, then typing 60 changes the opening by -40, so 390 is
    // left. A save that worked from the balance loaded with the editor would give 400 - 40 = 360
    // and lose the posting. For an added row the old opening counts as 0, so the balance equals
    // the typed figure.
    const Case cases[] = {
        {"supplier raised", "TfrmSupplierEdit", "JBSupplier", "SupplierNo", "SQLSupplier", "PreAmount", "NeedPay", "suidbCode", "suidbName", 100, 400, false, 0, 150, 450},
        {"client raised", "TfrmClientEdit", "JBClient", "ClientNo", "SQLClient", "PreAmount", "NeedRecive", "suidbCode", "suidbName", 100, 400, false, 0, 150, 450},
        {"client lowered, approval meanwhile", "TfrmClientEdit", "JBClient", "ClientNo", "SQLClient", "PreAmount", "NeedRecive", "suidbCode", "suidbName", 100, 400, false, 30, 60, 390},
        {"supplier approval meanwhile", "TfrmSupplierEdit", "JBSupplier", "SupplierNo", "SQLSupplier", "PreAmount", "NeedPay", "suidbCode", "suidbName", 0, 50, false, 25, 10, 85},
        {"account raised", "TfrmRePayEdit", "JBAccountDetail", "AccSubjectNo", "SQLRePayTypeInfo", "BeginAmount", "Amount", "suidbCode", "suidbName", 0, 1200, false, 0, 500, 1700},
        {"new supplier", "TfrmSupplierEdit", "JBSupplier", "SupplierNo", "SQLSupplier", "PreAmount", "NeedPay", "suidbCode", "suidbName", 0, 0, true, 0, 80, 80},
        {"new client", "TfrmClientEdit", "JBClient", "ClientNo", "SQLClient", "PreAmount", "NeedRecive", "suidbCode", "suidbName", 0, 0, true, 0, 70, 70},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        // The cases share one database, so the running number gives each row its own code (K1, K2
        // and so on) and each stored row its own key (R1, R2 and so on).
        const QString code = QStringLiteral("K%1").arg(++n);
        QString keyValue;
        if (!c.adding) {
            keyValue = QStringLiteral("R%1").arg(n);
            const QString codeField = table == QLatin1String("JBSupplier") ? QStringLiteral("SupplierCode")
                                      : table == QLatin1String("JBClient") ? QStringLiteral("ClientCode")
                                                                           : QStringLiteral("AccSubjectCode");
            // The name column is derived from the code column by swapping the word, for example
            // AccSubjectCode becomes AccSubjectName; this holds for the three tables used here.
            const QString nameField = QString(codeField).replace(QStringLiteral("Code"), QStringLiteral("Name"));
            // The last two placeholders of the column and value lists are filled only for
            // JBAccountDetail, which gets a TypeNo as well. For suppliers and clients they become
            // empty strings and the statement keeps its five columns.
            db().exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6%7) VALUES (?,?,?,?,?%8)")
                          .arg(table, key, codeField, nameField, QString::fromLatin1(c.opening), QString::fromLatin1(c.balance),
                               table == QLatin1String("JBAccountDetail") ? QStringLiteral(", TypeNo") : QString(),
                               table == QLatin1String("JBAccountDetail") ? QStringLiteral(",'21120015'") : QString()),
                      Params{keyValue, code, QStringLiteral("名称") + code, c.preBefore, c.balanceBefore});
        }
        // The editor must be open before the posting below, since the cases with a posting are
        // about a row that changes after it was loaded. Mode 1 opens on an empty result with no
        // key, mode 2 on the row under keyValue.
        core::TfrmRootSet *editor = openEditor(QString::fromLatin1(c.editor), table, key, QString::fromLatin1(c.module), c.adding ? 1 : 2, keyValue);
        ASSERT_NE(editor, nullptr);
        if (c.adding) {
            type(editor, c.codeBox, code);
            type(editor, c.nameBox, QStringLiteral("新") + code);
        }
        // Written by plain SQL past the editor, which is not told about it. The cases without a
        // posting hold 0 here and skip the update.
        if (c.postedMeanwhile != 0)
            db().exec(QStringLiteral("UPDATE %1 SET %2=%2+? WHERE %3=?").arg(table, QString::fromLatin1(c.balance), key),
                      Params{c.postedMeanwhile, keyValue});
        // The account editor names its opening box after its own column, BeginAmount; the other
        // two editors share the name suidbPreAmount.
        type(editor, table == QLatin1String("JBAccountDetail") ? "suidbBeginAmount" : "suidbPreAmount", QString::number(c.typed));
        messages.clear();
        save(editor);
        EXPECT_TRUE(messages.texts().contains(QStringLiteral("保存成功"))) << messages.texts().join(QLatin1Char('|')).toStdString();
        // An added row gets its key during the save, so the test doesn't know it and finds the row
        // by the code it typed. Only suppliers and clients are added in the table above, which is
        // why two code columns are enough here.
        const QVariant balance = scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                                            .arg(QString::fromLatin1(c.balance), table,
                                                 c.adding ? QStringLiteral("%1").arg(table == QLatin1String("JBSupplier") ? QStringLiteral("SupplierCode") : QStringLiteral("ClientCode")) : key),
                                        Params{c.adding ? code : keyValue});
        EXPECT_DOUBLE_EQ(balance.toDouble(), c.expected);
    }
}

// An opening balance typed key by key is refused, naming its input, when no shop's books can hold
// it; nothing is saved then, and the largest figure is taken.
TEST_P(BaseListsTest, OpeningBalancesRefuseFiguresBeyondTheBooks)
{
    core::TfrmRootSet *editor = openEditor(QStringLiteral("TfrmSupplierEdit"), QStringLiteral("JBSupplier"), QStringLiteral("SupplierNo"),
                                           QStringLiteral("SQLSupplier"), 1);
    ASSERT_NE(editor, nullptr);
    type(editor, "suidbCode", QStringLiteral("G9"));
    type(editor, "suidbName", QStringLiteral("大供应商"));
    auto *opening = child<QLineEdit>(editor, "suidbPreAmount");
    // All three figures are tried in one editor opened for adding. The accepted one has to come
    // last: the two refusals leave the new supplier unsaved, so the same editor can go on to the
    // next figure. The limit holds for the size of the figure whatever its sign, as -100000000 is
    // refused with the same words as 1e20.
    const struct {
        const char *typed, *said;
    } cases[] = {
        {"1e20", "期初应付不能超过99999999！"},
        {"-100000000", "期初应付不能超过99999999！"},
        {"99999999", "保存成功"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        opening->setFocus();
        // Select all and Delete empty the box by key presses, so that what the previous case typed
        // is gone and the input handling of the box sees each change as it would from a keyboard.
        QTest::keyClick(opening, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(opening, Qt::Key_Delete);
        QTest::keyClicks(opening, QLatin1String(c.typed));
        messages.clear();
        save(editor);
        // The whole list is compared, not just searched, so a refusal must be the only message: a
        // second one about a failed save, or a success after the refusal, fails the case.
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.said)});
    }
    // A new supplier owes exactly its opening figure, so reading the balance shows both that the
    // row was written and that the limit itself went through without rounding.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NeedPay FROM JBSupplier WHERE SupplierCode='G9'")).toDouble(), 99999999);
}

// ---- a new client belongs to its creator from the saving transaction on; editing adds nobody;
// a refused save grants nothing.
TEST_P(BaseListsTest, NewClientIsOwnedByItsCreator)
{
    core::TfrmRootSet *editor = openEditor(QStringLiteral("TfrmClientEdit"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("SQLClient"), 1);
    type(editor, "suidbName", QStringLiteral("甲客户"));
    test::saveScreenshot(editor, QStringLiteral("client-editor"));
    // Every page's caption shows whole, and the pages never ask for less width than their tabs.
    auto *pages = editor->findChild<QTabWidget *>(QStringLiteral("pgcMain"));
    ASSERT_NE(pages, nullptr);
    ASSERT_GE(pages->count(), 3);
    int tabs = 0;
    for (int i = 0; i < pages->count(); ++i) {
        // A tab narrower than its caption would cut the text short, and a tab whose right edge
        // lies beyond the widget could be reached only by scrolling the tab bar. The widths are
        // added up for the check on the minimum size after the loop.
        const QRect tab = pages->tabBar()->tabRect(i);
        EXPECT_GE(tab.width(), pages->tabBar()->fontMetrics().horizontalAdvance(pages->tabText(i))) << pages->tabText(i).toStdString();
        EXPECT_LE(tab.right(), pages->width()) << pages->tabText(i).toStdString();
        tabs += tab.width();
    }
    // With a smaller minimum a layout could squeeze the pages until the tabs no longer fit, even
    // though they fit at the size shown now.
    EXPECT_GE(pages->minimumSizeHint().width(), tabs);
    save(editor);
    const QString no = scalar(QStringLiteral("SELECT ClientNo FROM JBClient WHERE ClientName='甲客户'")).toString();
    ASSERT_FALSE(no.isEmpty());
    // No code was typed, so the save numbered the client itself, and the first one in an empty
    // table gets 0001. The duplicate attempt further down relies on this value.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ClientCode FROM JBClient WHERE ClientNo=?"), Params{no}).toString(), QStringLiteral("0001"));
    // The owner is stored as the user number between two letters P: user 01 gives P01P.
    EXPECT_EQ(scalar(QStringLiteral("SELECT OperatorRight FROM JBClient WHERE ClientNo=?"), Params{no}).toString(), QStringLiteral("P01P"));

    // The edit is done by another user on purpose. If editing also recorded an owner, user 900
    // would now appear in OperatorRight; under user 01 such a mistake could not be seen.
    Login().CurrentUserNo = QStringLiteral("900");
    core::TfrmRootSet *edit = openEditor(QStringLiteral("TfrmClientEdit"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("SQLClient"), 2, no);
    type(edit, "suidbName", QStringLiteral("甲客户改"));
    save(edit);
    EXPECT_EQ(scalar(QStringLiteral("SELECT OperatorRight FROM JBClient WHERE ClientNo=?"), Params{no}).toString(), QStringLiteral("P01P"));

    // The same code again: the database refuses, and no second client or token is left.
    core::TfrmRootSet *dup = openEditor(QStringLiteral("TfrmClientEdit"), QStringLiteral("JBClient"), QStringLiteral("ClientNo"), QStringLiteral("SQLClient"), 1);
    // This is the code the first save assigned, typed by hand, so the insert collides with the
    // existing client.
    type(dup, "suidbCode", QStringLiteral("0001"));
    type(dup, "suidbName", QStringLiteral("乙客户"));
    messages.clear();
    save(dup);
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("保存失败，已存在相同编号")));
    EXPECT_EQ(count(db(), QStringLiteral("JBClient")), 1);
}

// The client list reads only the operator's clients (and unowned ones) from its first reading.
TEST_P(BaseListsTest, ClientListAppliesTheOwnershipFilterFromTheStart)
{
    // One client for each situation the filter must tell apart: owned by the operator, owned by
    // somebody else (user 05), and without an owner, which is NULL and not an empty text.
    db().exec(QStringLiteral("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, OperatorRight) VALUES "
                             "('C1','001','自己的','P01P'), ('C2','002','别人的','P05P'), ('C3','003','公共的',NULL)"));
    // Signing in through the fixture fills only the user's number, code and name. The filter has
    // to be put into the login state before the list opens, because the test looks at the list's
    // first reading and never refreshes it.
    Login().UserClientWhere = core::ClientVisibilityFilter(QStringLiteral("01"), QStringLiteral("op1"));
    grant(QStringLiteral("frmClientInfo"));
    // The order of these locals matters: they are destroyed from the last to the first, so the
    // host goes before the window whose MDI area it serves.
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    coretest::openMainWindow(main, area, host, menu);
    ASSERT_TRUE(menu->click(QStringLiteral("NJBClient")));
    pumpEvents();
    auto *list = qobject_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmClientInfo")));
    ASSERT_NE(list, nullptr);
    // C2 is missing because it belongs to user 05; C3 shows although nobody owns it.
    EXPECT_EQ(mdtest::sortedKeys(list->dtsBaseData, QStringLiteral("ClientNo")), (QStringList{QStringLiteral("C1"), QStringLiteral("C3")}));
}

// ---- the in/out type editor stays open after "保存成功"; a further save (another name, the issue
// kind) changes the row it saved.
TEST_P(BaseListsTest, InOutTypeEditorStaysOnTheRowItSaved)
{
    core::TfrmRootSet *editor =
        openEditor(QStringLiteral("TfrmInOutTypeEdit"), QStringLiteral("JBSTInOutType"), QStringLiteral("STInOutTypeNo"), QStringLiteral("SQLSTInOutType"), 1);
    ASSERT_NE(editor, nullptr);
    auto *group = child<QWidget>(editor, "rgInOutFlag");
    ASSERT_NE(group, nullptr);
    // The buttons come in child order, and the test relies on position 0 being the receipt kind
    // and position 1 the issue kind, the same numbers that InOutFlag stores.
    const QList<QAbstractButton *> buttons = group->findChildren<QAbstractButton *>();
    ASSERT_EQ(buttons.size(), 2);
    struct Case {
        const char *name;
        int kind;
    };
    // Both passes use the one editor opened above. The first inserts the row; the second may only
    // update it, although the editor was opened for adding and hasn't been reopened.
    for (const Case c : {Case{"样品入库", 0}, Case{"样品领用", 1}}) {
        SCOPED_TRACE(c.name);
        type(editor, "suidbName", QString::fromUtf8(c.name));
        buttons.at(c.kind)->click();
        messages.clear();
        save(editor);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
        EXPECT_TRUE(editor->isVisible());
        // The pattern matches both names used by the cases, so if the second save inserted a row
        // instead of changing the first, two rows would come back. The name and kind are then
        // checked on the single row left.
        const Dataset rows = db().query(QStringLiteral("SELECT Name, InOutFlag FROM JBSTInOutType WHERE Name LIKE ?"), Params{QStringLiteral("样品%")});
        ASSERT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rows.text(QStringLiteral("Name")), QString::fromUtf8(c.name));
        EXPECT_EQ(rows.toInt(QStringLiteral("InOutFlag")), c.kind);
    }
}

// ---- cashiers: the rights are rewritten completely with the row, in one transaction; the
// password is stored hashed and never shown.
TEST_P(BaseListsTest, CashierRightsAreRewrittenWithTheRow)
{
    db().exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1','001','总仓')"));
    db().exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES ('P1','01','一店','S1')"));
    grant(QStringLiteral("frmExpenseType"), {QStringLiteral("01")});   // the expense editor's type picker
    core::TfrmRootSet *editor = openEditor(QStringLiteral("TfrmCashierEdit"), QStringLiteral("QTCashier"), QStringLiteral("CashierNo"), QStringLiteral("SQLCashier"), 1);
    type(editor, "suidbCashierCode", QStringLiteral("c1"));
    type(editor, "suidbCashierName", QStringLiteral("收银一"));
    messages.clear();
    save(editor);
    // A new cashier without a password is refused before anything is stored. The editor keeps what
    // was typed, so the test only adds the missing parts and saves again.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("密码不能为空!")});
    type(editor, "suiedtPassword", QStringLiteral("s3cret"));
    chooseText(editor, "suidbShop", QStringLiteral("一店"));
    child<QCheckBox>(editor, "suichkSale")->setChecked(true);
    child<QCheckBox>(editor, "suichkAdjustAmount")->setChecked(true);
    save(editor);
    const QString no = scalar(QStringLiteral("SELECT CashierNo FROM QTCashier WHERE CashierCode='c1'")).toString();
    ASSERT_FALSE(no.isEmpty());
    // The two ticked boxes are stored as the right numbers 3 and 15; the boxes left alone leave no
    // entry.
    EXPECT_EQ(ReadCashierRights(db(), no), (QList<int>{3, 15}));
    const QString stored = scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierNo=?"), Params{no}).toString();
    // Three checks for one value: it is not the typed text, it has the form of a hash, and the
    // typed text still verifies against it.
    EXPECT_NE(stored, QStringLiteral("s3cret"));
    EXPECT_TRUE(IsHashedPassword(stored));
    EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("s3cret")));

    // Edited: the box shows no password, an empty box keeps it, and no right ticked leaves none.
    core::TfrmRootSet *edit = openEditor(QStringLiteral("TfrmCashierEdit"), QStringLiteral("QTCashier"), QStringLiteral("CashierNo"), QStringLiteral("SQLCashier"), 2, no);
    EXPECT_TRUE(child<QLineEdit>(edit, "suiedtPassword")->text().isEmpty());
    EXPECT_TRUE(child<QCheckBox>(edit, "suichkSale")->isChecked());
    // This unticks the sale box that was just seen ticked, together with the others, so the save
    // has to remove the old rights and write none in their place.
    child<QPushButton>(edit, "btClearAll")->click();
    save(edit);
    EXPECT_TRUE(ReadCashierRights(db(), no).isEmpty());
    // The stored text is compared as it stands. Verifying the password would not be enough,
    // because hashing it again, or hashing the empty box, must not happen at all.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Password FROM QTCashier WHERE CashierNo=?"), Params{no}).toString(), stored);

    // A refused save (duplicate code) leaves the rights as they were.
    WriteCashierRights(db(), no, {1, 2, 99});
    // A second cashier takes code c2, so changing the first one from c1 to c2 must fail on the
    // duplicate.
    db().exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, ShopNo) VALUES ('X9','c2','二','P1')"));
    core::TfrmRootSet *dup = openEditor(QStringLiteral("TfrmCashierEdit"), QStringLiteral("QTCashier"), QStringLiteral("CashierNo"), QStringLiteral("SQLCashier"), 2, no);
    type(dup, "suidbCashierCode", QStringLiteral("c2"));
    child<QCheckBox>(dup, "suichkGive")->setChecked(true);
    messages.clear();
    save(dup);
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("保存失败，已存在相同编号")));
    // The 1 and 2 written before the refused save are still there, and the box ticked in that save
    // has added nothing. The 99 passed to WriteCashierRights along with them does not come back
    // when the rights are read.
    EXPECT_EQ(ReadCashierRights(db(), no), (QList<int>{1, 2}));
}

// A row opened for viewing (a double click in the list) shows its lookup box as it shows its other
// inputs, holding the row's choice and taking none; opened for editing (Ctrl+E) it takes one.
TEST_P(BaseListsTest, ALookupBoxOfARowOpenedForViewingTakesNoChoice)
{
    db().exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1','001','总仓')"));
    db().exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES ('P1','01','一店','S1'), ('P2','02','二店','S1')"));
    db().exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, ShopNo) VALUES ('X1','c1','收银一','P1')"));
    grant(QStringLiteral("frmCashierInfo"), {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    core::CommandMenu *menu = openMain();
    ASSERT_TRUE(menu->click(QStringLiteral("NQTCahier")));
    pumpEvents();
    auto *list = qobject_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmCashierInfo")));
    ASSERT_NE(list, nullptr);
    list->DataChangedMessage();
    pumpEvents();
    // Puts the list's cursor on the cashier: the double click below takes its grid row from recNo,
    // and the Ctrl+E press carries no row of its own.
    ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("CashierNo"), QStringLiteral("X1")));
    // The shop box as the editor shows it: its choice, and whether it takes another.
    const auto shopBox = [&](const std::function<void()> &open) {
        // Runs the given way of opening the editor and returns what its shop box showed, for
        // example "一店 takes none". If no editor opens, or it has no such box, the text stays empty
        // and the comparison fails.
        QString seen;
        // The runner stands in for the modal loop only while this call lasts. The state is read
        // while the form is shown, then the form is hidden and 0 is returned, so nothing is saved
        // between the two openings.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            if (auto *shop = form->findChild<QComboBox *>(QStringLiteral("suidbShop")))
                seen = shop->currentText() + (shop->isEnabled() ? QStringLiteral(" takes a choice") : QStringLiteral(" takes none"));
            form->hide();
            return 0;
        });
        open();
        pumpEvents();
        return seen;
    };
    QTableView *view = list->dbgBaseInfo->view();
    EXPECT_EQ(shopBox([&] {
                  // Searches for the first column that is shown, counting in display order and
                  // translating each position into the model's column. A hidden column has no area
                  // on screen, so its centre would not be a point inside the row.
                  int column = 0;
                  while (view->horizontalHeader()->isSectionHidden(view->horizontalHeader()->logicalIndex(column)))
                      ++column;
                  const QRect cell = view->visualRect(view->model()->index(list->dtsBaseData.recNo(), view->horizontalHeader()->logicalIndex(column)));
                  // The single click selects the cell first, as happens when a user double-clicks,
                  // and both go to the viewport because that is the widget which receives a
                  // table's mouse events.
                  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
                  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
              }),
              QStringLiteral("一店 takes none"));
    EXPECT_EQ(shopBox([&] {
                  // Qt matches a shortcut against the active window and its focus, so the list is
                  // activated and focused before Ctrl+E is sent to it.
                  list->activateWindow();
                  list->setFocus();
                  QTest::keyClick(list, Qt::Key_E, Qt::ControlModifier);
              }),
              QStringLiteral("一店 takes a choice"));
}

// ---- deleting a cashier from its list takes its till rights with it, in one transaction: a
// cashier a till sale names is refused, and keeps its rights.
TEST_P(BaseListsTest, DeletingACashierDeletesItsRightsWithIt)
{
    db().exec(QStringLiteral("INSERT INTO QTCashier (CashierNo, CashierCode, CashierName, ShopNo) VALUES ('K1','c1','收银一','P1'),('K2','c2','收银二','P1')"));
    WriteCashierRights(db(), QStringLiteral("K1"), {3, 15});
    WriteCashierRights(db(), QStringLiteral("K2"), {1});
    // The sale names K1 as its cashier, which is what makes the deletion of K1 fail. K2 has no
    // sale and can go.
    db().exec(QStringLiteral("INSERT INTO QTSaleOrder (OrderNo, ShopNo, CashierNo, Amount) VALUES ('P120261214001','P1','K1',10)"));
    grant(QStringLiteral("frmCashierInfo"), {QStringLiteral("01"), QStringLiteral("04")});
    core::CommandMenu *menu = openMain();
    ASSERT_TRUE(menu->click(QStringLiteral("NQTCahier")));
    pumpEvents();
    auto *list = qobject_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmCashierInfo")));
    ASSERT_NE(list, nullptr);
    // Counts the stored rows themselves, so rights left behind by a deleted cashier would be
    // noticed.
    const auto rightsOf = [&](const char *no) {
        return scalar(QStringLiteral("SELECT count(*) FROM QTCashierRight WHERE CashierNo=?"), Params{QString::fromLatin1(no)}).toInt();
    };
    struct Case {
        const char *no;
        bool deleted;
        int rightsLeft;
    };
    // K1 keeps both of its rights because the refused delete is undone as a whole. Had the rights
    // been removed and committed ahead of the cashier, the count would be 0 while the cashier was
    // still there. K2 loses its row and its one right together.
    for (const Case &c : {Case{"K1", false, 2}, Case{"K2", true, 0}}) {
        SCOPED_TRACE(c.no);
        ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("CashierNo"), QString::fromLatin1(c.no)));
        messages.clear();
        list->bDeleteOrderExecute();
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM QTCashier WHERE CashierNo=?"), Params{QString::fromLatin1(c.no)}).toInt(),
                  c.deleted ? 0 : 1);
        EXPECT_EQ(rightsOf(c.no), c.rightsLeft);
        // The question, and after a refusal the reason.
        if (c.deleted)
            EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
        else
            EXPECT_EQ(messages.texts().last(), QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    }
    // The sale that caused the refusal must still be there with its cashier's number.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM QTSaleOrder WHERE CashierNo='K1'")).toInt(), 1);
}

// ---- the member-card list: opened for WeChat it shows only the cards registered through WeChat
// and adds none; opened from its own command it shows every other card, with or without issuer.
TEST_P(BaseListsTest, CardListOpensInWeChatModeOrForOtherCards)
{
    // The three cards cover an issuer of WeChat, another issuer and none. The last one matters for
    // the second mode: in SQL a NULL compared as "not equal to WeChat" gives neither true nor
    // false, so a plain comparison would drop card C from the list.
    db().exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, SendOperator, StopFlag) VALUES "
                             "('A','V01','李四','微信',0),('B','V02','王五','张三',0),('C','V03','赵六',NULL,0)"));
    grant(QStringLiteral("frmCardsInfo"));
    core::CommandMenu *menu = openMain();
    struct Case {
        const char *command, *caption;
        QStringList keys;
        bool canAdd;
    };
    // Both commands open the same form, frmCardsInfo. Only the caption, the rows and the add
    // button tell the two modes apart, so each case checks all three.
    const Case cases[] = {
        {"N170", "微信会员卡注册资料", {QStringLiteral("A")}, false},
        {"NQTCards", "会员卡/储值卡资料", {QStringLiteral("B"), QStringLiteral("C")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(menu->click(QString::fromLatin1(c.command)));
        pumpEvents();
        auto *list = qobject_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QStringLiteral("frmCardsInfo")));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(mdtest::sortedKeys(list->dtsBaseData, QStringLiteral("CardNo")), c.keys);
        // isVisibleTo asks whether the button would show when the list does, so the result depends
        // on the button's own setting and not on whether the window is on screen at that moment.
        EXPECT_EQ(list->suitbAdd->isVisibleTo(list), c.canAdd);
        // The list must be gone before the next command, or the lookup by the shared form name
        // could return the one opened for the previous mode.
        core::CloseForm(list);
        pumpEvents();
    }
}

// ---- the card list's quick query: card number, holder and phone, each a part of the column, and
// every issuer's cards, the WeChat view's included.
TEST_P(BaseListsTest, CardQuickQueryFindsCardsOfEveryIssuer)
{
    db().exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, Telephone, SendOperator, StopFlag) VALUES "
                             "('A','V01','李四','13900001111','微信',0),('B','V02','王五','13900002222','张三',0),"
                             "('C','V13','李五',NULL,NULL,0)"));
    grant(QStringLiteral("frmCardsInfo"));
    core::CommandMenu *menu = openMain();
    // This command opens the WeChat view, where only card A would be listed. Every B or C found by
    // the cases below therefore shows that the quick query leaves that restriction behind.
    ASSERT_TRUE(menu->click(QStringLiteral("N170")));
    pumpEvents();
    auto *list = qobject_cast<TfrmMasterList *>(host->findMdiForm(QStringLiteral("frmCardsInfo")));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->suitbQuickQuery && list->edtPhone);
    EXPECT_EQ(list->suitbQuickQuery->text(), QStringLiteral("快速查询"));
    QTest::mouseClick(list->suitbQuickQuery, Qt::LeftButton);
    ASSERT_TRUE(list->pnlQuery->isVisible());
    struct Case {
        const char *code, *name, *phone;
        QStringList keys;
    };
    // The filled boxes must all match, each anywhere in its column. With "1" and "李", V01 and V13
    // both contain the 1 and both holders the name, so A and C are found. With "V0" and "五", V01
    // fails on the name and V13 on the code, which leaves B. A lone quote is searched for as a
    // character and finds nothing instead of breaking the statement. With all boxes empty, card C
    // appears although its phone is NULL.
    const Case cases[] = {
        {"", "", "2222", {QStringLiteral("B")}},
        {"", "李", "", {QStringLiteral("A"), QStringLiteral("C")}},
        {"1", "李", "", {QStringLiteral("A"), QStringLiteral("C")}},
        {"V0", "五", "", {QStringLiteral("B")}},
        {"", "", "'", {}},
        {"", "", "", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.name + "/" + c.phone);
        // The list stays open across the cases, so each box is emptied even when the case has no
        // text for it; otherwise the previous case would still narrow the result.
        for (const auto &[edit, text] : {std::pair{list->edtCode, c.code}, std::pair{list->edtName, c.name}, std::pair{list->edtPhone, c.phone}}) {
            edit->clear();
            typeText(edit, QString::fromUtf8(text));
        }
        QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("btQuery")), Qt::LeftButton);
        EXPECT_EQ(mdtest::sortedKeys(list->dtsBaseData, QStringLiteral("CardNo")), c.keys);
    }
}

// ---- a store or card picked in its dialog comes back read-only; found directly, or any other
// table, it keeps the caller's setting.
TEST_P(BaseListsTest, PickedStoresAndCardsAreReadOnly)
{
    db().exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('A','W01','总仓',0)"));
    db().exec(QStringLiteral("INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, StopFlag) VALUES ('A','V01','李四',0)"));
    db().exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme) VALUES ('A','P01','一店')"));
    using Fn = bool (*)(const QString &, const QString &, const QString &, Dataset &);
    struct Case {
        const char *label;
        Fn lookup;
        const char *field, *value;
        bool readOnly;
    };
    // "仓", "李" and "店" are parts of names and match no code, so the lookup falls through to the
    // dialog. W01 and V01 are full codes and are found without one. The shop case shows that
    // coming from a dialog alone doesn't make a result read-only.
    const Case cases[] = {
        {"store picked", LookupOrSelectStore, "StoreCode", "仓", true},
        {"store found", LookupOrSelectStore, "StoreCode", "W01", false},
        {"card picked", LookupOrSelectCard, "CardsCode", "李", true},
        {"card found", LookupOrSelectCard, "CardsCode", "V01", false},
        {"shop picked", LookupOrSelectShop, "ShopCode", "店", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Every table was given a row with key A, so one answer serves all the dialogs. In the
        // cases found directly the driver is never asked.
        PickerDriver driver([](core::TfrmSelect &, const PickerDriver::Shown &) { return QStringLiteral("A"); });
        Dataset ds;
        ASSERT_TRUE(c.lookup(QString::fromLatin1(c.field), QString::fromUtf8(c.value), {}, ds));
        ASSERT_EQ(ds.rowCount(), 1);
        EXPECT_EQ(ds.readOnly(), c.readOnly);
        // Read-only has to stop all three ways of changing the row set, and the count afterwards
        // shows that a refused append or delete has not taken effect halfway.
        if (c.readOnly) {
            EXPECT_THROW(ds.edit(), DbError);
            EXPECT_THROW(ds.append(), DbError);
            EXPECT_THROW(ds.deleteRow(), DbError);
            EXPECT_EQ(ds.rowCount(), 1);
        } else {
            EXPECT_NO_THROW(ds.edit());
        }
    }
}

// ---- an account subject keeps its note ("科目注释") with its code and name.
TEST_P(BaseListsTest, AccountSubjectEditorWritesItsNote)
{
    grant(QStringLiteral("frmAccountObj"), {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    core::CommandMenu *menu = openMain();
    QStringList labels;
    // Called twice, one call inside the other. The menu command opens the type tree, and adding
    // under its first node opens the subject editor, which comes back to this same function before
    // bAddExecute returns.
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        pumpEvents();
        if (auto *tree = qobject_cast<core::TfrmTypeBase *>(form)) {
            tree->suitreeBase->setCurrentItem(tree->RootNode()->child(0));
            tree->bAddExecute();
            return 0;
        }
        auto *edit = qobject_cast<core::TfrmTypeEdit *>(form);
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return 0;
        // The captions are collected while the editor is alive and compared after the command has
        // finished, when the dialog is no longer at hand.
        for (QLabel *l : edit->findChildren<QLabel *>())
            labels << l->text();
        type(edit, "suidbCode", QStringLiteral("1009"));
        type(edit, "suidnName", QStringLiteral("零用现金"));
        type(edit, "suidbMemo", QStringLiteral("门店备用金"));
        edit->suibtSave->click();
        pumpEvents();
        // A non-zero result tells the caller that the editor was accepted; the tree above returns
        // 0 because nothing is chosen from it.
        return 1;
    });
    ASSERT_TRUE(menu->click(QStringLiteral("NJBAccount")));
    pumpEvents();
    EXPECT_TRUE(labels.contains(QStringLiteral("科目编号")) && labels.contains(QStringLiteral("科目名称"))
                && labels.contains(QStringLiteral("科目注释"))) << labels.join(QLatin1Char(',')).toStdString();
    // Only the code is used to find the row, since the note must have been saved with it and not
    // in a row of its own.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM JBAccountObj WHERE TypeCode='1009'")).toString(), QStringLiteral("门店备用金"));
}

// ---- cards
TEST(CardChecks, RefuseInTheirOrder)
{
    // A fixed day keeps the date cases independent of the day the tests run on.
    const QDate day(2024, 3, 1);
    struct Case {
        const char *label;
        CardValues card;
        const char *message;
    };
    // The values stand in the order code, type, kind, discount, issue date, validity date. An end
    // on the issue day passes and one day earlier fails; an invalid QDate means no end and passes
    // too. The discount is looked at only for the fixed kind: a single blank counts as empty, 0
    // gets its own message, and 8.5 passes. The member-price kind passes with no discount at all.
    const Case cases[] = {
        {"no code", {"", "普通会员卡", "固定折扣", "8", day, day}, "卡编号不能为空"},
        {"no type", {"001", "", "固定折扣", "8", day, day}, "卡类型不能为空"},
        {"no kind", {"001", "普通会员卡", "", "8", day, day}, "优惠方式不能为空"},
        {"valid the issue day", {"001", "普通会员卡", "会员价消费", "", day, day}, ""},
        {"valid a day earlier", {"001", "普通会员卡", "会员价消费", "", day, day.addDays(-1)}, "有效日期不能小于发卡日期！"},
        {"no validity date", {"001", "普通会员卡", "会员价消费", "", day, QDate()}, ""},
        {"fixed without discount", {"001", "普通会员卡", "固定折扣", " ", day, day}, "折扣率不能为空！"},
        {"fixed discount 0", {"001", "普通会员卡", "固定折扣", "0", day, day}, "折扣率必须大于0！"},
        {"fixed discount 8.5", {"001", "普通会员卡", "固定折扣", "8.5", day, day}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CheckCard(c.card), QString::fromUtf8(c.message)) << c.label;
    }
}

// The card type brings its discount; the ID type leaves the discount alone; the password is stored
// hashed; a kind other than the fixed discount saves no discount.
TEST_P(BaseListsTest, CardEditorKeepsDiscountAndHashesThePassword)
{
    db().exec(QStringLiteral("INSERT INTO JBCardType (CardTypeID, CardTypeCode, CardTypeName, Discount) VALUES ('003','003','金卡',8.5)"));
    core::TfrmRootSet *editor = openEditor(QStringLiteral("TfrmCardsInfoEdit"), QStringLiteral("QTCards"), QStringLiteral("CardNo"), QStringLiteral("SQLCards"), 1);
    type(editor, "suidbCardsCode", QStringLiteral("V001"));
    // The fixed kind is chosen before the card type, so that the discount the type brings lands in
    // a card that uses one.
    chooseText(editor, "suidbSalesType", QStringLiteral("固定折扣"));
    chooseText(editor, "suidbCardType", QStringLiteral("金卡"));
    EXPECT_EQ(child<QLineEdit>(editor, "suidbDiscount")->text(), QStringLiteral("8.5"));
    // A figure different from the type's 8.5 is typed, so that the next choice would be caught if
    // it filled the discount in again: the box must still hold 7.
    type(editor, "suidbDiscount", QStringLiteral("7"));
    chooseText(editor, "suidbIDCardType", QStringLiteral("学生证"));
    EXPECT_EQ(child<QLineEdit>(editor, "suidbDiscount")->text(), QStringLiteral("7"));
    type(editor, "suiedtPassword", QStringLiteral("1234"));
    save(editor);
    const Dataset card = db().query(QStringLiteral("SELECT * FROM QTCards WHERE CardsCode='V001'"));
    ASSERT_EQ(card.rowCount(), 1);
    EXPECT_DOUBLE_EQ(card.value(0, QStringLiteral("Discount")).toDouble(), 7.0);
    // The issuer was not typed; it is the name of the operator signed in.
    EXPECT_EQ(card.value(0, QStringLiteral("SendOperator")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(card.value(0, QStringLiteral("IDCardType")).toString(), QStringLiteral("学生证"));
    EXPECT_TRUE(VerifyPassword(card.value(0, QStringLiteral("Password")).toString(), QStringLiteral("1234")));
    EXPECT_NE(card.value(0, QStringLiteral("Password")).toString(), QStringLiteral("1234"));

    core::TfrmRootSet *edit = openEditor(QStringLiteral("TfrmCardsInfoEdit"), QStringLiteral("QTCards"), QStringLiteral("CardNo"), QStringLiteral("SQLCards"), 2,
                                         card.value(0, QStringLiteral("CardNo")).toString());
    EXPECT_TRUE(child<QLineEdit>(edit, "suiedtPassword")->text().isEmpty());
    // Changing only the kind must clear the discount of 7 stored before, while the password box,
    // left empty, must leave the stored password as it was.
    chooseText(edit, "suidbSalesType", QStringLiteral("会员价消费"));
    save(edit);
    // The column has to be NULL; a stored 0 would read as a discount of nothing and is refused for
    // the fixed kind.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Discount FROM QTCards WHERE CardsCode='V001'")).isNull());
    EXPECT_TRUE(VerifyPassword(scalar(QStringLiteral("SELECT Password FROM QTCards WHERE CardsCode='V001'")).toString(), QStringLiteral("1234")));
}

// ---- the shop editor's "新增" chooses a store only when the store editor saved one.
TEST_P(BaseListsTest, ShopAddStoreChoosesOnlyASavedStore)
{
    db().exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1','001','总仓')"));
    core::TfrmRootSet *editor = openEditor(QStringLiteral("TfrmShopInfoEdit"), QStringLiteral("QTShop"), QStringLiteral("ShopNo"), QStringLiteral("SQLShopInfo"), 1);
    chooseText(editor, "suidbStore", QStringLiteral("总仓"));
    {
        // The store editor is shown and left without saving, and 0 reports that. The surrounding
        // block ends this runner before the next one is set up, so the two answers cannot mix.
        core::ScopedModalRunner cancel([](QWidget *form) {
            static_cast<QWidget *>(form)->show();
            pumpEvents();
            return 0;
        });
        child<QPushButton>(editor, "btAddStore")->click();
    }
    // The earlier choice must survive the cancelled dialog; neither an empty box nor another store
    // may take its place.
    EXPECT_EQ(child<QComboBox>(editor, "suidbStore")->currentText(), QStringLiteral("总仓"));
    {
        core::ScopedModalRunner add([](QWidget *form) {
            form->show();
            pumpEvents();
            // Only the name is typed, which is enough for the store to be saved; its code is left
            // to the editor.
            type(form, "suidbName", QStringLiteral("新仓"));
            form->findChild<QToolButton *>(QStringLiteral("suibtSave"))->click();
            return 1;
        });
        child<QPushButton>(editor, "btAddStore")->click();
    }
    // The new store did not exist when the drop-down was filled, so its being current shows that
    // the list was read again before the choice was made.
    EXPECT_EQ(child<QComboBox>(editor, "suidbStore")->currentText(), QStringLiteral("新仓"));

    // Shop codes: 8 characters pass the first test and fail the last one.
    type(editor, "suidbShopNAme", QStringLiteral("一店"));
    // Nine characters stop at the first limit, more than 8. Eight get past it and stop at the
    // later one, more than 7. Neither attempt saves the shop, so one editor serves both.
    for (const auto &[code, message] : {std::pair{"123456789", "店代码长度不能大于8"}, std::pair{"12345678", "店编号长度不能超过7位！"}}) {
        type(editor, "suidbShopCode", QString::fromLatin1(code));
        messages.clear();
        save(editor);
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(message)});
    }
}

// ---- every picker finds an active row by code, by name and (suppliers, clients) by pinyin code,
// and refuses a stopped one where its table has the restriction.
TEST_P(BaseListsTest, PickersFindActiveRowsAndRefuseStoppedOnes)
{
    Login().OrganPinyinFlag = 2;
    // In each table row A is active, and row B is the stopped one where the table has a StopFlag.
    // Employee C is active but has CountermanFlag 0, so it separates the employee lookup from the
    // salesman lookup. The keys repeat from table to table, which lets one check after the call
    // serve all the cases.
    const char *ins[] = {
        "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, PinyinCode, StopFlag) VALUES ('A','S01','华为供应','HWGY',0),('B','S02','停用供应','TYGY',1)",
        "INSERT INTO JBClient (ClientNo, ClientCode, ClientName, PinyinCode, StopFlag) VALUES ('A','C01','华联客户','HLKH',0),('B','C02','停用客户','TYKH',1)",
        "INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('A','W01','总仓',0),('B','W02','旧仓',1)",
        "INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, StopFlag, CountermanFlag) VALUES ('A','E01','王五',0,1),('B','E02','赵六',1,1),('C','E03','钱七',0,0)",
        "INSERT INTO QTCards (CardNo, CardsCode, HolderNAme, StopFlag) VALUES ('A','V01','李四',0),('B','V02','周八',1)",
        "INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme) VALUES ('A','P01','一店')",
        "INSERT INTO QTCashier (CashierNo, CashierCode, CashierName) VALUES ('A','K01','收银甲')",
        "INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName, TypeNo) VALUES ('A','F01','运费','10002')",
    };
    for (const char *s : ins)
        db().exec(QString::fromUtf8(s));
    using Fn = bool (*)(const QString &, const QString &, const QString &, Dataset &);
    struct Case {
        const char *label;
        Fn lookup;
        const char *field, *value, *key;
        bool found;   // without dialog
    };
    // Pinyin is matched without regard to case: "hwgy" finds HWGY. Employee C is found by name as
    // an employee, yet its code E03 is refused when a salesman is wanted. The two account cases
    // insert nothing of their own and use accounts that come with the account set.
    const Case cases[] = {
        {"supplier code", LookupOrSelectSupplier, "SupplierCode", "S01", "A", true},
        {"supplier name", LookupOrSelectSupplier, "SupplierName", "华为供应", "A", true},
        {"supplier pinyin", LookupOrSelectSupplier, "SupplierCode", "hwgy", "A", true},
        {"supplier stopped", LookupOrSelectSupplier, "SupplierCode", "S02", "", false},
        {"client code", LookupOrSelectClient, "ClientCode", "C01", "A", true},
        {"client name", LookupOrSelectClient, "ClientName", "华联客户", "A", true},
        {"client pinyin", LookupOrSelectClient, "ClientCode", "HLKH", "A", true},
        {"client stopped", LookupOrSelectClient, "ClientCode", "C02", "", false},
        {"store code", LookupOrSelectStore, "StoreCode", "W01", "A", true},
        {"store name", LookupOrSelectStore, "StoreName", "总仓", "A", true},
        {"store stopped", LookupOrSelectStore, "StoreCode", "W02", "", false},
        {"employee code", LookupOrSelectEmployee, "EmployeeCode", "E01", "A", true},
        {"employee name", LookupOrSelectEmployee, "EmployeeName", "钱七", "C", true},
        {"employee stopped", LookupOrSelectEmployee, "EmployeeCode", "E02", "", false},
        {"salesman only", LookupOrSelectSalesman, "EmployeeCode", "E03", "", false},
        {"card code", LookupOrSelectCard, "CardsCode", "V01", "A", true},
        {"card name", LookupOrSelectCard, "HolderNAme", "李四", "A", true},
        {"card stopped", LookupOrSelectCard, "CardsCode", "V02", "", false},
        {"shop code", LookupOrSelectShop, "ShopCode", "P01", "A", true},
        {"shop name", LookupOrSelectShop, "ShopNAme", "一店", "A", true},
        {"cashier code", LookupOrSelectCashier, "CashierCode", "K01", "A", true},
        {"cashier name", LookupOrSelectCashier, "CashierName", "收银甲", "A", true},
        {"expense code", LookupOrSelectExpense, "ExpenseCode", "F01", "A", true},
        {"expense name", LookupOrSelectExpense, "ExpenseName", "运费", "A", true},
        {"account code", LookupOrSelectAccount, "AccSubjectCode", "001", "001", true},
        {"account name", LookupOrSelectAccount, "AccSubjectName", "工商银行", "002", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // An empty key makes the driver close the dialog without picking, so a lookup can succeed
        // here only by finding its row directly.
        PickerDriver driver([](core::TfrmSelect &, const PickerDriver::Shown &) { return QString(); });
        Dataset ds;
        const bool found = c.lookup(QString::fromLatin1(c.field), QString::fromUtf8(c.value), {}, ds);
        EXPECT_EQ(found, c.found);
        // Ties the two outcomes together: a row found means that no dialog was shown, and a dialog
        // means that nothing was found directly.
        EXPECT_EQ(driver.shown.isEmpty(), c.found);
        if (c.found) {
            ASSERT_EQ(ds.rowCount(), 1);
            // The key is read from the first column, because its name differs from table to table.
            EXPECT_EQ(ds.value(0, 0).toString(), QString::fromLatin1(c.key));
        } else {
            EXPECT_TRUE(ds.isEmpty());
            // The dialog opened on the typed text and does not list the refused row either.
            ASSERT_EQ(driver.shown.size(), 1);
            EXPECT_FALSE(driver.shown[0].rows.contains(QStringLiteral("B")));
            EXPECT_FALSE(driver.shown[0].rows.contains(QStringLiteral("C")));
        }
    }
}

// ---- the condition dialog picks a supplier and a type-tree node through the master-data pickers.
TEST_P(BaseListsTest, ConditionDialogPicksASupplierAndATypeNode)
{
    db().exec(QStringLiteral("INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName, StopFlag) VALUES ('A','S01','华为供应',0),('B','S02','海尔供应',0)"));
    // AutoCode holds the path from the top: the child's is its parent's 00010001 followed by its
    // own 00010002.
    db().exec(QStringLiteral("INSERT INTO JBSupplierType (SupplierTypeNo, SupplierTypeCode, SupplierTypeName, ParentNo, AutoCode) VALUES "
                             "('00010001','01','面料','0','00010001'),('00010002','02','辅料','00010001','0001000100010002')"));
    {
        // Picks the second supplier, so a result that merely took the first row would be noticed.
        PickerDriver driver([](core::TfrmSelect &, const PickerDriver::Shown &) { return QStringLiteral("B"); });
        QWidget parent;
        const auto picked = core::PickConditionValue(12, &parent);
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(picked->key, QStringLiteral("B"));
        EXPECT_EQ(picked->text, QStringLiteral("海尔供应"));
        ASSERT_EQ(driver.shown.size(), 1);
        EXPECT_EQ(driver.shown[0].name, QStringLiteral("frmSelectSupplier"));
    }
    {
        core::ScopedModalRunner pickNode([](QWidget *form) {
            form->show();
            pumpEvents();
            auto *tree = form->findChild<QTreeWidget *>(QStringLiteral("suitreeBase"));
            // The search goes through all levels because the wanted node lies below another. If it
            // isn't found exactly once nothing is picked, and the check after the call fails.
            const auto found = tree->findItems(QStringLiteral("辅料"), Qt::MatchRecursive);
            if (found.size() == 1) {
                tree->setCurrentItem(found[0]);
                emit tree->itemDoubleClicked(found[0], 0);
            }
            pumpEvents();
            return 1;
        });
        QWidget parent;
        parent.setObjectName(QStringLiteral("frmFilterCondition"));
        const auto node = core::PickConditionValue(20, &parent);
        ASSERT_TRUE(node.has_value());
        // For a tree node the condition gets the AutoCode path and not the node's own number
        // 00010002, whereas the supplier above came back by its key.
        EXPECT_EQ(node->key, QStringLiteral("0001000100010002"));
    }
}

// ---- every list, tree and dialog of the base lists opens from its menu command for a plain
// operator holding the view right, and only then.
TEST_P(BaseListsTest, MenuCommandsOpenTheFormsForAPlainOperator)
{
    struct Case {
        const char *command, *module;
        bool modal;
    };
    // The module name does two jobs: it is the module the right is granted on and the object name
    // of the form that must appear. The spellings, such as frmClientTpye, therefore have to stay
    // exactly as they are stored.
    const Case cases[] = {
        {"NJBSupplier", "frmSupplierInfo", false}, {"NJBClient", "frmClientInfo", false}, {"NJBClientLevel", "frmClientLevelInfo", false},
        {"NJBStore", "frmStoreInfo", false},       {"NJBEmployee", "frmEmployeeInfo", false}, {"NJBPayType", "frmRePayTypeInfo", false},
        {"NJBExpense", "frmExpenseInfo", false},   {"NJBOtherInOut", "frmInOutTypeInFo", false}, {"NQTShop", "frmShopInfo", false},
        {"NQTCahier", "frmCashierInfo", false},    {"NQTCards", "frmCardsInfo", false},
        {"NJBSupplierType", "frmSupplierType", true}, {"NJBClientType", "frmClientTpye", true}, {"NJBDepartment", "frmDepartMent", true},
        {"NJBExpenseType", "frmExpenseType", true},  {"NJBAccount", "frmAccountObj", true},
        {"NJBBrand", "frmBrandInfo", false},         {"NJBGoodsType", "frmGoodsType", true},
    };
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    coretest::openMainWindow(main, area, host, menu);
    // Without a right the list refuses the operator.
    ASSERT_TRUE(menu->click(QStringLiteral("NJBSupplier")));
    pumpEvents();
    EXPECT_EQ(host->findMdiForm(QStringLiteral("frmSupplierInfo")), nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Each right is granted just before its command is used, after the supplier command has
        // been refused without one. The rights add up over the loop, but each case depends only on
        // its own.
        grant(QString::fromLatin1(c.module), {QStringLiteral("01")});
        EXPECT_TRUE(menu->isAvailable(QString::fromLatin1(c.command)));
        QStringList shown;
        // Records a modal form's name and whether it is visible, then closes it with 0. Forms in
        // the MDI area do not pass through here and are looked up on the host instead.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            shown << form->objectName() << QString::number(form->isVisible());
            return 0;
        });
        messages.clear();
        ASSERT_TRUE(menu->click(QString::fromLatin1(c.command)));
        pumpEvents();
        if (c.modal) {
            EXPECT_EQ(shown.value(0), QString::fromLatin1(c.module));
            EXPECT_EQ(shown.value(1), QStringLiteral("1"));
        } else {
            QWidget *form = host->findMdiForm(QString::fromLatin1(c.module));
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isVisible());
            core::CloseForm(form);
            pumpEvents();
        }
        // A refusal might leave a form behind or appear beside it, so the absence of the message
        // is checked apart from the form itself.
        EXPECT_FALSE(messages.texts().contains(core::TfrmRoot::NoRightMessage)) << messages.texts().join(QLatin1Char('|')).toStdString();
    }
}

// ---- every shipped picker adds and edits through its list's editor: the editor gets the list's
// whole record, not the picker's narrow list. Editors that also want a store, a shop, a password
// or a type node get them as the user gives them: a drop-down choice, typing, the type picker.
TEST_P(BaseListsTest, PickersAddAndEditThroughTheirEditors)
{
    using Fn = bool (*)(const QString &, const QString &, const QString &, Dataset &);
    struct Case {
        const char *label;
        Fn lookup;
        const char *searchField, *module, *codeEdit, *nameEdit, *table, *codeColumn, *nameColumn;
        QStringList required = {};   // drop-downs the editor requires: their first choice is taken
        const char *password = nullptr;     // a password the new row requires
        const char *typeButton = nullptr;   // opens the type picker, whose first node is taken
    };
    // The last three entries are given only where an editor refuses a row without them: a
    // drop-down choice, a password or a type node. The remaining editors accept a row with just a
    // code and a name.
    const Case cases[] = {
        {"employee", LookupOrSelectEmployee, "EmployeeCode", "frmEmployeeInfo", "suidbCode", "suidbName", "JBEmployee", "EmployeeCode", "EmployeeName"},
        {"store", LookupOrSelectStore, "StoreCode", "frmStoreInfo", "suidbCode", "suidbName", "JBStore", "StoreCode", "StoreName"},
        {"account", LookupOrSelectAccount, "AccSubjectCode", "frmRePayTypeInfo", "suidbCode", "suidbName", "JBAccountDetail", "AccSubjectCode", "AccSubjectName", {"suidbType"}},
        {"card", LookupOrSelectCard, "CardsCode", "frmCardsInfo", "suidbCardsCode", "suidbHolderNAme", "QTCards", "CardsCode", "HolderNAme", {"suidbCardType", "suidbSalesType"}},
        {"supplier", LookupOrSelectSupplier, "SupplierCode", "frmSupplierInfo", "suidbCode", "suidbName", "JBSupplier", "SupplierCode", "SupplierName"},
        {"client", LookupOrSelectClient, "ClientCode", "frmClientInfo", "suidbCode", "suidbName", "JBClient", "ClientCode", "ClientName"},
        {"shop", LookupOrSelectShop, "ShopCode", "frmShopInfo", "suidbShopCode", "suidbShopNAme", "QTShop", "ShopCode", "ShopNAme", {"suidbStore"}},
        {"cashier", LookupOrSelectCashier, "CashierCode", "frmCashierInfo", "suidbCashierCode", "suidbCashierName", "QTCashier", "CashierCode",
         "CashierName", {"suidbShop"}, "suiedtPassword"},
        {"expense", LookupOrSelectExpense, "ExpenseCode", "frmExpenseInfo", "suidbCode", "suidbName", "JBExpense", "ExpenseCode", "ExpenseName",
         {}, nullptr, "suibtType"},
    };
    // The shop editor needs a store to choose and the cashier editor a shop, so one of each exists
    // before the cases run.
    db().exec(QStringLiteral("INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('S1','01','总仓')"));
    db().exec(QStringLiteral("INSERT INTO QTShop (ShopNo, ShopCode, ShopNAme, StoreNo) VALUES ('P1','01','一店','S1')"));
    grant(QStringLiteral("frmExpenseType"), {QStringLiteral("01")});   // the expense editor's type picker
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        grant(QString::fromLatin1(c.module));
        const QString table = QString::fromLatin1(c.table);
        const QString codeColumn = QString::fromLatin1(c.codeColumn);
        // Counts the editors opened during one case: the first is the picker's add, the second its
        // edit. The function below tells them apart by this number alone.
        int step = 0;
        QString shownCode;
        // Empties the box and types by key presses, so the bound field follows as it would for a
        // user. The ASSERT leaves only this lambda, not the test; a missing box shows up as a
        // failure while the case runs on.
        const auto typeInto = [](QWidget *form, const char *name, const QString &text) {
            auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(name));
            ASSERT_NE(edit, nullptr) << name;
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            typeText(edit, text);
        };
        messages.clear();
        // Answers every dialog of a case and is entered again from within itself. The picker call
        // clicks add, which opens the editor through this same function, then clicks edit, which
        // opens it a second time; the expense editor goes one level deeper with its type tree. The
        // form's class decides which part answers.
        core::ScopedModalRunner runner([&](QWidget *form) {
            form->show();
            pumpEvents();
            if (auto *picker = qobject_cast<core::TfrmSelect *>(form)) {
                QTest::mouseClick(picker->suibtAdd, Qt::LeftButton);
                pumpEvents();
                // The picker opened on the searched text ZZZ, which the new row does not match.
                // The box is emptied and the query run again so that ZN1 is listed.
                picker->suiCodeWhere->clear();
                QTest::mouseClick(picker->siobtQuery, Qt::LeftButton);
                // If the add failed, the row isn't there and no edit is tried; the step count then
                // stays at 1 and the case reports it.
                if (picker->dtsSelect.locate(codeColumn, QStringLiteral("ZN1"))) {
                    QTest::mouseClick(picker->suibtEdit, Qt::LeftButton);
                    pumpEvents();
                }
                picker->suibtQuitClick();
                return 0;
            }
            if (auto *types = qobject_cast<core::TfrmTypeBase *>(form)) {
                QTreeWidgetItem *node = types->RootNode() ? types->RootNode()->child(0) : nullptr;
                EXPECT_NE(node, nullptr);
                if (node) {
                    types->suitreeBase->scrollToItem(node);   // opens its parent, as the user does
                    pumpEvents();
                    QTest::mouseClick(types->suitreeBase->viewport(), Qt::LeftButton, {}, types->suitreeBase->visualItemRect(node).center());
                    // The double click on the tree takes the current node, so the mouse click
                    // before it has to have landed on that node.
                    types->suitreeBaseDblClick();
                    pumpEvents();
                }
                // A tree that closed itself when the node was taken is left alone; one still open
                // is closed, so that it does not stay on screen behind the editor.
                if (types->isVisible())
                    types->close();
                return 0;
            }
            auto *editor = qobject_cast<core::TfrmRootSet *>(form);
            if (!editor)
                return 0;
            if (step++ == 0) {
                typeInto(form, c.codeEdit, QStringLiteral("ZN1"));
                typeInto(form, c.nameEdit, QStringLiteral("新增甲"));
                for (const QString &required : c.required) {
                    auto *combo = form->findChild<QComboBox *>(required);
                    EXPECT_NE(combo, nullptr) << required.toStdString();
                    if (combo) {
                        combo->setFocus();
                        // Moves down until a choice with text is current, so a blank first entry
                        // is skipped. The index test ends the loop at the last entry when all of
                        // them are blank.
                        while (combo->currentText().isEmpty() && combo->currentIndex() + 1 < combo->count())
                            QTest::keyClick(combo, Qt::Key_Down);
                    }
                }
                if (c.password)
                    typeInto(form, c.password, QStringLiteral("pw1"));
                if (c.typeButton) {
                    auto *pick = form->findChild<QAbstractButton *>(QString::fromLatin1(c.typeButton));
                    EXPECT_NE(pick, nullptr) << c.typeButton;
                    if (pick)
                        QTest::mouseClick(pick, Qt::LeftButton);
                }
            } else {
                // The second editor must already show the code of the row just added, which proves
                // it was loaded with that record. Only the name is changed, so the code has to
                // come through the save untouched.
                shownCode = form->findChild<QLineEdit *>(QString::fromLatin1(c.codeEdit))->text();
                typeInto(form, c.nameEdit, QStringLiteral("改名乙"));
            }
            QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("suibtSave")), Qt::LeftButton);
            pumpEvents();
            // An editor can still be open here, because it stays after a save or because the save
            // was refused. Cancelling closes it so that control goes back to the picker.
            if (form->isVisible())
                editor->suibtCancelClick();
            return 0;
        });
        // ZZZ matches no row, which is what makes the lookup open its picker. The result is not
        // used, as the picker is closed without a choice.
        Dataset picked;
        c.lookup(QString::fromLatin1(c.searchField), QStringLiteral("ZZZ"), {}, picked);
        // Two editors must have been opened, one to add and one to edit. On a failure the recorded
        // messages are printed, since a refused save usually tells the reason there.
        EXPECT_EQ(step, 2) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(shownCode, QStringLiteral("ZN1"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3='ZN1'").arg(QString::fromLatin1(c.nameColumn), table, codeColumn)).toString(),
                  QStringLiteral("改名乙"))
            << messages.texts().join(QLatin1Char('|')).toStdString();
        // The name may have been saved even though something was reported as missing on the way;
        // "不存在" means "does not exist", and no message may contain it.
        for (const QString &text : messages.texts())
            EXPECT_FALSE(text.contains(QStringLiteral("不存在"))) << text.toStdString();
    }
}

// ---- every goods list and goods window prints through the template it ships, for an operator
// with the print right but not the design right.
TEST_P(BaseListsTest, GoodsWindowsPrintThroughTheirShippedTemplates)
{
    db::loadDefaultReports(db());
    struct Case {
        const char *command, *module, *report;
    };
    const Case cases[] = {
        {"NJBGoods", "frmGoodsInfo", "商品资料列表"}, {"N27", "frmColorInfo", "颜色资料列表"},   {"N28", "frmSizeInfo", "尺码资料列表"},
        {"NJBBrand", "frmBrandInfo", "品牌资料列表"}, {"NCGroup", "frmCGroupInfo", "颜色组列表"}, {"NSGroup", "frmSGroup", "尺码组列表"},
        {"N70", "frmSetBarCode", "商品条码列表"},     {"N71", "frmSetWarn", "库存上下限列表"},  {"N30", "frmGoodsPhoto", "商品图片列表"},
    };
    // One row for every window: a goods with a barcode, a brand, a limit row and a photo row.
    for (const char *sql : {"INSERT INTO JBBrand (BrandNo, BrandCode, BrandName) VALUES ('B1', 'B1', '雅戈尔')",
                            "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CSOptions, CGroupNo, SGroupNo, StopFlag) "
                            "VALUES ('G1', 'SP001', '衬衫', 0, '001', '001', 0)",
                            "INSERT INTO JBClothBarCode (GoodsNo, BarCode, ColorNo, SizeNo, BarNo) VALUES ('G1', '690001', '001', '001', 1)",
                            "INSERT INTO JBStore (StoreNo, StoreCode, StoreName, StopFlag) VALUES ('K1', 'K1', '总仓', 0)",
                            "INSERT INTO JBWarnQty (GoodsNo, StoreNo, ColorNo, SizeNo, MinStorage, MaxStorage) VALUES ('G1', 'K1', '001', '001', 1, 9)",
                            "INSERT INTO JBGoodsPhoto (GoodsNo, ColorNo) VALUES ('G1', '001')"})
        db().exec(QString::fromUtf8(sql));
    core::CommandMenu *menu = openMain();
    // The engine's number is part of the name, so runs for different engines do not write to the
    // same file.
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/goodsprint_%1.pdf").arg(int(GetParam()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Viewing and printing only; the right to design reports is left out, since printing must
        // not depend on it.
        grant(QString::fromLatin1(c.module), {QStringLiteral("01"), QStringLiteral("05")});
        ASSERT_TRUE(menu->click(QString::fromLatin1(c.command)));
        pumpEvents();
        auto *form = qobject_cast<core::TfrmRoot *>(host->findMdiForm(QString::fromLatin1(c.module)));
        ASSERT_NE(form, nullptr);
        // Windows that open empty list their rows first.
        if (auto *query = form->findChild<QAbstractButton *>(QStringLiteral("suiBtQuery")))
            query->click();
        pumpEvents();
        QAction *item = nullptr;
        // The print menu is searched by caption, which must equal the name of the shipped
        // template. If the template is missing from the menu, the pointer stays null and the case
        // stops there.
        for (QAction *a : form->suiPrintMenu->actions())
            if (a->text() == QString::fromUtf8(c.report))
                item = a;
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        // The file of the previous case has to go, or the check for its existence would pass
        // although this window printed nothing.
        QFile::remove(file);
        messages.clear();
        // For the time of one trigger, printing writes a PDF instead of going to a printer. The
        // former printer is put back at once, before any check can end the test early, because
        // this one refers to local variables.
        auto previous = core::setDirectPrinter([&](const report::RenderedReport &r) { r.writePdf(file); });
        item->trigger();
        core::setDirectPrinter(previous);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(QFile::exists(file));
        // An existing file could still be an empty page, so the text is read back and must contain
        // the report's own title.
        EXPECT_TRUE(tavro::test::pdfText(file).contains(QString::fromUtf8(c.report)));
        core::CloseForm(form);
        pumpEvents();
    }
}

// ---- the department dialog's F2 toggles the development menu for administrators only.
TEST_P(BaseListsTest, DevelopmentMenuToggleIsForAdministratorsOnly)
{
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    std::unique_ptr<core::MdiAreaHost> host;
    core::CommandMenu *menu = nullptr;
    coretest::openMainWindow(main, area, host, menu);
    QMenu *design = main->findChild<QMenu *>(QStringLiteral("NDesign"));
    ASSERT_NE(design, nullptr);
    // The starting state is taken as found, and the later checks compare with it, so the test does
    // not depend on whether the menu is shown at first.
    const bool before = design->menuAction()->isVisible();
    grant(QStringLiteral("frmDepartMent"), {QStringLiteral("01")});
    // Opens the department dialog and presses F2 once in it. The runner is made anew for each
    // press and ends with it.
    const auto pressF2 = [&] {
        core::ScopedModalRunner runner([](QWidget *form) {
            form->show();
            pumpEvents();
            form->activateWindow();
            pumpEvents();
            QWidget *focus = QApplication::focusWidget();
            QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
            // The key goes to the focused widget if it lies in the dialog, as a real press would,
            // and otherwise to the dialog itself. Qt passes a key that a child does not accept on
            // to its parents, so the dialog can handle it in both cases.
            QApplication::sendEvent(focus && form->isAncestorOf(focus) ? focus : form, &f2);
            return 0;
        });
        menu->click(QStringLiteral("NJBDepartment"));
        pumpEvents();
    };
    pressF2();
    EXPECT_EQ(design->menuAction()->isVisible(), before);
    // User 900 carries SystemFlag 1 in the fixture. The grant above was for user 01 only, so the
    // administrator opens the dialog without a right of its own.
    Login().CurrentUserNo = QStringLiteral("900");
    Login().CurrentUserCode = QStringLiteral("admin");
    pressF2();
    EXPECT_EQ(design->menuAction()->isVisible(), !before);
    // A second press must bring the old state back, which tells a toggle apart from code that only
    // switches the menu one way.
    pressF2();
    EXPECT_EQ(design->menuAction()->isVisible(), before);
}

// ---- every shipped query field of these lists is a valid condition of its list's module SQL.
TEST_P(BaseListsTest, ShippedQueryFieldsRunInTheirLists)
{
    const Dataset fields = db().query(QStringLiteral("SELECT a.ModuleNo, a.FieldsName, a.DataType FROM XTFCondition a "
                                                     "JOIN XTModule b ON a.ModuleNo=b.ModuleNo WHERE b.GroupNo IN ('2100','2200','2300','2400')"));
    // Without this the loop could run over no rows at all and the test would pass without having
    // checked anything.
    ASSERT_GT(fields.rowCount(), 20);
    // Gives each list the module SQL its conditions are added to. Modules of the four groups that
    // have no entry here are passed over in the loop, so a new list is checked only once it has
    // been added to this table.
    const QHash<QString, QString> modules{{"frmSupplierInfo", "SQLSupplier"}, {"frmClientInfo", "SQLClient"}, {"frmClientLevelInfo", "SQLClientLevel"},
                                          {"frmEmployeeInfo", "SQLEmployee"}, {"frmStoreInfo", "SQLStore"},   {"frmRePayTypeInfo", "SQLRePayTypeInfo"},
                                          {"frmBalanceType", "SQLBalanceType"}, {"frmExpenseInfo", "SQLExpense"}, {"frmInOutTypeInFo", "SQLSTInOutType"},
                                          {"frmCardsInfo", "SQLCards"},       {"frmShopInfo", "SQLShopInfo"}, {"frmCashierInfo", "SQLCashier"},
                                          {"frmBrandInfo", "SQLBrand"}};
    for (int r = 0; r < fields.rowCount(); ++r) {
        const QString module = fields.value(r, 0).toString();
        if (!modules.contains(module))
            continue;
        SCOPED_TRACE(module.toStdString() + " " + fields.value(r, 1).toString().toStdString());
        const QString text = db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{modules.value(module)}).toString();
        // Data type 2 is compared with a bare 0 and all other types with the text 'x', since an
        // engine may refuse to compare a number with text. A field f thus becomes f=0 or f='x'.
        const QString value = fields.value(r, 2).toInt() == 2 ? QStringLiteral("0") : QStringLiteral("'x'");
        // Only whether the statement runs is checked, not what it finds: a field name that the
        // list's SQL doesn't know, or one that is ambiguous in it, makes the query throw.
        EXPECT_NO_THROW(db().query(sql::withCondition(text, fields.value(r, 1).toString() + QStringLiteral("=") + value, db().driver().dialect())));
    }
}

// Supplies the engines as parameters to the TEST_P bodies above, which have no values to run with
// until this line. The plain TEST for the card checks takes no parameter and runs once.
TAVRO_INSTANTIATE_ENGINES(BaseListsTest);

} // namespace
