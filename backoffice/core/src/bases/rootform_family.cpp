/*
 * Provides the frame drawn behind a form and the form bases that carry it: skinned, dialog and MDI
 * child. The frame is a child of its form and follows the form's size through an event filter.
 * Each constructor runs its own class's setUp, and the dialog's relies on the frame the skinned
 * base has already made. Later work hangs on the root form's hooks, with FormCreate running once
 * before the first FormShow.
 */
#include "tavro/core/loginstate.h"
#include "tavro/core/rootform.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

namespace tavro::core {

// ---- skin frame

TsuiForm::TsuiForm(QWidget *form) : QFrame(form)
{
    setObjectName(QStringLiteral("suiForm1"));
    BorderColor = QColor(0x7F, 0x7F, 0x7F);
    Color = QColor(0xE7, 0xE7, 0xE7);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Color);
    pal.setColor(QPalette::WindowText, BorderColor);
    setPalette(pal);
    setAutoFillBackground(true);
    // The frame lies under the form's controls and lets clicks through to the form.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(form->rect());
    lower();
    // No layout holds the frame, so watching the form's resize events is what keeps it full size.
    form->installEventFilter(this);
}

bool TsuiForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        lower();
    }
    return QFrame::eventFilter(watched, event);
}

// ---- skinned form

TfrmRootSui::TfrmRootSui(const FormCreateArgs &args) : TfrmRoot(args)
{
    setUp();
}

void TfrmRootSui::setUp()
{
    setMinimumSize(130, 50);
    suiForm1 = new TsuiForm(this);
}

void TfrmRootSui::FormKeyPress(QKeyEvent *) {}

void TfrmRootSui::keyPressEvent(QKeyEvent *event)
{
    FormKeyPress(event);
    // The hook sees the key first, but the base handler runs whatever the hook did with it.
    TfrmRoot::keyPressEvent(event);
}

// ---- dialog

TfrmRootDialog::TfrmRootDialog(const FormCreateArgs &args) : TfrmRootSui(args)
{
    setUp();
}

void TfrmRootDialog::setUp()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    suiForm1->MaximizeButton = false;
    suiForm1->MinimizeButton = false;
}

void TfrmRootDialog::FormShow()
{
    // Centred on the desktop.
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        // move() places the outer frame's corner, hence frameGeometry: an 800x600 frame on a
        // 1920x1040 area at 0,0 lands at 560,220.
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    TfrmRootSui::FormShow();
    suiForm1->setBorderWidth(Login().WindowsXPFlag ? 0 : 2);
}

// ---- MDI child

TfrmRootMDI::TfrmRootMDI(const FormCreateArgs &args) : TfrmRoot(args)
{
    setUp();
}

void TfrmRootMDI::setUp()
{
    setMinimumSize(130, 23);
    suiForm1 = new TsuiForm(this);
    suiForm1->MenuBarHeight = 0;
    suiForm1->UIStyleAutoUpdateSub = true;
    suiBackAction = new QObject(this);
    suiBackAction->setObjectName(QStringLiteral("suiBackAction"));
    suiBackAction->setProperty("IconSize", 22);
}

void TfrmRootMDI::FormCreate()
{
    TfrmRoot::FormCreate();
    // Tabs of the main window's MDI area carry the title themselves.
    QMdiArea *area = nullptr;
    // The nearest MDI area up the parent chain decides; without one the title bar stays visible.
    for (QWidget *p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QMdiArea *>(p);
    suiForm1->setTitleBarVisible(!area || area->viewMode() != QMdiArea::TabbedView);
}

void TfrmRootMDI::FormClose()
{
    TfrmRoot::FormClose();
    // Set from within closeEvent, this makes Qt delete the form once the accepted close ends; a
    // refused close never gets here.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TfrmRootMDI::IniForm()
{
    TfrmRoot::IniForm();
}

} // namespace tavro::core
