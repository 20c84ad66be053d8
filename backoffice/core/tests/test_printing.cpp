// Printing from a form's print menu through the shipped templates, the template manager and its
// rules, and the report functions of the back office.
#include "tavro/platform/sqldriver.h"
#include "baseinfofixture.h"

#include "tavro/core/modulestore.h"
#include "forms/notices.h"
#include "tavro/core/printing.h"
#include "tavro/core/reportdesign.h"
#include "tavro/core/textdate.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/report/designer.h"
#include "tavro/report/preview.h"
#include "tavro/database/layouts.h"
#include "tavro/test/sqlparams.h"

#include <QPrinterInfo>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace tavro;
using namespace tavro::core;
using coretest::pumpEvents;

namespace {

// The fixture gives each test two operators with different rights, four memos split between them,
// and the shipped templates. A test may add a template, then logs in, opens the memo form and
// triggers items of its print menu, while scripts handed to runModal act on the windows that open.
class PrintingTest : public coretest::BaseInfoFixture {
protected:
    void SetUp() override
    {
        // The base runs first because everything below needs its database.
        BaseInfoFixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it must be tested
        // here. Otherwise the inserts below would still run.
        if (IsSkipped())
            return;
        // Several tests count on this: the list template is the first XTReport row of the memo
        // module and is marked IsDefault=1.
        db::loadDefaultReports(db());
        // op1 views and prints the memo book (shipped module) and holds the design right; op11 only
        // views and prints.
        grant(QStringLiteral("01"), QStringLiteral("190002"), {"01", "05"});
        grant(QStringLiteral("011"), QStringLiteral("190002"), {"01", "05"});
        grant(QStringLiteral("01"), QStringLiteral("90005"), {"01"});
        // Each operator sees his own memos: 1 and 2 are op1's, 3 and 4 op11's.
        for (int no = 1; no <= 4; ++no)
            db().exec(QStringLiteral("INSERT INTO FZMemory (FZMemoryNo, Operator, OperatorNo, MemoryDate, ExcutDate, MemoryContent, ExcuteFlag) "
                                     "VALUES (?, ?, ?, GetDate(), GetDate(), ?, '0')"),
                      Params{QString::number(no), no <= 2 ? QStringLiteral("张三") : QStringLiteral("李四"),
                             no <= 2 ? QStringLiteral("01") : QStringLiteral("011"), QStringLiteral("备忘%1").arg(no)});
        // With the flag set, a template item opens a preview window, which a test script can catch
        // and read. A test that wants direct printing clears it.
        Login().AccPrintPreview = true;
    }

    // Finds an action by its exact caption among those the menu holds at the moment of the call,
    // so a template added through the manager is found once the menu offers it.
    QAction *menuItem(TfrmRoot *form, const QString &caption)
    {
        for (QAction *a : form->suiPrintMenu->actions())
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << "no print item " << caption.toStdString();
        return nullptr;
    }

    // Stores a template for the memo module and returns its number. Taking MAX(ReportNo) as the
    // new row's number relies on numbers that rise and on no other insert in between. The body is
    // kept as raw bytes, so a test can store something that is not a template at all.
    int addTemplate(const QString &name, const QByteArray &body, int isDefault = 0)
    {
        db().exec(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES ('frmFZMemory', ?, ?, ?)"),
                  Params{name, body, isDefault});
        return db().scalar(QStringLiteral("SELECT MAX(ReportNo) FROM XTReport")).toInt();
    }

    // Lists the memo module's templates in order of number, so the shipped one comes first and
    // later additions follow. Tests compare the whole list to catch extra rows as well as missing
    // ones.
    QStringList templateNames()
    {
        Dataset rows = db().query(QStringLiteral("SELECT ReportName FROM XTReport WHERE ModuleNo='frmFZMemory' ORDER BY ReportNo"));
        QStringList out;
        for (rows.first(); !rows.eof(); rows.next())
            out << rows.text(QStringLiteral("ReportName"));
        return out;
    }

    // Runs the manager from the print menu's designer item; script gets every modal form.
    void withManager(TfrmRoot *form, const std::function<void(QWidget *)> &script)
    {
        // The script has to be in place before the trigger, because a modal form holds control
        // until it closes and nothing after the trigger could operate it. The local stays alive
        // past pumpEvents to cover windows opened from queued events.
        auto modal = runModal(script);
        menuItem(form, QStringLiteral("报表设计器"))->trigger();
        pumpEvents();
    }

    // Builds the smallest useful template: one band tied to the dataset Master, holding a single
    // text object. Bracketed parts of the text are evaluated, so a test can check one expression
    // through the first text of the page.
    static QByteArray memoTemplate(const QString &text)
    {
        report::ReportTemplate t;
        report::Band b;
        b.kind = report::BandKind::MasterData;
        b.dataset = QStringLiteral("Master");
        report::ReportObject o;
        o.text = text;
        o.width = 150;
        b.objects.push_back(o);
        t.bands.push_back(b);
        return t.toXml();
    }
};

TEST_P(PrintingTest, ThePrintMenuPreviewsOrPrintsTheShippedListTemplate)
{
    loginOp11();
    auto *list = openForm<TfrmFZMemory>();
    QStringList texts;
    {
        // An ASSERT inside a lambda leaves only the lambda. If another kind of window opens, texts
        // stays empty and the check after the block stops the test.
        auto modal = runModal([&](QWidget *w) {
            auto *preview = qobject_cast<report::ReportPreview *>(w);
            ASSERT_TRUE(preview);
            texts = preview->report().pageTexts(0);
        });
        menuItem(list, QStringLiteral("备忘录列表"))->trigger();
        pumpEvents();
    }
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), QStringLiteral("备忘录列表"));
    // contains on a string list compares whole entries, so each memo text must stand alone in a
    // printed object. Operator 011 owns memos 3 and 4; memo 1 belongs to 01 and must not appear.
    EXPECT_TRUE(texts.contains(QStringLiteral("备忘3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("备忘4")));
    EXPECT_FALSE(texts.contains(QStringLiteral("备忘1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("操作员：李四    打印日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));

    // Without the preview flag one copy goes to the printer at once.
    Login().AccPrintPreview = false;
    int printed = 0;
    auto previous = setDirectPrinter([&](const report::RenderedReport &r) { printed = r.pageCount(); });
    menuItem(list, QStringLiteral("备忘录列表"))->trigger();
    setDirectPrinter(previous);
    EXPECT_EQ(printed, 1);

    // A machine without a printer previews instead of refusing; the preview saves a PDF.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // The preview flag is still off here and the real printer function is back, so the preview
        // can only come from the lack of a default printer. The recorder shows that no message box
        // came with it.
        RecordingScope boxes;
        bool previewed = false;
        {
            auto modal = runModal([&](QWidget *w) { previewed = qobject_cast<report::ReportPreview *>(w) != nullptr; });
            menuItem(list, QStringLiteral("备忘录列表"))->trigger();
            pumpEvents();
        }
        EXPECT_TRUE(previewed);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.value(0).text.toStdString();
    }
}

TEST_P(PrintingTest, ATemplateThatCannotBeReadOrRenderedIsNamedInTheMessage)
{
    // These bytes fail when the template is read. The next template reads well and fails only when
    // its unknown field is evaluated, so the two cover both stages.
    addTemplate(QStringLiteral("坏模板"), QByteArray("not a template"));
    addTemplate(QStringLiteral("错字段"), memoTemplate(QStringLiteral("[NoSuchField]")));
    loginOp11();
    auto *list = openForm<TfrmFZMemory>();
    RecordingScope boxes;
    menuItem(list, QStringLiteral("坏模板"))->trigger();
    menuItem(list, QStringLiteral("错字段"))->trigger();
    // Each failure gives exactly one message, made of the same opening with the template's name
    // and then the reason.
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("打印模板“坏模板”无法打印：不是打印模板文件"));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("打印模板“错字段”无法打印：未知的变量或字段：NoSuchField"));
}

TEST_P(PrintingTest, DocumentFunctionsWriteAmountsInCapitalsAndTestIntegers)
{
    // The bars are plain text between four expressions in one object, so the results arrive as a
    // single string. The lower-case checkint shows that function names ignore case, and its
    // argument shows that a field can be passed as well as a literal.
    addTemplate(QStringLiteral("函数"), memoTemplate(QStringLiteral("[ChangeToCh(1234.56)]|[CheckInt('12')]|[CheckInt('1.5')]|[checkint(FZMemoryNo)]")));
    loginOp11();
    auto *list = openForm<TfrmFZMemory>();
    QStringList texts;
    auto modal = runModal([&](QWidget *w) { texts = qobject_cast<report::ReportPreview *>(w)->report().pageTexts(0); });
    menuItem(list, QStringLiteral("函数"))->trigger();
    pumpEvents();
    ASSERT_FALSE(texts.isEmpty());
    // '12' is a whole number and '1.5' is not, giving True and False. The last True comes from the
    // memo number of the first printed row, which is a whole number whichever of the operator's
    // memos comes first.
    EXPECT_EQ(texts.first(), AmountToChinese(1234.56) + QStringLiteral("|True|False|True"));
}

TEST_P(PrintingTest, DefaultsAreProtectedAndCopiesBecomeUserTemplatesOnlyWhenSaved)
{
    loginOp1();
    auto *list = openForm<TfrmFZMemory>();
    RecordingScope boxes;
    // This name and the flag below steer the runner and the script, which both capture them by
    // reference. They must be set before the button that opens the next form is clicked.
    QString newName;
    bool saveInDesigner = false;
    // Replaces the interactive designer with checks. The name it sees must equal newName without
    // the spaces typed around it, which shows that the input was trimmed. Returning without save
    // stands for a user who abandons the work.
    auto runner = TfrmReportDesign::setDesignerRunner([&](report::ReportDesigner &designer) {
        EXPECT_EQ(designer.reportTemplate().name, newName);
        // The designer lists the form's fields for picking.
        EXPECT_TRUE(designer.reportTemplate().findBand(report::BandKind::MasterData));
        if (saveInDesigner)
            EXPECT_TRUE(designer.save());
    });
    // One script serves every form in this run. The manager's buttons open further modal forms
    // while its own branch is still running, so the script is entered again and picks the branch
    // by the form's type.
    const auto script = [&](QWidget *w) {
        if (auto *input = qobject_cast<TfrmRepNameInPut *>(w)) {
            input->suiEdtName->setText(QStringLiteral("  ") + newName + QStringLiteral(" "));
            input->suiBtOK->click();
        } else if (auto *model = qobject_cast<TfrmReptModel *>(w)) {
            model->dtsReptModel.first();   // the shipped default
            model->suiBtOK->click();
        } else if (auto *rename = qobject_cast<TfrmUpdateRptName *>(w)) {
            rename->suiEdit1->setText(newName);
            rename->suiBtOK->click();
        } else if (auto *manager = qobject_cast<TfrmReportDesign *>(w)) {
            ASSERT_EQ(manager->dtsRept.rowCount(), 1);
            EXPECT_EQ(manager->dtsRept.text(QStringLiteral("SysDefault")), QStringLiteral("是"));
            for (QPushButton *b : {manager->suitbAdd, manager->suitbEdit, manager->suitbPrint, manager->suitbDeleteOrder, manager->suitbQuery})
                EXPECT_TRUE(b->isEnabled());
            manager->suitbEditClick();
            // Despite its name, suitbPrintClick renames the current template. The first three
            // calls are made on the shipped default, and each must only leave its message, in this
            // order.
            manager->suitbPrintClick();
            manager->suitbDeleteOrderClick();
            EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("系统默认样式不能修改，如需修改请新增一个样式再修改！ "),
                                                  QStringLiteral("系统默认样式不能改名！ "), QStringLiteral("系统默认样式不能删除！ ")}));
            EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("提示"));

            // A copy abandoned in the designer leaves no row.
            newName = QStringLiteral("我的备忘录");
            // saveInDesigner is still false, so the whole path through name, model and designer is
            // walked without a save, and the row count must stay at 1.
            manager->suitbAddClick();
            EXPECT_EQ(manager->dtsRept.rowCount(), 1);
            // Saved, it is a user template with the default's content.
            saveInDesigner = true;
            manager->suitbAddClick();
            ASSERT_EQ(manager->dtsRept.rowCount(), 2);
            // After a saved copy the manager stands on the new row, which is why the edit and the
            // renames below need no move first.
            EXPECT_EQ(manager->dtsRept.text(QStringLiteral("ReportName")), newName);
            EXPECT_EQ(manager->dtsRept.text(QStringLiteral("SysDefault")), QStringLiteral("否"));
            // Editing it saves into the same row.
            manager->suitbEditClick();
            EXPECT_EQ(manager->dtsRept.rowCount(), 2);
            // An empty new name changes nothing; another renames it.
            const QString kept = newName;
            // Clearing newName makes the rename form confirm an empty text. The old name is kept
            // aside because newName can no longer serve for the comparison.
            newName.clear();
            manager->suitbPrintClick();
            EXPECT_EQ(manager->dtsRept.text(QStringLiteral("ReportName")), kept);
            newName = QStringLiteral("改过名");
            manager->suitbPrintClick();
            EXPECT_EQ(manager->dtsRept.text(QStringLiteral("ReportName")), newName);
        }
    };
    withManager(list, script);
    // The runner refers to locals of this test, so the previous one must be back before they go
    // out of scope.
    TfrmReportDesign::setDesignerRunner(runner);
    EXPECT_EQ(templateNames(), (QStringList{QStringLiteral("备忘录列表"), QStringLiteral("改过名")}));
    const Dataset copy = db().query(QStringLiteral("SELECT Report, IsDefault FROM XTReport WHERE ReportName='改过名'"));
    EXPECT_EQ(copy.toInt(QStringLiteral("IsDefault")), 0);
    // Equal band counts show that the copy took over the default's layout instead of starting
    // blank.
    EXPECT_EQ(report::ReportTemplate::fromXml(copy.value(QStringLiteral("Report")).toByteArray()).bands.size(),
              report::ReportTemplate::fromXml(db().scalar(QStringLiteral("SELECT Report FROM XTReport WHERE IsDefault=1 AND ModuleNo='frmFZMemory'")).toByteArray()).bands.size());
    // The menu offers the new template once the manager is closed.
    EXPECT_TRUE(menuItem(list, QStringLiteral("改过名")));

    // Deleting asks first; No keeps the row.
    boxes.clear();
    // The answers are used in order, one for each question: the first deletion is refused, the
    // second confirmed.
    boxes.answers = {QMessageBox::No, QMessageBox::Yes};
    withManager(list, [&](QWidget *w) {
        if (auto *manager = qobject_cast<TfrmReportDesign *>(w)) {
            // The user template follows the default, so last() reaches it. It is selected again
            // before the second attempt, so that both aim at the same row.
            manager->dtsRept.last();
            manager->suitbDeleteOrderClick();
            EXPECT_EQ(manager->dtsRept.rowCount(), 2);
            manager->dtsRept.last();
            manager->suitbDeleteOrderClick();
            EXPECT_EQ(manager->dtsRept.rowCount(), 1);
        }
    });
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("您确实要删除该报表吗？ "), QStringLiteral("您确实要删除该报表吗？ ")}));
    EXPECT_EQ(templateNames(), QStringList{QStringLiteral("备忘录列表")});
}

TEST_P(PrintingTest, ExportWritesOneEndingAndImportNamesTheTemplateAfterTheFile)
{
    loginOp1();
    auto *list = openForm<TfrmFZMemory>();
    RecordingScope boxes;
    const QDir folder(tavro::test::scratchFolder());
    // One typed name already has the ending and the other lacks it. Both must end in a single
    // .frf, giving a.frf and b.frf.
    QStringList typed = {folder.filePath(QStringLiteral("a.frf")), folder.filePath(QStringLiteral("b"))};
    ScopedSaveFileDialog saveAs([&](QWidget *, const QString &, const QString &filter) {
        EXPECT_EQ(filter, QStringLiteral("打印报表(*.frf)"));
        return typed.takeFirst();
    });
    {
        // Both files live in this inner block so that their destructors close them, and write out
        // buffered bytes, before the import reads them.
        QFile other(folder.filePath(QStringLiteral("Copy.Of.FRF")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(memoTemplate(QStringLiteral("[FZMemoryNo]")));
        QFile junk(folder.filePath(QStringLiteral("junk.frf")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("junk");
    }
    // Only the last suffix is dropped, whatever its case: Copy.Of.FRF becomes Copy.Of, with the
    // inner dot kept.
    QStringList opened = {folder.filePath(QStringLiteral("Copy.Of.FRF")), folder.filePath(QStringLiteral("junk.frf"))};
    auto openPrevious = setOpenFileDialog([&](QWidget *, const QString &, const QString &) { return opened.takeFirst(); });
    withManager(list, [&](QWidget *w) {
        if (auto *manager = qobject_cast<TfrmReportDesign *>(w)) {
            // suitbSaveClick exports the current template to a file and suitbQueryClick imports
            // one. Each call takes the next path from its list, so the calls must match the lists
            // in number and order.
            manager->suitbSaveClick();
            manager->suitbSaveClick();
            manager->suitbQueryClick();
            EXPECT_EQ(manager->dtsRept.text(QStringLiteral("ReportName")), QStringLiteral("Copy.Of"));
            manager->suitbQueryClick();
        }
    });
    setOpenFileDialog(openPrevious);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("a.frf"))));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("a.frf.frf"))));
    QFile exported(folder.filePath(QStringLiteral("b.frf")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(report::ReportTemplate::fromXml(exported.readAll()).name, QStringLiteral("备忘录列表"));
    // Two exports and the refused junk file make three messages; the import that succeeds shows
    // none.
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("导出成功！"));
    EXPECT_EQ(boxes.shown[2].text, QStringLiteral("文件“junk.frf”不是打印模板：不是打印模板文件"));
    EXPECT_EQ(templateNames(), (QStringList{QStringLiteral("备忘录列表"), QStringLiteral("Copy.Of")}));
}

TEST_P(PrintingTest, WithoutTheDesignRightTemplatesArePrintedButNotChanged)
{
    const int mine = addTemplate(QStringLiteral("共享"), memoTemplate(QStringLiteral("[FZMemoryNo]")));
    loginOp11();
    auto *list = openForm<TfrmFZMemory>();
    RecordingScope boxes;
    withManager(list, [&](QWidget *w) {
        if (auto *manager = qobject_cast<TfrmReportDesign *>(w)) {
            // Export is left out of this list on purpose: it changes no stored template and stays
            // enabled, as the check after the loop shows.
            for (QPushButton *b : {manager->suitbAdd, manager->suitbEdit, manager->suitbPrint, manager->suitbDeleteOrder, manager->suitbQuery})
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            EXPECT_TRUE(manager->suitbSave->isEnabled());
            // The current row is now the user template, so the refusals that follow come from the
            // missing right and not from the protection of defaults.
            manager->dtsRept.last();
            // Calling the handlers directly gets past the disabled buttons. Each handler must
            // therefore check the right itself and answer with the same message.
            manager->suitbDeleteOrderClick();
            manager->suitbPrintClick();
            manager->suitbAddClick();
            // The save step checks the right too, but reports it by an exception. That is why only
            // three messages are expected below.
            EXPECT_THROW(manager->frDesigner1SaveReport(report::ReportTemplate()), report::ReportError);
        }
    });
    EXPECT_EQ(boxes.texts(), QStringList(3, NoDesignRightMessage));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTReport WHERE ReportNo=?"), Params{mine}).toInt(), 1);
    EXPECT_EQ(templateNames().size(), 2);
}

TEST_P(PrintingTest, EveryShippedTemplateRendersOverItsModuleData)
{
    // This test renders directly, without a login or a form, so it installs the services itself.
    InstallReportServices();
    // The value carries its own quotes because it is given as an expression, in which 'x' is a
    // text literal.
    const QHash<QString, QString> vars = {{QStringLiteral("操作员"), QStringLiteral("'x'")}};
    int lists = 0;
    for (const db::ShippedReport &r : db::shippedReports()) {
        SCOPED_TRACE(r.moduleNo.toStdString());
        const report::ReportTemplate t = report::ReportTemplate::fromXml(r.report);
        EXPECT_EQ(t.name, r.reportName);
        const int stored = db().scalar(QStringLiteral("SELECT COUNT(*) FROM XTReport WHERE ModuleNo=? AND ReportName=? AND IsDefault=1"),
                                       Params{r.moduleNo, r.reportName}).toInt();
        EXPECT_EQ(stored, 1);
        // A generated template reads the columns of its modules' SQL: run it for no rows.
        if (r.dataNo.isEmpty())
            continue;
        // Yields a dataset with the real columns but no rows. SQL containing %s takes an added
        // condition, here 1=2, which no row meets; SQL without it is run with its named parameters
        // set to null.
        const auto noRows = [&](const QString &dataNo) {
            const QString sql = GetModuleSQL(dataNo);
            if (!sql.contains(QLatin1String("%s"))) {
                // A report's own query: its named parameters left empty find no rows.
                return db().query(sql, test::nullParameters(sql));
            }
            return db().query(sql::withCondition(sql, QStringLiteral("1=2"), db().driver().dialect()));
        };
        const Dataset rows = noRows(r.dataNo);
        // A template without detail lines still gets a Detail dataset, just an empty one. Both
        // datasets are passed by pointer, so they are named locals that outlive the render call.
        const Dataset lines = r.detailDataNo.isEmpty() ? Dataset() : noRows(r.detailDataNo);
        EXPECT_NO_THROW(report::render(t, {{QStringLiteral("Master"), &rows}, {QStringLiteral("Detail"), &lines}}, vars));
        ++lists;
    }
    // The lower bound keeps the test from passing when the loop skips nearly everything.
    EXPECT_GE(lists, 10);
}

// Every shipped document template prints a figure as the window shows it, the header's fields
// as the lines and their total: 4349.6277 reads 4349.63 in the header and the capital line, lines
// of 150, 122.2, 10.625, 75 and 37.5 total 395.33 (their binary sum is 395.32499999999999).
TEST_P(PrintingTest, EveryDocumentTemplatePrintsItsMoneyAsTheWindowShowsIt)
{
    InstallReportServices();
    const QHash<QString, QString> vars = {{QStringLiteral("操作员"), QStringLiteral("'x'")}};
    const auto noRows = [&](const QString &dataNo) {
        return db().query(sql::withCondition(GetModuleSQL(dataNo), QStringLiteral("1=2"), db().driver().dialect()));
    };
    // The column name alone decides whether a figure counts as money, so the same test picks the
    // fields to fill in header and lines.
    const auto isMoney = [](const QString &field) { return db::figureKind(field) == db::FigureKind::Money; };
    // 10.625 lies exactly halfway and must print as 10.63, not 10.62. The exact sum is 395.325,
    // which must likewise round up to 395.33 although the binary sum falls just below it.
    const double lineAmounts[] = {150, 122.2, 10.625, 75, 37.5};
    // Matches a total rounded down to 395.32 and also a raw 395.32499, but not 395.325, because
    // the lookahead rejects a 5 in the next place.
    const QRegularExpression binaryTotal(QStringLiteral("395\\.32(?!5)"));
    int documents = 0;
    for (const db::ShippedReport &r : db::shippedReports()) {
        if (r.detailDataNo.isEmpty())
            continue;
        SCOPED_TRACE(r.moduleNo.toStdString());
        Dataset header = noRows(r.dataNo);
        Dataset lines = noRows(r.detailDataNo);
        const report::ReportTemplate t = report::ReportTemplate::fromXml(r.report);
        // Tells whether some object prints the header field directly, with the closing bracket
        // right after the quoted name. A field used in another form does not count.
        const auto printed = [&](const QString &field) {
            for (const report::Band &b : t.bands)
                for (const report::ReportObject &o : b.objects)
                    if (o.text.contains(QStringLiteral("Master.\"%1\"]").arg(field)))
                        return true;
            return false;
        };
        header.append();
        // Becomes true only if the template prints at least one money field of the header. Without
        // it, the later check would demand 4349.63 from documents that have no place for it.
        bool headerMoney = false;
        for (int f = 0; f < header.fieldCount(); ++f) {
            if (isMoney(header.fieldName(f))) {
                header.setValue(header.fieldName(f), 4349.6277);
                headerMoney = headerMoney || printed(header.fieldName(f));
            }
        }
        header.post();
        // Each pass adds one line with the same amount in all its money columns, so any money
        // column totals 395.325 before rounding.
        for (double amount : lineAmounts) {
            lines.append();
            for (int f = 0; f < lines.fieldCount(); ++f)
                if (isMoney(lines.fieldName(f)))
                    lines.setValue(lines.fieldName(f), amount);
            lines.post();
        }
        // The bar marks where each object's text ends, so the search for 10.62 followed by a bar
        // finds a figure cut to two places but not 10.625.
        const QString text = report::render(t, {{QStringLiteral("Master"), &header}, {QStringLiteral("Detail"), &lines}}, vars)
                                 .pageTexts(0)
                                 .join(QLatin1Char('|'));
        EXPECT_FALSE(text.contains(QStringLiteral("4349.6277"))) << text.toStdString();
        EXPECT_FALSE(text.contains(binaryTotal)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("10.62|"))) << text.toStdString();
        if (headerMoney)
            EXPECT_TRUE(text.contains(QStringLiteral("4349.63"))) << text.toStdString();
        // The capital line is optional. Where it is present, it must spell the rounded 4349.63: 4
        // thousand, 3 hundred, 4 tens, 9 yuan, 6 jiao, 3 fen.
        if (text.contains(QStringLiteral("金额大写：")))
            EXPECT_TRUE(text.contains(QStringLiteral("金额大写：肆仟叁佰肆拾玖元陆角叁分"))) << text.toStdString();
        ++documents;
    }
    EXPECT_GE(documents, 25);
}

} // namespace

// Tests written with TEST_P run only through an instantiation, so without this line none of the
// cases above would be executed.
TAVRO_INSTANTIATE_ENGINES(PrintingTest);
