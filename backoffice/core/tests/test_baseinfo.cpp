/*
 * Drives a small list form and its editor, both defined here over the table TBaseTest, through
 * opening, adding, editing, viewing, deleting, filtering, exporting and printing. SetUp stores the
 * list's SQL text, its column descriptions and three rows, so a test that changes this setup does
 * so before the step that reads it. Actions are called on the list; the modal editor or filter
 * dialog they open is worked by a lambda handed to runModal beforehand. Results are then read from
 * three places: the table itself, the recorded message boxes and the user log. The last test
 * leaves the forms aside and checks DataBinder against a plain dataset.
 */
#include "baseinfofixture.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/condition.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/gridexport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QToolButton>

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

// ---- a list and its editor over a table with a code, protected rows and the till's change number

class TBaseTestEdit : public TfrmRootSet {
public:
    // The inputs are children of pnlBody, which deletes them, so the class needs no destructor.
    // They have to exist before they are bound.
    explicit TBaseTestEdit(QWidget *parent = nullptr) : TfrmRootSet(parent)
    {
        setObjectName(QStringLiteral("frmBaseTestEdit"));
        edtCode = new QLineEdit(pnlBody);
        edtName = new QLineEdit(pnlBody);
        dsBaseInfo->bind(edtCode, QStringLiteral("UserCode"));
        dsBaseInfo->bind(edtName, QStringLiteral("Name"));
    }
    QLineEdit *edtCode;
    QLineEdit *edtName;

protected:
    // Accepts the input once the code holds something other than blanks: "A1" passes, while "  "
    // trims to nothing, shows the hint and returns false. It doesn't look for duplicates;
    // DuplicateCodeIsRefusedWithNothingWrittenAndTheRetrySaves expects that refusal from the save
    // itself.
    bool CheckInputs() override
    {
        if (!edtCode->text().trimmed().isEmpty())
            return true;
        ShowHintBox(QStringLiteral("编号不能为空"));
        return false;
    }
    // The code is the input that can make a save fail here, because UserCode is the unique column
    // a user fills in.
    QWidget *SaveFailedFocus() const override { return edtCode; }
};

class TBaseTestList : public TfrmRootBaseInfo {
public:
    explicit TBaseTestList(QWidget *parent = nullptr) : TfrmRootBaseInfo(parent)
    {
        // The filter test stores its XTFCondition row with this name as ModuleNo, so the two must
        // stay equal.
        setObjectName(QStringLiteral("frmBaseTestList"));
        setWindowTitle(QStringLiteral("测试资料"));
    }
    // The cast is unchecked. It holds because FormCreate puts a TBaseTestEdit, and nothing else,
    // into frmSRootSet; before FormCreate has run there is no editor to return.
    TBaseTestEdit *editor() const { return static_cast<TBaseTestEdit *>(frmSRootSet.data()); }

protected:
    void FormCreate() override
    {
        TfrmRootBaseInfo::FormCreate();
        // Must equal the DataNo that SetUp writes to XTSqlData and XTSqlField, since that is how
        // the list finds its text and columns.
        strMDataSQL = QStringLiteral("SQLTBaseTest");
        // A condition that is true for every row. The stored text reads "WHERE %s", so an empty
        // string here would leave broken SQL.
        strWhere = QStringLiteral("1=1");
        strMTableName = QStringLiteral("TBaseTest");
        strBTableKey = QStringLiteral("Code");
        // The list is the editor's parent and deletes it along with itself.
        frmSRootSet = new TBaseTestEdit(this);
    }
};

// A key pressed where the user's keys go: the focused control of the form, else the form.
void pressKey(QWidget *form, Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *target = focus && form->isAncestorOf(focus) ? focus : form;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the key before it returns and takes no ownership, so the event may live
    // on the stack and a caller can check the effect straight away.
    QCoreApplication::sendEvent(target, &press);
}

// Every test starts from the same three rows: A1 can be changed and deleted, B1 is protected by
// SysFlag and C1 by SystemFlag. A1 holds both the highest Code, 1111000003, and the highest
// DownLogNo, 7, so the first row added is expected to get 1111000004 and 8.
class BaseInfoTest : public coretest::BaseInfoFixture {
protected:
    QString fixtureTables() const override { return QStringLiteral("TBaseTest"); }
    void makeFixtureTables(Connection &c) override
    {
        // UNIQUE on UserCode is what the duplicate test runs into. Code is the key the program
        // draws itself, and DownLogNo is the change number stamped on a save.
        c.exec(QStringLiteral("CREATE TABLE TBaseTest (Code VARCHAR(20) NOT NULL PRIMARY KEY, UserCode VARCHAR(20) UNIQUE, "
                              "Name VARCHAR(50), SysFlag SMALLINT DEFAULT 0, SystemFlag SMALLINT DEFAULT 0, DownLogNo INTEGER)"));
    }

    void SetUp() override
    {
        BaseInfoFixture::SetUp();
        // A skip inside the base SetUp only leaves that function. Without this check the
        // statements below would still run in a skipped test.
        if (IsSkipped())
            return;
        // The text ends with ORDER BY, as list texts do.
        db().exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql, ClientUseFlag) VALUES (?,?,?,?,1)"),
                  Params{QStringLiteral("SQLTBaseTest"), QStringLiteral("基本资料"), QStringLiteral("测试资料"),
                         QStringLiteral("SELECT a.Code, a.UserCode, a.Name, a.SysFlag, a.SystemFlag, a.DownLogNo FROM TBaseTest a "
                                        "WHERE %s ORDER BY a.UserCode")});
        const QStringList fields{QStringLiteral("Code"), QStringLiteral("UserCode"), QStringLiteral("Name"),
                                 QStringLiteral("SysFlag"), QStringLiteral("SystemFlag"), QStringLiteral("DownLogNo")};
        // SerialNo counts from 1 and only the first field gets KeyFlag 1, so Code is described as
        // the key and the other five as plain columns.
        for (int i = 0; i < fields.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, CClientName, KeyFlag) "
                                     "VALUES ('SQLTBaseTest', ?, ?, ?, ?, ?)"),
                      Params{i + 1, fields[i], fields[i], fields[i], i == 0 ? 1 : 0});
        // The Code order differs from the UserCode order on purpose: A1 comes first in the list
        // but has the highest key, so a next key taken from the last listed row would be wrong.
        addRow("1111000003", "A1", "甲", 0, 0, 7);
        addRow("1111000001", "B1", "乙", 1, 0, 2);
        addRow("1111000002", "C1", "丙", 0, 1, 3);
    }

    void addRow(const char *code, const char *userCode, const char *name, int sysFlag, int systemFlag, int downLogNo)
    {
        db().exec(QStringLiteral("INSERT INTO TBaseTest (Code, UserCode, Name, SysFlag, SystemFlag, DownLogNo) VALUES (?,?,?,?,?,?)"),
                  Params{QString::fromUtf8(code), QString::fromUtf8(userCode), QString::fromUtf8(name), sysFlag, systemFlag, downLogNo});
    }

    struct Row {
        QString code, name;
        int downLogNo = 0;
    };
    // The stored row of a user code; empty code when there is none.
    Row stored(const QString &userCode)
    {
        // Reads the table and not the form's dataset, so a test sees what was written and not what
        // the editor still shows.
        Dataset r = db().query(QStringLiteral("SELECT Code, Name, DownLogNo FROM TBaseTest WHERE UserCode=?"), Params{userCode});
        if (r.isEmpty())
            return {};
        return {r.text(QStringLiteral("Code")), r.text(QStringLiteral("Name")), r.toInt(QStringLiteral("DownLogNo"))};
    }

    TBaseTestList *openList() { return openForm<TBaseTestList>(); }
    static void locate(TBaseTestList *list, const char *userCode)
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on with whatever row is current.
        ASSERT_TRUE(list->dtsBaseData.locate(QStringLiteral("UserCode"), QString::fromUtf8(userCode)));
    }
};

TEST_P(BaseInfoTest, ListReadsTheModuleRowsWithItsKeyAndGridSetUp)
{
    TBaseTestList *list = openList();
    EXPECT_EQ(list->dtsBaseData.rowCount(), 3);
    EXPECT_EQ(list->strBTableKey, QStringLiteral("Code"));
    EXPECT_EQ(list->CurrentCondition(), QStringLiteral("1=1"));
    EXPECT_EQ(list->dbgBaseInfo->frozenColumns(), 2);
    EXPECT_EQ(list->dbgBaseInfo->columnCount(), 6);
    // On failure the texts of the unexpected boxes are printed, which usually names the cause.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(list->suitbSave->isVisibleTo(list));
    EXPECT_FALSE(list->bbtAA->isVisibleTo(list));

    // Two sort markers: the first column up, the second down.
    list->dbgBaseInfo->setSortMarkers({{QStringLiteral("Name"), false}, {QStringLiteral("UserCode"), true}});
    // The flag in a marker means descending, and the order of the markers becomes the order of the
    // sort keys: Name with false, then UserCode with true, gives "Name ASC,UserCode DESC".
    EXPECT_EQ(list->dtsBaseData.sort(), QStringLiteral("Name ASC,UserCode DESC"));
}

TEST_P(BaseInfoTest, ListWithoutKeyColumnOpensNothing)
{
    // Clears the flag on all six columns before the list opens, because opening is when the
    // missing key is noticed.
    db().exec(QStringLiteral("UPDATE XTSqlField SET KeyFlag=0 WHERE DataNo='SQLTBaseTest'"));
    TBaseTestList *list = openList();
    EXPECT_EQ(list->dtsBaseData.fieldCount(), 0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该模块的SQL语句没有设置主键！")});
    list->bAddExecute();   // no text: no editor either
    // Still the one message from opening: the add adds no second box.
    EXPECT_EQ(messages.shown.size(), 1);
}

// A text the guard refuses opens nothing and says so once, naming what was refused; one the engine
// cannot run says so in the program's words.
TEST_P(BaseInfoTest, ARefusedListTextShowsOneBoxInTheProgramsWords)
{
    // The first text is no query and is refused for that; the second is a query but names a column
    // the table lacks, so it gets as far as the engine.
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"DELETE FROM TBaseTest WHERE %s", "打开数据失败！原因：只能运行查询语句！"},
        {"SELECT a.Code, a.Nope FROM TBaseTest a WHERE %s", "打开数据失败！原因：SQL语句有语法错!"},
    };
    for (const auto &c : cases) {
        messages.shown.clear();
        db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo='SQLTBaseTest'"), Params{QString::fromUtf8(c.text)});
        // The changed text is picked up by opening a list, so every case opens its own and closes
        // it again at the end of the round.
        TBaseTestList *list = openList();
        pumpEvents();
        EXPECT_EQ(list->dtsBaseData.fieldCount(), 0) << c.text;
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.shown)}) << c.text;
        // Three rows left means the DELETE text was never run.
        EXPECT_EQ(count(db(), QStringLiteral("TBaseTest")), 3);
        CloseForm(list);
        pumpEvents();
    }
}

TEST_P(BaseInfoTest, AddDrawsKeyAndChangeNumberTellsTheListAndLogs)
{
    TBaseTestList *list = openList();
    QSignalSpy changed(list->editor(), &TfrmRootSet::DataChanged);
    // Starts at -1 so that a handler that never ran can't be mistaken for an editor that opened
    // with 0 rows.
    int rowsWhenShown = -1;
    // runModal only registers the lambda. It runs while bAddExecute has the editor open, so it has
    // to come before that call, and the checks after the call see the finished save.
    auto modal = runModal([&](QWidget *w) {
        auto *editor = static_cast<TBaseTestEdit *>(w);
        rowsWhenShown = editor->dtsBaseInfo.rowCount();
        // intEdit tells the editor's mode: 1 for adding here, 2 for editing and 3 for viewing in
        // the edit test.
        EXPECT_EQ(editor->intEdit, 1);
        EXPECT_TRUE(editor->suibtSave->isEnabled());
        editor->edtCode->setText(QStringLiteral("D1"));
        editor->edtName->setText(QStringLiteral("丁"));
        editor->suibtSaveClick();
        EXPECT_FALSE(editor->isVisible());
    });
    list->bAddExecute();

    EXPECT_EQ(rowsWhenShown, 0);
    const Row row = stored(QStringLiteral("D1"));
    // One past the highest seeded key, 1111000003; the change number below likewise follows the
    // highest seeded one, 7.
    EXPECT_EQ(row.code, QStringLiteral("1111000004"));
    EXPECT_EQ(row.name, QStringLiteral("丁"));
    EXPECT_EQ(row.downLogNo, 8);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list->dtsBaseData.rowCount(), 4);   // the list read its rows again
    EXPECT_EQ(userLog(QStringLiteral("新增完毕")).size(), 1);
}

TEST_P(BaseInfoTest, DuplicateCodeIsRefusedWithNothingWrittenAndTheRetrySaves)
{
    TBaseTestList *list = openList();
    auto modal = runModal([&](QWidget *w) {
        auto *editor = static_cast<TBaseTestEdit *>(w);
        editor->edtCode->setText(QStringLiteral("A1"));
        editor->edtName->setText(QStringLiteral("重复"));
        editor->suibtSaveClick();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败，已存在相同编号")});
        EXPECT_EQ(messages.last().caption, QStringLiteral("错误！"));
        // After the failed save the row is still open for editing, which lets the same input be
        // corrected and saved again.
        EXPECT_EQ(editor->dtsBaseInfo.state(), Dataset::State::Edit);
        EXPECT_EQ(count(db(), QStringLiteral("TBaseTest")), 3);
        // The highest change number is still 7, so the refused save left neither a row nor a used
        // number behind.
        EXPECT_EQ(MaxIntInTable(QStringLiteral("TBaseTest"), QStringLiteral("DownLogNo")), 7);

        messages.clear();
        // Only the code is changed. The name typed for the first try must still be there, and the
        // stored row is checked for it below.
        editor->edtCode->setText(QStringLiteral("E1"));
        editor->suibtSaveClick();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功")});
    });
    list->bAddExecute();
    const Row row = stored(QStringLiteral("E1"));
    // The same key and change number a first save would have drawn: the refused try leaves no gap.
    // It leaves no log line either, as the single entry below shows.
    EXPECT_EQ(row.code, QStringLiteral("1111000004"));
    EXPECT_EQ(row.name, QStringLiteral("重复"));
    EXPECT_EQ(row.downLogNo, 8);
    EXPECT_EQ(userLog(QStringLiteral("新增完毕")).size(), 1);
}

TEST_P(BaseInfoTest, KeepAndContinueStartsTheNextRowWithTheSavedValues)
{
    TBaseTestList *list = openList();
    auto modal = runModal([&](QWidget *w) {
        auto *editor = static_cast<TBaseTestEdit *>(w);
        // With this box checked a save keeps the editor open and starts another row, so one
        // showing of the editor covers three saves.
        editor->suichkContinue->setChecked(true);
        editor->edtCode->setText(QStringLiteral("F1"));
        editor->edtName->setText(QStringLiteral("同名"));
        editor->suibtSaveClick();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->intEdit, 1);
        EXPECT_EQ(editor->dtsBaseInfo.state(), Dataset::State::Insert);
        EXPECT_EQ(editor->edtName->text(), QStringLiteral("同名"));
        // The next row takes over the typed values but not the key; had it kept the key of F1, the
        // second save would clash with it or overwrite it.
        EXPECT_TRUE(editor->strKeyValue.isEmpty());
        editor->edtCode->setText(QStringLiteral("F2"));
        editor->suibtSaveClick();
        // Unchecked before the third save, so that this one closes the editor.
        editor->suichkContinue->setChecked(false);
        editor->edtCode->setText(QStringLiteral("F3"));
        editor->suibtSaveClick();
        EXPECT_FALSE(editor->isVisible());
    });
    list->bAddExecute();
    EXPECT_EQ(stored(QStringLiteral("F1")).code, QStringLiteral("1111000004"));
    EXPECT_EQ(stored(QStringLiteral("F2")).code, QStringLiteral("1111000005"));
    EXPECT_EQ(stored(QStringLiteral("F3")).code, QStringLiteral("1111000006"));
    EXPECT_EQ(stored(QStringLiteral("F3")).name, QStringLiteral("同名"));
    // Each save draws its own change number: 7 is the seeded maximum, F1 gets 8, F2 gets 9 and F3
    // gets 10.
    EXPECT_EQ(stored(QStringLiteral("F3")).downLogNo, 10);
    EXPECT_EQ(list->dtsBaseData.rowCount(), 6);
}

TEST_P(BaseInfoTest, EditKeepsTheKeyStampsTheChangeAndViewChangesNothing)
{
    TBaseTestList *list = openList();
    locate(list, "C1");
    {
        auto modal = runModal([&](QWidget *w) {
            auto *editor = static_cast<TBaseTestEdit *>(w);
            EXPECT_EQ(editor->intEdit, 2);
            EXPECT_EQ(editor->edtName->text(), QStringLiteral("丙"));
            editor->edtName->setText(QStringLiteral("丙二"));
            editor->suibtSaveClick();
        });
        list->bEditExecute();
    }
    Row row = stored(QStringLiteral("C1"));
    EXPECT_EQ(row.code, QStringLiteral("1111000002"));
    EXPECT_EQ(row.name, QStringLiteral("丙二"));
    // The new number follows the maximum of the whole table, not the row's own: C1 had 3 and gets
    // 7 + 1 = 8, not 4.
    EXPECT_EQ(row.downLogNo, 8);
    EXPECT_EQ(list->dtsBaseData.text(QStringLiteral("UserCode")), QStringLiteral("C1"));   // back on the row
    EXPECT_EQ(userLog(QStringLiteral("修改完毕")).size(), 1);

    // View: save and every input disabled; F5 and the save handler do nothing.
    messages.clear();
    {
        auto modal = runModal([&](QWidget *w) {
            auto *editor = static_cast<TBaseTestEdit *>(w);
            EXPECT_EQ(editor->intEdit, 3);
            EXPECT_FALSE(editor->suibtSave->isEnabled());
            EXPECT_FALSE(editor->edtName->isEnabled());
            EXPECT_FALSE(editor->suichkContinue->isEnabled());
            // Disabling an input stops the user, not setText, so the editor really holds a changed
            // name while both ways of saving are tried.
            editor->edtName->setText(QStringLiteral("不应保存"));
            pressKey(editor, Qt::Key_F5);
            editor->suibtSaveClick();
        });
        list->dbgBaseInfoDblClick();
    }
    EXPECT_EQ(stored(QStringLiteral("C1")).name, QStringLiteral("丙二"));
    // No box at all: neither a save result nor the question about unsaved input.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_P(BaseInfoTest, F5SavesAndLeavingWithUnsavedInputAsksFirst)
{
    TBaseTestList *list = openList();
    locate(list, "A1");
    auto modal = runModal([&](QWidget *w) {
        auto *editor = static_cast<TBaseTestEdit *>(w);
        editor->edtName->setText(QStringLiteral("未保存"));
        // Queues the reply for the next question, so it has to be set before close() asks it.
        messages.answers = {QMessageBox::No};
        editor->close();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(messages.last().text, QStringLiteral("基本资料未保存,是否要退出吗？"));
        EXPECT_EQ(messages.last().defaultButton, QMessageBox::No);

        messages.answers = {QMessageBox::Yes};
        editor->close();
        EXPECT_FALSE(editor->isVisible());
    });
    list->bEditExecute();
    // Leaving with Yes drops the input; the table still has the old name.
    EXPECT_EQ(stored(QStringLiteral("A1")).name, QStringLiteral("甲"));

    auto f5 = runModal([&](QWidget *w) {
        auto *editor = static_cast<TBaseTestEdit *>(w);
        editor->edtName->setText(QStringLiteral("按键保存"));
        pressKey(editor, Qt::Key_F5);
    });
    // The list is still on A1 after the discarded edit, so it needs no second locate.
    list->bEditExecute();
    EXPECT_EQ(stored(QStringLiteral("A1")).name, QStringLiteral("按键保存"));
}

TEST_P(BaseInfoTest, ProtectedRowsStayAndOthersAreDeletedWithALogLine)
{
    struct Case {
        const char *userCode;
        bool deleted;
        const char *message;
    };
    // The protected rows must give the refusal alone, without the question first; only A1 gets as
    // far as being asked about.
    const Case cases[] = {
        {"B1", false, "系统默认，不能删除"},   // SysFlag
        {"C1", false, "系统默认，不能删除"},   // SystemFlag
        {"A1", true, "确实要删除该资料吗？"},
    };
    TBaseTestList *list = openList();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userCode);
        messages.clear();
        locate(list, c.userCode);
        // No reply is queued, yet A1 goes away, so a question without a queued answer counts as
        // confirmed in these tests.
        list->bDeleteOrderExecute();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)});
        // stored() gives an empty code for a missing row, so "is empty" has to equal "was
        // deleted": false for B1 and C1, true for A1.
        EXPECT_EQ(stored(QString::fromUtf8(c.userCode)).code.isEmpty(), c.deleted);
    }
    EXPECT_EQ(list->dtsBaseData.rowCount(), 2);
    // The log names the row by its key, 1111000003, not by its user code A1, and the two refused
    // deletes leave no line.
    EXPECT_EQ(userLog(QStringLiteral("删除")), QStringList{QStringLiteral("删除测试资料1111000003")});
}

TEST_P(BaseInfoTest, RefusedDeleteKeepsTheRowAndLogsNothing)
{
    refuseDeletes(QStringLiteral("TBaseTest"));
    TBaseTestList *list = openList();
    locate(list, "A1");
    list->bDeleteOrderExecute();
    // Both boxes appear in this order: the question is answered first, and only then does the
    // delete fail in the database.
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("确实要删除该资料吗？"), QStringLiteral("该记录可能已经发生业务关系！，不能删除")}));
    EXPECT_FALSE(stored(QStringLiteral("A1")).code.isEmpty());
    EXPECT_TRUE(userLog(QStringLiteral("删除")).isEmpty());

    // Answering No deletes nothing either.
    messages.clear();
    messages.answers = {QMessageBox::No};
    list->bDeleteOrderExecute();
    // Just the question. Had the delete been tried, the refusal would have followed as a second
    // box.
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_P(BaseInfoTest, AddingNeedsTheOrganisationFlag)
{
    TBaseTestList *list = openList();
    // Cleared after the list has opened, so it is the add itself that must notice the missing
    // code.
    Login().OrganCode.clear();
    int shown = 0;
    auto modal = runModal([&](QWidget *) { ++shown; });
    list->bAddExecute();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请在本单位信息中设置机构标志")});

    messages.clear();
    // The editor checks for itself as well, with its own wording, so calling AddData without going
    // through the list is refused too.
    list->editor()->AddData();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请先设置机构标志号！")});
}

TEST_P(BaseInfoTest, FilterJoinsTheRowConditionAndTakesQuotesAsText)
{
    addRow("1111000009", "O'1", "O'Brien", 0, 0, 1);
    db().exec(QStringLiteral("INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue) VALUES (?,?,?,1,1)"),
              Params{QStringLiteral("frmBaseTestList"), QStringLiteral("Name"), QStringLiteral("名称")});
    TBaseTestList *list = openForm<TBaseTestList>();
    // Replaces the neutral 1=1 after opening; the next query has to use the new value.
    list->strWhere = QStringLiteral("SysFlag=0");
    // Two rows joined by "or": the list's own condition still restricts both.
    auto modal = runModal([&](QWidget *w) {
        auto *dialog = static_cast<TfrmFilterCondition *>(w);
        for (const char *value : {"O'Brien", "乙"})
            addConditionRow(*dialog->dtsQuery, QStringLiteral("Name"), QStringLiteral("等于"), QString::fromUtf8(value));
        dialog->suitbSaveClick();
    });
    list->bQueryExecute();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The filter becomes SysFlag=0 And (Name is O'Brien or Name is 乙). O'Brien has SysFlag 0 and
    // stays, 乙 has 1 and drops out. Without the brackets And would bind first and 乙 would come in
    // through the second half.
    ASSERT_EQ(list->dtsBaseData.rowCount(), 1);   // 乙 is a protected row: SysFlag=1
    EXPECT_EQ(list->dtsBaseData.text(QStringLiteral("Name")), QStringLiteral("O'Brien"));
    // The filter is kept apart from strWhere, so a later query starts from the list's own
    // condition and not from the last filter.
    EXPECT_EQ(list->strWhere, QStringLiteral("SysFlag=0"));
    EXPECT_TRUE(list->CurrentCondition().startsWith(QStringLiteral("SysFlag=0 And (")));
}

TEST_P(BaseInfoTest, ExportWritesTheGridAndPrintNeedsRows)
{
    TBaseTestList *list = openList();
    const QString file = tavro::test::scratchFolder() + QStringLiteral("/baseinfo_export");
    {
        // Answers the save dialog with a path that has no extension; the checks below expect .xls
        // to be added to it.
        ScopedSaveFileDialog dialog([&](QWidget *, const QString &, const QString &) { return file; });
        list->bExcelExecute();
    }
    EXPECT_GT(QFileInfo(file + QStringLiteral(".xls")).size(), 0);
    // Stops the test here if there is no box, because the next line reads the last one.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.last().text.contains(file + QStringLiteral(".xls"))) << "says where the file went";
    messages.clear();
    EXPECT_TRUE(list->CanPrint());

    list->dtsBaseData.clear();
    EXPECT_FALSE(list->CanPrint());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("没有可打印的数据！")});
}

TEST_P(BaseInfoTest, ColumnEditorIsForAdministratorsOnly)
{
    TBaseTestList *list = openList();
    // The user changes after the list has opened, so the right must be checked at the click.
    loginOp1();
    list->NEdtColumnClick();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("对不起，只有系统管理才有该权限！"));
}

TEST_P(BaseInfoTest, BinderStartsARowFollowsTheDatasetAndKeepsDateAndTimeTogether)
{
    // A condition that is never true gives the columns without rows, the state in which the binder
    // has to start a row by itself.
    Dataset ds = db().query(QStringLiteral("SELECT FZMemoryNo, ExcutDate, ExcuteFlag FROM FZMemory WHERE 1=2"));
    DataBinder binder;
    QLineEdit code;
    TDateInput date;
    QTimeEdit time;
    QCheckBox done;
    // The binder is given the address of the dataset. Locals are destroyed in reverse order, so
    // ds, declared first, outlives it.
    binder.setDataset(&ds);
    binder.bind(&code, QStringLiteral("FZMemoryNo"));
    binder.bindDateTime(&date, &time, QStringLiteral("ExcutDate"));
    binder.bind(&done, QStringLiteral("ExcuteFlag"));
    EXPECT_TRUE(date.isNull());

    code.setText(QStringLiteral("M1"));
    // Typing starts the row, and the inputs follow the dataset; the typed text must survive that
    // and not be blanked by the new, empty row.
    EXPECT_EQ(code.text(), QStringLiteral("M1"));
    EXPECT_EQ(ds.text(QStringLiteral("FZMemoryNo")), QStringLiteral("M1"));
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    // A QTimeEdit holds some time even when nobody has set one. That alone must not put a value
    // into the shared date and time field.
    EXPECT_TRUE(ds.isNull(QStringLiteral("ExcutDate")));
    date.setDate(QDate(2024, 5, 6));
    time.setTime(QTime(8, 30, 15));
    EXPECT_EQ(ds.toDateTime(QStringLiteral("ExcutDate")), QDateTime(QDate(2024, 5, 6), QTime(8, 30, 15)));
    done.setChecked(true);
    EXPECT_EQ(ds.text(QStringLiteral("ExcuteFlag")), QStringLiteral("1"));
    date.clear();
    // Without a date the whole field becomes Null, although the time input still has its value.
    EXPECT_TRUE(ds.isNull(QStringLiteral("ExcutDate")));
    // Posts M1 so that the append below starts a second row and cancel has a row to return to.
    ds.post();

    ds.append();
    EXPECT_TRUE(code.text().isEmpty());
    EXPECT_FALSE(done.isChecked());
    ds.cancel();
    EXPECT_EQ(code.text(), QStringLiteral("M1"));
    EXPECT_TRUE(done.isChecked());
}

// TEST_P only defines the bodies; they run once they are instantiated with parameters, which here
// are the engines.
TAVRO_INSTANTIATE_ENGINES(BaseInfoTest);

} // namespace
