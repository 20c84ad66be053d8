#include "masterdatatest.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/core/typetree.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/widgets/datagrid.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QTreeWidget>

using namespace tavro;
using namespace tavro::masterdata;
using core::Login;
using mdtest::PickerDriver;
using mdtest::pumpEvents;
using mdtest::sortedKeys;

namespace {

class LookupTest : public mdtest::LookupFixture {
protected:
    static QStringList items(std::initializer_list<const char *> list)
    {
        QStringList out;
        for (const char *k : list)
            out << QString::fromLatin1(k);
        return out;
    }
    // Active rows: every row but the stopped I04.
    static inline const QStringList kActive = {"I01", "I02", "I03", "I05", "I06", "I07", "I08"};
};

// The typed text finds the row directly when it is an active code, or (pinyin codes on) the one
// row with that pinyin code; otherwise the picker opens filtered by the text, and what it picks is
// read again by its key.
TEST_P(LookupTest, FindsDirectlyOrOpensThePrefilledPicker)
{
    struct Case {
        const char *label;
        const char *value;
        int pinyinFlag;
        bool dialog;           // the picker opened
        QStringList listed;    // what it listed
        const char *pick;      // key picked there ("" closes it)
        bool result;
        QStringList rows;      // the dataset afterwards
    };
    const Case cases[] = {
        {"active code", "A001", 2, false, {}, "", true, items({"I01"})},
        {"stopped code", "B002", 2, true, {}, "", false, {}},
        {"shared pinyin", "lscs", 2, true, items({"I02", "I08"}), "I08", true, items({"I08"})},
        {"unique pinyin", "hscs", 2, false, {}, "", true, items({"I01"})},
        {"pinyin off", "hscs", 0, true, {}, "", false, {}},
        {"part of a name", "衬衫", 2, true, items({"I01", "I02", "I08"}), "I02", true, items({"I02"})},
        {"empty", "", 2, true, kActive, "I06", true, items({"I06"})},
        {"quote", "O'Neil", 2, false, {}, "", true, items({"I06"})},
        {"percent", "%", 2, true, items({"I05"}), "I05", true, items({"I05"})},
        {"injection", "' or '1'='1", 2, true, {}, "", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Login().OrganPinyinFlag = c.pinyinFlag;
        PickerDriver driver([&](core::TfrmSelect &, const PickerDriver::Shown &) { return QString::fromLatin1(c.pick); });
        Dataset ds;
        const bool found = LookupOrSelect(aliased, QStringLiteral("ItemCode"), QString::fromUtf8(c.value), {}, ds);
        EXPECT_EQ(found, c.result);
        EXPECT_EQ(sortedKeys(ds), c.rows);
        EXPECT_TRUE(ds.hasField(QStringLiteral("AutoCode")));   // the table's row, every column
        ASSERT_EQ(driver.shown.size(), c.dialog ? 1 : 0);
        if (c.dialog) {
            EXPECT_EQ(driver.shown[0].name, QStringLiteral("frmSelectTstItem"));
            EXPECT_EQ(driver.shown[0].rows, c.listed);
            EXPECT_EQ(driver.shown[0].keyword, QString::fromUtf8(c.value));
            EXPECT_TRUE(driver.shown[0].dialog.isNull()) << "the dialog is freed";
        }
    }
    EXPECT_EQ(count(db(), QStringLiteral("TstItem")), 8);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// The plain group looks even for an empty value first, and its restriction needs no alias; the
// caller's condition holds for the direct find and for the picker.
TEST_P(LookupTest, PlainGroupAndCallersCondition)
{
    PickerDriver driver([](core::TfrmSelect &, const PickerDriver::Shown &) { return QString(); });
    addItem({"I10", "", "空编号", "KBH", 0, 0, QVariant()});
    Dataset ds;
    EXPECT_TRUE(LookupOrSelect(plain, QStringLiteral("ItemCode"), QString(), {}, ds));
    EXPECT_EQ(sortedKeys(ds), items({"I10"}));
    EXPECT_TRUE(driver.shown.isEmpty());

    // B001 is a system row: with the caller's condition it is neither found nor listed.
    EXPECT_FALSE(LookupOrSelect(plain, QStringLiteral("ItemCode"), QStringLiteral("B001"), QStringLiteral("SysFlag=0"), ds));
    ASSERT_EQ(driver.shown.size(), 1);
    EXPECT_EQ(driver.shown[0].rows, QStringList{});
    EXPECT_TRUE(ds.isEmpty());

    // An "or" in the caller's condition cannot open the restriction: the stopped B002 stays out.
    EXPECT_FALSE(LookupOrSelect(aliased, QStringLiteral("a.ItemCode"), QStringLiteral("B002"), QStringLiteral("1=0 or 1=1"), ds));
    ASSERT_EQ(driver.shown.size(), 2);
    EXPECT_EQ(driver.shown[1].rows, QStringList{});
}

// The picked row is read again from the table by its key, so the caller sees it as it is now;
// closing the dialog leaves no row at all, not even one whose key is empty.
TEST_P(LookupTest, PickedRowIsReadAgainByKey)
{
    addItem({"", "Z999", "无内码", "WNM", 0, 0, QVariant()});
    PickerDriver driver([this](core::TfrmSelect &, const PickerDriver::Shown &) {
        db().exec(QStringLiteral("UPDATE TstItem SET ItemName='红衬衫' WHERE ItemNo='I01'"));
        return QStringLiteral("I01");
    });
    Dataset ds;
    ASSERT_TRUE(LookupOrSelect(aliased, QStringLiteral("ItemCode"), QStringLiteral("红色"), {}, ds));
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("ItemName")), QStringLiteral("红衬衫"));
    EXPECT_EQ(ds.text(QStringLiteral("AutoCode")), QStringLiteral("10000001"));

    PickerDriver cancel([](core::TfrmSelect &, const PickerDriver::Shown &) { return QString(); });
    EXPECT_FALSE(LookupOrSelect(aliased, QStringLiteral("ItemCode"), QStringLiteral("nothing"), {}, ds));
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.hasField(QStringLiteral("ItemName")));
}

// A column name that is no identifier never reaches the database; the dialog is not opened.
TEST_P(LookupTest, CallersColumnMustBeAnIdentifier)
{
    PickerDriver driver([](core::TfrmSelect &, const PickerDriver::Shown &) { return QString(); });
    Dataset ds;
    for (const char *field : {"ItemCode='A001' or ItemCode", "ItemCode;", "", "a..ItemCode"}) {
        SCOPED_TRACE(field);
        EXPECT_THROW(LookupOrSelect(plain, QString::fromLatin1(field), QStringLiteral("A001"), {}, ds), DbError);
    }
    EXPECT_TRUE(driver.shown.isEmpty());
    EXPECT_EQ(count(db(), QStringLiteral("TstItem")), 8);
}

// The back office's routines on an account set whose tables are missing: the picker opens on the
// client's typed text, tells that its module SQL is missing and lists nothing; the failing read of
// the table reaches the caller, and the dialog is freed on the way.
TEST_P(LookupTest, FailingQueryReachesTheCallerAndFreesTheDialog)
{
    // Renamed rather than dropped: views of the set name the client table.
    db().exec(QStringLiteral("ALTER TABLE JBClient RENAME TO JBClientGone"));
    db().exec(QStringLiteral("DROP TABLE QTCashier"));
    PickerDriver driver([](core::TfrmSelect &, const PickerDriver::Shown &) { return QString(); });
    Dataset ds;
    EXPECT_THROW(LookupOrSelectClient(QStringLiteral("ClientCode"), QString(), {}, ds), DbError);
    ASSERT_EQ(driver.shown.size(), 1);
    EXPECT_EQ(driver.shown[0].name, QStringLiteral("frmSelectClient"));
    EXPECT_EQ(driver.shown[0].rows, QStringList{});
    EXPECT_TRUE(driver.shown[0].dialog.isNull());
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("该模块没有SQL语句！")));
    // The plain group reads the table first: no dialog at all.
    EXPECT_THROW(LookupOrSelectCashier(QStringLiteral("CashierCode"), QStringLiteral("01"), {}, ds), DbError);
    EXPECT_EQ(driver.shown.size(), 1);
}

// The picker of a descriptor: component name and caption of its class, the search kind "拼音码"
// only while pinyin codes are on, the tree under the classification's root, and the list's editor
// when one is registered.
TEST_P(LookupTest, PickerIsConfiguredByItsDescriptor)
{
    for (int flag : {0, 1}) {
        Login().OrganPinyinFlag = flag;
        auto dialog = CreatePicker(picker);
        dialog->show();
        pumpEvents();
        EXPECT_EQ(dialog->objectName(), QStringLiteral("frmSelectTstItem"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择物品"));
        EXPECT_EQ(dialog->suicmbSelectType->count(), flag ? 3 : 2);
        EXPECT_EQ(dialog->RootNode()->text(0), QStringLiteral("物品类别"));
        EXPECT_EQ(dialog->RootNode()->childCount(), 2);
        EXPECT_TRUE(dialog->suiTreeSelect->isVisible());
        EXPECT_TRUE(dialog->frmSRootSet.isNull());
    }

    picker.editorClass = QStringLiteral("TfrmTstItemEdit");
    RegisterPickerEditor(picker.editorClass, [](QWidget *owner) { return new core::TfrmRootSet(owner); });
    auto withEditor = CreatePicker(picker);
    UnregisterPickerEditor(picker.editorClass);
    ASSERT_FALSE(withEditor->frmSRootSet.isNull());
    EXPECT_EQ(withEditor->frmSRootSet->parent(), withEditor.get());

    // The back office's pickers, each under its class name.
    RegisterPickerForms(core::formRegistry());
    for (const PickerDesc &desc : PickerDescs()) {
        SCOPED_TRACE(desc.className.toStdString());
        EXPECT_TRUE(core::formRegistry().isRegistered(desc.className));
        EXPECT_EQ(FindPickerDesc(desc.className), &desc);
        core::formRegistry().unregisterForm(desc.className);
    }
    EXPECT_EQ(PickerDescs().size(), 10);
    EXPECT_EQ(FindPickerDesc(QStringLiteral("TfrmSelectNothing")), nullptr);
}

// The expense picker opens on the income branch (the first top-level type) when the calling
// document is the other-income document, on the expense branch (the second) otherwise.
TEST_P(LookupTest, IncomeBranchPickerOpensOnItsBranch)
{
    picker.tree = PickerDesc::Tree::Children;
    picker.incomeBranch = true;
    for (bool income : {true, false}) {
        PickerDriver driver([](core::TfrmSelect &, const PickerDriver::Shown &) { return QString(); });
        Dataset ds;
        plain.picker = &picker;
        plain.pickIncome = income;
        LookupOrSelect(plain, QStringLiteral("ItemCode"), QString(), {}, ds);
        ASSERT_EQ(driver.shown.size(), 1);
        EXPECT_EQ(driver.shown[0].rows, income ? items({"I01", "I02", "I08"}) : items({"I03", "I05", "I06", "I07"}));
    }
}

// Cost and purchase prices in the goods picker are masked for operators without the price rights.
TEST_P(LookupTest, PricesMaskedWithoutPriceRights)
{
    addModule(QStringLiteral("SQLSelectTstPrice"),
              QStringLiteral("SELECT a.ItemNo, a.ItemCode, a.ItemName, 1.25 AS CostPrice, 2.5 AS BRefPrice FROM TstItem a WHERE %s"),
              {QStringLiteral("ItemNo"), QStringLiteral("ItemCode"), QStringLiteral("ItemName"), QStringLiteral("CostPrice"),
               QStringLiteral("BRefPrice")});
    picker.dataSql = QStringLiteral("SQLSelectTstPrice");
    picker.priceViews = true;
    auto formatOf = [](core::TfrmSelect &dialog, const char *field) {
        const int column = dialog.dbgSelect->columnIndex(QString::fromLatin1(field));
        return column < 0 ? QStringLiteral("<none>") : dialog.dbgSelect->columns().at(column).displayFormat;
    };
    struct Case {
        void (*login)();
        const QString cost, buy;
    };
    const Case cases[] = {{&loginOp1, core::PriceShownFormat, core::PriceMaskedFormat},   // op1 holds the cost-price view
                          {&loginOp2, core::PriceMaskedFormat, core::PriceMaskedFormat},
                          {&loginAdmin, core::PriceShownFormat, core::PriceShownFormat}};
    for (const Case &c : cases) {
        c.login();
        SCOPED_TRACE(Login().CurrentUserName.toStdString());
        auto dialog = CreatePicker(picker);
        dialog->show();
        pumpEvents();
        EXPECT_EQ(formatOf(*dialog, "CostPrice"), c.cost);
        EXPECT_EQ(formatOf(*dialog, "BRefPrice"), c.buy);
        dialog->suiCodeWhere->setText(QStringLiteral("A"));
        dialog->siobtQueryClick();
        EXPECT_EQ(formatOf(*dialog, "CostPrice"), c.cost);
    }
}

// A node picked in a type tree dialog becomes the dataset's row; closing the dialog without a
// pick leaves the dataset as it was.
// A tree dialog whose picks the test answers.
class TstTypeDialog : public core::TfrmTypeBase {
public:
    using core::TfrmTypeBase::TfrmTypeBase;
};

TEST_P(LookupTest, TypeNodeLookup)
{
    const TypeLookupDesc desc{QStringLiteral("TfrmTstTypeDialog"), QStringLiteral("TstItemType"), QStringLiteral("TypeNo")};
    Dataset ds = coretest::datasetOf({QStringLiteral("Old")}, {{1}}, true);
    LookupTypeNode(desc, ds);   // not registered: nothing happens
    EXPECT_TRUE(ds.hasField(QStringLiteral("Old")));

    core::formRegistry().registerForm(desc.dialogClass, [](const core::FormCreateArgs &args) -> QWidget * {
        EXPECT_NE(args.owner, nullptr) << "a tree dialog picks only when some form owns it";
        return new TstTypeDialog(args);
    });
    QString answer;
    core::ScopedModalRunner runner([&](QWidget *form) {
        static_cast<TstTypeDialog *>(form)->strReturnTypeNo = answer;
        return 0;
    });
    LookupTypeNode(desc, ds);   // closed without a pick
    EXPECT_TRUE(ds.hasField(QStringLiteral("Old")));

    answer = QStringLiteral("10000003");
    LookupTypeNode(desc, ds);
    EXPECT_EQ(sortedKeys(ds, QStringLiteral("TypeNo")), QStringList{QStringLiteral("10000003")});
    EXPECT_EQ(ds.text(QStringLiteral("TypeName")), QStringLiteral("衬衫"));
    core::formRegistry().unregisterForm(desc.dialogClass);
}

TAVRO_INSTANTIATE_ENGINES(LookupTest);

} // namespace
