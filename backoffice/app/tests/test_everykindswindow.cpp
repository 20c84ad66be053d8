// Every document kind's window, opened through its menu command by a plain operator holding the
// rights of every module, runs 新增, 修改, 保存, 审核, 反审核 and 红冲 by its keys without a box the
// action did not ask for.
#include "tillonset.h"

#include "tavro/core/commandregistry.h"
#include "tavro/documentforms/csentry.h"
#include "tavro/documents/document.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/documents/stockkinds.h"

#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace tavro;
using tavro::coretest::pumpEvents;

namespace {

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

    // The menu command that opens the kind's window: its shown one, else the hidden one.
    static QString commandOf(const documents::DocumentKind &kind)
    {
        QString hidden;
        for (const core::MenuEntry &e : core::menuEntries()) {
            if (!e.isCommand() || e.formClassText() != kind.formClass)
                continue;
            if (!e.hidden)
                return e.keyText();
            if (hidden.isEmpty())
                hidden = e.keyText();
        }
        return hidden;
    }

    // A saved document of the kind, made as its window makes one: the test's partners, stores,
    // workshop and goods wherever the kind has the field, one line of two pairs of socks at 8.
    QString savedDocument(const documents::DocumentKind &kind, const QString &wholeCount)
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
        h.post();
        if (!kind.lineTable.isEmpty()) {
            Dataset &l = d.lines();
            l.append();
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"SerialNo", 1}, {"GoodsNo", "G2"}, {"GoodsCode", "SP002"}, {"Quantity", 2}, {"RealQuantity", 2}, {"Price", 8},
                     {"OrigPrice", 8}, {"SPrice", 8}, {"SalesPrice", 8}, {"BuyAmount", 16}, {"SaleAmount", 16}, {"Amount", 16},
                     {"CKPrice", 3}, {"CkNPrice", 4}, {"CKAmount", 6}, {"ExpenseNo", "E1"}, {"OutRePayType", "A1"},
                     {"InRePayType", "A2"}})
                if (l.hasField(QLatin1String(f)))
                    l.setValue(QLatin1String(f), v);
            l.post();
        }
        d.save();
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
        const QString command = commandOf(*kind);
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
        const QString command = commandOf(*kind);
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
