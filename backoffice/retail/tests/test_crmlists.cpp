/*
 * Drives the customer base-data window through its real menu, combo box, buttons and modal
 * editors, then compares what it shows with the database. Each test opens the window, picks a list
 * page and adds or deletes rows there. Checks cover the messages caught by the fixture, the page's
 * own dataset and the tables behind it, so a page that was not read again after a change fails
 * even when the database is right.
 */
#include "retailfixture.h"

#include "clients/crmlists.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>

using namespace tavro;
using namespace tavro::retailtest;

namespace {

class CrmListsTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        // A skip raised in the base SetUp() only returns from that function, so without this check
        // the inserts below would still run.
        if (IsSkipped())
            return;
        exec("INSERT INTO KHBSourece (KHSoureceNo, KHSoureceCode, KHSoureceName) VALUES (?,?,?)", {{"S1", "01", "展会"}, {"S2", "02", "转介绍"}});
        exec("INSERT INTO KHContactMeans (CMeansNo, CMeansName) VALUES ('M1','电话')");
        // C1 names source S1 and nothing names S2, which gives the delete test one row in use and
        // one free.
        exec("INSERT INTO JBClient (ClientNo, ClientCode, ClientName, KHSoureceNo) VALUES ('C1','KH01','南城服饰','S1')");
        grantAll("frmKHBaseData");
    }
    retail::TfrmKHBaseData *open()
    {
        EXPECT_TRUE(menu->click(QStringLiteral("NKHBaseData")));
        pumpEvents();
        // The cast gives null when the window is missing or of another type; callers assert on
        // that before using it.
        return qobject_cast<retail::TfrmKHBaseData *>(host->findMdiForm(QStringLiteral("frmKHBaseData")));
    }
    void choose(retail::TfrmKHBaseData *w, const char *list)
    {
        const int page = w->cmbDataType->findText(QString::fromUtf8(list));
        ASSERT_GE(page, 0) << list;
        w->cmbDataType->setCurrentIndex(page);
        // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so it is sent
        // by hand.
        emit w->cmbDataType->activated(page);
    }
    // Adds a row through the page's editor; the messages shown.
    QStringList add(retail::TfrmKHBaseData *w, const char *code, const char *name)
    {
        messages.clear();
        withModal([&] { w->btAdd->click(); },
                  [&](QWidget *form) {
                      if (*code)
                          type(form, "suidbCode", QString::fromUtf8(code));
                      type(form, "suidbName", QString::fromUtf8(name));
                      save(form);
                      // A refused save can leave the editor open; it must be closed or the modal
                      // click on btAdd would not return.
                      if (form->isVisible())
                          form->close();
                  });
        return messages.texts();
    }
};

// Sources need code and name; kinds of contact a name, unique; a page is read again after a save.
TEST_P(CrmListsTest, EditorsCheckAndPagesFollowTheirSaves)
{
    retail::TfrmKHBaseData *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cmbDataType->count(), 10);
    EXPECT_EQ(w->pgcLists->currentIndex(), 0);
    choose(w, "客户来源");
    ASSERT_EQ(w->lists[1].rowCount(), 2);
    struct Case {
        const char *list, *code, *name, *message;
    };
    // The order matters, as all cases share one window and database: 网络 is refused without a code
    // before it is saved with 03, and 电话 collides with the fixture's M1.
    const Case cases[] = {
        {"客户来源", "", "网络", "编号不能为空"},
        {"客户来源", "03", "", "名称不能为空"},
        {"客户来源", "03", "网络", "保存成功"},
        {"联系方式", "", "", "名称不能为空"},
        {"联系方式", "", "电话", "保存失败，已存在相同编号或名称"},
        {"联系方式", "", "微信", "保存成功"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        choose(w, c.list);
        EXPECT_EQ(add(w, c.code, c.name).value(0), QString::fromUtf8(c.message));
    }
    // Only the accepted saves count: sources 2 + 1 = 3, kinds of contact 1 + 1 = 2.
    EXPECT_EQ(w->lists[1].rowCount(), 3);
    EXPECT_EQ(w->lists[6].rowCount(), 2);
    // The key is generated by the save and is separate from the typed code 03.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT KHSoureceNo FROM KHBSourece WHERE KHSoureceName='网络'")).toString(), QStringLiteral("0001000001"));
}

// After "保存成功" a short list's editor stays on the row it saved: a second save changes that row
// and adds none; the page shows the change.
TEST_P(CrmListsTest, AnEditorStaysOpenOnTheRowItSaved)
{
    retail::TfrmKHBaseData *w = open();
    ASSERT_NE(w, nullptr);
    choose(w, "客户来源");
    messages.clear();
    // From here on this list hides the fixture's open().
    QList<bool> open;
    withModal([&] { w->btAdd->click(); },
              [&](QWidget *form) {
                  type(form, "suidbCode", QStringLiteral("03"));
                  type(form, "suidbName", QStringLiteral("网络"));
                  save(form);
                  open << form->isVisible();
                  type(form, "suidbName", QStringLiteral("网店"));
                  save(form);
                  open << form->isVisible();
                  form->close();
              });
    EXPECT_EQ(open, (QList<bool>{true, true}));
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("保存成功"), QStringLiteral("保存成功")}));
    const Dataset rows = db().query(QStringLiteral("SELECT KHSoureceName FROM KHBSourece WHERE KHSoureceCode='03'"));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(QStringLiteral("KHSoureceName")), QStringLiteral("网店"));
    EXPECT_EQ(w->lists[1].rowCount(), 3);
    EXPECT_TRUE(w->lists[1].locate(QStringLiteral("KHSoureceName"), QStringLiteral("网店")));
}

// A source a customer names is refused; another goes after the question.
TEST_P(CrmListsTest, DeleteRefusesARowInUse)
{
    retail::TfrmKHBaseData *w = open();
    ASSERT_NE(w, nullptr);
    choose(w, "客户来源");
    ASSERT_TRUE(w->lists[1].locate(QStringLiteral("KHSoureceNo"), QStringLiteral("S1")));
    messages.clear();
    w->btDelete->click();
    // The question comes first, so the refusal follows a confirmed delete.
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("确实要删除该资料吗？"), QStringLiteral("该记录可能已经发生业务关系！，不能删除")}));
    ASSERT_TRUE(w->lists[1].locate(QStringLiteral("KHSoureceNo"), QStringLiteral("S2")));
    w->btDelete->click();
    // Messages were not cleared since S1, so only the last one tells: a refusal would have come
    // after the question.
    EXPECT_EQ(messages.texts().last(), QStringLiteral("确实要删除该资料吗？"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KHBSourece")).toInt(), 1);
    EXPECT_EQ(w->lists[1].rowCount(), 1);
}

// TEST_P bodies run only for instantiated parameters; without this line none of the tests above
// would execute.
TAVRO_INSTANTIATE_ENGINES(CrmListsTest);

} // namespace
