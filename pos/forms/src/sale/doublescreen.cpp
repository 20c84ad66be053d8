/*
 * Drives the customer-facing window of the till: a title with a moving subtitle, the four figures
 * of the current sale, a looping film and the pay page of a QR payment. Its looks live in one
 * section of the till's ini file; LoadScreenSettings reads them into the labels, the settings bar
 * edits the labels directly, and SaveScreenSettings writes back what the labels show. Two timers
 * do the running work: tick1 moves the subtitle and starts Timer2 once the sale has figures, and
 * tick2 chooses between pay page, figures and film. Figures and payment data are polled from the
 * shared CurrentSale() and PayValues(), so nothing has to call this window when a sale changes.
 */
#include "tavro/pos/doublescreen.h"

#include "tavro/pos/checkout.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/qrpay.h"
#include "tavro/pos/tillconfig.h"
#include "tavro/pos/sale.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/messages.h"
#include "tavro/platform/numbertext.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QPixmap>
#include <QSignalBlocker>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

// Section that setting() and store() both use, so a key is found again only if it is loaded and
// saved under the same name.
const QString kSection = QStringLiteral("doublescreen");

QString setting(const char *key)
{
    return IniReadString(Till().strIniFile, kSection, QString::fromLatin1(key));
}

void store(const char *key, const QString &value)
{
    IniWriteString(Till().strIniFile, kSection, QString::fromLatin1(key), value);
}

// An integer setting; the form's own value when the key is empty or no number.
int number(const char *key, int fallback)
{
    // toInt reports failure for an empty string as well as for text, so a missing key and a
    // damaged one both give the fallback, while a stored 0 is kept as a real value.
    bool ok = false;
    const int v = setting(key).toInt(&ok);
    return ok ? v : fallback;
}

// Colours are stored as the integer the settings bar writes: red in the low byte.
int colourValue(const QColor &c)
{
    // Orange, 0xFFA500, has red 255, green 165 and blue 0 and is stored as 255 + 165 * 256 =
    // 42495. applyFont takes the number apart in the same order, so the two must change together.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Builds the keys from the prefix: "TopMain" reads TopMainFontName, TopMainFontSize and
// TopMainFontColor. Each key falls back on its own, so a stored size still counts when the family
// is missing.
void applyFont(QLabel *label, const char *prefix, const QFont &fallbackFont, const QColor &fallbackColor)
{
    QFont f = fallbackFont;
    const QString name = setting((QByteArray(prefix) + "FontName").constData());
    if (!name.isEmpty())
        f.setFamily(name);
    f.setPointSize(number((QByteArray(prefix) + "FontSize").constData(), fallbackFont.pointSize()));
    label->setFont(f);
    const int colour = number((QByteArray(prefix) + "FontColor").constData(), colourValue(fallbackColor));
    // The reverse of colourValue: 42495 gives 255 from the low byte, 165 from the next and 0 from
    // the third, which is orange again.
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    // The colour is kept in the style sheet as #rrggbb, and labelColour reads it back from there.
    // A different notation here would make it fall back to blue.
    label->setStyleSheet(QStringLiteral("color: %1").arg(c.name()));
}

QColor labelColour(const QLabel *label)
{
    // Relies on the sheet having the form "color: #0000ff": the seven characters from the first #
    // are the colour. A label without such a sheet counts as blue.
    const QString sheet = label->styleSheet();
    const int at = int(sheet.indexOf(QLatin1Char('#')));
    return at >= 0 ? QColor(sheet.mid(at, 7)) : QColor(Qt::blue);
}

// The colours a colour box offers; a label's own colour that is none of them is added to it.
const std::pair<const char *, QRgb> kColours[] = {
    {"黑色", 0x000000}, {"蓝色", 0x0000FF}, {"红色", 0xFF0000}, {"绿色", 0x008000}, {"黄色", 0xFFFF00}, {"白色", 0xFFFFFF},
    {"紫色", 0x800080}, {"橙色", 0xFFA500}, {"灰色", 0x808080}, {"藏青", 0x000080}, {"褐红", 0x800000}, {"青色", 0x00FFFF},
};

void addColour(QComboBox *box, const QString &name, const QColor &c)
{
    QPixmap swatch(16, 16);
    swatch.fill(c);
    // The colour travels as the item's data. selectColour searches by it and the apply step in
    // fontBoxes reads it, so the visible name is free to be anything.
    box->addItem(QIcon(swatch), name, c);
}

void selectColour(QComboBox *box, const QColor &c)
{
    // A colour outside the fixed list is appended under its #rrggbb name, which makes it the last
    // item, so count() - 1 is its index. Later searches in the same box then find it.
    int at = box->findData(c);
    if (at < 0) {
        addColour(box, c.name(), c);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

} // namespace

// The order of building matters. The caption labels must exist before fontBoxes is given
// captions(), and the labels, boxes, player and film area must all exist before
// LoadScreenSettings, which may start the film at once. Timer1 starts last, when everything tick1
// touches is in place.
TfrmDoubelScreen::TfrmDoubelScreen(QWidget *parent)
    : TfrmRoot(parent)
{
    setObjectName(QStringLiteral("frmDoubelScreen"));
    setWindowTitle(QStringLiteral("双屏显示"));
    // A window of its own, no dialog and no transient of the sale screen: a window manager
    // treats a transient chain as one, so hiding or minimising this one would take the sale
    // screen and the main window with it.
    setWindowFlags(Qt::Window);
    setModal(false);
    // Has to follow setWindowFlags, which replaces the whole set of flags: setTakesKeys reads the
    // current flags and adds the one that refuses the focus.
    setTakesKeys(false);
    auto *layout = new QVBoxLayout(this);
    PanleTop = named<QWidget>(this, "PanleTop");
    auto *top = new QVBoxLayout(PanleTop);
    LabelTop2 = named<QLabel>(PanleTop, "LabelTop2", QStringLiteral("欢迎光临"));
    LabelTop2->setAlignment(Qt::AlignCenter);
    Label2 = named<QLabel>(PanleTop, "Label2", QStringLiteral("~~~~~~~~~~~欢迎光临~~~~~~~~~~~~~~~~"));
    top->addWidget(LabelTop2);
    top->addWidget(Label2);
    layout->addWidget(PanleTop);

    PanleMain = named<QWidget>(this, "PanleMain");
    auto *main = new QGridLayout(PanleMain);
    lblQty = named<QLabel>(PanleMain, "lblQty");
    lblAmount = named<QLabel>(PanleMain, "lblAmount");
    lblReceived = named<QLabel>(PanleMain, "lblReceived");
    lblChange = named<QLabel>(PanleMain, "lblChange");
    int row = 0;
    for (auto [caption, value] : {std::pair{"总数量：", lblQty}, {"总金额：", lblAmount}, {"已收款：", lblReceived}, {"找零额：", lblChange}}) {
        auto *l = new QLabel(QString::fromUtf8(caption), PanleMain);
        // captions() finds these labels by the names lblCaption0 to lblCaption3, so the numbering
        // here and the loop there must agree.
        l->setObjectName(QStringLiteral("lblCaption%1").arg(row));
        QFont big = value->font();
        big.setPointSize(28);
        big.setBold(true);
        value->setFont(big);
        main->addWidget(l, row, 0);
        main->addWidget(value, row++, 1);
    }
    layout->addWidget(PanleMain, 1);

    pnlWXPay = named<QWidget>(this, "pnlWXPay");
    auto *pay = new QGridLayout(pnlWXPay);
    lblPayOrderNo = named<QLabel>(pnlWXPay, "lblPayOrderNo");
    lblPayGoods = named<QLabel>(pnlWXPay, "lblPayGoods");
    lblPayAmount = named<QLabel>(pnlWXPay, "lblPayAmount");
    lblPayPage = named<QLabel>(pnlWXPay, "lblPayPage");
    lblPayGoods->setWordWrap(true);
    lblPayPage->setWordWrap(true);
    row = 0;
    for (auto [caption, value] : {std::pair{"单号：", lblPayOrderNo}, {"商品：", lblPayGoods}, {"金额：", lblPayAmount}}) {
        pay->addWidget(new QLabel(QString::fromUtf8(caption), pnlWXPay), row, 0);
        pay->addWidget(value, row++, 1);
    }
    pay->addWidget(lblPayPage, row, 0, 1, 2);
    // Hidden until tick2 finds a payment to show. It shares the stretch of the window with
    // PanleMain, and tick2 hides one when it shows the other.
    pnlWXPay->hide();
    layout->addWidget(pnlWXPay, 1);

    Panel3 = named<QWidget>(this, "Panel3");
    auto *bar = new QGridLayout(Panel3);
    edtTop = named<QLineEdit>(Panel3, "edtTop");
    edtAcc = named<QLineEdit>(Panel3, "edtAcc");
    // Typing in the bar changes the customer's label at once. The text is kept for the next start
    // only when the settings are saved.
    connect(edtTop, &QLineEdit::textChanged, LabelTop2, &QLabel::setText);
    connect(edtAcc, &QLineEdit::textChanged, Label2, &QLabel::setText);
    topFont = fontBoxes("Top", {LabelTop2});
    accFont = fontBoxes("Acc", {Label2});
    mainFont = fontBoxes("Main", captions());
    // A row per group: its caption, its text (the captions have none: the display modes stand
    // there), its font, size and colour.
    auto *types = new QHBoxLayout;
    const char *typeNames[] = {"只显示收银", "只播放视频", "两者交替自动显示"};
    for (int i = 0; i < 3; ++i) {
        rbShowType[i] = new QRadioButton(QString::fromUtf8(typeNames[i]), Panel3);
        rbShowType[i]->setObjectName(QStringLiteral("rbShowType%1").arg(i));
        types->addWidget(rbShowType[i]);
    }
    int at = 0;
    // The counter moves on in the last column of each row, so the three groups take rows 0 to 2,
    // the check boxes row 3 and the buttons row 4.
    for (auto [caption, boxes] : {std::pair{"主标题设置", &topFont}, {"副标题设置", &accFont}, {"主界面设置", &mainFont}}) {
        bar->addWidget(new QLabel(QString::fromUtf8(caption), Panel3), at, 0);
        if (boxes == &mainFont)
            bar->addLayout(types, at, 1);
        else
            bar->addWidget(boxes == &topFont ? edtTop : edtAcc, at, 1);
        bar->addWidget(boxes->font, at, 2);
        bar->addWidget(boxes->size, at, 3);
        bar->addWidget(boxes->colour, at++, 4);
    }
    auto *checks = new QHBoxLayout;
    chkTopPic = named<QCheckBox>(Panel3, "chkTopPic", QStringLiteral("显示标题背景图"));
    chkMainPic = named<QCheckBox>(Panel3, "chkMainPic", QStringLiteral("显示主界面背景图"));
    chkTopScroll = named<QCheckBox>(Panel3, "chkTopScroll", QStringLiteral("副标题不滚动"));
    for (QCheckBox *c : {chkTopPic, chkMainPic, chkTopScroll})
        checks->addWidget(c);
    checks->addStretch();
    bar->addLayout(checks, at++, 0, 1, 5);
    btnScreen = button(Panel3, "btnScreen", QStringLiteral("双屏显示"), this, [this] { showOnCustomerMonitor(); });
    btnMainPic = button(Panel3, "btnMainPic", QStringLiteral("加载主界面背景图"), this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("加载主界面背景图"), QString(), QStringLiteral("图片(*.jpg *.png *.bmp)"));
        if (file.isEmpty())
            return;
        // Applied and stored at once, apart from the save button. On the next start the stored
        // picture is loaded only if its check box was saved as ticked.
        loadPicture(PanleMain, file);
        store("MainPictruepath", file);
    });
    btnTopPic = button(Panel3, "btnTopPic", QStringLiteral("加载标题面背景图"), this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("加载标题面背景图"), QString(), QStringLiteral("图片(*.jpg *.png *.bmp)"));
        if (file.isEmpty())
            return;
        loadPicture(PanleTop, file);
        store("TopPictruepath", file);
    });
    btnSave = button(Panel3, "btnSave", QStringLiteral("保存设置"), this, &TfrmDoubelScreen::SaveScreenSettings);
    btnMovie = button(Panel3, "btnMovie", QStringLiteral("选择视频播放"), this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择视频播放"), QString(),
                                                          QStringLiteral("视频(*.mp4 *.avi *.mkv *.mov *.wmv *.mpg *.webm *.y4m);;所有文件(*)"));
        if (!file.isEmpty())
            chooseFilm(file);
    });
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnMovie, btnScreen, btnMainPic, btnTopPic, btnSave})
        buttons->addWidget(b);
    bar->addLayout(buttons, at, 0, 1, 5);
    layout->addWidget(Panel3);
    Panel3->hide();

    // The film plays over the main panel, filling it. Debian's Qt tries GStreamer first, whose
    // pipeline needs plugin packages a till does not have; the FFmpeg backend comes with Qt
    // Multimedia itself. Chosen before the first multimedia object of the program.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The film area and its message label are children of PanleMain but are in no layout, so that
    // they can lie over the figures. Their size has to be set by hand, in eventFilter and whenever
    // one of them is shown.
    filmArea = new QVideoWidget(PanleMain);
    filmArea->setObjectName(QStringLiteral("filmArea"));
    filmArea->hide();
    lblFilm = named<QLabel>(PanleMain, "lblFilm");
    lblFilm->setAlignment(Qt::AlignCenter);
    lblFilm->setWordWrap(true);
    lblFilm->hide();
    PanleMain->installEventFilter(this);
    MediaPlayer1 = new QMediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer1->setAudioOutput(new QAudioOutput(this));
    MediaPlayer1->setVideoOutput(filmArea);
    MediaPlayer1->setLoops(QMediaPlayer::Infinite);
    // Errors that the player reports after play() has returned arrive here and end in the same
    // message as a missing file. Without a text from the player the film's path is shown instead.
    connect(MediaPlayer1, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError)
            filmFailed(QStringLiteral("视频无法播放：") + (text.isEmpty() ? m_film : text));
    });

    // Timer1 runs for the window's whole life, while Timer2 is started by tick1. Each start()
    // begins Timer2's interval anew, and tick1 may call it every 300 ms, so Timer2's 200 ms must
    // stay the shorter one or it would be restarted before it could fire.
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TfrmDoubelScreen::tick1);
    Timer2 = new QTimer(this);
    Timer2->setInterval(200);
    connect(Timer2, &QTimer::timeout, this, &TfrmDoubelScreen::tick2);
    resize(FitOnScreen(800, 600));
    LoadScreenSettings();
    Timer1->start();
}

// Finds the captions by name, in the order of the rows. The first one stands for all four when the
// settings are shown or saved, because the boxes give all of them the same font and colour.
QList<QLabel *> TfrmDoubelScreen::captions() const
{
    QList<QLabel *> out;
    for (int i = 0; i < 4; ++i)
        out << PanleMain->findChild<QLabel *>(QStringLiteral("lblCaption%1").arg(i));
    return out;
}

// Makes the font, size and colour boxes of one group and ties them to its labels. Any change in
// one box writes all three values to every label of the group, so the boxes must agree with the
// labels before they are used; LoadScreenSettings sees to that.
TfrmDoubelScreen::FontBoxes TfrmDoubelScreen::fontBoxes(const char *name, const QList<QLabel *> &labels)
{
    FontBoxes b;
    b.font = named<QFontComboBox>(Panel3, (QByteArray("cmb") + name + "Font").constData());
    b.font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    b.font->setMinimumContentsLength(10);
    b.size = named<QSpinBox>(Panel3, (QByteArray("spn") + name + "Size").constData());
    b.size->setRange(6, 96);
    b.colour = named<QComboBox>(Panel3, (QByteArray("cmb") + name + "Color").constData());
    // Filled before the signals are connected below: the first item added becomes the current one
    // and would otherwise already recolour the labels.
    for (const auto &[colourName, rgb] : kColours)
        addColour(b.colour, QString::fromUtf8(colourName), QColor(rgb));
    // Takes the labels and the box pointers by value, since both locals are gone when the signals
    // arrive. All three boxes must therefore be made before this line.
    const auto apply = [labels, b] {
        for (QLabel *l : labels) {
            QFont f = l->font();
            f.setFamily(b.font->currentFont().family());
            f.setPointSize(b.size->value());
            l->setFont(f);
            l->setStyleSheet(QStringLiteral("color: %1").arg(b.colour->currentData().value<QColor>().name()));
        }
    };
    connect(b.font, &QFontComboBox::currentFontChanged, this, apply);
    connect(b.size, &QSpinBox::valueChanged, this, apply);
    connect(b.colour, &QComboBox::currentIndexChanged, this, apply);
    return b;
}

void TfrmDoubelScreen::loadPicture(QWidget *panel, const QString &file)
{
    // A picture that cannot be read leaves the panel as it was.
    if (QPixmap(file).isNull())
        return;
    // The selector names the panel itself, as in #PanleTop, so the picture is not repeated on the
    // labels inside it. border-image with zero borders stretches the picture over the whole panel,
    // whatever its proportions.
    panel->setStyleSheet(QStringLiteral("#%1 { border-image: url(%2) 0 0 0 0 stretch stretch; }").arg(panel->objectName(), file));
}

// Fills the labels first, from the ini file or from the defaults, and then sets the edits and
// boxes from the labels. This way the bar shows what the customer sees even where no key is
// stored.
void TfrmDoubelScreen::LoadScreenSettings()
{
    const QString title = setting("TopMain"), sub = setting("AccMain");
    if (!title.isEmpty())
        LabelTop2->setText(title);
    if (!sub.isEmpty())
        Label2->setText(sub);
    // The defaults build on the label's own font: 32 points bold for the title, 18 for the
    // subtitle and 24 for the captions. Only a missing or unreadable key leaves them in force.
    QFont titleFont = LabelTop2->font();
    titleFont.setPointSize(32);
    titleFont.setBold(true);
    applyFont(LabelTop2, "TopMain", titleFont, Qt::blue);
    QFont subFont = Label2->font();
    subFont.setPointSize(18);
    applyFont(Label2, "AccMain", subFont, Qt::blue);
    for (QLabel *caption : captions()) {
        QFont f = caption->font();
        f.setPointSize(24);
        applyFont(caption, "Main", f, Qt::black);
    }
    edtTop->setText(LabelTop2->text());
    edtAcc->setText(Label2->text());
    // The boxes show what the labels took, without handing it back to them.
    for (auto [boxes, label] : {std::pair{&topFont, LabelTop2}, {&accFont, Label2}, {&mainFont, captions().constFirst()}}) {
        // The blockers last for one turn of the loop. Without them, setting the font box would run
        // the group's apply step while the size and colour boxes still held old values, and the
        // label would lose what was just loaded.
        const QSignalBlocker font(boxes->font), size(boxes->size), colour(boxes->colour);
        boxes->font->setCurrentFont(label->font());
        boxes->size->setValue(label->font().pointSize());
        selectColour(boxes->colour, labelColour(label));
    }
    // Keeps the index inside the three radio buttons: a stored 7 selects 2, a negative number
    // selects 0, and a missing key gives 0.
    rbShowType[qBound(0, number("ShowType", 0), 2)]->setChecked(true);
    // Only an exact "1" ticks a box; a missing key or any other text leaves it clear.
    chkTopPic->setChecked(setting("ShowTopPic") == QLatin1String("1"));
    chkMainPic->setChecked(setting("ShowMainPic") == QLatin1String("1"));
    chkTopScroll->setChecked(setting("TopScroll") == QLatin1String("1"));
    if (chkTopPic->isChecked() && !setting("TopPictruepath").isEmpty())
        loadPicture(PanleTop, setting("TopPictruepath"));
    if (chkMainPic->isChecked() && !setting("MainPictruepath").isEmpty())
        loadPicture(PanleMain, setting("MainPictruepath"));
    for (QLabel *l : {lblQty, lblAmount, lblReceived, lblChange})
        l->clear();
    // Both the film-only and the alternating mode begin with the film. If it cannot be played,
    // playFilm leaves its reason on the screen.
    if (showType() == 1 || showType() == 2)
        playFilm();
}

// Keeps the film and its message as large as the main panel. The event is only watched and goes on
// to the base class, so the panel's own layout still handles it.
bool TfrmDoubelScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanleMain && event->type() == QEvent::Resize) {
        filmArea->setGeometry(PanleMain->rect());
        lblFilm->setGeometry(PanleMain->rect());
    }
    return TfrmRoot::eventFilter(watched, event);
}

void TfrmDoubelScreen::showFigures(bool on)
{
    for (QLabel *caption : captions())
        caption->setVisible(on);
    for (QLabel *l : {lblQty, lblAmount, lblReceived, lblChange})
        l->setVisible(on);
}

// isVisibleTo asks whether the film area would show if its panel did, so the answer does not
// depend on the window itself being hidden at the moment.
bool TfrmDoubelScreen::filmPlaying() const
{
    return filmArea->isVisibleTo(PanleMain) && MediaPlayer1->playbackState() == QMediaPlayer::PlayingState;
}

// Starts the stored film and returns whether it was started or is already running. A true result
// does not prove that it can be decoded; such errors come later through errorOccurred.
bool TfrmDoubelScreen::playFilm()
{
    // The figures go before the checks, so that a message about a missing film does not stand on
    // top of them.
    showFigures(false);
    const QString file = setting("Moviepath");
    if (file.isEmpty()) {
        filmFailed(QStringLiteral("未选择视频文件，请在“选择视频播放”中选择。"));
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        filmFailed(QStringLiteral("视频文件不存在：") + file);
        return false;
    }
    // A call for the film that is already running changes nothing, so it does not jump back to its
    // beginning. The path must match too, because a new choice has to replace the old film.
    if (filmPlaying() && m_film == file)
        return true;
    lblFilm->hide();
    PanleTop->hide();
    filmArea->setGeometry(PanleMain->rect());
    filmArea->show();
    filmArea->raise();
    m_film = file;
    MediaPlayer1->stop();
    MediaPlayer1->setSource(QUrl::fromLocalFile(file));
    MediaPlayer1->play();
    return true;
}

// Stops the film and lets go of its file. It brings back neither the title nor the figures, both
// of which playFilm hid; a caller that wants them shows them itself, as tick2 does.
void TfrmDoubelScreen::closeFilm()
{
    MediaPlayer1->stop();
    MediaPlayer1->setSource(QUrl());
    m_film.clear();
    filmArea->hide();
    lblFilm->hide();
}

// Common end for a film that is not chosen, not found or not playable. Clearing m_film and hiding
// the area means that a later playFilm tries again from the start.
void TfrmDoubelScreen::filmFailed(const QString &why)
{
    // No film: the title comes back and the film area says what is wrong.
    MediaPlayer1->stop();
    m_film.clear();
    filmArea->hide();
    PanleTop->show();
    lblFilm->setText(why);
    lblFilm->setGeometry(PanleMain->rect());
    lblFilm->show();
    lblFilm->raise();
}

// The path is stored first because playFilm reads it from the ini file. Closing the old film makes
// the new one load even if the same path was chosen again, for example after the file was
// replaced.
void TfrmDoubelScreen::chooseFilm(const QString &file)
{
    store("Moviepath", file);
    closeFilm();
    playFilm();
}

// Reads the labels, not the boxes, so what is saved is what is on display. The film and picture
// paths are missing here because they are stored when they are chosen.
void TfrmDoubelScreen::SaveScreenSettings()
{
    store("TopMain", LabelTop2->text());
    store("TopMainFontName", LabelTop2->font().family());
    store("TopMainFontSize", QString::number(LabelTop2->font().pointSize()));
    store("TopMainFontColor", QString::number(colourValue(labelColour(LabelTop2))));
    store("AccMain", Label2->text());
    store("AccMainFontName", Label2->font().family());
    store("AccMainFontSize", QString::number(Label2->font().pointSize()));
    store("AccMainFontColor", QString::number(colourValue(labelColour(Label2))));
    const QLabel *caption = captions().constFirst();
    store("MainFontName", caption->font().family());
    store("MainFontSize", QString::number(caption->font().pointSize()));
    store("MainFontColor", QString::number(colourValue(labelColour(caption))));
    store("ShowType", QString::number(showType()));
    store("ShowTopPic", chkTopPic->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    store("ShowMainPic", chkMainPic->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    store("TopScroll", chkTopScroll->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Switches the window between one that only shows and one that can be typed in. openSettings turns
// it on and closeSettings turns it off again.
void TfrmDoubelScreen::setTakesKeys(bool on)
{
    // Both the Qt and the window-manager side: shown without activation, and a window the
    // window manager never gives the input focus to.
    setAttribute(Qt::WA_ShowWithoutActivating, !on);
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !on);
    // setWindowFlags would hide a visible window. This call changes only the widget's own record,
    // so the flags are also handed to the native window below, if there is one yet.
    overrideWindowFlags(flags);
    if (QWindow *w = windowHandle())
        w->setFlags(flags);
}

// Turns the customer's window into the settings window. The keys are allowed before it is shown
// and activated, since a window that refuses the focus could not take the cursor for edtTop.
void TfrmDoubelScreen::openSettings()
{
    // The sale screen runs modally; the settings take the cashier's keys over it as a modal
    // window of their own, for as long as they are open. Modality changes while hidden.
    hide();
    setWindowModality(Qt::ApplicationModal);
    Panel3->show();
    setTakesKeys(true);
    showNormal();
    raise();
    activateWindow();
    edtTop->setFocus();
    edtTop->selectAll();
}

// Undoes openSettings: the window is hidden while its modality and flags change, and is then shown
// again without taking keys. With a single monitor showForCustomer leaves it hidden. The signal
// comes last, when the window no longer holds the keyboard.
void TfrmDoubelScreen::closeSettings()
{
    Panel3->hide();
    hide();
    setWindowModality(Qt::NonModal);
    setTakesKeys(false);
    showForCustomer();
    emit settingsLeft();
}

void TfrmDoubelScreen::showForCustomer()
{
    // With a single monitor the window would lie over the cashier's own screen, so it is hidden
    // instead.
    if (QGuiApplication::screens().size() < 2) {
        hide();
        return;
    }
    showNormal();
    raise();
}

// Looks through the program's top-level windows, so no global pointer has to be kept. A window
// that was closed but still exists is passed over through m_open, and the result is null when none
// is open.
TfrmDoubelScreen *TfrmDoubelScreen::current()
{
    TfrmDoubelScreen *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *screen = qobject_cast<TfrmDoubelScreen *>(w); screen && screen->m_open)
            found = screen;
    }
    return found;
}

void TfrmDoubelScreen::closeEvent(QCloseEvent *event)
{
    // The base class decides first. If it refuses the close, the window stays and must still be
    // found by current().
    TfrmRoot::closeEvent(event);
    if (event->isAccepted())
        m_open = false;
}

void TfrmDoubelScreen::keyPressEvent(QKeyEvent *event)
{
    // Esc leaves the settings; the screen itself stays for the customer.
    if (event->key() == Qt::Key_Escape) {
        // Returns without asking the base class, so Esc leads to closeSettings alone.
        closeSettings();
        event->accept();
        return;
    }
    TfrmRoot::keyPressEvent(event);
}

// Gives 0 for the till only, 1 for the film only and 2 for both in turn, the same numbers as are
// stored under ShowType. No checked button counts as 0.
int TfrmDoubelScreen::showType() const
{
    for (int i = 0; i < 3; ++i) {
        if (rbShowType[i]->isChecked())
            return i;
    }
    return 0;
}

// Moves the window to the last screen in Qt's list, which is taken to be the customer's. Returns
// false, after a hint to the cashier, if there is only one.
bool TfrmDoubelScreen::showOnCustomerMonitor()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> monitors;
    for (QScreen *s : screens)
        monitors << s->geometry();
    if (screens.size() < 2)
        return moveToLastScreen(monitors);
    // A monitor of its own X screen is reached by moving the window to that screen first; a
    // window manager maps a window moved there only when it is shown anew.
    const bool shown = isVisible();
    if (shown)
        hide();
    // Asking for the id makes Qt create the native window. Before that windowHandle() may be null
    // and the screen could not be set.
    winId();
    if (QWindow *w = windowHandle())
        w->setScreen(screens.constLast());
    const bool moved = moveToLastScreen(monitors);
    if (shown) {
        show();
        raise();
    }
    return moved;
}

bool TfrmDoubelScreen::moveToLastScreen(const QList<QRect> &monitors)
{
    if (monitors.size() < 2) {
        ShowHintBox(QStringLiteral("您只有一个显示器，无法双屏显示！"));
        return false;
    }
    // The window takes the full rectangle of the last monitor. With monitors at (0,0) 1920x1080
    // and (1920,0) 1280x1024 it moves to x 1920 and becomes 1280x1024.
    setGeometry(monitors.constLast());
    Panel3->hide();
    return true;
}

// Moves the subtitle one step and wakes Timer2 when there is something to show. It keeps polling
// during a sale and between sales, so it must stay cheap.
void TfrmDoubelScreen::tick1()
{
    if (!chkTopScroll->isChecked()) {
        QPoint p = Label2->pos();
        const int wrapAt = QGuiApplication::screens().isEmpty() ? PanleTop->width() - 100 : QGuiApplication::screens().constLast()->geometry().width() - 100;
        // Ten pixels to the left each tick, until the label is at or past the left edge. On a
        // screen 1024 wide it starts at 924, reaches 4 after 92 ticks, goes to -6 and then jumps
        // back to 924.
        p.setX(p.x() > 0 ? p.x() - 10 : wrapAt);
        Label2->move(p);
    }
    const SaleValues &sv = CurrentSale();
    if (showType() != 1 && (sv.fltScreenQty != 0 || sv.fltScreenAmount != 0 || sv.fltScreenReceived != 0 || sv.fltScreenChange != 0))
        Timer2->start();
}

// Decides in a fixed order: a new payment first, then a payment still open, then the figures or
// the film. Each early return keeps the later steps from covering what is shown.
void TfrmDoubelScreen::tick2()
{
    const SaleValues &sv = CurrentSale();
    PayHandOver &hand = PayValues();
    if (Options().intWXBarShow == 0 && !hand.strPayOrderNo.isEmpty() && !hand.strPayGoods.isEmpty()) {
        // The pay page of a QR payment takes the screen until the payment dialog closes.
        PanleMain->hide();
        pnlWXPay->show();
        lblPayOrderNo->setText(hand.strPayOrderNo);
        lblPayGoods->setText(hand.strPayGoods);
        // Kind 1 carries its amount in hundredths, the others in whole units: "1250" is shown as
        // 12.50 for kind 1 and as 1250 otherwise.
        const double yuan = hand.intScreenPayKind == 1 ? hand.strPayAmount.toDouble() / 100 : hand.strPayAmount.toDouble();
        lblPayAmount->setText(MoneyText(yuan));
        // The customer sees the code the pay page shows; the address itself carries the
        // merchant's key and is never shown.
        QString why;
        const QByteArray code = FetchPayCode(BuildPayUrl(QStringLiteral("0"), hand.intScreenPayKind != 2), &why);
        // Both the fetch and the decoding can fail. With no picture the label shows the reason, or
        // a general text if the fetch gave none, so the customer does not look at an old code.
        QPixmap picture;
        if (!code.isEmpty() && picture.loadFromData(code))
            lblPayPage->setPixmap(picture.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            lblPayPage->setText(QStringLiteral("未取得二维码：") + (why.isEmpty() ? QStringLiteral("图片无法显示") : why));
        // Emptying these two marks the payment as taken over. The next tick then does not fetch
        // the code again but stops at the check of the payment kind below.
        hand.strPayOrderNo.clear();
        hand.strPayGoods.clear();
        return;
    }
    // The pay page stays up while the kind is still 1 or 2, even though the order number has
    // already been used.
    if (hand.intScreenPayKind == 1 || hand.intScreenPayKind == 2)
        return;
    pnlWXPay->hide();
    PanleMain->show();
    // In film-only mode the main panel is back at this point, and the film inside it needs nothing
    // more.
    if (showType() == 1)
        return;
    const bool figures = sv.fltScreenQty != 0 || sv.fltScreenAmount != 0 || sv.fltScreenReceived != 0 || sv.fltScreenChange != 0;
    if (figures) {
        lblQty->setText(numberToText(sv.fltScreenQty));
        lblAmount->setText(numberToText(sv.fltScreenAmount));
        lblReceived->setText(numberToText(sv.fltScreenReceived));
        lblChange->setText(numberToText(sv.fltScreenChange));
        // Only the alternating mode has to clear the film away. playFilm hid the title and the
        // figures, so both are brought back here.
        if (showType() == 2) {
            PanleTop->show();
            closeFilm();
            showFigures(true);
        }
    } else {
        for (QLabel *l : {lblQty, lblAmount, lblReceived, lblChange})
            l->clear();
        if (showType() == 2) {
            // With all four figures at zero the film takes over and this timer rests. tick1 starts
            // it again as soon as one figure is no longer zero.
            playFilm();
            Timer2->stop();
        }
    }
}

} // namespace tavro::pos

#include "tavro/pos/moc_doublescreen.cpp"
