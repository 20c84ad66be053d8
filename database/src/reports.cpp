#include "tavro/database/accountdb.h"

#include "internal.h"
#include "tavro/report/listtemplate.h"

#include <QFile>

namespace tavro::db {

namespace {

QString reportsFolder() { return detail::kResourceRoot + QStringLiteral("/reports"); }

} // namespace

QList<ShippedReport> shippedReports()
{
    QList<ShippedReport> out;
    QHash<QString, ModuleSql> modules;
    for (const ModuleSql &m : shippedModules())
        modules.insert(m.dataNo.toLower(), m);

    const QString listFile = QStringLiteral("lists.txt");
    const QStringList lines = detail::readResource(reportsFolder() + QLatin1Char('/') + listFile).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('|'));
        const auto it = parts.size() == 3 ? modules.constFind(parts[1].trimmed().toLower()) : modules.constEnd();
        if (it == modules.constEnd())
            throw DbError(QStringLiteral("打印模板清单%1第%2行：应为“模块 | 模块SQL | 模板名称”，且模块SQL须存在").arg(listFile).arg(i + 1));
        QList<report::ListColumn> columns;
        for (const ModuleField &f : it->fields)
            if (f.visible)
                columns.append({f.fieldName, f.caption, f.width, f.sum});
        const QString name = parts[2].trimmed();
        out.append({parts[0].trimmed(), name, report::makeListTemplate(name, columns).toXml(), it->dataNo});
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
        out.append({file.section(QLatin1Char('.'), 0, 0), name, bytes, QString()});
    }
    return out;
}

void loadDefaultReports(Connection &conn)
{
    const QList<ShippedReport> reports = shippedReports();
    Transaction t(conn);
    Connection::Statement del(conn, QStringLiteral("DELETE FROM XTReport WHERE ModuleNo=? AND ReportName=? AND IsDefault=1"));
    Connection::Statement ins(conn, QStringLiteral("INSERT INTO XTReport (ModuleNo, ReportName, Report, IsDefault) VALUES (?, ?, ?, 1)"));
    for (const ShippedReport &r : reports) {
        del.exec(Params{r.moduleNo, r.reportName});
        ins.exec(Params{r.moduleNo, r.reportName, r.report});
    }
    t.commit();
}

} // namespace tavro::db
