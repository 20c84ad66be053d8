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

} // namespace tavro::documents::kinds
