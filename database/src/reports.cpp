#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/database/layouts.h"
#include "tavro/report/listtemplate.h"

#include <QFile>
#include <QHash>
#include <QPair>

namespace tavro::db {

namespace {

QString reportsFolder() { return detail::kResourceRoot + QStringLiteral("/reports"); }

// The rows of a template list file, "#" lines and blank lines skipped, each split at "|" into
// exactly `minParts`..`maxParts` trimmed parts; a row of another shape is refused with `shape`.
QList<QStringList> listRows(const QString &listFile, int minParts, int maxParts, const QString &shape)
{
    QList<QStringList> out;
    const QStringList lines = detail::readResource(reportsFolder() + QLatin1Char('/') + listFile).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() < minParts || parts.size() > maxParts)
            throw DbError(QStringLiteral("打印模板清单%1第%2行：应为“%3”").arg(listFile).arg(i + 1).arg(shape));
        for (QString &p : parts)
            p = p.trimmed();
        parts.append(QString::number(i + 1));
        out.append(parts);
    }
    return out;
}

} // namespace

QList<ShippedReport> shippedReports()
{
    QList<ShippedReport> out;
    QHash<QString, ModuleSql> modules;
    for (const ModuleSql &m : shippedModules())
        modules.insert(m.dataNo.toLower(), m);
    // The visible columns of a shipped module SQL; a name that is none is refused.
    const auto columnsOf = [&](const QString &listFile, const QStringList &row, const QString &dataNo) {
        const auto it = modules.constFind(dataNo.toLower());
        if (it == modules.constEnd())
            throw DbError(QStringLiteral("打印模板清单%1第%2行：模块SQL %3 不存在").arg(listFile, row.last(), dataNo));
        QList<report::ListColumn> columns;
        for (const ModuleField &f : it->fields)
            if (f.visible)
                columns.append({f.fieldName, f.caption, f.width, f.sum, figureFormat(f.fieldName)});
        return std::pair(it->dataNo, columns);
    };

    const QString listFile = QStringLiteral("lists.txt");
    for (const QStringList &row : listRows(listFile, 3, 3, QStringLiteral("模块 | 模块SQL | 模板名称"))) {
        const auto [dataNo, columns] = columnsOf(listFile, row, row[1]);
        out.append({row[0], row[2], report::makeListTemplate(row[2], columns).toXml(), dataNo, QString()});
    }

    const QString documentFile = QStringLiteral("documents.txt");
    for (const QStringList &row : listRows(documentFile, 4, 5, QStringLiteral("模块 | 表头模块SQL | 明细模块SQL | 模板名称 [| 大写金额字段]"))) {
        const auto [headerNo, header] = columnsOf(documentFile, row, row[1]);
        const auto [linesNo, lines] = columnsOf(documentFile, row, row[2]);
        const QString capital = row.size() > 5 ? row[4] : QString();
        out.append({row[0], row[3], report::makeDocumentTemplate(row[3], header, lines, capital).toXml(), headerNo, linesNo});
    }

    // Hand-made templates: <module>.frf or <module>.<anything>.frf, named by their own name.
    for (const QString &file : detail::resourceFiles(reportsFolder(), QStringLiteral(".frf"))) {
        QFile f(reportsFolder() + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("找不到程序数据文件%1！").arg(file));
        const QByteArray bytes = f.readAll();
        QString name;
        try {
            name = report::ReportTemplate::fromXml(bytes).name;
        } catch (const report::ReportError &e) {
            throw DbError(QStringLiteral("打印模板文件%1：%2").arg(file, e.text()));
        }
        out.append({file.section(QLatin1Char('.'), 0, 0), name, bytes, QString(), QString()});
    }
    return out;
}

void loadDefaultReports(Connection &conn)
{
    const QList<ShippedReport> reports = shippedReports();
    // Each shipped template replaces the default of its module and name; of two with one name
    // the later one stays. Some hundred templates: the old defaults go in one statement per
    // batch and the new ones arrive in multi-row inserts.
    QHash<QPair<QString, QString>, qsizetype> last;
    for (qsizetype i = 0; i < reports.size(); ++i)
        last.insert({reports.at(i).moduleNo, reports.at(i).reportName}, i);
    Transaction t(conn);
    const int keysPerDelete = detail::RowBatch::kMaxBoundValues / 2;
    for (qsizetype from = 0; from < reports.size(); from += keysPerDelete) {
        QStringList pairs;
        Params keys;
        for (qsizetype i = from; i < qMin(reports.size(), from + keysPerDelete); ++i) {
            pairs << QStringLiteral("(ModuleNo=? AND ReportName=?)");
            keys << reports.at(i).moduleNo << reports.at(i).reportName;
        }
        conn.exec(QStringLiteral("DELETE FROM XTReport WHERE IsDefault=1 AND (%1)").arg(pairs.join(QStringLiteral(" OR "))), keys);
    }
    detail::RowBatch ins(conn, QStringLiteral("XTReport (ModuleNo, ReportName, Report, IsDefault)"), 4);
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const ShippedReport &r = reports.at(i);
        if (last.value({r.moduleNo, r.reportName}) == i)
            ins.add(Params{r.moduleNo, r.reportName, r.report, 1});
    }
    ins.flush();
    t.commit();
}

} // namespace tavro::db
