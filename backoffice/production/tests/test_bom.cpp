/*
 * Runs the bill-of-materials windows against a real database, opening them through the menu as an
 * operator would. The fixture adds a small bill for each case, and the cases then drive the
 * browser, the editor, the goods picker, the printout and the where-used report. Modal dialogs are
 * answered by a callback that must be installed before the click that opens them. Results are
 * checked both in the widgets and in the tables they write.
 */
#include "documentwindowfixture.h"

#include "bom.h"

#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/printing.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/production/registerforms.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeWidget>

using namespace tavro;
using coretest::pumpEvents;

namespace {

// The bill-of-materials windows for a plain operator holding their modules' rights: the jacket
// P1 made of two M1 and three G2.
class BomWindows : public doctest::DocumentWindowFixture {
protected:
    void SetUp() override
    {
        // A skip inside the base SetUp only leaves that function, so it has to be asked for here
        // before the database is used.
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        for (const char *module : {"520006", "520007"})
            for (const char *type : {"01", "02", "03", "04", "05", "06"})
                grant(module, type);
        // The last column, StopFlag, is the literal 0 in the SQL, so each row binds nine values
        // for ten columns. Both goods have CombineFlag 1, though only P1 gets components here.
        exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CostPrice, CombineFlag, StopFlag) "
             "VALUES (?,?,?,?,?,?,?,?,?,0)",
             {{"P1", "JK001", "夹克", "件", 0, "001", "001", 0, 1}, {"M1", "BL001", "布料", "米", 0, "001", "001", 5, 1}});
        exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) VALUES (?,?,?)", {{"P1", "M1", 2}, {"P1", "G2", 3}});
    }
    void registerForms() override
    {
        masterdata::registerForms(core::formRegistry());
        production::registerForms(core::formRegistry());
    }
    // Clicks the menu command, lets the events run and looks the window up by the component name
    // derived from its class. The result is null if the window did not open or has another class,
    // so callers assert on it before using it.
    template <class W> W *openReport(const char *command, const char *className)
    {
        EXPECT_TRUE(menu->click(QLatin1String(command)));
        pumpEvents();
        return qobject_cast<W *>(host->findMdiForm(core::formComponentName(QLatin1String(className))));
    }
    // Flattens a tree item into its own text followed by those of its descendants, parents before
    // children.
    static QStringList texts(QTreeWidgetItem *item)
    {
        QStringList out{item->text(0)};
        for (int i = 0; i < item->childCount(); ++i)
            out << texts(item->child(i));
        return out;
    }
};

} // namespace

// The browser shows the jacket over its components; a leaf cannot be edited; the editor refuses
// the jacket as its own component and a component twice, and saves a changed quantity, after
// which the tree shows it.
TEST_P(BomWindows, BrowserAndEditor)
{
    auto *w = openReport<production::TfrmSCBom>("NSCMaterail", "TfrmSCBom");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->suitreeBase->topLevelItemCount(), 1);
    QTreeWidgetItem *jacket = w->suitreeBase->topLevelItem(0);
    // The sock row comes before the cloth row, which is why child(1) means the cloth M1 in the
    // rest of this case.
    EXPECT_EQ(texts(jacket), (QStringList{QStringLiteral("夹克  "), QStringLiteral("袜子   3 双"), QStringLiteral("布料   2 米")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM AA")).toInt(), 3);

    // Setting the current item does not emit a click, so the handler is called directly to fill
    // the labels.
    w->suitreeBase->setCurrentItem(jacket->child(1));
    w->suitreeBaseClick(jacket->child(1));
    EXPECT_EQ(w->lblCode->text(), QStringLiteral("编号：BL001"));
    EXPECT_EQ(w->lblCQuantity->text(), QStringLiteral("组成数：2"));
    // M1 has no components of its own, so the edit button answers with a message and opens no
    // editor.
    w->suiButton1Click();
    EXPECT_EQ(messages.last().text, QStringLiteral("该商品不包含物料，不能进行物料清单维护"));

    w->suitreeBase->setCurrentItem(jacket);
    // Must exist before suiButton1Click opens the editor below. The callback plays the user while
    // the dialog is up and returns 0 for forms it does not know.
    core::ScopedModalRunner runner([&](QWidget *form) {
        auto *e = qobject_cast<production::TfrmSetBom *>(form);
        if (!e)
            return 0;
        e->show();
        pumpEvents();
        EXPECT_EQ(e->dtsCombine.rowCount(), 3);
        // Rows 0 and 1 hold the two components; row 2 is the blank line for a new one.
        e->dtsCombine.moveTo(2);
        e->dtsCombine.setValue(QStringLiteral("GoodsCode"), QStringLiteral("JK001"));
        // The jacket's own code is entered first and the refusal is checked after the save button,
        // with blnSaved still false. The duplicate further down is refused as soon as its code is
        // entered, without a save.
        e->suiButton1->click();
        EXPECT_EQ(messages.last().text, QStringLiteral("商品“夹克”已包含本商品，不能作为它的物料！"));
        EXPECT_FALSE(e->blnSaved);
        e->dtsCombine.moveTo(2);
        e->N1Click();
        e->dtsCombine.append();
        e->dtsCombine.setValue(QStringLiteral("GoodsCode"), QStringLiteral("BL001"));
        EXPECT_EQ(messages.last().text, QStringLiteral("商品布料 已存在！"));
        // Neither the jacket row nor the refused duplicate is left, only the two original
        // components.
        EXPECT_EQ(e->dtsCombine.rowCount(), 2);
        // Row 1 is the cloth. Its new quantity is posted before the save button is clicked, and
        // the database check below expects it under M1.
        e->dtsCombine.moveTo(1);
        e->dtsCombine.setValue(QStringLiteral("Quantity"), 4.0);
        e->dtsCombine.post();
        e->suiButton1->click();
        EXPECT_TRUE(e->blnSaved);
        return 1;
    });
    w->suiButton1Click();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM JBGoodsCombine WHERE GoodsNo='P1' AND CGoodsNo='M1'")).toDouble(), 4);
    // Fetched again because saving may rebuild the tree, and the earlier pointer could then refer
    // to a deleted item.
    jacket = w->suitreeBase->topLevelItem(0);
    EXPECT_EQ(jacket->child(1)->text(0), QStringLiteral("布料   4 米"));
}

// In the editor a double-click in the code column opens the goods picker on the goods that can be
// components; every goods picked there at once becomes a component of its own row, one listed
// already is refused, and the bill saved holds them all.
TEST_P(BomWindows, EditorPicksSeveralComponents)
{
    exec("INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, CSOptions, CGroupNo, SGroupNo, CostPrice, CombineFlag, StopFlag) "
         "VALUES (?,?,?,?,?,?,?,?,?,0)",
         {{"M2", "BL002", "里布", "米", 0, "001", "001", 2, 1}, {"M3", "NK001", "纽扣", "个", 0, "001", "001", 1, 1}});
    auto *w = openReport<production::TfrmSCBom>("NSCMaterail", "TfrmSCBom");
    ASSERT_NE(w, nullptr);
    w->suitreeBase->setCurrentItem(w->suitreeBase->topLevelItem(0));
    QStringList offered, components;
    // One callback serves two nested dialogs: the double-click sent from the editor branch opens
    // the picker, which comes back into this same callback before the editor branch goes on.
    core::ScopedModalRunner runner([&](QWidget *form) {
        if (auto *p = qobject_cast<masterdata::TfrmSelectGoods *>(form)) {
            p->show();
            pumpEvents();
            QTableView *v = p->dbgSelect->view();
            for (int r = 0; r < p->dtsSelect.rowCount(); ++r) {
                const QString code = p->dtsSelect.value(r, QStringLiteral("GoodsCode")).toString();
                offered << code;
                // BL001 is a component already and is picked on purpose to bring up the refusal.
                // The Select flag adds a row to the selection without dropping those chosen
                // before.
                if (code == QLatin1String("BL002") || code == QLatin1String("NK001") || code == QLatin1String("BL001"))
                    v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            p->suibtSelect->click();
            return int(QDialog::Accepted);
        }
        auto *e = qobject_cast<production::TfrmSetBom *>(form);
        if (!e)
            return 0;
        e->show();
        pumpEvents();
        EXPECT_EQ(e->dtsCombine.rowCount(), 3);
        // Sends the signal a real double-click would send, on the blank row 2. The picker has
        // closed by the time this returns, so the rows read next include the picked goods.
        emit e->dbgGoodsCombine->cellDoubleClicked(2, e->dbgGoodsCombine->columnIndex(QStringLiteral("GoodsCode")));
        for (int r = 0; r < e->dtsCombine.rowCount(); ++r)
            components << e->dtsCombine.value(r, QStringLiteral("GoodsCode")).toString();
        e->suiButton1->click();
        EXPECT_TRUE(e->blnSaved);
        return 1;
    });
    w->suiButton1Click();
    // Sorted because the order in which the picker lists the goods is not under test.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("BL001"), QStringLiteral("BL002"), QStringLiteral("JK001"), QStringLiteral("NK001")}));
    EXPECT_EQ(messages.last().text, QStringLiteral("商品布料 已存在！"));
    // The pattern needs at least one character, which drops rows whose code is empty.
    EXPECT_EQ(components.filter(QRegularExpression(QStringLiteral("."))),
              (QStringList{QStringLiteral("SP002"), QStringLiteral("BL001"), QStringLiteral("BL002"), QStringLiteral("NK001")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM JBGoodsCombine WHERE GoodsNo='P1'")).toInt(), 4);
    // A picked component gets quantity 1 although none was entered.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Quantity FROM JBGoodsCombine WHERE GoodsNo='P1' AND CGoodsNo='M3'")).toDouble(), 1);
}

// The browser prints the expansion of the bills its boxes select, every level with what one
// product needs of it, through the template it ships.
TEST_P(BomWindows, PrintsTheExpansion)
{
    // Gives the cloth a component of its own, so the expansion reaches level 2.
    exec("INSERT INTO JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) VALUES (?,?,?,?)", {{"M1", "G1", 1.5, 2}});
    auto *w = openReport<production::TfrmSCBom>("NSCMaterail", "TfrmSCBom");
    ASSERT_NE(w, nullptr);
    w->edtGoodsCode->setText(QStringLiteral("JK"));
    QAction *item = nullptr;
    for (QAction *a : w->suiPrintMenu->actions())
        if (a->text() == QStringLiteral("物料清单展开"))
            item = a;
    ASSERT_NE(item, nullptr);
    core::Login().AccPrintPreview = false;
    QStringList printed;
    // Catches the page texts instead of printing them. The callback writes to a local list, so the
    // previous printer has to be put back before the case ends; no assertion that could leave the
    // case early stands in between.
    const core::DirectPrinter previous = core::setDirectPrinter([&](const report::RenderedReport &r) {
        for (int p = 0; p < r.pageCount(); ++p)
            printed << r.pageTexts(p);
    });
    w->PrintMenuClick(item);
    core::setDirectPrinter(previous);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    QStringList rows;
    for (int r = 0; r < w->dtsPrintBom.rowCount(); ++r)
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(w->dtsPrintBom.value(r, QStringLiteral("Level")).toInt())
                    .arg(w->dtsPrintBom.value(r, QStringLiteral("GoodsCode")).toString())
                    .arg(w->dtsPrintBom.value(r, QStringLiteral("Quantity")).toDouble())
                    .arg(w->dtsPrintBom.value(r, QStringLiteral("TotalQty")).toDouble());
    // The columns are level, code, quantity in the direct parent and quantity for one jacket.
    // SP001 needs 1.5 per cloth and the jacket takes 2 cloths, so its total is 3; the LoseRate of
    // 2 is not added.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0 JK001 1 1"), QStringLiteral("1 SP002 3 3"), QStringLiteral("1 BL001 2 2"),
                                 QStringLiteral("2 SP001 1.5 3")}));
    // The list is searched for whole entries, so each of these must be printed as a text of its
    // own.
    for (const char *t : {"物料清单展开", "SP001", "BL001", "1.5"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << " in " << printed.join(QLatin1Char('|')).toStdString();
    // A condition that selects no bill prints an empty expansion.
    w->edtGoodsCode->setText(QStringLiteral("NONE"));
    QHash<QString, QString> variables;
    // Called directly, this refills dtsPrintBom without printing anything.
    w->SetReportOperatorVariable(variables);
    EXPECT_EQ(w->dtsPrintBom.rowCount(), 0);
}

// The where-used report lists the products a component goes into.
TEST_P(BomWindows, WhereUsed)
{
    auto *w = openReport<production::TfrmSCCBOM>("NSCMaterBack", "TfrmSCCBOM");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // Only the beginning of BL001 is entered, so the case also covers a partial match on the
    // component's code.
    w->findChild<QLineEdit *>(QStringLiteral("edtGoodsCode"))->setText(QStringLiteral("BL00"));
    w->suiBtQuery->click();
    ASSERT_EQ(w->dtsReport.rowCount(), 1);
    EXPECT_EQ(w->dtsReport.text(QStringLiteral("PGoodsCode")), QStringLiteral("JK001"));
    EXPECT_EQ(w->dtsReport.toDouble(QStringLiteral("Quantity")), 2);
}

// GoogleTest runs parameterized cases only through an instantiation, so without this line none of
// the cases above would run.
TAVRO_INSTANTIATE_ENGINES(BomWindows);
