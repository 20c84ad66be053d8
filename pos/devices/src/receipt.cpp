/*
 * Builds the customer receipt from a sale's header and line datasets and sends it to the printer.
 * PrintReceipt picks the way by PrintModel: the text layout, or the template renderer held in
 * templatePrinter(). On the text way a ReceiptInfo is filled from the settings and the sale,
 * TextReceiptLines lays out the lines without touching a device, and WriteTextLines encodes them
 * and passes them to WritePort. A reprint takes the same path with the names replaced by those of
 * the stored sale.
 */
#include "tavro/pos/receipt.h"

#include "tavro/pos/devices.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/sale.h"
#include "tavro/database/layouts.h"
#include "tavro/documents/linecalc.h"
#include "tavro/platform/inifile.h"
#include "tavro/platform/numbertext.h"


namespace tavro::pos {

namespace {

QString ini(const char *section, const char *key)
{
    return IniReadString(Till().strIniFile, QString::fromLatin1(section), QString::fromLatin1(key));
}

// A switch is on only when its value is exactly "1"; any other text counts as off.
bool on(const char *key)
{
    return ini("Options", key) == QLatin1String("1");
}

// Pads on the left only, counting characters: 10 characters in a width of 40 get 15 blanks. Text
// longer than the width is returned whole, without padding.
QString centred(int width, const QString &text)
{
    return QString(qMax(0, (width - int(text.size())) / 2), QLatin1Char(' ')) + text;
}

// Cuts by character count, not at words: 45 characters with a piece of 20 give lines of 20, 20 and
// 5. A remainder of blanks is dropped, so an empty text adds no line. The piece must be above 0,
// or the loop would never shorten the rest.
void wrapped(QStringList &out, const QString &text, int piece)
{
    QString rest = text;
    while (rest.size() > piece) {
        out << rest.left(piece);
        rest = rest.mid(piece);
    }
    if (!rest.trimmed().isEmpty())
        out << rest;
}

// Holds the one installed renderer, empty until setTemplateReceiptPrinter is called. It returns a
// reference so that the setter can replace what PrintReceipt calls.
TemplateReceiptPrinter &templatePrinter()
{
    static TemplateReceiptPrinter p;
    return p;
}

} // namespace

ReceiptInfo CurrentReceiptInfo()
{
    ReceiptInfo r;
    r.header = ini("Options", "Header");
    r.headerExplain = ini("Options", "HeaderExplain");
    r.footer = ini("Options", "Footer");
    r.footerExplain = ini("Options", "FooterExplain");
    r.printContent = ini("Options", "PrintContent");
    r.printDiscount = on("PrintDiscount");
    r.printCardNo = on("PrintCardNo");
    r.printOrderNo = on("PrintOrderNo");
    r.printDisAmount = on("PrintDisAmount");
    r.printEmployee = on("PrintPOSEmployee");
    r.cashierName = Till().strCashierName;
    // These are the values of the sale in progress at the time of the call, which is why a reprint
    // has to overwrite them.
    const SaleValues &sv = CurrentSale();
    r.employeeName = sv.strEmployeeName;
    r.cardHolder = sv.strCardHolder;
    r.cardCode = sv.strCardCode;
    return r;
}

// Reads only row 0 of the header, but every row of the lines. The names and switches come from
// info alone, so the caller decides whose cashier and card appear.
QStringList TextReceiptLines(int width, const Dataset &header, const Dataset &lines, const ReceiptInfo &info)
{
    const int W = width;
    QString goodsField = QStringLiteral("GoodsNAme"), goodsTitle = QStringLiteral("商品名称");
    // The setting is matched as a whole text; any value but these two prints the goods name.
    if (info.printContent == QStringLiteral("代码+数量+单价+金额")) {
        goodsField = QStringLiteral("GoodsCode");
        goodsTitle = QStringLiteral("商品编号");
    } else if (info.printContent == QStringLiteral("条码+数量+单价+金额")) {
        goodsField = QStringLiteral("BarCode");
        goodsTitle = QStringLiteral("商品条码");
    }
    const int Q = 4, P = 6, D = info.printDiscount ? 4 : 0, A = 7;
    // The goods column takes what the fixed columns leave: 40 wide gives 23, or 19 with the
    // discount column; 30 wide gives 13, or 9. A new column must be subtracted here too, or the
    // lines outgrow the paper.
    const int N = W - Q - P - D - A;
    const auto blanks = [](int n) { return QString(qMax(0, n), QLatin1Char(' ')); };

    QStringList out;
    out << centred(W, info.header);
    if (!info.headerExplain.trimmed().isEmpty())
        out << centred(W, info.headerExplain);
    const QString orderNo = header.value(0, QStringLiteral("OrderNo")).toString();
    out << QStringLiteral("收银员:") + info.cashierName + (info.printOrderNo ? QStringLiteral("  单号:") + orderNo : QString());
    const QDateTime when = header.value(0, QStringLiteral("OrderDate")).toDateTime();
    out << QStringLiteral("日  期:") + when.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 时间:") + when.toString(QStringLiteral("HH:mm:ss"));
    if (info.printEmployee)
        out << QStringLiteral("导购员:") + info.employeeName;
    // Needs the switch and a card code, so a sale without a card prints no empty holder line.
    if (info.printCardNo && !info.cardCode.isEmpty())
        out << QStringLiteral("持卡人:") + info.cardHolder + QStringLiteral(" 卡号:") + info.cardCode;
    out << QString(W, QLatin1Char('-'));
    out << goodsTitle + blanks(N - 8) + QStringLiteral("数量") + blanks(Q - 2) + QStringLiteral("单价") + blanks(P - 5)
               + (D > 0 ? QStringLiteral("折扣") + blanks(D - 2) : QString()) + QStringLiteral("金额");
    double discountTotal = 0;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString goods = lines.value(r, goodsField).toString().trimmed();
        const double qty = lines.value(r, QStringLiteral("Quantity")).toDouble();
        const double price = lines.value(r, QStringLiteral("Price")).toDouble();
        const double amount = lines.value(r, QStringLiteral("Amount")).toDouble();
        const double discount = lines.value(r, QStringLiteral("Discount")).toDouble();
        QString text;
        // A name as long as the column or longer gets a line of its own, and the figures follow
        // below under blanks. Equal length counts too, because the quantity would otherwise start
        // right against the name.
        if (goods.size() >= N) {
            out << goods;
            text = blanks(N);
        } else {
            text = goods.leftJustified(N);
        }
        // A right-aligned figure that fills its column keeps a blank before it, so two figures
        // never run into one (a 7-character amount after the discount).
        const auto column = [&](const QString &figure, int width) {
            if (figure.size() >= width && !text.isEmpty() && !text.endsWith(QLatin1Char(' ')))
                text += QLatin1Char(' ');
            text += figure.rightJustified(width);
        };
        // Padding never cuts, so a quantity of more than 4 characters is printed in full and moves
        // the later columns to the right.
        text += numberToText(qty).leftJustified(Q);
        column(numberToText(price), P);
        // A discount of 100 means the full price and prints as blanks; the empty figure still
        // fills its 4 characters, so the amount stays in its column.
        if (D > 0)
            column(discount == 100 ? QString() : numberToText(discount), D);
        column(numberToText(amount), A);
        out << text;
        // The saving is worked out from the figures, not from the Discount field: 2 pieces at 10
        // with an amount of 18 add 2. It is summed even when the discount column is off, since
        // printDisAmount is a separate switch.
        discountTotal += qty * price - amount;
    }
    out << QString(W, QLatin1Char('-'));
    const double real = header.value(0, QStringLiteral("RealAmount")).toDouble();
    const double back = header.value(0, QStringLiteral("BackAmount")).toDouble();
    out << QStringLiteral("应收额：") + numberToText(real) + (info.printDisAmount ? QStringLiteral("  优惠额：") + numberToText(discountTotal) : QString());
    // The money handed over is not read from the header but rebuilt from due plus change: 80 due
    // and 20 back print 100 paid.
    out << QStringLiteral("客付额：") + numberToText(real + back) + QStringLiteral("  找零额：") + numberToText(back);
    // The split into cash and card depends on the header's own CardCode, not on info.cardCode or
    // the printCardNo switch.
    if (!header.value(0, QStringLiteral("CardCode")).toString().isEmpty())
        out << QStringLiteral("现金额：") + numberToText(header.value(0, QStringLiteral("CashAmount")).toDouble()) + QStringLiteral("  卡付额：")
                   + numberToText(header.value(0, QStringLiteral("CardAmount")).toDouble());
    const int piece = W == 40 ? 20 : 16;
    wrapped(out, info.footer, piece);
    wrapped(out, info.footerExplain, piece);
    // The two empty lines become bare CR LF pairs, which move the paper on past the last text.
    out << QString() << QString();
    return out;
}

// All lines are joined into one write. WritePort empties a plain file each time it opens it, so
// writing line by line would leave only the last line there.
bool WriteTextLines(const QString &port, const QStringList &lines, const QString &failure)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += AnsiBytes(line) + QByteArrayLiteral("\r\n");
    return WritePort(port, bytes, failure);
}

bool WriteTextReceipt(const QString &port, int width, const Dataset &header, const Dataset &lines)
{
    return WriteTextLines(port, TextReceiptLines(width, header, lines, CurrentReceiptInfo()), QStringLiteral("打印小票失败！"));
}

namespace {

// Common end of both text prints: the port and paper width come from the settings, and only info
// differs between them. PaperType "0" is 40 characters a line, any other value 30.
bool printText(const Dataset &header, const Dataset &lines, const ReceiptInfo &info)
{
    const QString port = ini("HardWareSet", "PrintPort");
    if (port.isEmpty()) {
        tellHint(QStringLiteral("未设置票据打印机连接端口！"));
        return false;
    }
    const int width = ini("HardWareSet", "PaperType") == QLatin1String("0") ? 40 : 30;
    return WriteTextLines(port, TextReceiptLines(width, header, lines, info), QStringLiteral("打印小票失败！"));
}

} // namespace

bool PrintTextReceipt(const Dataset &header, const Dataset &lines)
{
    return printText(header, lines, CurrentReceiptInfo());
}

bool PrintTextReceiptOfSale(const Dataset &header, const Dataset &lines)
{
    // Starts from the current values to get the shop's texts and switches; the four names below
    // must all be replaced, or the sale in progress would show on the earlier sale's receipt.
    ReceiptInfo info = CurrentReceiptInfo();
    // An empty header or a field it does not have gives an empty text. With CardCode missing, the
    // card holder line is therefore left out.
    const auto named = [&](const char *field) {
        const QString f = QString::fromLatin1(field);
        return header.isEmpty() || !header.hasField(f) ? QString() : header.value(0, f).toString();
    };
    info.cashierName = named("CashierName");
    info.employeeName = named("EmployeeName");
    info.cardCode = named("CardCode");
    info.cardHolder = named("HolderNAme");
    return printText(header, lines, info);
}

QMap<QString, QString> ReceiptVariables()
{
    const TillState &t = Till();
    const SaleValues &sv = CurrentSale();
    const auto q = [](const QString &v) { return QStringLiteral("'") + v + QStringLiteral("'"); };
    return {
        {QStringLiteral("报表标题"), q(ini("Options", "Header"))},
        {QStringLiteral("附属说明"), q(ini("Options", "HeaderExplain"))},
        {QStringLiteral("报表脚注"), q(ini("Options", "Footer"))},
        {QStringLiteral("脚注说明"), q(ini("Options", "FooterExplain"))},
        {QStringLiteral("店编号"), q(t.strShopCode)},
        {QStringLiteral("店名称"), q(t.strShopName)},
        {QStringLiteral("仓库名称"), q(t.strStoreName)},
        {QStringLiteral("收银员编号"), q(t.strCashierCode)},
        {QStringLiteral("收银员名称"), q(t.strCashierName)},
        {QStringLiteral("导购员编号"), q(sv.strEmployeeCode)},
        {QStringLiteral("导购员名称"), q(sv.strEmployeeName)},
        {QStringLiteral("持卡人"), q(sv.strCardHolder)},
        {QStringLiteral("积分点"), q(db::pointsText(sv.fltCardPoints))},
        {QStringLiteral("储值卡余额"), q(numberToText(sv.fltCardBalance))},
    };
}

TemplateReceiptPrinter setTemplateReceiptPrinter(TemplateReceiptPrinter printer)
{
    // The old renderer is moved out before the new one takes its place, and is returned so that a
    // caller can put it back later. Passing an empty function uninstalls the renderer.
    TemplateReceiptPrinter previous = std::move(templatePrinter());
    templatePrinter() = std::move(printer);
    return previous;
}

bool PrintReceipt(const Dataset &header, const Dataset &lines)
{
    // PrintTextReceipt does not test this switch, so calling it directly prints even when
    // HavePrinter is not "Y".
    if (ini("HardWareSet", "HavePrinter") != QLatin1String("Y"))
        return false;
    const QString model = ini("HardWareSet", "PrintModel");
    if (model == QLatin1String("0"))
        return PrintTextReceipt(header, lines);
    if (model == QLatin1String("1")) {
        // Calling an empty std::function would throw, so without an installed renderer this
        // returns false, and no message is shown.
        if (!templatePrinter())
            return false;
        return templatePrinter()(sysFilePath(QStringLiteral("QTPrint.frf")), header, lines);
    }
    tellHint(QStringLiteral("未知打印方式，不能打印！"));
    return false;
}

} // namespace tavro::pos
