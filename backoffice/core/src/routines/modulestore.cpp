/*
 * Reads module SQL, field descriptions and single lookup values over the shared connection, and
 * tells the server time, the computer name and whether a form is open. Module reads go through
 * readModuleStore, which replaces the text of database errors; an empty result is raised
 * afterwards as a UserError. GetModuleSQL builds on ReadModuleSQL and GetModuleKeyField on
 * OpenModuleFields, so they fail in the same ways.
 */
#include "tavro/core/modulestore.h"

#include "tavro/core/dmfm.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/platform/sqltext.h"
#include "tavro/platform/usererror.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QSysInfo>
#include <QWidget>

namespace tavro::core {

namespace {

const char *const kNoModuleSql = "该模块没有SQL语句！";
const char *const kAccessError = "存取数据库错误！";

// Runs a module-store read; a database error is raised again with the store's own message (its
// kind kept, so a lost connection is still recognised). Inside a transaction the read runs under
// a savepoint so that the caller's transaction survives it.
template <class Fn> void readModuleStore(Fn &&fn)
{
    try {
        DMFM().PADOConnetion1.guarded(fn);
    } catch (const DbError &e) {
        throw DbError(QString::fromUtf8(kAccessError), e.kind(), e.detail());
    }
}

} // namespace

QDateTime GetServerTime()
{
    const QVariant v = DMFM().PADOConnetion1.scalar(QStringLiteral("Select GetDate() As ServerTime"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // A server time that arrives as text is cut to its first 19 characters:
    // "2024-03-05T08:09:10.123" is read as "2024-03-05 08:09:10". Text of another shape gives an
    // invalid date.
    return QDateTime::fromString(v.toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// No name at all and a blank name have different fallbacks; any other name is returned untrimmed.
QString computerNameOrFallback(const std::optional<QString> &name)
{
    if (!name)
        return QStringLiteral("127.0.0.1");
    if (name->trimmed().isEmpty())
        return QStringLiteral("未知计算机");
    return *name;
}

QString GetLocalComputerName()
{
    return computerNameOrFallback(QSysInfo::machineHostName());
}

bool IsFormOpen(const QString &formName)
{
    // QApplication::allWidgets needs a widget application, so a program running without one gets
    // false.
    if (formName.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        if (w->objectName() != formName)
            continue;
        // A form inside an MDI area is no window itself; its parent is the sub-window. Other child
        // widgets that happen to have the same object name are passed over. Visibility is not
        // tested, so a hidden form counts as open.
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return true;
    }
    return false;
}

QString GetModuleSQL(const QString &moduleNo)
{
    return ReadModuleSQL(moduleNo).sql;
}

ModuleText ReadModuleSQL(const QString &moduleNo)
{
    Dataset rows;
    readModuleStore([&] {
        rows = DMFM().PADOConnetion1.query(QStringLiteral("Select DataNo, DataSql From XTSqlData Where DataNo=:DataNo"), Params{moduleNo});
    });
    if (rows.isEmpty())
        throw UserError(QString::fromUtf8(kNoModuleSql));
    ModuleText text;
    text.sql = rows.text(QStringLiteral("DataSql"));
    // The source changes to Program only when the stored text is recognised as the shipped one for
    // this DataNo; otherwise it keeps the default of ModuleText.
    if (db::isShippedModuleSql(rows.text(QStringLiteral("DataNo")), text.sql))
        text.source = SqlSource::Program;
    return text;
}

Dataset OpenModuleFields(const QString &moduleNo)
{
    Dataset fields;
    readModuleStore([&] {
        fields = DMFM().PADOConnetion1.query(QStringLiteral("select * from XTSqlField where DataNo=:DataNo order by SerialNo"),
                                             Params{moduleNo});
    });
    if (fields.isEmpty())
        throw UserError(QString::fromUtf8(kNoModuleSql));
    return fields;
}

QString GetModuleKeyField(const QString &moduleNo)
{
    Dataset fields = OpenModuleFields(moduleNo);
    // Rows come ordered by SerialNo, so with several key fields the one with the lowest number is
    // returned.
    for (fields.first(); !fields.eof(); fields.next()) {
        if (fields.toBool(QStringLiteral("KeyFlag")))
            return fields.text(QStringLiteral("SqFieldName"));
    }
    throw UserError(QStringLiteral("该模块的SQL语句没有设置主键！"));
}

// Table and field names cannot be bound as parameters, so they pass requireIdentifier, while the
// key value is bound. No matching row gives an empty string; with several matches no order is
// requested, so the key should be unique.
QString LookupField(const QString &table, const QString &keyField, const QString &resultField, const QVariant &keyValue)
{
    const QString sql = QStringLiteral("select %1 from %2 where %3=:ParaValue")
                            .arg(sql::requireIdentifier(resultField), sql::requireIdentifier(table), sql::requireIdentifier(keyField));
    const Dataset rows = DMFM().PADOConnetion1.query(sql, Params{keyValue});
    if (rows.isEmpty())
        return QString();
    return rows.text(rows.fieldName(0));
}

bool RecordExists(const QString &table, const QString &field, const QVariant &value)
{
    // One row is enough to answer the question, hence the constant and the limit.
    const QString sql = QStringLiteral("Select 1 From %1 where %2=:Value LIMIT 1")
                            .arg(sql::requireIdentifier(table), sql::requireIdentifier(field));
    return !DMFM().PADOConnetion1.query(sql, Params{value}).isEmpty();
}

} // namespace tavro::core
