/*
 * Drives the customer window from its menu command: the cases trigger record commands, fill the
 * modal editors by object name and compare the message texts, the stored rows and the window's own
 * datasets. SetUp seeds customers, lookups, rights and the login's customer filter before a case
 * opens the window. The record tabs follow the customer row the window stands on, so a case moves
 * to its customer first and then picks a tab; the tab's index is also the index into records. One
 * plain test checks the arithmetic of quoted lines on a dataset in memory, and the sale chance
 * case then checks the same arithmetic through the editor's grid.
 */
#include "retailfixture.h"

#include "clients/clientmanage.h"
#include "clients/ownerwizard.h"

#include "tavro/core/rights.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/select.h"
#include "tavro/test/screenshot.h"
#include "tavro/widgets/dbcontrols.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

// 张三 (01) sees the customer without owner and his own, not 李四's.
class ClientManageTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked for
        // again here before the inserts run.
        if (IsSkipped())
            return;
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag, StopFlag) VALUES ('02','op2','李四','',0,0)");
        // OperatorRight holds the owner's user number between two P's: P01P is 张三, P02P is 李四, and
        // the null of C1 means no owner.
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, OperatorRight, StopFlag) VALUES (?,?,?,?,0)",
             {{"C1", "KH01", "南城服饰", QVariant()}, {"C2", "KH02", "北门鞋业", "P01P"}, {"C3", "KH03", "东街童装", "P02P"}});
        exec("INSERT INTO KHContactMeans (CMeansNo, CMeansName) VALUES ('M1','电话')");
        exec("INSERT INTO KHContactKind (CKindNo, CKindNAme) VALUES ('K1','回访')");
        grantAll("frmClientManage");
        grantAll("frmShareClient");
        // What the login keeps of the operator's customers.
        core::Login().UserClientWhere = core::ClientVisibilityFilter(core::Login().CurrentUserNo, core::Login().CurrentUserCode);
    }
    // Gives null when the form is not found or is of another class. A failed click is recorded but
    // does not stop the case, so callers assert on the pointer.
    retail::TfrmClientManage *open()
    {
        EXPECT_TRUE(menu->click(QStringLiteral("NKHManage")));
        pumpEvents();
        return qobject_cast<retail::TfrmClientManage *>(host->findMdiForm(QStringLiteral("frmClientManage")));
    }
    // The window on the customer clientNo; null when either is missing.
    retail::TfrmClientManage *openOn(const char *clientNo)
    {
        retail::TfrmClientManage *w = open();
        // EXPECT with a return by hand, because the ASSERT macros return void and do not compile
        // in a function that returns a pointer.
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        // locate also moves the current row, and that row decides whose records the tabs show and
        // whom a new record belongs to.
        const bool found = w->dtsBaseData.locate(QStringLiteral("ClientNo"), QLatin1String(clientNo));
        EXPECT_TRUE(found) << clientNo;
        return found ? w : nullptr;
    }
    // The fixture's type() looks for a QLineEdit and would not find a multi-line field, hence a
    // helper of its own. Its ASSERT leaves only the helper; the calling script goes on.
    static void memo(QWidget *form, const char *name, const QString &text)
    {
        auto *m = form->findChild<QPlainTextEdit *>(QString::fromLatin1(name));
        ASSERT_NE(m, nullptr) << name;
        m->setPlainText(text);
    }
    // Chooses by the stored key, such as M1, and not by the name shown for it.
    static void pick(QWidget *form, const char *name, const QString &key)
    {
        auto *c = form->findChild<DbLookupCombo *>(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        c->choose(key);
    }
};

// The window lists the operator's customers; a contact record refuses what is missing in order and
// is saved for the current customer; the tab shows it.
TEST_P(ClientManageTest, ContactRecordsBelongToTheCurrentCustomer)
{
    retail::TfrmClientManage *w = open();
    ASSERT_NE(w, nullptr);
    QStringList codes;
    for (int r = 0; r < w->dtsBaseData.rowCount(); ++r)
        codes << w->dtsBaseData.value(r, QStringLiteral("ClientCode")).toString();
    // KH03 belongs to user 02 and is filtered out. The comparison covers the order of the rows as
    // well.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("KH01"), QStringLiteral("KH02")}));
    // Indices run from 0 to 7. The cases below address tabs and records by these numbers, so a tab
    // inserted or moved shifts what they test.
    EXPECT_EQ(w->pgcRecords->count(), 8);
    ASSERT_TRUE(w->dtsBaseData.locate(QStringLiteral("ClientNo"), QStringLiteral("C2")));
    // The command's caption follows the tab: the first tab names the contact record, the change
    // log shows the bare 新增.
    EXPECT_EQ(w->NRecordAdd->text(), QStringLiteral("新增联系记录"));

    struct Case {
        bool means, kind;
        const char *content, *message;
    };
    // Each of the first three rows leaves out one field and the last fills all three, so exactly
    // one record may reach KHContact.
    const Case cases[] = {
        {false, true, "谈新季订货", "联系人方式不能为空"},
        {true, false, "谈新季订货", "联系性质名称不能为空"},
        {true, true, "", "联系内容不能为空"},
        {true, true, "谈新季订货", "保存成功"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Texts pile up from one editor to the next; without the clear, value(0) would still be
        // the first row's message.
        messages.clear();
        withModal([&] { w->NRecordAdd->trigger(); },
                  [&](QWidget *form) {
                      if (c.means)
                          pick(form, "suidbCMeansNo", QStringLiteral("M1"));
                      if (c.kind)
                          pick(form, "suidbCKindNo", QStringLiteral("K1"));
                      memo(form, "suidbContent", QString::fromUtf8(c.content));
                      save(form);
                      if (form->isVisible())
                          form->close();
                  });
        // Only the first text counts: closing an editor with unsaved entries can add a question
        // after the refusal.
        EXPECT_EQ(messages.texts().value(0), QString::fromUtf8(c.message));
    }
    const Dataset row = db().query(QStringLiteral("SELECT * FROM KHContact"));
    ASSERT_EQ(row.rowCount(), 1);
    // The script never enters a customer; C2 comes from the row the window stood on when the
    // command ran.
    EXPECT_EQ(row.text(QStringLiteral("ClientNo")), QStringLiteral("C2"));
    EXPECT_EQ(row.text(QStringLiteral("CMeansNo")), QStringLiteral("M1"));
    EXPECT_EQ(row.value(0, QStringLiteral("ContactDate")).toDate(), QDate::currentDate());
    // The tab holds the new record without the window being reopened.
    EXPECT_EQ(w->records[0].rowCount(), 1);
    ASSERT_TRUE(w->dtsBaseData.locate(QStringLiteral("ClientNo"), QStringLiteral("C1")));
    EXPECT_EQ(w->records[0].rowCount(), 0) << "another customer, other records";
}

// The end of cooperation stops the customer with the record; deleting a sale chance takes its goods
// lines along; the change-log tab's commands do nothing.
TEST_P(ClientManageTest, StopAndChanceDeletionAndTheReadOnlyLog)
{
    exec("INSERT INTO KHSaleChance (SaleChanceNo, ClientNo, Theme) VALUES ('SC1','C1','春装')");
    exec("INSERT INTO KHSaleChanceDetail (SaleChanceNo, GoodsNo, Quantity) VALUES ('SC1','G1',2)");
    // Gives the log tab a row to delete; on an empty table the unchanged count at the end would
    // prove nothing.
    exec("INSERT INTO KHOPChange (KHOPChangeNo, ClientNo, OldOpName, NewOpName, ChangeType) VALUES ('00010001','C1','张三','李四','共享')");
    retail::TfrmClientManage *w = openOn("C1");
    ASSERT_NE(w, nullptr);

    // The current tab decides which editor the add command opens, so it is set before the trigger.
    w->pgcRecords->setCurrentIndex(6);
    bool stayedOpen = false, changedSaved = false;
    withModal([&] { w->NRecordAdd->trigger(); },
              [&](QWidget *form) {
                  EXPECT_TRUE(form->findChild<QCheckBox *>(QStringLiteral("suichkContinue"))->isHidden());
                  memo(form, "suidbReasons", QStringLiteral("停业"));
                  save(form);
                  stayedOpen = form->isVisible();
                  // A second save changes the record on screen; it adds none.
                  memo(form, "suidbReasons", QStringLiteral("停业转行"));
                  save(form);
                  changedSaved = form->isVisible();
                  if (form->isVisible())
                      form->close();
              });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(changedSaved);
    // Exactly two texts: after the second save nothing is unsaved, so closing the editor asks
    // nothing.
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("保存成功"), QStringLiteral("保存成功")}));
    messages.clear();
    // Saving the record writes to a second table too: the customer's own StopFlag.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT StopFlag FROM JBClient WHERE ClientNo='C1'")).toInt(), 1);
    // Still one row after two saves, so the second was an update.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KHStop WHERE ClientNo='C1'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Reasons FROM KHStop WHERE ClientNo='C1'")).toString(), QStringLiteral("停业转行"));
    EXPECT_EQ(w->records[6].rowCount(), 1);

    w->pgcRecords->setCurrentIndex(2);
    ASSERT_EQ(w->records[2].rowCount(), 1);
    // No answer is queued for the question, and the deletion is still expected to go through.
    w->NRecordDelete->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确实要删除该资料吗？")});
    messages.clear();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KHSaleChance")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KHSaleChanceDetail")).toInt(), 0);

    w->pgcRecords->setCurrentIndex(7);
    ASSERT_EQ(w->records[7].rowCount(), 1);
    EXPECT_EQ(w->NRecordAdd->text(), QStringLiteral("新增"));
    w->NRecordDelete->trigger();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KHOPChange")).toInt(), 1);
}

// With "保留当前数据继续录入" ticked a saved contact record stays on screen as a new one with the same
// values and customer; saving it again stores it under the next key of the organisation's form.
TEST_P(ClientManageTest, KeepAndContinueSavesTheNextContactUnderANewKey)
{
    retail::TfrmClientManage *w = openOn("C2");
    ASSERT_NE(w, nullptr);
    // Collects what the form shows between the two saves; the last entry is its visibility, where
    // number() turns true into "1".
    QStringList carried;
    withModal([&] { w->NRecordAdd->trigger(); },
              [&](QWidget *form) {
                  pick(form, "suidbCMeansNo", QStringLiteral("M1"));
                  pick(form, "suidbCKindNo", QStringLiteral("K1"));
                  memo(form, "suidbContent", QStringLiteral("谈新季订货"));
                  // Ticked before the first save, which then has to leave the values in place.
                  form->findChild<QCheckBox *>(QStringLiteral("suichkContinue"))->setChecked(true);
                  save(form);
                  carried << form->findChild<QPlainTextEdit *>(QStringLiteral("suidbContent"))->toPlainText()
                          << form->findChild<QLineEdit *>(QStringLiteral("suiedtCMeansNo"))->text() << QString::number(form->isVisible());
                  // Nothing is entered again, so the second row can only come from the values
                  // carried over.
                  save(form);
                  form->findChild<QCheckBox *>(QStringLiteral("suichkContinue"))->setChecked(false);
                  form->close();
              });
    EXPECT_EQ(carried, (QStringList{QStringLiteral("谈新季订货"), QStringLiteral("M1"), QStringLiteral("1")}));
    // The record carried on for the next entry is unsaved: leaving it asks first.
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("保存成功"), QStringLiteral("保存成功"), QStringLiteral("基本资料未保存,是否要退出吗？")}));
    const Dataset rows = db().query(QStringLiteral("SELECT ContactNo, ClientNo, CMeansNo, Content FROM KHContact ORDER BY ContactNo"));
    ASSERT_EQ(rows.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // Keys are the organisation code 0001 from the fixture and a six-digit number: r = 0 gives
        // 0001000001, r = 1 gives 0001000002. The ORDER BY keeps the rows in step with r.
        EXPECT_EQ(rows.value(r, QStringLiteral("ContactNo")).toString(), QStringLiteral("000100000%1").arg(r + 1));
        EXPECT_EQ(rows.value(r, QStringLiteral("ClientNo")).toString(), QStringLiteral("C2"));
        EXPECT_EQ(rows.value(r, QStringLiteral("CMeansNo")).toString(), QStringLiteral("M1"));
        EXPECT_EQ(rows.value(r, QStringLiteral("Content")).toString(), QStringLiteral("谈新季订货"));
    }
    EXPECT_EQ(w->records[0].rowCount(), 2);
}

// The contact record's "编  号" shows the number of the contact means chosen, new or stored, and
// cannot be typed into.
TEST_P(ClientManageTest, TheNumberShowsTheChosenContactMeans)
{
    exec("INSERT INTO KHContactMeans (CMeansNo, CMeansName) VALUES ('M2','微信')");
    // A stored record on M2, opened further down to see the number filled without a pick.
    exec("INSERT INTO KHContact (ContactNo, ClientNo, CMeansNo, CKindNo, Content) VALUES ('CT1','C1','M2','K1','催款')");
    retail::TfrmClientManage *w = openOn("C1");
    ASSERT_NE(w, nullptr);
    const auto number = [](QWidget *form) -> QLineEdit * { return form->findChild<QLineEdit *>(QStringLiteral("suiedtCMeansNo")); };

    QStringList shown;
    withModal([&] { w->NRecordAdd->trigger(); },
              [&](QWidget *form) {
                  QLineEdit *edit = number(form);
                  // Inside the script this returns from the lambda only; the case itself continues
                  // after withModal.
                  ASSERT_NE(edit, nullptr);
                  QLabel *label = nullptr;
                  // The label is reached through the layout that pairs it with the field.
                  // labelForField gives null for a layout that does not hold the edit, so the
                  // search goes on until one does.
                  for (QFormLayout *layout : form->findChildren<QFormLayout *>())
                      if (!label)
                          label = qobject_cast<QLabel *>(layout->labelForField(edit));
                  ASSERT_NE(label, nullptr);
                  EXPECT_EQ(label->text(), QStringLiteral("编  号"));
                  EXPECT_TRUE(edit->isReadOnly());
                  test::saveScreenshot(form, QStringLiteral("contact-editor"));
                  shown << edit->text();
                  for (const char *means : {"M1", "M2"}) {
                      pick(form, "suidbCMeansNo", QLatin1String(means));
                      pumpEvents();
                      shown << edit->text();
                  }
                  pick(form, "suidbCKindNo", QStringLiteral("K1"));
                  memo(form, "suidbContent", QStringLiteral("约看样"));
                  save(form);
              });
    // Empty before a choice, then the key of each pick in turn.
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("M1"), QStringLiteral("M2")}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    // CT1 and the record just saved, which keeps the last pick and not the first.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KHContact WHERE CMeansNo='M2'")).toInt(), 2);

    ASSERT_TRUE(w->records[0].locate(QStringLiteral("ContactNo"), QStringLiteral("CT1")));
    // Both modes open the stored CT1 with nothing picked, so the number has to come from the
    // loaded record.
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        QString stored;
        withModal([&] { w->recordEdit(mode); },
                  [&](QWidget *form) {
                      // With the field missing, stored stays empty and the comparison below fails
                      // instead of a null pointer being followed.
                      if (QLineEdit *edit = number(form))
                          stored = edit->text();
                      form->close();
                  });
        EXPECT_EQ(stored, QStringLiteral("M2"));
    }
}

// The arithmetic of a quoted goods line, field by field.
TEST(SaleChanceLines, AmountsFollowQuantitiesAndPrices)
{
    // The first five numbers are the line as it stands once the named field has changed; the other
    // four are what the call must leave.
    struct Case {
        const char *field;
        double quantity, wePrice, weAmount, clientPrice, clientAmount;   // after the change
        double expectWePrice, expectWeAmount, expectClientAmount, expectDiff;
    };
    // Quantity 2 gives 2 x 100 = 200 and 2 x 90 = 180, a difference of 20. At a price of 110 it is
    // 220 - 180 = 40. An amount typed in works backwards: 300 / 4 = 75 becomes the price.
    const Case cases[] = {
        {"Quantity", 2, 100, 0, 90, 0, 100, 200, 180, 20},
        {"WePrice", 2, 110, 200, 90, 180, 110, 220, 180, 40},
        {"WeAmount", 4, 0, 300, 0, 0, 75, 300, 0, 300},
        {"WeAmount", 0, 50, 300, 0, 0, 50, 300, 0, 300},   // no quantity: the price stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Needs no database: a line is a dataset with these field names and one row.
        Dataset line;
        for (const char *f : {"CPrice", "Quantity", "CAmount", "WePrice", "WeAmount", "ClientPrice", "ClientAmount", "DiffAmount"})
            line.addField(QLatin1String(f));
        line.append();
        line.setValue(QStringLiteral("CPrice"), 30);
        line.setValue(QStringLiteral("Quantity"), c.quantity);
        line.setValue(QStringLiteral("WePrice"), c.wePrice);
        line.setValue(QStringLiteral("WeAmount"), c.weAmount);
        line.setValue(QStringLiteral("ClientPrice"), c.clientPrice);
        line.setValue(QStringLiteral("ClientAmount"), c.clientAmount);
        // The new value is already in the line; the call is told which field changed and brings
        // the dependent ones into step.
        retail::SaleChanceLineChange(line, QLatin1String(c.field));
        EXPECT_DOUBLE_EQ(line.value(QStringLiteral("WePrice")).toDouble(), c.expectWePrice);
        EXPECT_DOUBLE_EQ(line.value(QStringLiteral("WeAmount")).toDouble(), c.expectWeAmount);
        EXPECT_DOUBLE_EQ(line.value(QStringLiteral("ClientAmount")).toDouble(), c.expectClientAmount);
        EXPECT_DOUBLE_EQ(line.value(QStringLiteral("DiffAmount")).toDouble(), c.expectDiff);
    }
}

// A sale chance takes goods from the picker once each; our 100 x 2 against the customer's 90 x 2
// gives a line and a chance difference of 20, saved together.
TEST_P(ClientManageTest, SaleChanceSavesItsQuotedGoods)
{
    // The cost price of 30 is what the line's CAmount is checked against at the end.
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, StopFlag) VALUES ('G1','SP01','衬衫',30,0)");
    exec("INSERT INTO KHBChanceLevel (ChanceLevelNo, ChanceLeveName) VALUES ('L1','重要')");
    retail::TfrmClientManage *w = openOn("C1");
    ASSERT_NE(w, nullptr);
    w->pgcRecords->setCurrentIndex(2);
    messages.clear();
    // withModal answers 0 for every form, but the picker's own result has to reach the editor, so
    // this case installs its runner itself. The function is entered again for the picker while the
    // editor's script is still running.
    core::ScopedModalRunner runner([&](QWidget *form) {
        form->show();
        pumpEvents();
        if (auto *picker = qobject_cast<core::TfrmSelect *>(form)) {
            if (picker->dtsSelect.locate(picker->strTableKey, QStringLiteral("G1")))
                picker->dbgSelectDblClick();
            return picker->result();
        }
        auto *lines = form->findChild<DataGrid *>(QStringLiteral("dbgLines"));
        EXPECT_NE(lines, nullptr);
        if (!lines)
            return 0;
        type(form, "suidbTheme", QStringLiteral("春装订货"));
        pick(form, "suidbChanceLevelNo", QStringLiteral("L1"));
        // The first double click brings in G1; the second picks it again, is refused with a
        // message and adds no row.
        for (int i = 0; i < 2; ++i)
            emit lines->cellDoubleClicked(0, 1);
        Dataset *rows = lines->dataset();
        EXPECT_EQ(rows->rowCount(), 1);
        // Only quantity and prices are set. The amounts and differences checked below are worked
        // out from these changes.
        rows->setValue(0, QStringLiteral("Quantity"), 2);
        rows->setValue(0, QStringLiteral("WePrice"), 100);
        rows->setValue(0, QStringLiteral("ClientPrice"), 90);
        save(form);
        if (form->isVisible())
            form->close();
        return 0;
    });
    w->NRecordAdd->trigger();
    pumpEvents();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("已存在该商品！"), QStringLiteral("保存成功")}));
    const Dataset chance = db().query(QStringLiteral("SELECT * FROM KHSaleChance"));
    ASSERT_EQ(chance.rowCount(), 1);
    // 2 x 100 less 2 x 90, carried up from the chance's only line.
    EXPECT_DOUBLE_EQ(chance.value(0, QStringLiteral("DiffAmount")).toDouble(), 20);
    const Dataset line = db().query(QStringLiteral("SELECT * FROM KHSaleChanceDetail"));
    ASSERT_EQ(line.rowCount(), 1);
    // The line must carry the key its chance was stored under, or it would belong to none.
    EXPECT_EQ(line.text(QStringLiteral("SaleChanceNo")), chance.text(QStringLiteral("SaleChanceNo")));
    // 2 x the cost price of 30.
    EXPECT_DOUBLE_EQ(line.value(0, QStringLiteral("CAmount")).toDouble(), 60);
    EXPECT_DOUBLE_EQ(line.value(0, QStringLiteral("DiffAmount")).toDouble(), 20);
}

// A customer is added under a type without subtypes only.
TEST_P(ClientManageTest, CustomersAreAddedUnderTheLastLevelOnly)
{
    // T2 names T1 as its parent, so 华南 has a subtype and is not a last level.
    exec("INSERT INTO JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES (?,?,?,?,?)",
         {{"T1", "01", "华南", "0", "T1"}, {"T2", "0101", "广州", "T1", "T1T2"}});
    retail::TfrmClientManage *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->suiTreeType, nullptr);
    // Searches below the top level and accepts text around the name; the size check makes sure
    // only one node matched.
    const QList<QTreeWidgetItem *> south = w->suiTreeType->findItems(QStringLiteral("华南"), Qt::MatchRecursive | Qt::MatchContains);
    ASSERT_EQ(south.size(), 1);
    w->suiTreeType->setCurrentItem(south.first());
    messages.clear();
    // Called without a modal runner, since the refusal comes before an editor opens.
    w->bAddExecute();
    // The space after the exclamation mark is part of the message compared.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("只能在最后一级增加！ ")});
}

// "共享客户" opens the share wizard on the current customer's code.
TEST_P(ClientManageTest, ShareOpensTheWizardOnTheCustomer)
{
    retail::TfrmClientManage *w = openOn("C2");
    ASSERT_NE(w, nullptr);
    // The fixture's MDI area stands for the main window's.
    core::TfrmRootReport::setDrillDownHost(host.get());
    // The host is set only around this call: it is a static setting, and the fixture's MDI area
    // must not stay registered after the case.
    w->NShareClient->trigger();
    core::TfrmRootReport::setDrillDownHost(nullptr);
    pumpEvents();
    // The window is found by its module name, frmShareClient, which differs from its class name.
    auto *wizard = qobject_cast<retail::TfrmOwnerWizard *>(host->findMdiForm(QStringLiteral("frmShareClient")));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->edtClientCode->text(), QStringLiteral("KH02"));
    // One row: the wizard lists just the customer it was opened on.
    ASSERT_EQ(wizard->dtsClient.rowCount(), 1);
}

// The TEST_P cases run only through this instantiation; SaleChanceLines is a plain TEST and does
// not depend on it.
TAVRO_INSTANTIATE_ENGINES(ClientManageTest);

} // namespace
