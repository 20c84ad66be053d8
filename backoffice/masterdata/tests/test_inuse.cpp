/*
 * Checks that a base-data row still named by another table survives the delete button, and that it
 * goes once the naming row is gone. Each table entry supplies SQL for a master row, a row naming
 * it and the removal of that naming row. The tests grant the modules first, open the main window,
 * then delete twice through the real button: while the row is named, and again after the naming
 * row is removed. Lists are MDI children found by module name, while type trees are dialogs driven
 * from a modal callback. Both tests compare the row count and the recorded messages.
 */
#include "baselistsfixture.h"

#include "mainwindowfixture.h"
#include "tavro/core/commandregistry.h"
#include "tavro/core/typetree.h"

#include <gtest/gtest.h>
#include <QMainWindow>
#include <QMdiArea>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>

using namespace tavro;
using mdtest::pumpEvents;

namespace {

// A row that documents, stock, groups or goods name cannot be deleted from its list or tree; once
// nothing names it, it can.
class InUseDeleteTest : public mdtest::BaseListsFixture {
protected:
    void TearDown() override
    {
        // The host goes before the window it was set up with, and both go before the base fixture
        // is torn down, so no form outlives what it works on.
        host.reset();
        m_main.reset();
        BaseListsFixture::TearDown();
    }
    // Fills the window, area, host and menu in one call; both tests call it after their grants and
    // use the returned menu to open forms.
    core::CommandMenu *openMain()
    {
        coretest::openMainWindow(m_main, m_area, host, m_menu);
        return m_menu;
    }
    int count(const QString &table, const QString &key, const QString &value)
    {
        // Table and column names cannot be bound as SQL parameters, so they are put into the text;
        // only the value is bound. The names come from the constant tables in this code.
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2=?").arg(table, key), Params{value}).toInt();
    }

    // Protected rather than private because a TEST_P body is a class derived from the fixture and
    // the list test reads it directly.
    std::unique_ptr<core::MdiAreaHost> host;

private:
    std::unique_ptr<QMainWindow> m_main;
    QMdiArea *m_area = nullptr;
    core::CommandMenu *m_menu = nullptr;
};

// SQL and labels are plain literals. The SQL is decoded as UTF-8 because it holds Chinese names,
// while identifiers and keys are ASCII and go through fromLatin1.
struct Case {
    const char *label;
    const char *command, *module;
    // Must describe the row that master inserts: count() checks this key, and the list test also
    // places its dataset on it.
    const char *table, *key, *value;
    const char *master;   // the row to delete
    const char *use;      // a row naming it
    // Must undo use completely, or the second delete is refused too. Supplier, employee and
    // account cases all insert order D1 into JHOrder, each after the one before has emptied it.
    const char *unuse;    // removes that row again
};

// clang-format off
const Case kListCases[] = {
    {"goods on an unapproved order", "NJBGoods", "frmGoodsInfo", "JBGoods", "GoodsNo", "G9",
     "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CSOptions) VALUES ('G9', 'G9', '测试商品', 0)",
     "INSERT INTO JHOrderDetail (OrderNo, SerialNo, GoodsNo, Quantity) VALUES ('D1', 1, 'G9', 2)",
     "DELETE FROM JHOrderDetail"},
    {"goods as another's component", "NJBGoods", "frmGoodsInfo", "JBGoods", "GoodsNo", "G9",
     "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CSOptions) VALUES ('G9', 'G9', '测试商品', 0)",
     "INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo) VALUES ('G8', 'G9')",
     "DELETE FROM JBGoodsCombine"},
    {"colour on document cells", "N27", "frmColorInfo", "JBColor", "ColorNo", "C9",
     "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C9', '99', '测色')",
     "INSERT INTO JHOrderDetailCS (OrderNo, SerialNo, ColorNo, SizeNo, Quantity) VALUES ('D1', 1, 'C9', 'S1', 1)",
     "DELETE FROM JHOrderDetailCS"},
    {"colour in a group", "N27", "frmColorInfo", "JBColor", "ColorNo", "C9",
     "INSERT INTO JBColor (ColorNo, ColorCode, ColorName) VALUES ('C9', '99', '测色')",
     "INSERT INTO JBCGroupDetail (CGroupNo, ColorNo) VALUES ('002', 'C9')",
     "DELETE FROM JBCGroupDetail WHERE ColorNo='C9'"},
    {"size in stock", "N28", "frmSizeInfo", "JBSize", "SizeNo", "S9",
     "INSERT INTO JBSize (SizeNo, SizeCode, SizeName) VALUES ('S9', '99', '测码')",
     "INSERT INTO CKCurrStoreCS (GoodsNo, StoreNo, ColorNo, SizeNo, Quantity) VALUES ('G1', '01', 'C1', 'S9', 0)",
     "DELETE FROM CKCurrStoreCS"},
    {"supplier on an order", "NJBSupplier", "frmSupplierInfo", "JBSupplier", "SupplierNo", "P9",
     "INSERT INTO JBSupplier (SupplierNo, SupplierCode, SupplierName) VALUES ('P9', 'P9', '测试供应商')",
     "INSERT INTO JHOrder (OrderNo, SupplierNo) VALUES ('D1', 'P9')",
     "DELETE FROM JHOrder"},
    {"client on an order", "NJBClient", "frmClientInfo", "JBClient", "ClientNo", "K9",
     "INSERT INTO JBClient (ClientNo, ClientCode, ClientName) VALUES ('K9', 'K9', '测试客户')",
     "INSERT INTO XSOrder (OrderNo, ClientNo) VALUES ('D1', 'K9')",
     "DELETE FROM XSOrder"},
    {"store with stock rows", "NJBStore", "frmStoreInfo", "JBStore", "StoreNo", "W9",
     "INSERT INTO JBStore (StoreNo, StoreCode, StoreName) VALUES ('W9', 'W9', '测试仓库')",
     "INSERT INTO CKCurrStore (GoodsNo, StoreNo, Quantity) VALUES ('G1', 'W9', 3)",
     "DELETE FROM CKCurrStore"},
    {"employee on an order", "NJBEmployee", "frmEmployeeInfo", "JBEmployee", "EmployeeNo", "E9",
     "INSERT INTO JBEmployee (EmployeeNo, EmployeeCode, EmployeeName) VALUES ('E9', 'E9', '测试员工')",
     "INSERT INTO JHOrder (OrderNo, EmployeeNo) VALUES ('D1', 'E9')",
     "DELETE FROM JHOrder"},
    {"brand of a goods", "NJBBrand", "frmBrandInfo", "JBBrand", "BrandNo", "B9",
     "INSERT INTO JBBrand (BrandNo, BrandCode, BrandName) VALUES ('B9', 'B9', '测试品牌')",
     "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BrandNo) VALUES ('G8', 'G8', '用品牌', 'B9')",
     "DELETE FROM JBGoods WHERE GoodsNo='G8'"},
    {"account settling an order", "NJBPayType", "frmRePayTypeInfo", "JBAccountDetail", "AccSubjectNo", "A9",
     "INSERT INTO JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo) VALUES ('A9', 'A9', '测试帐户', '1001')",
     "INSERT INTO JHOrder (OrderNo, RePayType) VALUES ('D1', 'A9')",
     "DELETE FROM JHOrder"},
    {"expense item on an expense document", "NJBExpense", "frmExpenseInfo", "JBExpense", "ExpenseNo", "X9",
     "INSERT INTO JBExpense (ExpenseNo, ExpenseCode, ExpenseName) VALUES ('X9', 'X9', '测试费用')",
     "INSERT INTO JHExpenseDetail (OrderNo, SerialNo, ExpenseNo) VALUES ('D1', 1, 'X9')",
     "DELETE FROM JHExpenseDetail"},
};

// Both master rows carry the name 测试类别, which the tree test searches for, so a new case must use
// that name too. T9 serves twice because the two types live in different tables.
const Case kTreeCases[] = {
    {"goods type of a goods", "NJBGoodsType", "frmGoodsType", "JBGoodsType", "GoodsTypeNo", "T9",
     "INSERT INTO JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode) VALUES ('T9', 'T9', '测试类别', '0', 'T9')",
     "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo) VALUES ('G8', 'G8', '用类别', 'T9')",
     "DELETE FROM JBGoods WHERE GoodsNo='G8'"},
    {"client type of a client", "NJBClientType", "frmClientTpye", "JBClientType", "TypeNo", "T9",
     "INSERT INTO JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES ('T9', 'T9', '测试类别', '0', 'T9')",
     "INSERT INTO JBClient (ClientNo, ClientCode, ClientName, TypeNo) VALUES ('K8', 'K8', '用类别', 'T9')",
     "DELETE FROM JBClient WHERE ClientNo='K8'"},
};
// clang-format on

TEST_P(InUseDeleteTest, ListsRefuseToDeleteWhatIsNamedElsewhere)
{
    // The goods and colour modules each have two cases; the set makes the grant run once per
    // module.
    QSet<QString> granted;
    for (const Case &c : kListCases)
        if (!granted.contains(QString::fromLatin1(c.module))) {
            granted.insert(QString::fromLatin1(c.module));
            grant(QString::fromLatin1(c.module), {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")});
        }
    core::CommandMenu *menu = openMain();
    for (const Case &c : kListCases) {
        SCOPED_TRACE(c.label);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key), value = QString::fromLatin1(c.value);
        // Two goods cases share G9 and two colour cases share C9. Clearing the key first lets the
        // second insert start clean even if the earlier delete was wrongly refused.
        db().exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, key), Params{value});
        db().exec(QString::fromUtf8(c.master));
        db().exec(QString::fromUtf8(c.use));
        ASSERT_TRUE(menu->click(QString::fromLatin1(c.command)));
        pumpEvents();
        // The menu is clicked by command but the form is found by module name, for example N27
        // opens frmColorInfo. A missing form or one of another class gives null and ends the test.
        auto *list = qobject_cast<core::TfrmRootBaseInfo *>(host->findMdiForm(QString::fromLatin1(c.module)));
        ASSERT_NE(list, nullptr);
        // The order matters: the named pass must leave the master row in place, because the second
        // pass deletes that same row from the same open list.
        for (bool used : {true, false}) {
            if (!used)
                db().exec(QString::fromUtf8(c.unuse));
            list->DataChangedMessage();
            // The delete button works on the current row, so the master row has to be found before
            // the click.
            ASSERT_TRUE(list->dtsBaseData.locate(key, value));
            // Without this the refusal from the first pass would still be recorded in the second,
            // where its absence is expected.
            messages.clear();
            list->findChild<QToolButton *>(QStringLiteral("suitbDeleteOrder"))->click();
            pumpEvents();
            EXPECT_EQ(count(table, key, value), used ? 1 : 0);
            // contains() on a string list compares whole entries, so the message must match
            // exactly. With used true the row stays and the text appears; with used false neither
            // holds.
            EXPECT_EQ(messages.texts().contains(QStringLiteral("该记录可能已经发生业务关系！，不能删除")), used)
                << messages.texts().join(QLatin1Char('|')).toStdString();
        }
        // Closed before the next case, since a following case may look up a list under the same
        // module name.
        list->close();
        pumpEvents();
    }
}

TEST_P(InUseDeleteTest, TypeTreesRefuseToDeleteANodeNamedElsewhere)
{
    for (const Case &c : kTreeCases)
        grant(QString::fromLatin1(c.module), {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")});
    core::CommandMenu *menu = openMain();
    for (const Case &c : kTreeCases) {
        SCOPED_TRACE(c.label);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key), value = QString::fromLatin1(c.value);
        db().exec(QString::fromUtf8(c.master));
        db().exec(QString::fromUtf8(c.use));
        for (bool used : {true, false}) {
            if (!used)
                db().exec(QString::fromUtf8(c.unuse));
            // Becomes true only when the node was found, so a dialog that never opened or lacks
            // the node stops at the assertion instead of showing up as a puzzling row count.
            bool shown = false;
            // Has to exist before the menu click that opens the dialog. The callback shows the
            // form itself, does the delete and returns; a new runner per pass captures that pass's
            // flag.
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                pumpEvents();
                auto *tree = form->findChild<QTreeWidget *>(QStringLiteral("suitreeBase"));
                if (!tree)
                    return 0;
                // Without MatchRecursive only top-level items would be searched, and the new type
                // may sit below a root node. MatchContains also accepts text around the name.
                const auto items = tree->findItems(QStringLiteral("测试类别"), Qt::MatchContains | Qt::MatchRecursive);
                if (items.isEmpty())
                    return 0;
                shown = true;
                tree->setCurrentItem(items.first());
                // Cleared after the dialog is up, so only what the delete click says is compared.
                messages.clear();
                form->findChild<QToolButton *>(QStringLiteral("suibtDelete"))->click();
                pumpEvents();
                return 0;
            });
            ASSERT_TRUE(menu->click(QString::fromLatin1(c.command)));
            pumpEvents();
            ASSERT_TRUE(shown);
            EXPECT_EQ(count(table, key, value), used ? 1 : 0);
            // The trailing space belongs to the expected text; the comparison is exact and fails
            // without it.
            EXPECT_EQ(messages.texts().contains(QStringLiteral("该结点已产生业务关系,不能删除！ ")), used)
                << messages.texts().join(QLatin1Char('|')).toStdString();
        }
    }
}

TAVRO_INSTANTIATE_ENGINES(InUseDeleteTest);

} // namespace
