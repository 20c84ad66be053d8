#pragma once

// The second screen facing the customer: a title, a scrolling sub-title, the running figures of
// the sale (quantity, amount, tendered, change) polled from the current-sale values, and a film
// played round and round while no sale is rung up. Its settings live in QTSet.ini [doublescreen].

#include "tavro/pos/posforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

class QMediaPlayer;
class QAudioOutput;
class QVideoWidget;

namespace tavro::pos {

class TfrmDoubelScreen : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmDoubelScreen(QWidget *parent = nullptr);
    QWidget *PanleTop = nullptr, *PanleMain = nullptr, *Panel3 = nullptr, *pnlWXPay = nullptr;
    QLabel *lblPayOrderNo = nullptr, *lblPayGoods = nullptr, *lblPayAmount = nullptr, *lblPayPage = nullptr;
    QLabel *LabelTop2 = nullptr, *Label2 = nullptr;
    QLabel *lblQty = nullptr, *lblAmount = nullptr, *lblReceived = nullptr, *lblChange = nullptr;
    QLineEdit *edtTop = nullptr, *edtAcc = nullptr;
    // The font, size and colour boxes of one group of labels of the settings bar; a change
    // applies to the group's labels at once, and "保存设置" keeps what the labels show.
    struct FontBoxes {
        QFontComboBox *font = nullptr;
        QSpinBox *size = nullptr;
        QComboBox *colour = nullptr;
    };
    FontBoxes topFont, accFont, mainFont;   // the title, the sub-title, the four captions
    QRadioButton *rbShowType[3] = {};
    QCheckBox *chkTopPic = nullptr, *chkMainPic = nullptr, *chkTopScroll = nullptr;
    QPushButton *btnScreen = nullptr, *btnMainPic = nullptr, *btnTopPic = nullptr, *btnSave = nullptr, *btnMovie = nullptr;
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;
    // The film: its player, the area it plays in over the main panel, and the line that says why
    // no film plays when its file is missing or cannot be played.
    QMediaPlayer *MediaPlayer1 = nullptr;
    QVideoWidget *filmArea = nullptr;
    QLabel *lblFilm = nullptr;

    void LoadScreenSettings();
    void SaveScreenSettings();
    // "双屏显示": onto the last of the monitors given; false (after the hint) with only one.
    bool moveToLastScreen(const QList<QRect> &monitors);
    // "双屏显示": onto the machine's last monitor (the customer's), settings bar hidden; the hint
    // on a machine with one monitor.
    bool showOnCustomerMonitor();
    int showType() const;
    void tick1();
    void tick2();
    // "选择视频播放" after the file is chosen: plays it and keeps it as Moviepath.
    void chooseFilm(const QString &file);
    // Plays the film of Moviepath over the main panel (the title and the figures give way), round
    // and round; false when there is none to play: the title stays and lblFilm says why.
    bool playFilm();
    void closeFilm();
    bool filmPlaying() const;
    // The customer screen shows without taking the keyboard from the sale. Its settings bar is
    // opened by a key of the sale screen's; then, and only then, the screen takes keys, and Esc
    // hides the bar and hands the keyboard back (settingsLeft).
    void openSettings();
    void closeSettings();
    // Shown for the customer: on the customer's monitor as it is; a machine with one monitor has
    // the sale screen on it, so there the screen waits hidden (never minimised: a window manager
    // may take other windows down with a minimised one) and never covers the sale or takes its
    // keys; its settings bring it up while they are open.
    void showForCustomer();
    // The customer screen the sale screen opened (Ctrl+D) and nobody has closed; none: nullptr.
    static TfrmDoubelScreen *current();

signals:
    void settingsLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    FontBoxes fontBoxes(const char *name, const QList<QLabel *> &labels);
    QList<QLabel *> captions() const;
    void loadPicture(QWidget *panel, const QString &file);
    void showFigures(bool on);
    void filmFailed(const QString &why);
    void setTakesKeys(bool on);
    QString m_film;      // the file the player has open
    bool m_open = true;  // false once closed (gone at the next turn of the event loop)
};

} // namespace tavro::pos
