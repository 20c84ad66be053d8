/*
 * Carries out the editor's commands on Qt's rich-text document and turns that document into the
 * HTML that gets stored. The three companions hold a plain pointer back to the editor that owns
 * them and keep no text of their own, so the document, caret and selection are their shared state.
 * Commands arrive by direct call or by name through ExecCMD; character formatting such as bold,
 * colour and font ends in mergeFormat, which changes the selection and the format of further
 * typing. On the way out, Html() cuts the body from Qt's full page and rewrites its tags, while
 * Save writes the full page.
 */
#include "wechat/htmledit.h"

#include "tavro/core/formregistry.h"
#include "tavro/widgets/gridexport.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QUrl>

namespace tavro::links {

namespace {

// The character format of the selection, or of what is typed next.
void mergeFormat(THtmlEdit *edit, const QTextCharFormat &format)
{
    QTextCursor cursor = edit->textCursor();
    // Merging touches just the properties set in format, so making a word bold keeps its colour
    // and font.
    cursor.mergeCharFormat(format);
    // Without a selection the cursor above is merely a copy and its format is lost; this call
    // makes the next typed text take it.
    edit->mergeCurrentCharFormat(format);
}

void indentBy(THtmlEdit *edit, int step)
{
    QTextCursor cursor = edit->textCursor();
    QTextBlockFormat f = cursor.blockFormat();
    // Stops at the margin: an outdent at indent 0 gives max(0, -1) = 0.
    f.setIndent(qMax(0, f.indent() + step));
    cursor.setBlockFormat(f);
}

} // namespace

// ---- formatting and editing

void TEditCommands::Bold()
{
    QTextCharFormat f;
    // Any weight from Bold upwards counts as bold: 900 goes back to Normal, while 600 goes up to
    // Bold.
    f.setFontWeight(m_edit->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    mergeFormat(m_edit, f);
}

void TEditCommands::Italic()
{
    QTextCharFormat f;
    f.setFontItalic(!m_edit->fontItalic());
    mergeFormat(m_edit, f);
}

void TEditCommands::Underline()
{
    QTextCharFormat f;
    f.setFontUnderline(!m_edit->fontUnderline());
    mergeFormat(m_edit, f);
}

// AlignAbsolute keeps left meaning the left side in right-to-left paragraphs too, where Qt would
// otherwise mirror it. JustifyRight needs it for the same reason.
void TEditCommands::JustifyLeft() { m_edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); }
void TEditCommands::JustifyCenter() { m_edit->setAlignment(Qt::AlignHCenter); }
void TEditCommands::JustifyRight() { m_edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); }
void TEditCommands::JustifyFull() { m_edit->setAlignment(Qt::AlignJustify); }

void TEditCommands::InsertOrderedList()
{
    QTextCursor cursor = m_edit->textCursor();
    if (QTextList *list = cursor.currentList()) {
        // A second time takes the paragraph out of its list, as a toggle does.
        list->remove(cursor.block());
        // Qt adds the list's indent to a paragraph that leaves it, so the format is read after the
        // removal and the indent then reset. The paragraph ends at the margin, whatever its indent
        // was before.
        QTextBlockFormat f = cursor.blockFormat();
        f.setIndent(0);
        cursor.setBlockFormat(f);
        return;
    }
    cursor.createList(QTextListFormat::ListDecimal);
}

void TEditCommands::Indent() { indentBy(m_edit, 1); }
void TEditCommands::Outdent() { indentBy(m_edit, -1); }
void TEditCommands::Copy() { m_edit->copy(); }
void TEditCommands::Cut() { m_edit->cut(); }
void TEditCommands::Paste() { m_edit->paste(); }

void TEditCommands::Delete()
{
    QTextCursor cursor = m_edit->textCursor();
    // With nothing selected it removes the character after the caret, as the Delete key does.
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    else
        cursor.deleteChar();
    m_edit->setTextCursor(cursor);
}

void TEditCommands::Undo() { m_edit->undo(); }
void TEditCommands::Redo() { m_edit->redo(); }
void TEditCommands::SelectAll() { m_edit->selectAll(); }

void TEditCommands::Unselect()
{
    // textCursor() returns a copy; the cleared selection shows only once the cursor is set back.
    QTextCursor cursor = m_edit->textCursor();
    cursor.clearSelection();
    m_edit->setTextCursor(cursor);
}

void TEditCommands::Removeformat()
{
    QTextCursor cursor = m_edit->textCursor();
    // Replaces the character format instead of merging into it, so each property falls back to its
    // default. Alignment, indent and lists belong to the paragraph and stay.
    cursor.setCharFormat(QTextCharFormat());
    m_edit->setCurrentCharFormat(QTextCharFormat());
}

void TEditCommands::BackColor(const QColor &colour)
{
    QTextCharFormat f;
    f.setBackground(colour);
    mergeFormat(m_edit, f);
}

void TEditCommands::ForeColor(const QColor &colour)
{
    QTextCharFormat f;
    f.setForeground(colour);
    mergeFormat(m_edit, f);
}

void TEditCommands::InsertImage(const QString &fileName)
{
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    QTextImageFormat image;
    image.setName(QUrl::fromLocalFile(fileName).toString());
    cursor.insertImage(image);
}

// Looks the name up in lower case, so "Bold" and "BOLD" both work. Commands without an argument
// come from the table, where value is ignored; the others convert value themselves. True means
// that the name was known, not that the command changed anything.
bool TEditCommands::ExecCMD(const QString &command, const QVariant &value)
{
    using Plain = void (TEditCommands::*)();
    static const QHash<QString, Plain> plain = {
        {QStringLiteral("bold"), &TEditCommands::Bold},           {QStringLiteral("italic"), &TEditCommands::Italic},
        {QStringLiteral("underline"), &TEditCommands::Underline}, {QStringLiteral("justifyleft"), &TEditCommands::JustifyLeft},
        {QStringLiteral("justifycenter"), &TEditCommands::JustifyCenter},
        {QStringLiteral("justifyright"), &TEditCommands::JustifyRight},
        {QStringLiteral("justifyfull"), &TEditCommands::JustifyFull},
        {QStringLiteral("insertorderedlist"), &TEditCommands::InsertOrderedList},
        {QStringLiteral("indent"), &TEditCommands::Indent},       {QStringLiteral("outdent"), &TEditCommands::Outdent},
        {QStringLiteral("copy"), &TEditCommands::Copy},           {QStringLiteral("cut"), &TEditCommands::Cut},
        {QStringLiteral("paste"), &TEditCommands::Paste},         {QStringLiteral("delete"), &TEditCommands::Delete},
        {QStringLiteral("undo"), &TEditCommands::Undo},           {QStringLiteral("redo"), &TEditCommands::Redo},
        {QStringLiteral("selectall"), &TEditCommands::SelectAll}, {QStringLiteral("unselect"), &TEditCommands::Unselect},
        {QStringLiteral("removeformat"), &TEditCommands::Removeformat},
    };
    // Names in the table and in the comparisons below must be lower case, or they would never
    // match.
    const QString name = command.toLower();
    if (const auto it = plain.find(name); it != plain.end()) {
        (this->**it)();
        return true;
    }
    if (name == QLatin1String("forecolor"))
        ForeColor(value.value<QColor>());
    else if (name == QLatin1String("backcolor"))
        BackColor(value.value<QColor>());
    else if (name == QLatin1String("fontname"))
        m_edit->HtmlFont()->SetFontName(value.toString());
    else if (name == QLatin1String("fontsize"))
        m_edit->HtmlFont()->SetFontSize(value.toInt());
    else if (name == QLatin1String("insertimage"))
        InsertImage(value.toString());
    else
        return false;
    return true;
}

// ---- font

void THtmlFont::SetColor(const QColor &colour)
{
    m_edit->EditCommands()->ForeColor(colour);
}

void THtmlFont::SetFontName(const QString &name)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    mergeFormat(m_edit, f);
}

double THtmlFont::PointSize(int size)
{
    static const double points[] = {7.5, 10, 12, 13.5, 18, 24, 36};
    // Size 4 reads points[3], 13.5 points. Sizes 0 and 9 lie outside 1 to 7 and become 3, which
    // reads points[2], 12 points, so the index stays within the table. ExecCMD("fontsize") without
    // a value arrives here as 0.
    return points[(size < 1 || size > 7 ? 3 : size) - 1];
}

void THtmlFont::SetFontSize(int size)
{
    QTextCharFormat f;
    f.setFontPointSize(PointSize(size));
    mergeFormat(m_edit, f);
}

// ---- whole document

TOperate::TOperate(THtmlEdit *edit) : m_edit(edit) {}
// Defined here because the header only declares QPrinter, and the unique_ptr needs the full type
// to delete it.
TOperate::~TOperate() = default;

void TOperate::Cut() { m_edit->cut(); }
void TOperate::Copy() { m_edit->copy(); }
void TOperate::Paste() { m_edit->paste(); }
void TOperate::Undo() { m_edit->undo(); }
void TOperate::Redo() { m_edit->redo(); }
void TOperate::SelectAll() { m_edit->selectAll(); }

bool TOperate::Save(const QString &fileName)
{
    QFile f(fileName);
    // Opening empties an existing file before anything is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = m_edit->document()->toHtml().toUtf8();
    // A short write counts as a failure.
    return f.write(bytes) == bytes.size();
}

bool TOperate::SaveAs()
{
    const QString name = AskSaveFileName(m_edit, QStringLiteral("另存为"), QStringLiteral("HTML 文件(*.htm *.html)"), QStringLiteral("MyDocument.htm"));
    return !name.isEmpty() && Save(name);
}

QPrinter *TOperate::Printer()
{
    // Made at the first print command and then kept, so later dialogs find the settings of earlier
    // ones.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

void TOperate::Print()
{
    QPrintDialog dialog(Printer(), m_edit);
    if (core::ShowModalForm(&dialog) == QDialog::Accepted)
        m_edit->document()->print(Printer());
}

void TOperate::PrintPreview()
{
    QPrintPreviewDialog dialog(Printer(), m_edit);
    // The preview asks for its pages through this signal, again after each change of page
    // settings, and must be connected before the dialog is shown.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, m_edit, [this](QPrinter *p) { m_edit->document()->print(p); });
    core::ShowModalForm(&dialog);
}

void TOperate::PrintPageSetup()
{
    QPageSetupDialog dialog(Printer(), m_edit);
    core::ShowModalForm(&dialog);
}

void TOperate::Clear()
{
    m_edit->clear();
}

QString TOperate::BlankPage()
{
    return QStringLiteral("<HTML>\r\n<HEAD>\r\n<META NAME=\"GENERATOR\" CONTENT=\"Tavrox\">\r\n<TITLE>MyDocument</TITLE>\r\n</HEAD>\r\n"
                          "<BODY>\r\n</BODY>\r\n</HTML>\r\n");
}

void TOperate::NewFile()
{
    m_edit->clear();
    m_edit->setHtmlText(BlankPage());
}

// ---- the editor

THtmlEdit::THtmlEdit(QWidget *parent)
    : QTextEdit(parent), m_commands(std::make_unique<TEditCommands>(this)), m_font(std::make_unique<THtmlFont>(this)),
      m_operate(std::make_unique<TOperate>(this))
{
    setAcceptRichText(true);
}

THtmlEdit::~THtmlEdit() = default;

QString THtmlEdit::Html() const
{
    // An empty document would otherwise come out with the styles and empty paragraph Qt writes for
    // it.
    if (document()->isEmpty())
        return QStringLiteral("<BODY></BODY>");
    const QString page = document()->toHtml();
    const qsizetype from = page.indexOf(QStringLiteral("<body"), 0, Qt::CaseInsensitive);
    const qsizetype to = page.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    // The 7 is the length of "</body>", so the closing tag is kept: a body opening at 100 and
    // closing at 160 gives mid(100, 67).
    QString body = from < 0 || to < from ? page : page.mid(from, to + 7 - from);
    // Only the five characters "<body" change; attributes that follow them, such as a style,
    // remain.
    body.replace(0, 5, QStringLiteral("<BODY"));
    body.replace(body.size() - 7, 7, QStringLiteral("</BODY>"));
    // Pictures as the publishing expects them: <IMG src="address">.
    static const QRegularExpression img(QStringLiteral("<img\\s+src=\"([^\"]*)\"[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    body.replace(img, QStringLiteral("<IMG src=\"\\1\">"));
    return body;
}

void THtmlEdit::setHtmlText(const QString &html)
{
    // Qt also clears the undo history here, so the former text cannot be brought back with Undo.
    setHtml(html);
}

QString THtmlEdit::Text() const
{
    QString text = toPlainText();
    // Qt puts this character where a picture stands; without its removal a document holding just a
    // picture would not give an empty text.
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

void THtmlEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is not owned here. If it is deleted elsewhere the QPointer turns null and the
    // editor's own menu comes back.
    if (m_popup) {
        m_popup->popup(event->globalPos());
        event->accept();
        return;
    }
    QTextEdit::contextMenuEvent(event);
}

} // namespace tavro::links

#include "moc_htmledit.cpp"
