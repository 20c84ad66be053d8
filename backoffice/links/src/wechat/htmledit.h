#pragma once

// A what-you-see-is-what-you-get HTML editor on Qt's rich-text document: the news article editor
// writes an article's body with it, and the body is stored and published as HTML. The editor owns
// three companions that send it commands: text formatting and editing, font, and whole-document
// commands.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QVariant>
#include <memory>

#include <QMenu>

class QPrinter;

namespace tavro::links {

class THtmlEdit;

class TEditCommands {
public:
    explicit TEditCommands(THtmlEdit *edit) : m_edit(edit) {}
    void Bold();
    void Italic();
    void Underline();
    void JustifyLeft();
    void JustifyCenter();
    void JustifyRight();
    void JustifyFull();
    void InsertOrderedList();
    void Indent();
    void Outdent();
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void Undo();
    void Redo();
    void SelectAll();
    void Unselect();
    void Removeformat();
    void BackColor(const QColor &colour);
    void ForeColor(const QColor &colour);
    // Appends a local picture after the last paragraph, wherever the caret is.
    void InsertImage(const QString &fileName);
    // One of the commands above by its name ("Bold", "ForeColor", ...); false for an unknown one.
    bool ExecCMD(const QString &command, const QVariant &value = {});

private:
    THtmlEdit *m_edit = nullptr;
};

class THtmlFont {
public:
    explicit THtmlFont(THtmlEdit *edit) : m_edit(edit) {}
    void SetColor(const QColor &colour);
    void SetFontName(const QString &name);
    // HTML font sizes 1 to 7; any other value gives 3.
    void SetFontSize(int size);
    // The point size of an HTML font size (1 to 7).
    static double PointSize(int size);

private:
    THtmlEdit *m_edit = nullptr;
};

class TOperate {
public:
    explicit TOperate(THtmlEdit *edit);
    ~TOperate();
    void Cut();
    void Copy();
    void Paste();
    void Undo();
    void Redo();
    void SelectAll();
    // Writes the document's HTML to fileName; false when it cannot be written.
    bool Save(const QString &fileName);
    // Asks for a file name and saves there; false when cancelled or not written.
    bool SaveAs();
    // Print, preview and page setup share one printer: the page set up is the one printed on.
    void Print();
    void PrintPreview();
    void PrintPageSetup();
    QPrinter *Printer();
    // An empty document.
    void Clear();
    // The blank page of a new document.
    void NewFile();
    static QString BlankPage();

private:
    THtmlEdit *m_edit = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};

class THtmlEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit THtmlEdit(QWidget *parent = nullptr);
    ~THtmlEdit() override;

    TEditCommands *EditCommands() const { return m_commands.get(); }
    THtmlFont *HtmlFont() const { return m_font.get(); }
    TOperate *Operate() const { return m_operate.get(); }

    // The body element with its tags ("<BODY>...</BODY>"); local pictures written as
    // <IMG src="file:///path">.
    QString Html() const;
    // Writes html (a whole page or a body) as the document.
    void setHtmlText(const QString &html);
    // The body's text without mark-up.
    QString Text() const;
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnlyMode(bool on) { setReadOnly(on); }

    // Shown on a right click in place of the editor's own menu; none: the editor's own.
    void setPopupMenu(QMenu *menu) { m_popup = menu; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::unique_ptr<TEditCommands> m_commands;
    std::unique_ptr<THtmlFont> m_font;
    std::unique_ptr<TOperate> m_operate;
    QPointer<QMenu> m_popup;
};

} // namespace tavro::links
