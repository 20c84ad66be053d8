// A closing note or ';' typed after module texts in SQL语句编辑器 by the administrator, in each form
// people type it, then the windows that read those texts opened through their menu commands by a
// plain operator: the supplier list, a report, the purchase order window with its order picker,
// and the supplier picker. Each reads its rows as it does with the shipped text and shows no box.
#include "documentwindowfixture.h"
#include "selectfixture.h"
#include "sqleditorkeys.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/rootreport.h"
#include "tavro/core/select.h"
#include "tavro/masterdata/registerforms.h"
#include "tavro/reports/registerforms.h"
#include "tavro/trade/registerforms.h"

#include <gtest/gtest.h>

using namespace tavro;
using coretest::pumpEvents;

namespace {

class StoredTextReaders : public doctest::DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        if (IsSkipped())
            return;
        // The supplier list and the expense report for the plain operator; an administrator.
        for (const char *type : {"01", "02", "03", "04", "05", "06"})
            grant("210001", type);
        grant("840012", "01");
        exec("INSERT INTO JBUser (UserNo, UserCode, UserName, Password, SystemFlag) VALUES ('09','admin','管理员','',1)");
    }

    void registerForms() override
    {
        reports::registerForms(core::formRegistry());
        masterdata::registerForms(core::formRegistry());
        trade::registerForms(core::formRegistry());
    }

    static void logIn(const char *no, const char *code, const char *name)
    {
        core::LoginState &l = core::Login();
        l.CurrentUserNo = QString::fromUtf8(no);
        l.CurrentUserCode = QString::fromUtf8(code);
        l.CurrentUserName = QString::fromUtf8(name);
    }

    // As the administrator: SQL语句编辑器 through its menu command, each text (category, key)
    // changed by type and saved; then the plain operator again.
    void typeInEditor(const QList<QPair<QString, QString>> &texts, const std::function<void(coretest::SqlEditorKeys &, const QString &)> &type)
    {
        logIn("09", "admin", "管理员");
        bool shown = false;
        {
            core::ScopedModalRunner runner([&](QWidget *form) {
                form->show();
                pumpEvents();
                shown = form->isVisible();
                coretest::SqlEditorKeys editor(form);
                for (const auto &[category, key] : texts) {
                    const QStringList listed = editor.search(category, key);
                    if (listed.value(0) != key) {
                        ADD_FAILURE() << key.toStdString() << " is not listed first under " << category.toStdString() << ": "
                                      << listed.join(QLatin1Char(',')).toStdString();
                        continue;
                    }
                    type(editor, key);
                    messages.clear();
                    editor.save(messages);
                    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("是否自动生成明细？")}) << key.toStdString();
                }
                core::CloseForm(form);
                return 0;
            });
            EXPECT_TRUE(menu->click(QStringLiteral("SQL1")));
            pumpEvents();
        }
        EXPECT_TRUE(shown);
        logIn("01", "op1", "张三");
    }

    // The supplier list through its menu command: both suppliers, read from its text.
    void expectSupplierList()
    {
        auto *list = openByMenu<core::TfrmRootBaseInfo>("NJBSupplier", "TfrmSupplierInfo");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(coretest::sortedKeys(list->dtsBaseData, QStringLiteral("SupplierNo")), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
        core::CloseForm(list);
        pumpEvents();
    }

    // A new purchase order's supplier typed in part: its picker lists both suppliers and the one
    // chosen fills the header.
    void expectSupplierPicker(documentforms::TfrmRootOrderBill &w)
    {
        w.bAdd->trigger();
        QStringList listed;
        {
            core::ScopedModalRunner runner([&](QWidget *form) {
                auto *picker = qobject_cast<core::TfrmSelect *>(form);
                if (!picker)
                    return 0;
                picker->show();
                pumpEvents();
                listed = coretest::sortedKeys(picker->dtsSelect, picker->strTableKey);
                if (picker->dtsSelect.locate(picker->strTableKey, QStringLiteral("S2")))
                    picker->dbgSelectDblClick();
                return picker->result();
            });
            w.dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS"));
        }
        EXPECT_EQ(listed, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
        EXPECT_EQ(w.HeaderText(QStringLiteral("SupplierNo")), QStringLiteral("S2"));
        w.bCancel->trigger();
    }

    QString storedText(const QString &key)
    {
        return db().scalar(QStringLiteral("SELECT DataSql FROM XTSqlData WHERE DataNo=?"), Params{key}).toString();
    }

    // The MDI form of class opened by command, or null.
    template <class T> T *openByMenu(const char *command, const char *formClass)
    {
        EXPECT_TRUE(menu->click(QLatin1String(command)));
        pumpEvents();
        return qobject_cast<T *>(host->findMdiForm(core::formComponentName(QLatin1String(formClass))));
    }
};

TEST_P(StoredTextReaders, EveryEndingIsReadByTheListTheReportTheDocumentAndThePickers)
{
    documentforms::TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHORder"), documents::purchaseOrderKind());
    ASSERT_NE(w, nullptr);
    w->bAdd->trigger();
    w->dtsMain.setValue(QStringLiteral("SupplierName"), QStringLiteral("GYS01"));
    w->dtsMain.setValue(QStringLiteral("StoreName"), QStringLiteral("CK01"));
    enterAndSaveTwoLines(*w);
    const QString number = w->HeaderText(QStringLiteral("OrderNo"));
    ASSERT_FALSE(number.isEmpty());
    core::CloseForm(w);
    pumpEvents();

    const QList<QPair<QString, QString>> texts{
        {QStringLiteral("基本资料"), QStringLiteral("SQLSupplier")},       {QStringLiteral("报表"), QStringLiteral("SQLExpenseTotal")},
        {QStringLiteral("单据"), QStringLiteral("SQLJHOrder")},            {QStringLiteral("单据"), QStringLiteral("SQLJHOrderDetail")},
        {QStringLiteral("单据"), QStringLiteral("SQLJHOrderDetailCS")},    {QStringLiteral("资料选择"), QStringLiteral("SQLSelectBOrder")},
        {QStringLiteral("资料选择"), QStringLiteral("SQLSelectBOrderDetail")}, {QStringLiteral("资料选择"), QStringLiteral("SQLSelectSupplier")},
    };
    QHash<QString, QString> shipped;
    for (const auto &text : texts)
        shipped.insert(text.second, storedText(text.second));

    for (const char *ending : {"; -- 改：加条码", "; -- 14:30 改", ";\n-- 改：加条码", ";\n-- 14:30 改", "; /* 改 */", "; /* 14:30 改 */", ";;"}) {
        SCOPED_TRACE(ending);
        // Each ending after the shipped text, not after the one before.
        for (auto it = shipped.cbegin(); it != shipped.cend(); ++it)
            db().exec(QStringLiteral("UPDATE XTSqlData SET DataSql=? WHERE DataNo=?"), Params{it.value(), it.key()});
        typeInEditor(texts, [&](coretest::SqlEditorKeys &editor, const QString &) { editor.typeAtEnd(QString::fromUtf8(ending)); });
        for (const auto &text : texts)
            ASSERT_EQ(storedText(text.second), shipped.value(text.second) + QString::fromUtf8(ending)) << text.second.toStdString();
        messages.clear();

        expectSupplierList();

        auto *report = openByMenu<core::TfrmRootReport>("N4", "TfrmQryExpenseTotal");
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->dtsReport.fieldNames().contains(QStringLiteral("ExpenseName"), Qt::CaseInsensitive));
        core::CloseForm(report);
        pumpEvents();

        // The order through the window's 查询 and its picker, its lines read by the window.
        w = openDocumentWindow(QStringLiteral("NJHORder"), documents::purchaseOrderKind());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(pickWith([w] { w->bQuery->trigger(); }, QStringLiteral("选择进货订单"), number), number);
        EXPECT_EQ(w->HeaderText(QStringLiteral("OrderNo")), number);
        EXPECT_EQ(w->HeaderText(QStringLiteral("SupplierNo")), QStringLiteral("S1"));
        EXPECT_EQ(w->dtsDetail.value(0, QStringLiteral("GoodsNo")).toString(), QStringLiteral("G2"));

        expectSupplierPicker(*w);
        core::CloseForm(w);
        pumpEvents();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    }
}

// A condition written against the word before it ("AND%s") is saved and read alike: the check
// and the windows put the same condition, set off by blanks, in its place.
TEST_P(StoredTextReaders, AConditionWrittenAgainstTheWordBeforeItIsSavedAndRead)
{
    const QList<QPair<QString, QString>> texts{{QStringLiteral("基本资料"), QStringLiteral("SQLSupplier")},
                                               {QStringLiteral("资料选择"), QStringLiteral("SQLSelectSupplier")}};
    QHash<QString, QString> changed;
    for (const auto &text : texts) {
        QString sql = storedText(text.second);
        ASSERT_EQ(sql.count(QStringLiteral("WHERE %s")), 1) << text.second.toStdString();
        changed.insert(text.second, sql.replace(QStringLiteral("WHERE %s"), QStringLiteral("WHERE 1=1 AND%s")));
    }
    typeInEditor(texts, [&](coretest::SqlEditorKeys &editor, const QString &key) { editor.typeInstead(changed.value(key)); });
    for (const auto &text : texts)
        ASSERT_EQ(storedText(text.second), changed.value(text.second)) << text.second.toStdString();
    messages.clear();
    expectSupplierList();
    documentforms::TfrmRootOrderBill *w = openDocumentWindow(QStringLiteral("NJHORder"), documents::purchaseOrderKind());
    ASSERT_NE(w, nullptr);
    expectSupplierPicker(*w);
    core::CloseForm(w);
    pumpEvents();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TAVRO_INSTANTIATE_ENGINES(StoredTextReaders);

} // namespace
