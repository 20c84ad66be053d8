/*
 * Prints till documents from report templates. A template comes from its file or, failing that,
 * from a built-in layout, and is rendered with a header set named Master, a line set named Detail
 * and the receipt variables. The result goes out as raster bytes when a printer port is
 * configured, otherwise through a replaceable printer function. The pay code slip builds its
 * template in code and uses that function directly. The designer edits the same file that printing
 * loads, so a saved change shows in the next print.
 */
#include "tavro/pos/tillprint.h"

#include "tavro/database/layouts.h"

#include "tavro/pos/devices.h"
#include "tavro/pos/posdata.h"
#include "tavro/pos/posforms.h"
#include "tavro/pos/receipt.h"
#include "tavro/report/designer.h"
#include "tavro/report/listtemplate.h"
#include "tavro/widgets/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>
#include <QPrinter>
#include <QPrinterInfo>

namespace tavro::pos {

namespace {

// Returns a reference to the one stored function, which is what lets setTillPrinter() swap it. The
// default looks up the system printer at each print, so a printer set up later is found without a
// restart.
TillPrinter &tillPrinter()
{
    static TillPrinter printer = [](const report::RenderedReport &r) {
        if (QPrinterInfo::defaultPrinter().isNull())
            throw report::ReportError(QStringLiteral("没有可用的打印机"));
        QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        printer.setCopyCount(1);
        r.print(printer);
    };
    return printer;
}

QHash<QString, QString> variables()
{
    QHash<QString, QString> out;
    const QMap<QString, QString> v = ReceiptVariables();
    for (auto it = v.begin(); it != v.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// The sources hold pointers to both sets, so these must outlive the rendering or the designer that
// uses them.
std::vector<report::DataSource> sources(const Dataset &header, const Dataset &lines)
{
    return {{QStringLiteral("Master"), &header, {}}, {QStringLiteral("Detail"), &lines, {}}};
}

} // namespace

QByteArray ReceiptRasterBytes(const report::RenderedReport &r, int dots)
{
    QByteArray out("\x1b\x40", 2);   // ESC @: the printer as it starts
    const QSizeF mm = r.pageSizeMm();
    for (int p = 0; p < r.pageCount(); ++p) {
        // The resolution is chosen so that the page width comes out at the given dots: 80 mm is
        // 3.15 inches, and 576 dots over that is about 183 dpi. Grayscale8 has one byte per pixel,
        // which dark() relies on when it indexes a scan line by x.
        const QImage page = r.pageImage(p, dots / (mm.width() / 25.4)).convertToFormat(QImage::Format_Grayscale8);
        const int width = qMin(dots, page.width());
        const auto dark = [&page](int x, int y) { return page.constScanLine(y)[x] < 128; };
        const auto blankRow = [&](int y) {
            for (int x = 0; x < width; ++x)
                if (dark(x, y))
                    return false;
            return true;
        };
        // The page's blank foot would only feed paper.
        int rows = qMin(page.height(), 0xFFFF);
        while (rows > 0 && blankRow(rows - 1))
            --rows;
        // Rounded up to whole bytes: 576 dots take 72 bytes, 384 take 48.
        const int bytesPerRow = (width + 7) / 8;
        // The explicit length keeps the final zero byte, where a plain C string would end.
        out += QByteArray("\x1d\x76\x30\x00", 4);   // GS v 0: a raster image, normal size
        // Width in bytes and height in rows each go low byte first: 1440 rows, 0x05A0, are sent as
        // A0 05. Two bytes hold at most 0xFFFF, hence the limit on rows above.
        for (const int v : {bytesPerRow, rows}) {
            out += char(v & 0xFF);
            out += char(v >> 8);
        }
        for (int y = 0; y < rows; ++y) {
            for (int b = 0; b < bytesPerRow; ++b) {
                // The leftmost pixel is the highest bit: dark pixels at 0 and 2 give 0x80 | 0x20 =
                // 0xA0. Positions past the width stay 0, which is white.
                uchar bits = 0;
                for (int i = 0; i < 8; ++i)
                    if (b * 8 + i < width && dark(b * 8 + i, y))
                        bits |= uchar(0x80 >> i);
                out += char(bits);
            }
        }
    }
    return out + QByteArray("\n\n\n");   // past the tear bar
}

report::ReportTemplate LoadTillTemplate(const QString &file)
{
    QFile f(sysFilePath(file));
    // When the file cannot be opened, the layout below is used, so a till without template files
    // can still print.
    if (f.open(QIODevice::ReadOnly))
        return report::ReportTemplate::fromXml(f.readAll());
    QList<report::ListColumn> lines{{QStringLiteral("GoodsNAme"), QStringLiteral("商品名称")}, {QStringLiteral("Quantity"), QStringLiteral("数量"), 50, true},
                                    {QStringLiteral("Price"), QStringLiteral("单价")}, {QStringLiteral("Discount"), QStringLiteral("折扣")},
                                    {QStringLiteral("Amount"), QStringLiteral("金额"), 70, true}};
    for (report::ListColumn &c : lines)
        c.format = db::figureFormat(c.field);
    report::ReportTemplate t = report::makeDocumentTemplate(
        QStringLiteral("[报表标题]"),
        {{QStringLiteral("OrderNo"), QStringLiteral("单号")}, {QStringLiteral("OrderDate"), QStringLiteral("日期")},
         {QStringLiteral("RealAmount"), QStringLiteral("应收额")}, {QStringLiteral("BackAmount"), QStringLiteral("找零额")}},
        lines);
    t.page.width = 80;
    t.page.height = 200;
    t.page.leftMargin = t.page.rightMargin = 3;
    t.name = QFileInfo(file).completeBaseName();
    return t;
}

TillPrinter setTillPrinter(TillPrinter printer)
{
    // Hands back the previous function, so a caller can restore it afterwards.
    return std::exchange(tillPrinter(), std::move(printer));
}

bool PrintTillTemplate(const QString &file, const Dataset &header, const Dataset &lines)
{
    try {
        const report::RenderedReport r = report::render(LoadTillTemplate(file), sources(header, lines), variables());
        // A receipt printer on a port gets the receipt as its dots, written within the ports'
        // time limit like the text receipt, so that one that never answers cannot hold the till.
        const QString port = HardwareSetting("PrintPort");
        if (!port.isEmpty()) {
            // PaperType "0" selects 576 dots; any other value, or none, gives 384. The page is
            // scaled to fit, so an 80 mm template at 384 dots is drawn at about 122 dpi.
            const int dots = HardwareSetting("PaperType") == QLatin1String("0") ? 576 : 384;
            return WritePort(port, ReceiptRasterBytes(r, dots), QStringLiteral("打印小票失败！"));
        }
        tillPrinter()(r);
        return true;
    } catch (const UserError &e) {
        ShowErrorBox(QStringLiteral("打印小票失败！原因：") + e.text());
    }
    return false;
}

bool PrintPayCodeReceipt(const QByteArray &code, const QString &orderNo, const QString &amount)
{
    try {
        // The picture object takes a file name, so the code goes through a temporary file. It is
        // removed when this variable goes out of scope and must therefore live until printing is
        // done.
        QTemporaryFile picture(QDir::tempPath() + QStringLiteral("/tavro-paycode-XXXXXX.png"));
        // The flush matters because the report opens the file by name and would miss bytes still
        // buffered here.
        if (!picture.open() || picture.write(code) != code.size() || !picture.flush())
            throw report::ReportError(QStringLiteral("二维码图片无法写入临时文件"));
        report::ReportTemplate t;
        t.name = QStringLiteral("PayCode");
        t.page.width = 80;
        t.page.height = 120;
        t.page.leftMargin = t.page.rightMargin = t.page.topMargin = t.page.bottomMargin = 4;
        report::Band title;
        title.kind = report::BandKind::ReportTitle;
        title.height = 100;
        // Adds one centred line to the title band; 72 mm is the 80 mm page less its two 4 mm
        // margins.
        const auto text = [&](const QString &value, double y, double size) {
            report::ReportObject o;
            o.text = value;
            o.y = y;
            o.width = 72;
            o.height = 7;
            o.fontSize = size;
            o.hAlign = report::HAlign::Center;
            title.objects.push_back(o);
        };
        text(Till().strShopName, 0, 12);
        text(QStringLiteral("单号：") + orderNo, 8, 9);
        text(QStringLiteral("应收款：") + amount, 15, 9);
        report::ReportObject qr;
        qr.kind = report::ObjectKind::Picture;
        qr.name = QStringLiteral("PayCode");
        qr.file = picture.fileName();
        // Centres the code: 11 + 50 + 11 = 72 mm. It starts at 24 mm, below the last text line,
        // which ends at 22.
        qr.x = 11;
        qr.y = 24;
        qr.width = qr.height = 50;
        title.objects.push_back(qr);
        // The band is copied into the template, so its objects must all be added before this.
        t.bands.push_back(title);
        tillPrinter()(report::render(t, {}, {}));
        return true;
    } catch (const UserError &e) {
        ShowErrorBox(QStringLiteral("打印二维码小票失败！原因：") + e.text());
    }
    return false;
}

void DesignTillTemplate(const QString &file, const Dataset &header, const Dataset &lines, QWidget *parent)
{
    report::ReportDesigner designer(LoadTillTemplate(file), sources(header, lines), variables(), parent);
    const QString path = sysFilePath(file);
    // Saves to the path LoadTillTemplate() tries first, so a layout that began as the built-in one
    // is read from this file from then on.
    designer.setSaveHandler([path](const report::ReportTemplate &t) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(t.toXml()) < 0)
            throw report::ReportError(QStringLiteral("模板文件无法保存：") + path);
    });
    ShowModal(&designer);
}

void installTemplateReceipts()
{
    setTemplateReceiptPrinter([](const QString &file, const Dataset &header, const Dataset &lines) {
        // Only the file name is passed on, because LoadTillTemplate() adds the folder itself.
        return PrintTillTemplate(QFileInfo(file).fileName(), header, lines);
    });
}

} // namespace tavro::pos
