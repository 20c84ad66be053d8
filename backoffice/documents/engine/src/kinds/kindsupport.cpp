#include "kindsupport.h"

#include "tavro/documents/postings.h"

namespace tavro::documents::kinds {

QString makeRedCopy(const Session &s, const RedCopy &rc, const QString &no)
{
    const QString red = newNumber(s, rc.header);
    const QStringList headerCols = s.db().columnNames(rc.header);
    QMap<QString, QString> header{{QStringLiteral("OrderNo"), QStringLiteral(":to")},   {QStringLiteral("RedFlag"), QStringLiteral("1")},
                                  {QStringLiteral("RedMan"), QStringLiteral(":man")},   {QStringLiteral("RedDate"), QStringLiteral("NULL")},
                                  {QStringLiteral("Memo"), QStringLiteral(":memo")},    {QStringLiteral("HasRed"), QStringLiteral("0")}};
    for (const QString &f : rc.clearedHeader)
        header.insert(f, QStringLiteral("NULL"));
    for (const QString &f : rc.negatedHeader)
        if (headerCols.contains(f, Qt::CaseInsensitive))
            header.insert(f, QStringLiteral("-d.") + f);
    CopyDocumentRows(s, rc.header, no, red, header,
                     {{QStringLiteral("man"), s.userName}, {QStringLiteral("memo"), QStringLiteral("冲红单据[") + no + QLatin1Char(']')}});
    // The date is bound where the column's type decides: a cast in the copy would turn the text
    // into a number on the embedded engine.
    s.db().exec(QStringLiteral("UPDATE %1 SET RedDate=:day WHERE OrderNo=:no").arg(rc.header),
                NamedParams{{QStringLiteral("day"), s.serverTime().date().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))},
                            {QStringLiteral("no"), red}});
    const QStringList lineCols = s.db().columnNames(rc.lines);
    QMap<QString, QString> lines{{QStringLiteral("OrderNo"), QStringLiteral(":to")}};
    for (const QString &f : rc.negatedLines)
        if (lineCols.contains(f, Qt::CaseInsensitive))
            lines.insert(f, QStringLiteral("-d.") + f);
    CopyDocumentRows(s, rc.lines, no, red, lines, {}, QStringLiteral("COALESCE(d.%1,'')<>''").arg(rc.lineKey));
    if (!rc.cs.isEmpty())
        CopyDocumentRows(s, rc.cs, no, red, {{QStringLiteral("OrderNo"), QStringLiteral(":to")}, {QStringLiteral("Quantity"), QStringLiteral("-d.Quantity")}});
    return red;
}

QString settleItself(const Session &s, DocumentKind::Side side, const QString &header, const QString &no, const QString &memo, bool positive,
                     const QString &account, bool accountAdd, double amount)
{
    const bool sale = side == DocumentKind::Side::Sale;
    const QString pay = newNumber(s, sale ? QStringLiteral("XSReceive") : QStringLiteral("JHPay"));
    if (sale) {
        InsertXSReceive(s, header, no, pay, memo, 1, positive);
        InsertXSReceiveDetail(s, header, no, pay, no, memo, positive);
    } else {
        InsertJHPay(s, header, no, pay, memo, 1, positive);
        InsertJHPayDetail(s, header, no, pay, no, memo, positive);
    }
    UpdateAccountBalance(s, account, accountAdd, amount);
    return pay;
}

namespace {

void setIfPresent(Dataset &ds, const QString &field, const QVariant &v)
{
    if (ds.hasField(field))
        ds.setValue(field, v);
}

} // namespace

void appendTakenOverCell(Dataset &cs, const QString &no, int serial, const QVariant &goodsNo, const Dataset &cells, int cell)
{
    cs.append();
    setIfPresent(cs, QStringLiteral("OrderNo"), no);
    cs.setValue(QStringLiteral("SerialNo"), serial);
    for (const char *f : {"ColorNo", "ColorName", "SizeNo", "SizeName"})
        setIfPresent(cs, QLatin1String(f), cells.value(cell, QLatin1String(f)));
    setIfPresent(cs, QStringLiteral("GoodsNo"), goodsNo);
    cs.setValue(QStringLiteral("Quantity"), cells.value(cell, QStringLiteral("OpenQty")).toDouble());
    cs.post();
}

void appendTakenOverLine(Dataset &lines, const QString &no, int serial, const Dataset &src, int r, double q, const QString &amountField)
{
    const double goods = q * src.value(r, QStringLiteral("Price")).toDouble();
    const double tax = goods * src.value(r, QStringLiteral("TaxRate")).toDouble() / 100.0;
    const double rate = src.value(r, QStringLiteral("UnitRate")).toDouble();
    lines.append();
    setIfPresent(lines, QStringLiteral("OrderNo"), no);
    lines.setValue(QStringLiteral("SerialNo"), serial);
    for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "CSOptions", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit", "BigUnitQty",
                          "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "Price", "Discount", "TaxRate", "Unit", "MixUnit", "UnitRate",
                          "UnitPrice"})
        setIfPresent(lines, QLatin1String(f), src.value(r, QLatin1String(f)));
    lines.setValue(QStringLiteral("Quantity"), q);
    setIfPresent(lines, QStringLiteral("UnitQuantity"), q * (rate == 0 ? 1 : rate));
    setIfPresent(lines, amountField, goods);
    setIfPresent(lines, QStringLiteral("TaxAmount"), tax);
    setIfPresent(lines, QStringLiteral("Amount"), goods + tax);
}

} // namespace tavro::documents::kinds
