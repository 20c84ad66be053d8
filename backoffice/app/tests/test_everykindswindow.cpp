// Every document kind's window, opened through its menu command by a plain operator holding the
// rights of every module, runs 新增, 修改, 保存, 审核, 反审核 and 红冲 by its keys without a box the
// action did not ask for.
#include "tillonset.h"

#include "tavro/core/commandregistry.h"
#include "tavro/documents/document.h"
#include "tavro/documents/productionkinds.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/documents/stockkinds.h"

#include <QPushButton>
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
