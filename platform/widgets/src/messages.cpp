/*
 * Shows message boxes through a presenter that can be swapped. The Show and Ask functions end in
 * ShowMessageBox, which packs its arguments into a request and hands it to the current presenter.
 * By default that opens a modal box, or only logs when there is no widget application.
 * RecordingPresenter keeps the requests and answers without showing anything.
 */
#include "tavro/widgets/messages.h"

#include "tavro/widgets/modal.h"

#include <QApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace tavro {

namespace {

// Goes from the lowest button flag upwards, so Yes | No gives Yes. An empty set gives NoButton.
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
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(r, QApplication::activeWindow());
        // Made before exec, while the window below is still the active one, and destroyed before
        // the box, so the keyboard goes back as soon as the answer is in.
        const KeyboardReturn back(box.get());
        return QMessageBox::StandardButton(box->exec());
    }
};

DialogPresenter g_dialogPresenter;
// Null selects the dialog presenter. The pointer is not owned, so a presenter must outlive its
// time here.
MessagePresenter *g_presenter = nullptr;

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxRequest &r, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(r.icon, r.caption, r.text, r.buttons, parent);
    if (r.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(r.defaultButton);
    // The frame's title bar holds the caption beside its icon and three buttons; the box sizes
    // itself from its layout, so a row of that width is added (the text still wraps as before).
    constexpr int kFrameExtras = 140, kLeast = 220;
    // A caption 50 pixels wide needs 190 and gets the least width of 220; one of 200 gets 340.
    const int needed = qMax(kLeast, QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(r.caption) + kFrameExtras);
    // The spacer has no height and spans all columns of a new last row, so it widens the box
    // without moving its contents.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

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

// Each request is recorded first. Prepared answers are used up in order, without checking that the
// box offers them. After that comes fallback if it is among the buttons, else the first button.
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
    ShowMessageBox(text, QStringLiteral("错误！"), QMessageBox::Critical);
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

// No is the default, so pressing Enter by reflex, or running without a widget application, counts
// as refusing.
bool AskBeforeLosing(const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    return ShowMessageBox(text, caption, icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace tavro
