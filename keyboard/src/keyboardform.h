#pragma once

// Tappora's one window ("Form1"): a full keyboard with an extended-key block, or a compact numeric
// pad; latching Shift, Alt, Ctrl and Win keys; a function-key mode for the top row; a tray icon.
// It never takes the focus: every key goes to the window that was in front before the touch.

#include "keysender.h"

#include <QFrame>
#include <QHash>
#include <QLocalServer>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace tavro::keyboard {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // sender: where the keys go (XTest when null and an X display is there). settings: where the
    // layout and position are kept.
    explicit TForm1(std::unique_ptr<KeySender> sender = {}, QSettings *settings = nullptr, QWidget *parent = nullptr);
    ~TForm1() override;

    // The layouts' sizes as designed; on a screen narrower than the full keyboard every key is
    // drawn smaller by one factor, so that all of them stay on the screen.
    static constexpr int FullWidth = 857, FullHeight = 245, PadWidth = 291, PadHeight = 197;
    QSize fullSize() const;
    QSize padSize() const;

    bool NumKeyMode = false;
    bool CapsOn = false;
    int ShiftLatch = -1, AltLatch = -1, CtrlLatch = -1, WinLatch = -1, FKeyMode = -1;
    int ExtPanelWidth = 144;
    bool ExtPanelHidden = false;
    QFrame *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr;

    // The first key of that caption on the shown layout (tests, and the layout's own wiring).
    QPushButton *key(const QString &objectName) const;
    // Key handlers.
    void SpeedBtnKeyClick(int tag);
    void ExtendKeyClick(int tag);
    void FKeyClick();
    void CapsClick();
    void NumClick();
    void KexClick();
    void ReleaseModifiers();
    void ReleaseWinKeys();
    // Shows the window (tray "显示", a second start of the program, the till's keyboard button).
    void showKeyboard();
    // Ends the program (the tray's "关闭", or "quit" from the till that started it).
    void quit();
    // Listens for "show" from another start of the program and "quit" from the till; false when
    // one is already running.
    bool listen(const QString &name);
    void placeAtStart(const QRect &workArea);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPushButton *addKey(QWidget *panel, const QString &name, const QString &caption, int tag, int x, int y, int w = 48, int h = 48);
    void buildFull();
    void buildPad();
    void fitScreen();
    void SetLetterCase(bool upper);
    void SetTopRowCaptions(bool shifted);
    void setLatchColour(const QStringList &names, bool on);
    void tap(int vk);

    std::unique_ptr<KeySender> m_sender;
    QSettings *m_settings = nullptr;
    std::unique_ptr<QSettings> m_ownSettings;
    QTimer m_targetPoll;
    QSystemTrayIcon *m_tray = nullptr;
    QLocalServer m_server;
    QList<QPushButton *> m_letters;
    QHash<QString, QString> m_topPlain, m_topShifted;
    bool m_firstShow = true;
    double m_scale = 1.0;
    bool m_quitting = false;
};

} // namespace tavro::keyboard
