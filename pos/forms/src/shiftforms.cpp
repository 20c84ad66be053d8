/*
 * Two shift windows: one takes the amount in the cash drawer, the other shows and prints the
 * figures of a shift being handed over. Showing the second window is itself what closes the shift:
 * its show event calls CloseShift() and spreads the returned strings, by position, over ten labels
 * and a one-row dataset. The template printout and the designer read the dataset, while the plain
 * text printout reads the labels, so both depend on the show event having run first.
 */
#include "tavro/pos/shiftforms.h"

#include "tavro/pos/checkout.h"
#include "tavro/pos/devices.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/receipt.h"
#include "tavro/pos/shift.h"
#include "tavro/pos/tillprint.h"
#include "tavro/platform/inifile.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>

namespace tavro::pos {

using namespace tavro::formbuild;

TfrmGetBoxMoney::TfrmGetBoxMoney(QWidget *parent)
    : TfrmRootInput(parent)
{
    setObjectName(QStringLiteral("frmGetBoxMoney"));
    setWindowTitle(QStringLiteral("钱箱金额输入"));
    lblMsg->setText(QStringLiteral("钱箱金额"));
    intDataType = 3;
    figureRange = kPaidRange;
}

void TfrmGetBoxMoney::showEvent(QShowEvent *event)
{
    TfrmRootInput::showEvent(event);
    RunGuarded([] { OpenCashDrawer(); });
    // The box starts with the amount stored in the ini file and has it selected, so typing
    // replaces it and Enter alone can keep it.
    suiEdtInput->setText(IniReadString(Till().strIniFile, QStringLiteral("SysSet"), QStringLiteral("OnverBoxAmount")));
    selectAndFocus(suiEdtInput);
}

TfrmShowOverMsg::TfrmShowOverMsg(QWidget *parent)
    : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmShowOverMsg"));
    setWindowTitle(QStringLiteral("交班信息框"));
    auto *g = new QGridLayout(this);
    lblCashierName = named<QLabel>(this, "lblCashierName");
    lblTime = named<QLabel>(this, "lblTime");
    // These three arrays run in parallel, and their order is also that of the strings from
    // CloseShift() and of the dataset fields after the first two. Moving an entry in one of them
    // alone puts a figure under the wrong caption.
    QLabel **values[] = {&lblOnAmount, &lblSaleAmount, &lblGetAmount, &lblOverAmount, &lblTimeTotal,
                         &lblCashAmount, &lblCardAmount, &lblBankAmount, &lblVoucherAmount, &lblWXPayAmount};
    const char *names[] = {"lblOnAmount", "lblSaleAmount", "lblGetAmount", "lblOverAmount", "lblTimeTotal",
                           "lblCashAmount", "lblCardAmount", "lblBankAmount", "lblVoucherAmount", "lblWXPayAmount"};
    const char *captions[] = {"当班钱箱金额：", "总计销售额：", "提款金额：", "交班钱箱金额：", "总计收银时间：",
                              "现金额：", "储值卡额：", "银行卡额：", "现金券额：", "微信支付："};
    g->addWidget(new QLabel(QStringLiteral("收银员："), this), 0, 0);
    g->addWidget(lblCashierName, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("交班时间："), this), 0, 2);
    g->addWidget(lblTime, 0, 3);
    for (int i = 0; i < 10; ++i) {
        *values[i] = named<QLabel>(this, names[i]);
        // Ten caption and value pairs fill two blocks of five rows: i = 7 lands in row 3, columns
        // 2 and 3. Row 0 holds the cashier and time, row 6 the buttons.
        g->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), 1 + i % 5, (i / 5) * 2);
        g->addWidget(*values[i], 1 + i % 5, (i / 5) * 2 + 1);
    }
    suiButton1 = button(this, "suiButton1", QStringLiteral("打印信息"), this, &TfrmShowOverMsg::printSummary);
    suiButton2 = button(this, "suiButton2", QStringLiteral("退出"), this, [this] { close(); });
    g->addLayout(buttonRow({suiButton1, suiButton2}), 6, 0, 1, 4);
}

void TfrmShowOverMsg::showEvent(QShowEvent *event)
{
    TfrmRootDialog::showEvent(event);
    RunGuarded([] { OpenCashDrawer(); });
    lblCashierName->setText(Till().strCashierName);
    lblTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QStringList lines;
    // When closing fails, blnClosed is false and lines stays empty; lines.value(i) then yields
    // empty strings, so the labels are blanked instead of keeping older figures.
    blnClosed = RunGuarded([&] { lines = CloseShift(); });
    QLabel *values[] = {lblOnAmount, lblSaleAmount, lblGetAmount, lblOverAmount, lblTimeTotal,
                        lblCashAmount, lblCardAmount, lblBankAmount, lblVoucherAmount, lblWXPayAmount};
    dtsOVerMsg.clear();
    // Fields are added only when the set has none, so a second showing cannot double them.
    if (dtsOVerMsg.fieldCount() == 0) {
        for (const char *f : {"CashierName", "OverTime", "OnAmount", "SaleAmount", "GetAmount", "OverAmount", "TimeTotal", "CashAmount",
                              "CardAmount", "BankAmount", "VoucherAmount", "WXPayAmount"})
            dtsOVerMsg.addField(QString::fromLatin1(f), QMetaType::fromType<QString>());
    }
    dtsOVerMsg.append();
    dtsOVerMsg.setValue(QStringLiteral("CashierName"), lblCashierName->text());
    dtsOVerMsg.setValue(QStringLiteral("OverTime"), lblTime->text());
    for (int i = 0; i < 10; ++i) {
        values[i]->setText(lines.value(i));
        // The offset skips CashierName and OverTime: i = 0 fills OnAmount, i = 9 fills
        // WXPayAmount.
        dtsOVerMsg.setValue(dtsOVerMsg.fieldName(i + 2), lines.value(i));
    }
    dtsOVerMsg.post();
}

QStringList TfrmShowOverMsg::textLines() const
{
    QStringList out(30);
    out[2] = QStringLiteral("      收银员：") + lblCashierName->text();
    const std::pair<int, QString> lines[] = {
        {4, QStringLiteral("当班钱箱金额：") + lblOnAmount->text()},   {6, QStringLiteral("  总计销售额：") + lblSaleAmount->text()},
        {8, QStringLiteral("      现金额：") + lblCashAmount->text()},  {10, QStringLiteral("    银行卡额：") + lblBankAmount->text()},
        {12, QStringLiteral("    储值卡额：") + lblCardAmount->text()}, {14, QStringLiteral("    现金券额：") + lblVoucherAmount->text()},
        {16, QStringLiteral("    微信支付：") + lblWXPayAmount->text()}, {18, QStringLiteral("    提款金额：") + lblGetAmount->text()},
        {20, QStringLiteral("交班钱箱金额：") + lblOverAmount->text()}, {22, QStringLiteral("总计收银时间：") + lblTimeTotal->text()},
        {24, lblTime->text()},
    };
    for (const auto &[at, text] : lines)
        out[at] = text;
    return out;
}

void TfrmShowOverMsg::printSummary()
{
    const QString ini = Till().strIniFile;
    // PrintModel "1" takes precedence and prints the template; otherwise HavePrinter must be "Y"
    // for the plain text lines. With neither, nothing is printed and the window just closes.
    if (IniReadString(ini, QStringLiteral("HardWareSet"), QStringLiteral("PrintModel")) == QLatin1String("1")) {
        Dataset none;
        PrintTillTemplate(QStringLiteral("QTOver.frf"), dtsOVerMsg, none);
    } else if (IniReadString(ini, QStringLiteral("HardWareSet"), QStringLiteral("HavePrinter")) == QLatin1String("Y")) {
        WriteTextLines(IniReadString(ini, QStringLiteral("HardWareSet"), QStringLiteral("PrintPort")), textLines(),
                       QStringLiteral("打印交班信息失败！"));
    }
    close();
}

void TfrmShowOverMsg::keyPressEvent(QKeyEvent *event)
{
    // The modifiers are compared for equality, so Ctrl+Alt+Y with Shift also held does not match.
    // The designer opens the same template file that printSummary() prints, with this shift's row
    // as its data.
    if (event->key() == Qt::Key_Y && event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        Dataset none;
        DesignTillTemplate(QStringLiteral("QTOver.frf"), dtsOVerMsg, none, this);
    }
    TfrmRootDialog::keyPressEvent(event);
}

} // namespace tavro::pos

#include "tavro/pos/moc_shiftforms.cpp"
