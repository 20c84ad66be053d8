#include "tavro/database/layouts.h"

#include "tavro/platform/dataset.h"
#include "tavro/platform/numbertext.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace tavro::db {

QString figurePicture(FigureKind kind)
{
    switch (kind) {
    case FigureKind::Money:
    case FigureKind::Rate:
    case FigureKind::Points:
        return QStringLiteral("0.##");
    case FigureKind::Price:
    case FigureKind::Quantity:
        return QStringLiteral("0.###");
    case FigureKind::Other:
        break;
    }
    return {};
}

FigureKind figureKind(const QString &fieldName)
{
    // The kind by the ending of a field's name, first match wins.
    static const struct {
        QRegularExpression name;
        FigureKind kind;
    } kinds[] = {
        {QRegularExpression(QStringLiteral("(Discount|(?<!Unit)Rate)$"), QRegularExpression::CaseInsensitiveOption), FigureKind::Rate},
        {QRegularExpression(QStringLiteral("(Amount|Amt|Fee|MoneyPaid|NeedPay|NeedRecive)$|^(NowCollated|Adjust)$"), QRegularExpression::CaseInsensitiveOption), FigureKind::Money},
        // A card's points (PointTotal, a points record's EndPoint and Point) are read at two places.
        {QRegularExpression(QStringLiteral("(?<!Amount)Points?(Total)?$"), QRegularExpression::CaseInsensitiveOption), FigureKind::Points},
        {QRegularExpression(QStringLiteral("(Price|PriceLevel[0-9])$"), QRegularExpression::CaseInsensitiveOption), FigureKind::Price},
        {QRegularExpression(QStringLiteral("(Quantity|Qty)(CS|_[A-Z])?$|Storage$"), QRegularExpression::CaseInsensitiveOption), FigureKind::Quantity},
    };
    for (const auto &k : kinds)
        if (k.name.match(fieldName).hasMatch())
            return k.kind;
    return FigureKind::Other;
}

QString figureFormat(const QString &fieldName)
{
    return figurePicture(figureKind(fieldName));
}

QString pointsText(double points)
{
    // The one rounding of a figure's digits (72518.9999999998 reads 72519, 0.125 reads 0.13),
    // trailing zeros dropped as the grid's "0.##" drops them.
    QString text = roundedNumberText(points, 2);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// ---- column settings

void saveClientColumns(Connection &conn, const QString &dataNo, const QList<ClientColumn> &columns)
{
    Transaction tx(conn);
    Dataset rows = conn.query(QStringLiteral("select SerialNo, SqFieldName from XTSqlField where DataNo=:DataNo"), Params{dataNo});
    QHash<int, QString> fieldOfSerial;
    int lowest = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int serial = rows.value(r, 0).toInt();
        fieldOfSerial.insert(serial, rows.value(r, 1).toString());
        lowest = std::min(lowest, serial);
    }

    // The columns still where they were read, and the places they share.
    QVector<const ClientColumn *> kept;
    QVector<int> places;
    QSet<int> taken;
    for (const ClientColumn &c : columns) {
        const auto it = fieldOfSerial.constFind(c.serialNo);
        if (it == fieldOfSerial.cend() || it.value() != c.fieldName || taken.contains(c.serialNo))
            continue;
        taken.insert(c.serialNo);
        kept.append(&c);
        places.append(c.serialNo);
    }
    std::sort(places.begin(), places.end());

    // SerialNo is part of the key: a column that moves waits on a number below all others first,
    // so that two columns can trade places.
    QVector<int> current(kept.size());
    Connection::Statement park(conn, QStringLiteral("update XTSqlField set SerialNo=? where DataNo=? and SerialNo=?"));
    for (int i = 0; i < kept.size(); ++i) {
        current[i] = kept.at(i)->serialNo;
        if (current.at(i) != places.at(i)) {
            const int waiting = lowest - 1 - i;
            park.exec(Params{waiting, dataNo, current.at(i)});
            current[i] = waiting;
        }
    }
    Connection::Statement write(conn, QStringLiteral("update XTSqlField set SerialNo=?, CClientName=?, ClientWidth=?, ClientVisibleFlag=? "
                                                     "where DataNo=? and SerialNo=?"));
    for (int i = 0; i < kept.size(); ++i) {
        const ClientColumn &c = *kept.at(i);
        write.exec(Params{places.at(i), c.caption, c.width, c.visible ? 1 : 0, dataNo, current.at(i)});
    }
    tx.commit();
}

bool saveColumnOrder(Connection &conn, const QString &dataNo, const QList<ShownColumn> &shown)
{
    Transaction tx(conn);
    Dataset rows = conn.query(QStringLiteral("select * from XTSqlField where DataNo=:DataNo order by SerialNo"), Params{dataNo});
    const int serialField = rows.fieldIndex(QStringLiteral("SerialNo"));
    const int widthField = rows.fieldIndex(QStringLiteral("ClientWidth"));
    if (rows.isEmpty() || serialField < 0)
        return false;

    // The new order: rows of the shown columns in their order, then the rest.
    QHash<int, int> rowOfSerial;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int serial = rows.value(r, serialField).toInt();
        if (!rowOfSerial.contains(serial))
            rowOfSerial.insert(serial, r);
    }
    struct Place {
        int row;
        const ShownColumn *column = nullptr;
    };
    QVector<Place> order;
    QSet<int> placed;
    for (const ShownColumn &c : shown) {
        const auto it = rowOfSerial.constFind(c.serialNo);
        if (c.serialNo <= 0 || it == rowOfSerial.cend() || placed.contains(it.value()))
            continue;
        placed.insert(it.value());
        order.append({it.value(), &c});
    }
    for (int r = 0; r < rows.rowCount(); ++r)
        if (!placed.contains(r))
            order.append({r, nullptr});

    QVector<QVector<QVariant>> values;
    values.reserve(order.size());
    for (int i = 0; i < order.size(); ++i) {
        QVector<QVariant> v(rows.fieldCount());
        for (int f = 0; f < rows.fieldCount(); ++f)
            v[f] = rows.value(order.at(i).row, f);
        v[serialField] = i + 1;
        if (const ShownColumn *c = order.at(i).column; c && widthField >= 0)
            v[widthField] = c->width;
        values.append(v);
    }

    // Serial numbers are part of the key, so the rows are rewritten rather than renumbered in
    // place (a swap would collide); deletes run before inserts in one batch.
    while (!rows.isEmpty())
        rows.deleteRow();
    for (const QVector<QVariant> &v : values) {
        rows.append();
        for (int f = 0; f < v.size(); ++f)
            rows.setValue(rows.fieldName(f), v.at(f));
        rows.post();
    }
    rows.applyChanges(conn, QStringLiteral("XTSqlField"), {QStringLiteral("DataNo"), QStringLiteral("SerialNo")});
    tx.commit();
    return true;
}

// ---- the users' print templates

int addUserTemplate(Connection &conn, const QString &moduleNo, const QString &name, const QByteArray &report)
{
    // The key the insert drew, not the largest one: another session may have saved a template of
    // the same module and name meanwhile.
    Transaction t(conn);
    const int reportNo = conn.scalar(QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES (?, ?, ?, 0) "
                                                    "RETURNING ReportNo"),
                                     Params{moduleNo, name, report})
                             .toInt();
    t.commit();
    return reportNo;
}

void updateUserTemplate(Connection &conn, int reportNo, const QString &moduleNo, const QString &name, const QByteArray &report)
{
    conn.exec(QStringLiteral("UPDATE XTReport SET Report=?, ReportName=?, ModuleNo=? WHERE ReportNo=? AND COALESCE(IsDefault, 0)=0"),
              Params{report, name, moduleNo, reportNo});
}

void renameUserTemplate(Connection &conn, int reportNo, const QString &name)
{
    conn.exec(QStringLiteral("UPDATE XTReport SET ReportName=? WHERE ReportNo=? AND COALESCE(IsDefault, 0)=0"), Params{name, reportNo});
}

void deleteUserTemplate(Connection &conn, int reportNo)
{
    conn.exec(QStringLiteral("DELETE FROM XTReport WHERE ReportNo=? AND COALESCE(IsDefault, 0)=0"), Params{reportNo});
}

} // namespace tavro::db
