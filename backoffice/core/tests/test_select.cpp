#include "selectfixture.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/select.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include "tavro/test/xvfbchild.h"
#include "tavro/test/waits.h"

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;
using coretest::sortedKeys;

namespace {

class SelectTest : public coretest::SelectFixture {
protected:
    void SetUp() override
    {
        SelectFixture::SetUp();
        if (IsSkipped())
            return;
        loginOp1();
    }

    // A picker over the test table with the given presets and restriction, shown (IniForm ran).
    std::unique_ptr<TfrmSelect> open(const QString &code = {}, const QString &name = {}, const QString &where = {}, bool pinyinItem = false)
    {
        auto form = std::make_unique<TfrmSelect>();
        configure(*form);
        if (pinyinItem)
            form->AddPinyinSearchKind();
        form->strCodeFieldValue = code;
        form->strNameFieldValue = name;
        form->strWhereSelect = where;
        form->show();
        pumpEvents();
        return form;
    }

    static QStringList query(TfrmSelect &form, int kind, const QString &keyword)
    {
        form.suicmbSelectType->setCurrentIndex(kind);
        form.suiCodeWhere->setText(keyword);
        form.siobtQueryClick();
        return sortedKeys(form.dtsSelect);
    }

    static QStringList items(std::initializer_list<const char *> list)
    {
        QStringList out;
        for (const char *k : list)
            out << QString::fromLatin1(k);
        return out;
    }

    static const QStringList kAll;   // every row of the module SQL
};

const QStringList SelectTest::kAll = {"I01", "I02", "I03", "I04", "I05", "I06", "I07", "I08"};

// The presets a caller hands over (what the user typed) filter the first list, fill the keyword
// box and choose the search kind; with pinyin codes on, the typed text is also tried as a pinyin
// code, and with them off no query names PinyinCode.
TEST_P(SelectTest, PresetsFilterTheFirstList)
{
    struct Case {
        const char *code, *name;
        int pinyinFlag;
        QStringList rows;
        const char *box;
        int kind;
    };
    const Case cases[] = {
        {"衬衫", "衬衫", 0, items({"I01", "I02", "I08"}), "衬衫", 0},
        {"a00", "", 0, items({"I01", "I02", "I08"}), "a00", 0},   // letter case ignored
        {"", "衬衫", 0, items({"I01", "I02", "I08"}), "衬衫", 1},
        {"", "", 0, kAll, "", 0},
        {"lscs", "lscs", 2, items({"I02", "I08"}), "lscs", 0},   // shared pinyin code
        {"LSC", "", 2, items({"I02", "I03", "I08"}), "LSC", 0},
        {"", "lsck", 2, items({"I03"}), "lsck", 1},
        {"lscs", "lscs", 0, {}, "lscs", 0},   // pinyin codes off: no pinyin search at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.name + "/" + std::to_string(c.pinyinFlag));
        Login().OrganPinyinFlag = c.pinyinFlag;
        auto form = open(QString::fromUtf8(c.code), QString::fromUtf8(c.name), {}, true);
        EXPECT_EQ(sortedKeys(form->dtsSelect), c.rows);
        EXPECT_EQ(form->suiCodeWhere->text(), QString::fromUtf8(c.box));
        EXPECT_EQ(form->suicmbSelectType->currentIndex(), c.kind);
        EXPECT_EQ(form->suicmbSelectType->count(), c.pinyinFlag ? 3 : 2);
        EXPECT_EQ(form->PinyinSearchOn(), c.pinyinFlag != 0);
        EXPECT_FALSE(form->blnSelect);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// Keyword queries start from the prepared SQL every time (never from the previous query).
TEST_P(SelectTest, KeywordQueriesByKind)
{
    Login().OrganPinyinFlag = 2;
    auto form = open(QStringLiteral("A001"), {}, {}, true);
    ASSERT_EQ(sortedKeys(form->dtsSelect), items({"I01"}));
    struct Case {
        int kind;
        const char *keyword;
        QStringList rows;
    };
    const Case cases[] = {
        {0, "b00", items({"I03", "I04"})},
        {1, "衬衫", items({"I01", "I02", "I08"})},
        {2, "ls", items({"I02", "I03", "I08"})},
        {0, "", items({"I01", "I02", "I03", "I04", "I05", "I06", "I08"})},   // a Null code never matches '%%'
        {1, "  裤 ", items({"I03"})},                                            // the keyword is trimmed
        {-1, "a00", items({"I01", "I02", "I08"})},                               // no kind: code or name
        {-1, "", kAll},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.keyword);
        EXPECT_EQ(query(*form, c.kind, QString::fromUtf8(c.keyword)), c.rows);
    }
}

// A quote, %, _ or backslash typed into any search box is matched as itself and never breaks or
// widens the query.
TEST_P(SelectTest, TypedQuotesAndWildcardsAreLiteral)
{
    Login().OrganPinyinFlag = 1;
    struct Case {
        int kind;
        const char *keyword;
        QStringList rows;
    };
    const Case cases[] = {
        {0, "O'Neil", items({"I06"})}, {0, "o'nEIL", items({"I06"})}, {0, "'", items({"I06"})},  {0, "%", items({"I05"})}, {0, "50%", items({"I05"})},
        {0, "_", {}},                  {1, "_", items({"I05"})},  {1, "%", {}},            {1, "' or '1'='1", {}},
        {2, "%", {}},                  {2, "_", {}},              {2, "'", {}},            {0, "\\", {}},
        {-1, "%", items({"I05"})},
    };
    auto form = open({}, {}, {}, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.keyword);
        EXPECT_EQ(query(*form, c.kind, QString::fromUtf8(c.keyword)), c.rows);
    }
    // The presets of a lookup caller likewise.
    const Case presets[] = {{0, "O'Neil", items({"I06"})}, {0, "%", items({"I05"})}, {0, "_", items({"I05"})},
                            {0, "'; delete from TstItem; --", {}}};
    for (const Case &c : presets) {
        SCOPED_TRACE(c.keyword);
        auto preset = open(QString::fromUtf8(c.keyword), QString::fromUtf8(c.keyword), {}, true);
        EXPECT_EQ(sortedKeys(preset->dtsSelect), c.rows);
    }
    EXPECT_EQ(count(db(), QStringLiteral("TstItem")), 8);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

// A search text no one types (20,000 characters, beyond what the embedded engine's patterns
// take) is refused in the program's own words, by every kind of search, and the list stays.
TEST_P(SelectTest, OverLongSearchTextsAreRefusedInTheProgramsWords)
{
    Login().OrganPinyinFlag = 1;
    auto form = open({}, {}, {}, true);
    const QStringList before = sortedKeys(form->dtsSelect);
    for (const int kind : {0, 1, 2, -1}) {
        SCOPED_TRACE(kind);
        form->suicmbSelectType->setCurrentIndex(kind);
        form->suiCodeWhere->setText(QString(20000, QChar(0x886B)));
        messages.clear();
        form->siobtQuery->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("查询内容不能超过1000个字符！")});
        EXPECT_EQ(sortedKeys(form->dtsSelect), before);
    }
}

// The caller's restriction holds for every query, also one that contains an "or" of its own.
TEST_P(SelectTest, RestrictionHoldsForEveryQuery)
{
    auto form = open(QStringLiteral("B00"), {}, QStringLiteral(" 1=1 And a.StopFlag=0"));
    EXPECT_EQ(sortedKeys(form->dtsSelect), items({"I03"}));   // the stopped B002 is not listed
    EXPECT_EQ(query(*form, 1, QStringLiteral("停用")), QStringList{});

    auto loose = open({}, {}, QStringLiteral("a.StopFlag=1 or a.SysFlag=1"));
    EXPECT_EQ(sortedKeys(loose->dtsSelect), items({"I03", "I04"}));
    EXPECT_EQ(query(*loose, 0, QStringLiteral("B001")), items({"I03"}));
    loose->suiTreeSelectClick(loose->RootNode());
    EXPECT_EQ(sortedKeys(loose->dtsSelect), items({"I03", "I04"}));
}

// The restriction goes into the text's "%s"; a text without one takes it behind a WHERE of its
// own, or, holding a WHERE already, stands as it is. Later conditions follow the restriction, and a
// closing note or ';' after the text swallows none of them.
TEST_P(SelectTest, TheRestrictionAndTheKeywordFindTheirPlaceInEveryShapeOfText)
{
    const QString columns = QStringLiteral("SELECT a.ItemNo, a.ItemCode, a.ItemName, a.PinyinCode, a.StopFlag, a.SysFlag, a.AutoCode FROM TstItem a");
    const struct {
        const char *rest;
        QStringList first;  // listed with the restriction StopFlag=0
        QStringList keyed;  // then code "B00"
    } cases[] = {
        {" WHERE %s ORDER BY a.ItemNo; -- 改：加条码", items({"I01", "I02", "I03", "I05", "I06", "I07", "I08"}), items({"I03"})},
        {" ;;", items({"I01", "I02", "I03", "I05", "I06", "I07", "I08"}), items({"I03"})},
        {" WHERE a.SysFlag=0 /* 改 */ ;", items({"I01", "I02", "I04", "I05", "I06", "I07", "I08"}), items({"I04"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rest);
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLSelectTstItem'"), Params{columns + QString::fromUtf8(c.rest)});
        auto form = open({}, {}, QStringLiteral(" a.StopFlag=0"));
        EXPECT_EQ(sortedKeys(form->dtsSelect), c.first);
        EXPECT_EQ(query(*form, 0, QStringLiteral("B00")), c.keyed);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    }
}

// The tree filters by a node and everything below it, without the keyword; the root lists every
// row of the prepared SQL again.
TEST_P(SelectTest, TreeNodeFiltersItsSubtree)
{
    auto form = open();
    form->LoadSelectTreeAll(form->suiTreeSelect);
    QTreeWidgetItem *root = form->RootNode();
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *tops = root->child(0);
    ASSERT_EQ(tops->text(0), QStringLiteral("上装"));
    ASSERT_EQ(tops->childCount(), 1);

    EXPECT_EQ(query(*form, 0, QStringLiteral("B")), items({"I03", "I04"}));
    form->suiTreeSelectClick(tops);
    EXPECT_EQ(sortedKeys(form->dtsSelect), items({"I01", "I02", "I08"}));
    form->suiTreeSelectClick(tops->child(0));
    EXPECT_EQ(sortedKeys(form->dtsSelect), items({"I02", "I08"}));
    form->suiTreeSelectClick(root);
    EXPECT_EQ(sortedKeys(form->dtsSelect), kAll);

    // Level by level from the parent number 0 gives the same tree.
    form->suiTreeSelect->clear();
    form->suiTreeSelect->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("类别")}));
    form->LoadSelectTreeChildren(form->suiTreeSelect, form->RootNode(), QStringLiteral("0"));
    ASSERT_EQ(form->RootNode()->childCount(), 2);
    EXPECT_EQ(form->RootNode()->child(0)->child(0)->text(0), QStringLiteral("衬衫"));
}

// Picking hands back key, code and name of the current row (Null as empty text) and closes; an
// empty list picks nothing and stays open.
TEST_P(SelectTest, PickReturnsTheCurrentRow)
{
    auto form = open(QStringLiteral("无编号"), QStringLiteral("无编号"));
    ASSERT_EQ(sortedKeys(form->dtsSelect), items({"I07"}));
    form->dbgSelectDblClick();
    EXPECT_TRUE(form->blnSelect);
    EXPECT_EQ(form->returnKeyValue, QStringLiteral("I07"));
    EXPECT_EQ(form->returnCodeValue, QString());
    EXPECT_EQ(form->returnNameValue, QStringLiteral("无编号"));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());

    auto empty = open(QStringLiteral("nothing like this"));
    ASSERT_TRUE(empty->dtsSelect.isEmpty());
    empty->dbgSelectDblClick();
    EXPECT_FALSE(empty->blnSelect);
    EXPECT_TRUE(empty->isVisible());

    // Enter in the keyword box queries; Enter in the grid picks.
    auto keyed = open();
    keyed->activateWindow();
    tavro::test::waitForActive(keyed.get());
    keyed->suiCodeWhere->setFocus();
    keyed->suiCodeWhere->setText(QStringLiteral("O'"));
    QTest::keyClick(keyed->suiCodeWhere, Qt::Key_Return);
    EXPECT_EQ(sortedKeys(keyed->dtsSelect), items({"I06"}));
    EXPECT_FALSE(keyed->blnSelect);
    keyed->dbgSelect->view()->setFocus();
    QTest::keyClick(keyed->dbgSelect->view(), Qt::Key_Return);
    EXPECT_TRUE(keyed->blnSelect);
    EXPECT_EQ(keyed->returnCodeValue, QStringLiteral("O'Neil"));
}

// Without its module SQL the dialog tells so and shows an empty list; nothing can be picked.
TEST_P(SelectTest, MissingModuleSqlGivesAnEmptyList)
{
    auto form = std::make_unique<TfrmSelect>();
    configure(*form);
    form->setMDataSQL(QStringLiteral("SQLSelectNowhere"));
    form->strCodeFieldValue = QStringLiteral("A001");
    form->show();
    pumpEvents();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("该模块没有SQL语句！")));
    EXPECT_TRUE(form->dtsSelect.isEmpty());
    form->siobtQueryClick();
    form->dbgSelectDblClick();
    EXPECT_FALSE(form->blnSelect);
    EXPECT_TRUE(form->isVisible());
}

// An editor standing in for the list's editor: it records what the picker handed over and, when
// shown, writes what a user would save.
class RecordingEditor : public TfrmRootSet {
public:
    using TfrmRootSet::TfrmRootSet;
    struct Seen {
        QString table, key, keyValue, baseSql;
        int mode = 0;
    };
    QList<Seen> seen;
    std::function<void()> save;
};

int runEditor(QWidget *form)
{
    auto *editor = dynamic_cast<RecordingEditor *>(form);
    if (!editor)
        return 0;
    editor->seen << RecordingEditor::Seen{editor->strTableName, editor->strTableKey, editor->strKeyValue, editor->strBaseSQL, editor->intEdit};
    if (editor->save)
        editor->save();
    return QDialog::Accepted;
}

// Adding and editing go through the list's editor under the rights of the list's module; system
// rows cannot be edited from the picker but can be picked.
TEST_P(SelectTest, AddAndEditThroughTheListsEditor)
{
    ScopedModalRunner runner(runEditor);
    auto form = open(QStringLiteral("A00"));
    auto *editor = new RecordingEditor(form.get());
    form->frmSRootSet = editor;

    // op1 may add on frmBuyOrder: the editor gets the table, key and an empty key value; the list
    // is read again with its filter and shows the new row.
    editor->save = [this] { addItem({"I09", "A009", "新衬衫", "XCS", 0, 0, QVariant()}); };
    form->bAdd->trigger();
    ASSERT_EQ(editor->seen.size(), 1);
    EXPECT_EQ(editor->seen[0].mode, 1);
    EXPECT_EQ(editor->seen[0].table, QStringLiteral("tstitem"));
    EXPECT_EQ(editor->seen[0].key, QStringLiteral("ItemNo"));
    EXPECT_EQ(editor->seen[0].keyValue, QString());
    EXPECT_EQ(sortedKeys(form->dtsSelect), items({"I01", "I02", "I08", "I09"}));

    // ... but not edit.
    editor->save = {};
    form->dtsSelect.locate(QStringLiteral("ItemNo"), QStringLiteral("I02"));
    form->bEdit->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("对不起，你没有权限使用该功能！")});
    EXPECT_EQ(editor->seen.size(), 1);

    // An administrator edits; the list stays on the edited row.
    messages.clear();
    loginAdmin();
    editor->save = [this] { db().exec(QStringLiteral("UPDATE TstItem SET ItemName='蓝衬衫' WHERE ItemNo='I02'")); };
    form->bEdit->trigger();
    ASSERT_EQ(editor->seen.size(), 2);
    EXPECT_EQ(editor->seen[1].mode, 2);
    EXPECT_EQ(editor->seen[1].keyValue, QStringLiteral("I02"));
    EXPECT_EQ(form->dtsSelect.text(QStringLiteral("ItemNo")), QStringLiteral("I02"));
    EXPECT_EQ(form->dtsSelect.text(QStringLiteral("ItemName")), QStringLiteral("蓝衬衫"));

    // A system row is refused, and still picked.
    form->suiTreeSelectClick(form->RootNode());
    ASSERT_TRUE(form->dtsSelect.locate(QStringLiteral("ItemNo"), QStringLiteral("I03")));
    form->bEdit->trigger();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("系统默认，不能修改")});
    EXPECT_EQ(editor->seen.size(), 2);
    form->dbgSelectDblClick();
    EXPECT_EQ(form->returnKeyValue, QStringLiteral("I03"));
}

TEST_P(SelectTest, AddIsRefusedWithoutRightOrOrganisationFlag)
{
    ScopedModalRunner runner(runEditor);
    auto form = open();
    auto *editor = new RecordingEditor(form.get());
    form->frmSRootSet = editor;

    loginOp2();
    form->bAddExecute();
    form->bEditExecute();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("对不起，你没有权限使用该功能！"), QStringLiteral("对不起，你没有权限使用该功能！")}));

    messages.clear();
    loginOp1();
    Login().OrganCode.clear();
    form->bAddExecute();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请在本单位信息中设置机构标志号！")});
    EXPECT_TRUE(editor->seen.isEmpty());

    // Without an editor there is nothing to add with.
    messages.clear();
    Login().OrganCode = QStringLiteral("0001");
    form->frmSRootSet = nullptr;
    form->bAddExecute();
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The editor gets the module SQL named for it with the add or edit condition in its placeholder.
TEST_P(SelectTest, EditorGetsItsOwnModuleSql)
{
    ScopedModalRunner runner(runEditor);
    addModule(QStringLiteral("SQLTstItem"), QStringLiteral("SELECT * FROM TstItem WHERE %s"), {QStringLiteral("ItemNo")});
    loginAdmin();
    auto form = open();
    form->AddEditSQL = QStringLiteral("SQLTstItem");
    auto *editor = new RecordingEditor(form.get());
    form->frmSRootSet = editor;
    form->bAddExecute();
    form->bEditExecute();
    ASSERT_EQ(editor->seen.size(), 2);
    EXPECT_EQ(editor->seen[0].baseSql, QStringLiteral("SELECT * FROM TstItem WHERE  1=2 "));
    EXPECT_EQ(editor->seen[1].baseSql, QStringLiteral("SELECT * FROM TstItem WHERE  1=1 "));
    EXPECT_EQ(editor->seen[1].keyValue, QStringLiteral("I01"));
}

TAVRO_INSTANTIATE_ENGINES(SelectTest);

} // namespace
