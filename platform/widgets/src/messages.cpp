#include "tavro/widgets/messages.h"
#include "tavro/widgets/formparts.h"

#include <QApplication>
#include <QDebug>
#include <utility>

namespace tavro {

namespace {

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::NoButton;
}

class DialogPresenter final : public MessagePresenter {
public:
    QMessageBox::StandardButton present(const MessageBoxRequest &r) override
    {
        // Without a widget application (command-line runs) nothing can be shown: log the text
        // and take the box's default answer.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
            qWarning().noquote() << r.caption << r.text;
            return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : firstButton(r.buttons);
        }
        QMessageBox box(r.icon, r.caption, r.text, r.buttons, QApplication::activeWindow());
        if (r.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(r.defaultButton);
        return QMessageBox::StandardButton(box.exec());
    }
};

DialogPresenter g_dialogPresenter;
MessagePresenter *g_presenter = nullptr;

} // namespace

MessagePresenter &messagePresenter()
{
    return g_presenter ? *g_presenter : g_dialogPresenter;
}

MessagePresenter *setMessagePresenter(MessagePresenter *presenter)
{
    MessagePresenter *previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

ScopedMessagePresenter::ScopedMessagePresenter(MessagePresenter *presenter)
    : m_previous(setMessagePresenter(presenter))
{
}

ScopedMessagePresenter::~ScopedMessagePresenter()
{
    setMessagePresenter(m_previous);
}

QMessageBox::StandardButton RecordingPresenter::present(const MessageBoxRequest &request)
{
    shown.append(request);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return (request.buttons & fallback) ? fallback : firstButton(request.buttons);
}

QStringList RecordingPresenter::texts() const
{
    QStringList out;
    for (const MessageBoxRequest &r : shown)
        out << r.text;
    return out;
}

QMessageBox::StandardButton ShowMessageBox(const QString &text, const QString &caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    MessageBoxRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return messagePresenter().present(r);
}

void ShowErrorBox(const QString &text)
{
    ShowMessageBox(text, QStringLiteral("错误！"), QMessageBox::Information);
}

void ShowHintBox(const QString &text)
{
    ShowMessageBox(text, QStringLiteral("提示！"), QMessageBox::Information);
}

void ShowWarningBox(const QString &text)
{
    ShowMessageBox(text, QStringLiteral("警告！"), QMessageBox::Information);
}

void ShowErrorDialog(const QString &text)
{
    ShowMessageBox(text, QStringLiteral("错误"), QMessageBox::Critical);
}

bool AskYesNo(const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    return ShowMessageBox(text, caption, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

namespace {
DbErrorTaker &dbErrorTaker()
{
    static DbErrorTaker taker;
    return taker;
}
} // namespace

DbErrorTaker setDbErrorTaker(DbErrorTaker taker)
{
    return std::exchange(dbErrorTaker(), std::move(taker));
}

bool TakeDbError(const DbError &error)
{
    const DbErrorTaker &taker = dbErrorTaker();
    return taker && taker(error);
}

} // namespace tavro
