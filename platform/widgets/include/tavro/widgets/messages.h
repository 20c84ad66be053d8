#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavro {

// One message box as the back office asks for it. Every box of the program goes through the
// current presenter, so that tests can answer questions and read what was shown.
struct MessageBoxRequest {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows the box modally and returns the button the user chose.
    virtual QMessageBox::StandardButton present(const MessageBoxRequest &request) = 0;
};

// The presenter in use: the one installed last, else the QMessageBox presenter.
MessagePresenter &messagePresenter();
// Installs presenter (not owned; nullptr restores the default) and returns the previous one.
MessagePresenter *setMessagePresenter(MessagePresenter *presenter);

// Installs a presenter for the lifetime of the object and puts the previous one back.
class ScopedMessagePresenter {
public:
    explicit ScopedMessagePresenter(MessagePresenter *presenter);
    ~ScopedMessagePresenter();
    ScopedMessagePresenter(const ScopedMessagePresenter &) = delete;
    ScopedMessagePresenter &operator=(const ScopedMessagePresenter &) = delete;

private:
    MessagePresenter *m_previous = nullptr;
};

// The box the default presenter shows: at least as wide as a window frame needs to show the whole
// caption beside its buttons, however short the text (a narrow box cut its caption off).
std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxRequest &request, QWidget *parent = nullptr);

// Records every box instead of showing it. Questions take the queued answers in order; with the
// queue empty a box answers `fallback` when it offers that button, otherwise its first button.
class RecordingPresenter : public MessagePresenter {
public:
    QMessageBox::StandardButton present(const MessageBoxRequest &request) override;

    QStringList texts() const;
    const MessageBoxRequest &last() const { return shown.constLast(); }
    void clear() { shown.clear(); }

    QList<MessageBoxRequest> shown;
    QList<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton fallback = QMessageBox::Yes;
};

// A recording presenter installed for its own lifetime (test fixtures, headless runs).
class RecordingScope : public RecordingPresenter {
public:
    RecordingScope() : m_scope(this) {}

private:
    ScopedMessagePresenter m_scope;
};

// General box: caption, text, icon, buttons; returns the answer.
QMessageBox::StandardButton ShowMessageBox(const QString &text, const QString &caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The three standard boxes of the back office: the error box carries the error icon, the other
// two the information icon.
void ShowErrorBox(const QString &text);    // "错误！"
void ShowHintBox(const QString &text);     // "提示！"
void ShowWarningBox(const QString &text);  // "警告！"

// The plain error dialog (error icon, OK) used by readers that report failures themselves.
void ShowErrorDialog(const QString &text);

// Yes/No question; true when the answer is Yes.
bool AskYesNo(const QString &text, const QString &caption = QStringLiteral("提示"),
              QMessageBox::Icon icon = QMessageBox::Information);

// A question whose Yes drops, deletes, clears or overwrites work: No is the default button, so
// the Enter that ends a scanner's code, or a hurried hand, keeps the work. True on Yes. Every such
// question goes through here rather than AskYesNo.
bool AskBeforeLosing(const QString &text, const QString &caption = QStringLiteral("提示"),
                     QMessageBox::Icon icon = QMessageBox::Question);

} // namespace tavro
