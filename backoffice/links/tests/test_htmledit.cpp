/*
 * Tests the HTML editor and its helper objects without a main window or a database. The tests go
 * through what the editor reads and writes, where pictures land, the formatting commands, and
 * saving and printing. Commands act on the editor's current selection or caret, so each test sets
 * those first and then checks the document or the character format. File and print dialogs are
 * answered by scoped callbacks, so no user is needed.
 */
#include "wechat/htmledit.h"

#include "tavro/core/formregistry.h"
#include "tavro/widgets/gridexport.h"

#include <QDir>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

using namespace tavro::links;

namespace {

// Drops everything from a "<" to the next ">" and trims the rest: "<BODY><p>abc</p></BODY>" gives
// "abc". It is enough for comparing text, as entities are left as they are.
QString bodyText(const QString &html)
{
    QString t = html;
    t.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return t.trimmed();
}

} // namespace

TEST(HtmlEdit, BodyAndTextOfANewAWrittenAndAReadOnlyDocument)
{
    THtmlEdit edit;
    EXPECT_EQ(edit.Html(), QStringLiteral("<BODY></BODY>"));
    EXPECT_TRUE(edit.Text().isEmpty());

    edit.setHtmlText(QStringLiteral("<html><body><p>春装<b>上市</b></p></body></html>"));
    EXPECT_EQ(edit.Text(), QStringLiteral("春装上市"));
    // The written markup carries styles of its own, so the test pins just the outer BODY tags and
    // the bare text.
    const QString html = edit.Html();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<BODY"))) << qPrintable(html);
    EXPECT_TRUE(html.endsWith(QStringLiteral("</BODY>")));
    EXPECT_EQ(bodyText(html), QStringLiteral("春装上市"));
    // What it wrote reads back the same.
    THtmlEdit again;
    // The second editor must produce exactly the same markup, so loading and saving an article
    // again does not change it bit by bit.
    again.setHtmlText(html);
    EXPECT_EQ(again.Text(), QStringLiteral("春装上市"));
    EXPECT_EQ(again.Html(), html);

    edit.setReadOnlyMode(true);
    // Both the editor's own flag and Qt's isReadOnly() are checked, since they could drift apart.
    EXPECT_TRUE(edit.ReadOnly());
    EXPECT_TRUE(edit.isReadOnly());
    edit.setReadOnlyMode(false);
    EXPECT_FALSE(edit.ReadOnly());

    edit.Operate()->NewFile();
    EXPECT_TRUE(edit.Text().trimmed().isEmpty());
    // The blank page ends with CRLF line breaks, which are part of what is compared.
    EXPECT_TRUE(TOperate::BlankPage().endsWith(QStringLiteral("</BODY>\r\n</HTML>\r\n")));
    EXPECT_TRUE(TOperate::BlankPage().contains(QStringLiteral("<TITLE>MyDocument</TITLE>")));
}

TEST(HtmlEdit, PicturesGoAfterTheLastParagraphAsLocalAddresses)
{
    QTemporaryDir dir;
    // The name holds a space and Chinese characters on purpose: the address in the markup must
    // contain it as it is, not percent-encoded.
    const QString picture = dir.filePath(QStringLiteral("新品 1.jpeg"));
    QImage(4, 4, QImage::Format_RGB32).save(picture, "JPEG");
    THtmlEdit edit;
    edit.setHtmlText(QStringLiteral("<p>第一段</p><p>第二段</p>"));
    // A new cursor stands at the start of the document. Pictures inserted at the caret would come
    // before the second paragraph, and the position check below would fail.
    QTextCursor first(edit.document());
    edit.setTextCursor(first);  // the caret in the first paragraph
    edit.EditCommands()->InsertImage(picture);
    edit.EditCommands()->InsertImage(picture);
    const QString html = edit.Html();
    const QString img = QStringLiteral("<IMG src=\"file://") + picture + QStringLiteral("\">");
    // Inserting the same file twice must give two tags, not one shared or replaced picture.
    EXPECT_EQ(html.count(img), 2) << qPrintable(html);
    EXPECT_GT(html.indexOf(img), html.indexOf(QStringLiteral("第二段")));
    // Pictures alone are no text.
    THtmlEdit only;
    // An article made of pictures alone must still count as having no text.
    only.EditCommands()->InsertImage(picture);
    EXPECT_TRUE(only.Text().trimmed().isEmpty());
}

TEST(HtmlEdit, FormattingCommandsAndFontSizes)
{
    THtmlEdit edit;
    edit.setPlainText(QStringLiteral("abc"));
    // The format commands below need a selection to work on, and this one is kept for all of them.
    edit.selectAll();
    struct SizeCase {
        int size;
        double points;
    };
    // Sizes are the HTML steps 1 to 7, turned into points: 1 gives 7.5, 6 gives 24 and 7 gives 36.
    // 0 and 8 lie outside the range and give 12, the same as step 3.
    for (const SizeCase &c : {SizeCase{0, 12}, SizeCase{8, 12}, SizeCase{3, 12}, SizeCase{7, 36}, SizeCase{1, 7.5}, SizeCase{6, 24}}) {
        edit.HtmlFont()->SetFontSize(c.size);
        EXPECT_DOUBLE_EQ(edit.textCursor().charFormat().fontPointSize(), c.points) << c.size;
    }
    edit.EditCommands()->Bold();
    EXPECT_EQ(edit.textCursor().charFormat().fontWeight(), QFont::Bold);
    edit.HtmlFont()->SetColor(Qt::red);
    edit.HtmlFont()->SetFontName(QStringLiteral("宋体"));
    EXPECT_EQ(edit.textCursor().charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(edit.textCursor().charFormat().fontFamilies().toStringList().contains(QStringLiteral("宋体")));
    // ExecCMD takes the command by name and returns whether it knows it; the made-up name further
    // down must give false.
    EXPECT_TRUE(edit.EditCommands()->ExecCMD(QStringLiteral("JustifyCenter")));
    EXPECT_EQ(edit.alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(edit.EditCommands()->ExecCMD(QStringLiteral("InsertOrderedList")));
    // ASSERT rather than EXPECT, because the next line dereferences the list.
    ASSERT_NE(edit.textCursor().currentList(), nullptr);
    EXPECT_EQ(edit.textCursor().currentList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_FALSE(edit.EditCommands()->ExecCMD(QStringLiteral("NoSuchCommand")));
    edit.EditCommands()->Removeformat();
    EXPECT_NE(edit.textCursor().charFormat().fontWeight(), QFont::Bold);
    // Everything is still selected, so this empties the document; a single Undo must bring "abc"
    // back.
    edit.EditCommands()->Delete();
    EXPECT_TRUE(edit.Text().isEmpty());
    edit.EditCommands()->Undo();
    EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
}

// "另存为" writes the page where the user chose and nothing when cancelled; the page set up is the
// one the print dialog prints on.
TEST(HtmlEdit, SaveAsAndPageSetup)
{
    THtmlEdit edit;
    edit.setHtmlText(QStringLiteral("<p>双十二</p>"));
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("article.htm"));
    QStringList titles;
    // The empty answer plays a cancelled dialog and comes first, the real path second. SaveAs must
    // return false, then true.
    for (const QString &answer : {QString(), chosen}) {
        tavro::ScopedSaveFileDialog dialog([&](QWidget *, const QString &title, const QString &) {
            titles << title;
            return answer;
        });
        EXPECT_EQ(edit.Operate()->SaveAs(), !answer.isEmpty());
    }
    // Two titles show that the dialog was asked for in both rounds, the cancelled one included.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("另存为"), QStringLiteral("另存为")}));
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("双十二")));
    // One file in the folder means that the cancelled round left nothing behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    QStringList shown;
    // Stands in for the modal run of both dialogs and tells them apart by type.
    tavro::core::ScopedModalRunner runner([&](QWidget *form) {
        shown << QString::fromLatin1(form->metaObject()->className());
        if (auto *setup = qobject_cast<QPageSetupDialog *>(form)) {
            EXPECT_EQ(setup->printer(), edit.Operate()->Printer());
            // Set directly on the printer that the setup dialog was given. The print dialog sees
            // landscape only if it uses that same printer object.
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
        } else if (auto *print = qobject_cast<QPrintDialog *>(form)) {
            EXPECT_EQ(print->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        }
        // Rejecting the print dialog keeps the test from sending anything to a printer.
        return int(QDialog::Rejected);
    });
    edit.Operate()->PrintPageSetup();
    edit.Operate()->Print();
    // Checks that both dialogs were opened, and in this order, so neither branch above was
    // skipped.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("QPageSetupDialog"), QStringLiteral("QPrintDialog")}));
}
