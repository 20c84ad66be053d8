/*
 * Builds the till's settings dialog, which moves device and receipt options between its widgets
 * and the till's ini file. Showing it checks the cashier's right and then loads the widgets; OK
 * writes them back and sets up the customer display again. The two test buttons save through the
 * same method before they try the device, so a test keeps the settings even if the dialog is then
 * cancelled. Loading and saving must agree on section, key and value format, and several values
 * are list positions, so the order of those lists is part of the stored format.
 */
#include "tavro/pos/settingsforms.h"

#include "tavro/pos/devices.h"
#include "tavro/pos/posdata.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPrinterInfo>
#include <QTableView>
#include <QVBoxLayout>

namespace tavro::pos {

using namespace tavro::formbuild;

namespace {

const QString kHardware = QStringLiteral("HardWareSet");
const QString kOptions = QStringLiteral("Options");

// Values come back as plain text; load() does the conversion and picks a fallback for text it
// doesn't know.
QString readIni(const QString &section, const char *key)
{
    return IniReadString(Till().strIniFile, section, QString::fromLatin1(key));
}

void writeIni(const QString &section, const char *key, const QString &value)
{
    IniWriteString(Till().strIniFile, section, QString::fromLatin1(key), value);
}

// Adding items to an empty box selects the first one, so a new box with items starts at index 0.
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items, bool editable = false)
{
    auto *c = named<QComboBox>(parent, name);
    c->addItems(items);
    c->setEditable(editable);
    return c;
}

// Selects the item with that text; another text selects nothing (or stands as typed text).
void showText(QComboBox *c, const QString &text)
{
    // The match is exact and case-sensitive: "com1" doesn't find "Com1" and gives -1.
    const int at = c->findText(text);
    if (c->isEditable()) {
        // The index goes first because setting it also changes the edit text. In the other order a
        // port outside the list would be wiped by index -1.
        c->setCurrentIndex(at);
        c->setEditText(text);
    } else {
        c->setCurrentIndex(at);
    }
}

// The position is what CashBoxPort stores (0, 1 or 2) and what picks the command list in
// fillCommands(), so new entries belong at the end.
const QStringList kBoxConnections{QStringLiteral("接票据打印机"), QStringLiteral("接钱箱卡"), QStringLiteral("接顾客显示屏")};

} // namespace

TfrmQTSystemSet::TfrmQTSystemSet(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmQTSystemSet"));
    setWindowTitle(QStringLiteral("参数设置"));
    auto *layout = new QVBoxLayout(this);

    auto *devices = new QGroupBox(QStringLiteral("外部接口设置"), this);
    auto *dg = new QGridLayout(devices);
    suiChkPrinter = named<QCheckBox>(devices, "suiChkPrinter", QStringLiteral("有无票据打印机"));
    // Editable, so a port outside this list can be typed; load() adds the machine's printers to
    // it.
    suiCmbPrintPort = combo(devices, "suiCmbPrintPort",
                            {QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"),
                             QStringLiteral("Com4"), QStringLiteral("LPT3")},
                            true);
    // This box and the paper box below are stored as "0" or "1" by position, so their items can be
    // reworded but not reordered.
    suiCmbPrintType = combo(devices, "suiCmbPrintType", {QStringLiteral("系统默认模式"), QStringLiteral("自定义打印模式")});
    suiCmbPageType = combo(devices, "suiCmbPageType", {QStringLiteral("宽度75mm"), QStringLiteral("宽度57mm")});
    suiChkScreen = named<QCheckBox>(devices, "suiChkScreen", QStringLiteral("有无顾客显示屏"));
    suiCmbScreenType = combo(devices, "suiCmbScreenType",
                             {QStringLiteral("LED11"), QStringLiteral("LED12"), QStringLiteral("MBI-1828单行"), QStringLiteral("DIY-PDLED8"),
                              QStringLiteral("DIY-PDVFD8CV"), QStringLiteral("LCD-DSP430"), QStringLiteral("LCD-DSP440"), QStringLiteral("IC-851A"),
                              QStringLiteral("IC-851B")});
    suiCmbScreenPort = combo(devices, "suiCmbScreenPort", {QStringLiteral("Com1"), QStringLiteral("Com2"), QStringLiteral("Com3"), QStringLiteral("Com4")});
    suiChkCashBox = named<QCheckBox>(devices, "suiChkCashBox", QStringLiteral("有无钱箱"));
    suiCmbBoxPort = combo(devices, "suiCmbBoxPort", kBoxConnections);
    suiCmbBoxCommand = combo(devices, "suiCmbBoxCommand", {}, true);
    btnTestScreen = button(devices, "btnTestScreen", QStringLiteral("测试"), this, &TfrmQTSystemSet::testScreen);
    btnTestBox = button(devices, "btnTestBox", QStringLiteral("测试"), this, &TfrmQTSystemSet::testCashBox);
    int row = 0;
    // Lays out one device per grid row: the check box in column 0, then a caption and a box for
    // each pair, then the optional button. The display's two pairs fill columns 1 to 4, which puts
    // its test button in column 5.
    const auto line = [&](QWidget *check, std::initializer_list<std::pair<const char *, QWidget *>> boxes, QWidget *extra = nullptr) {
        dg->addWidget(check, row, 0);
        int col = 1;
        for (const auto &[caption, box] : boxes) {
            dg->addWidget(new QLabel(QString::fromUtf8(caption), devices), row, col++);
            dg->addWidget(box, row, col++);
        }
        if (extra)
            dg->addWidget(extra, row, col);
        ++row;
    };
    line(suiChkPrinter, {{"连接端口", suiCmbPrintPort}, {"打印模式", suiCmbPrintType}, {"纸张类型", suiCmbPageType}});
    line(suiChkScreen, {{"显屏类型", suiCmbScreenType}, {"输出端口", suiCmbScreenPort}}, btnTestScreen);
    line(suiChkCashBox, {{"钱箱接口", suiCmbBoxPort}, {"钱箱指令", suiCmbBoxCommand}}, btnTestBox);
    layout->addWidget(devices);

    auto *print = new QGroupBox(QStringLiteral("打印选项"), this);
    auto *pg = new QGridLayout(print);
    suidbHeader = named<QLineEdit>(print, "suidbHeader");
    suidbHeaderExplain = named<QLineEdit>(print, "suidbHeaderExplain");
    suidbFooter = named<QLineEdit>(print, "suidbFooter");
    suidbFooterExplain = named<QLineEdit>(print, "suidbFooterExplain");
    // Stored by its text, not its position: after a rewording, values already saved no longer
    // match and load() falls back to the first item.
    suidbPrintContent = combo(print, "suidbPrintContent",
                              {QStringLiteral("品名+数量+单价+金额"), QStringLiteral("代码+数量+单价+金额"), QStringLiteral("条码+数量+单价+金额")});
    // Stored by position, 0 to 2; load() checks against that range, so a further item needs a new
    // upper limit there.
    suirdbWXBarShow = combo(print, "suirdbWXBarShow", {QStringLiteral("双屏显示或广告机"), QStringLiteral("小票打印"), QStringLiteral("电脑展示")});
    // The second group has a grid of its own, so its rows count from 0 again.
    row = 0;
    for (auto [caption, w] : {std::pair<const char *, QWidget *>{"报表标题", suidbHeader}, {"附属说明", suidbHeaderExplain}, {"报表脚注", suidbFooter},
                              {"附属脚注", suidbFooterExplain}, {"小票内容", suidbPrintContent}, {"微信支付二维码展示方式", suirdbWXBarShow}}) {
        pg->addWidget(new QLabel(QString::fromUtf8(caption), print), row, 0);
        // Spans columns 1 to 4, which lines the fields up with the five check boxes placed below
        // in columns 0 to 4.
        pg->addWidget(w, row++, 1, 1, 4);
    }
    suidbPrintDiscount = named<QCheckBox>(print, "suidbPrintDiscount", QStringLiteral("打印折扣"));
    suidbPrintVIPCards = named<QCheckBox>(print, "suidbPrintVIPCards", QStringLiteral("打印会员卡号"));
    suidbPrintOrderNo = named<QCheckBox>(print, "suidbPrintOrderNo", QStringLiteral("打印流水号"));
    suidbPrintDiscAmount = named<QCheckBox>(print, "suidbPrintDiscAmount", QStringLiteral("打印优惠金额"));
    suidbPrintPosEmployee = named<QCheckBox>(print, "suidbPrintPosEmployee", QStringLiteral("打印导购员"));
    int col = 0;
    for (QCheckBox *c : {suidbPrintDiscount, suidbPrintVIPCards, suidbPrintOrderNo, suidbPrintDiscAmount, suidbPrintPosEmployee})
        pg->addWidget(c, row, col++);
    layout->addWidget(print);

    // The display is set up again after the save, so that it follows the new settings. The close
    // stands outside the guarded block and doesn't depend on its result.
    btnOK = button(this, "btnOK", QStringLiteral("确 定"), this, [this] {
        RunGuarded([this] {
            SaveTillSettings();
            InitCustomerDisplay();
        });
        close();
    });
    // The key editor lives on the stack, which works because ShowModal() holds this function until
    // the editor is done. It saves to the database by itself, independently of OK here.
    btnKeys = button(this, "btnKeys", QStringLiteral("自定义按键"), this, [this] {
        TfrmFunKeySet keys(this);
        ShowModal(&keys);
    });
    auto *cancel = button(this, "btnCancel", QStringLiteral("取 消"), this, [this] { close(); });
    layout->addLayout(buttonRow({btnKeys, btnOK, cancel}));
    // Tab reaches the buttons in the order they are shown.
    setTabOrder(btnKeys, btnOK);
    setTabOrder(btnOK, cancel);

    // Connected last, so filling the boxes above doesn't set off these slots during construction.
    for (QCheckBox *c : {suiChkPrinter, suiChkScreen, suiChkCashBox})
        connect(c, &QCheckBox::toggled, this, &TfrmQTSystemSet::enableDevices);
    connect(suiCmbBoxPort, &QComboBox::currentIndexChanged, this, &TfrmQTSystemSet::fillCommands);
}

// The right is checked at each show. A refusal queues the close, so it runs from the event loop
// after the show event has finished, and returns before any setting is loaded.
void TfrmQTSystemSet::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    if (!CashierMay(RightSettings, QStringLiteral("对不起，您没有权限使用该功能, 请与后台管理员联系！"))) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    load();
}

void TfrmQTSystemSet::load()
{
    suidbHeader->setText(readIni(kOptions, "Header"));
    suidbHeaderExplain->setText(readIni(kOptions, "HeaderExplain"));
    suidbFooter->setText(readIni(kOptions, "Footer"));
    suidbFooterExplain->setText(readIni(kOptions, "FooterExplain"));
    bool ok = false;
    const int wx = readIni(kOptions, "wxbarshow").toInt(&ok);
    // Text that isn't a number, or a number outside 0 to 2, selects the first item: "3" and "abc"
    // both give 0.
    suirdbWXBarShow->setCurrentIndex(ok && wx >= 0 && wx <= 2 ? wx : 0);
    // An unknown text gives -1 from findText(), which qMax() raises to the first item.
    suidbPrintContent->setCurrentIndex(qMax(0, suidbPrintContent->findText(readIni(kOptions, "PrintContent"))));
    suiChkPrinter->setChecked(readIni(kHardware, "HavePrinter") == QLatin1String("Y"));
    // The printers of the machine join the port list as "USB|" entries.
    for (const QString &name : QPrinterInfo::availablePrinterNames()) {
        // The dialog can be shown more than once and the box keeps its items, so without this test
        // each load would add the same printers again.
        if (suiCmbPrintPort->findText(QStringLiteral("USB|") + name) < 0)
            suiCmbPrintPort->addItem(QStringLiteral("USB|") + name);
    }
    showText(suiCmbPrintPort, readIni(kHardware, "PrintPort"));
    // Anything but exactly "1", including an empty value, means the first item; the paper type
    // below follows the same rule.
    suiCmbPrintType->setCurrentIndex(readIni(kHardware, "PrintModel") == QLatin1String("1") ? 1 : 0);
    suiCmbPageType->setCurrentIndex(readIni(kHardware, "PaperType") == QLatin1String("1") ? 1 : 0);
    suiChkScreen->setChecked(readIni(kHardware, "HaveScreen") == QLatin1String("Y"));
    showText(suiCmbScreenType, readIni(kHardware, "ScreenType"));
    showText(suiCmbScreenPort, readIni(kHardware, "ScreenPort"));
    suiChkCashBox->setChecked(readIni(kHardware, "HaveCashBox") == QLatin1String("Y"));
    const QString boxPort = readIni(kHardware, "CashBoxPort");
    suiCmbBoxPort->setCurrentIndex(boxPort == QLatin1String("1") ? 1 : boxPort == QLatin1String("2") ? 2 : 0);
    // Called directly because the index signal fires only on a change: a stored port 0 on a box
    // already at 0 would leave the commands unfilled. It must come before the next line, since
    // filling resets the command text.
    fillCommands();
    suiCmbBoxCommand->setEditText(readIni(kHardware, "CashBoxCommand"));
    suidbPrintDiscount->setChecked(readIni(kOptions, "PrintDiscount") == QLatin1String("1"));
    suidbPrintVIPCards->setChecked(readIni(kOptions, "PrintCardNo") == QLatin1String("1"));
    suidbPrintOrderNo->setChecked(readIni(kOptions, "PrintOrderNo") == QLatin1String("1"));
    suidbPrintDiscAmount->setChecked(readIni(kOptions, "PrintDisAmount") == QLatin1String("1"));
    suidbPrintPosEmployee->setChecked(readIni(kOptions, "PrintPOSEmployee") == QLatin1String("1"));
    // The check boxes signal only when their state changes, so a box that was already in its
    // stored state still needs this call to set its fields.
    enableDevices();
}

// Offers the commands that go with the chosen cash box connection. When the user changes the
// connection, a command typed before is replaced by the first preset of the new list.
void TfrmQTSystemSet::fillCommands()
{
    // One list per entry of kBoxConnections, in the same order: index 1 offers "Open1.com" to
    // "Open4.com", index 2 just "2+77".
    static const QList<QStringList> presets{
        {QStringLiteral("27+112+0+50+250"), QStringLiteral("27+112+0+60+255"), QStringLiteral("27+112+07"), QStringLiteral("2+77"),
         QStringLiteral("27+112+0+100+100")},
        {QStringLiteral("Open1.com"), QStringLiteral("Open2.com"), QStringLiteral("Open3.com"), QStringLiteral("Open4.com")},
        {QStringLiteral("2+77")},
    };
    suiCmbBoxCommand->clear();
    // With nothing selected the index is -1, and qMax() then takes the first list.
    suiCmbBoxCommand->addItems(presets.value(qMax(0, suiCmbBoxPort->currentIndex())));
    suiCmbBoxCommand->setCurrentIndex(0);
}

// Greys out the fields of a device that is switched off. They keep their contents, and
// SaveTillSettings() still writes them, so switching the device on again brings the old choices
// back.
void TfrmQTSystemSet::enableDevices()
{
    for (QWidget *w : {static_cast<QWidget *>(suiCmbPrintPort), static_cast<QWidget *>(suiCmbPrintType), static_cast<QWidget *>(suiCmbPageType)})
        w->setEnabled(suiChkPrinter->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(suiCmbScreenType), static_cast<QWidget *>(suiCmbScreenPort)})
        w->setEnabled(suiChkScreen->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(suiCmbBoxPort), static_cast<QWidget *>(suiCmbBoxCommand)})
        w->setEnabled(suiChkCashBox->isChecked());
}

void TfrmQTSystemSet::SaveTillSettings()
{
    // Two spellings are in use: device switches are "Y" or "N", print options "1" or "0". load()
    // compares for exactly "Y" or "1", so a mixed-up helper would read back as off.
    const auto yn = [](QCheckBox *c) { return c->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"); };
    const auto flag = [](QCheckBox *c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    writeIni(kOptions, "Header", suidbHeader->text());
    writeIni(kOptions, "HeaderExplain", suidbHeaderExplain->text());
    writeIni(kOptions, "Footer", suidbFooter->text());
    writeIni(kOptions, "FooterExplain", suidbFooterExplain->text());
    writeIni(kOptions, "PrintContent", suidbPrintContent->currentText());
    writeIni(kOptions, "wxbarshow", QString::number(suirdbWXBarShow->currentIndex()));
    writeIni(kHardware, "PrintPort", suiCmbPrintPort->currentText());
    writeIni(kHardware, "ScreenType", suiCmbScreenType->currentText());
    writeIni(kHardware, "ScreenPort", suiCmbScreenPort->currentText());
    // For an editable box currentText() is the text in its edit field, so a typed command or
    // printer port is saved as well as a listed one.
    writeIni(kHardware, "CashBoxCommand", suiCmbBoxCommand->currentText());
    writeIni(kHardware, "HavePrinter", yn(suiChkPrinter));
    writeIni(kHardware, "PrintModel", suiCmbPrintType->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    writeIni(kHardware, "PaperType", suiCmbPageType->currentIndex() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    writeIni(kHardware, "HaveScreen", yn(suiChkScreen));
    writeIni(kHardware, "HaveCashBox", yn(suiChkCashBox));
    // Raises "nothing selected" (-1) to 0, so the file gets a position that load() knows.
    writeIni(kHardware, "CashBoxPort", QString::number(qMax(0, suiCmbBoxPort->currentIndex())));
    writeIni(kOptions, "PrintDiscount", flag(suidbPrintDiscount));
    writeIni(kOptions, "PrintCardNo", flag(suidbPrintVIPCards));
    writeIni(kOptions, "PrintOrderNo", flag(suidbPrintOrderNo));
    writeIni(kOptions, "PrintDisAmount", flag(suidbPrintDiscAmount));
    writeIni(kOptions, "PrintPOSEmployee", flag(suidbPrintPosEmployee));
}

// Saves and sets up the display first, as OK does, so the test runs with what the dialog shows
// now. If a step fails before the last line, sent stays false.
void TfrmQTSystemSet::testScreen()
{
    bool sent = false;
    const bool ran = RunGuarded([&] {
        SaveTillSettings();
        InitCustomerDisplay();
        sent = ShowOnCustomerDisplay(1, 8888.88);
    });
    // A display that took nothing is a failed test too: the cashier is here to find that out.
    if (!ran || !sent)
        ShowErrorBox(QStringLiteral("测试失败！"));
}

void TfrmQTSystemSet::testCashBox()
{
    // One message for one failed test: the drawer's own reason when it gave one, else "测试失败".
    bool told = false;
    // Sets an empty sink just to get hold of the current one, which the wrapper below needs in
    // order to pass messages on.
    const MessageSink previous = setMessageSink({});
    setMessageSink([&](MessageKind kind, const QString &caption, const QString &text) {
        told = true;
        if (previous)
            previous(kind, caption, text);
    });
    bool opened = false;
    try {
        SaveTillSettings();
        opened = OpenCashDrawer();
    } catch (const UserError &) {
        // An exception counts as not told, so the general message below appears for it.
        told = false;
    }
    // The wrapper refers to local variables and must be gone before this method returns. Restoring
    // it here also sends the message below straight to the former sink.
    setMessageSink(previous);
    // An opened drawer stays silent, and so does a failure that was already reported; a failure
    // without a message gets the general one.
    if (!opened && !told)
        ShowErrorBox(QStringLiteral("测试失败"));
}

} // namespace tavro::pos

#include "tavro/pos/moc_settingsforms.cpp"
