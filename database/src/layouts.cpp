#include "tavro/database/layouts.h"

#include "tavro/platform/dataset.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace tavro::db {

QString figureFormat(const QString &fieldName)
{
    static const QRegularExpression percentage(QStringLiteral("(Discount|(?<!Unit)Rate)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression amount(QStringLiteral("(Amount|Amt|Fee|MoneyPaid|NeedPay)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression price(QStringLiteral("(Price|PriceLevel[0-9])$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quantity(QStringLiteral("(Quantity|Qty)(CS|_[A-Z])?$|Storage$"), QRegularExpression::CaseInsensitiveOption);
    // A card's points (PointTotal, a points record's EndPoint and Point) are read at two places.
    static const QRegularExpression points(QStringLiteral("(?<!Amount)Points?(Total)?$"), QRegularExpression::CaseInsensitiveOption);
    if (percentage.match(fieldName).hasMatch() || amount.match(fieldName).hasMatch() || points.match(fieldName).hasMatch())
        return QStringLiteral("0.##");
    if (price.match(fieldName).hasMatch() || quantity.match(fieldName).hasMatch())
        return QStringLiteral("0.###");
    return {};
}

QString pointsText(double points)
{
    constexpr int places = 2;
    if (!std::isfinite(points))
        return QString::number(points);
    // The shortest decimal that reads back as the figure is the one rounded: 72518.9999999998
    // reads 72519, and 0.125 reads 0.13 whatever its binary neighbours.
    const QString shortest = QString::number(std::fabs(points), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? shortest : shortest.left(dot);
    const QString decimals = dot < 0 ? QString() : shortest.mid(dot + 1);
    QString digits = whole + decimals.left(places).leftJustified(places, QLatin1Char('0'));
    if (decimals.size() > places && decimals.at(places) >= QLatin1Char('5')) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    whole = digits.left(digits.size() - places);
    QString part = digits.right(places);
    while (part.endsWith(QLatin1Char('0')))
        part.chop(1);
    const QString text = part.isEmpty() ? whole : whole + QLatin1Char('.') + part;
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    return points < 0 && !zero ? QLatin1Char('-') + text : text;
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
