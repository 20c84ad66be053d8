#pragma once

// Importing base data (goods, partners, employees, types, member cards, colours, sizes) from a
// spreadsheet, an SQLite file or another account set, without widgets. Everything from the
// source is data: names of files, sheets and columns and the cells never become SQL.

#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tavro::admin {

struct ImportTarget {
    QString caption;     // "商品资料"
    QString moduleSql;   // its columns (XTSqlField) name the fields offered, by caption
    QString table;
    QString hintField;   // labels the report lines
    QString keyField;
    int keyWidth = 6;
    QString codeField, codeCaption, nameField, nameCaption;   // required; empty for colours and sizes
};
// The ten targets, in the order the wizard offers them.
const QList<ImportTarget> &ImportTargets();

// A destination field as the operator picks it: its caption and its field name.
using FieldChoice = QPair<QString, QString>;
// The fields offered for a target: the visible columns of its module, then the captions of its
// required fields where the module calls them otherwise. Never a password.
QList<FieldChoice> DestinationFields(Connection &conn, const ImportTarget &target);
// The field of every source column whose name is the caption of a destination field (empty
// where none is), in column order.
QStringList MatchFieldCaptions(const QStringList &columns, const QList<FieldChoice> &choices);

// One table of a source: its column names and its rows (as long as the columns).
struct SourceTable {
    QStringList columns;
    QList<QVariantList> rows;
};
class ImportSource {
public:
    virtual ~ImportSource() = default;
    virtual QStringList tables() = 0;
    virtual SourceTable read(const QString &table) = 0;
};
// A workbook: each sheet a table, its first row the column names.
std::unique_ptr<ImportSource> OpenSpreadsheetSource(const QString &path);
// An SQLite file (the desktop-database stand-in), optionally with a key (ignored: files carry none here).
std::unique_ptr<ImportSource> OpenDatabaseFileSource(const QString &path);
// Another database of a server ("." or empty: the embedded engine of this program's Data folder).
std::unique_ptr<ImportSource> OpenServerSource(const QString &server, const QString &user, const QString &password, const QString &database);

struct ImportReport {
    QStringList lines;
    int imported = 0;
    int failed = 0;
};

// Imports the rows of source into the target in one transaction of conn: mapping pairs a source
// column with a destination field (pairs with an empty side are ignored). A missing required
// field refuses the import before anything is written ("导入初始化失败！原因：在目的字段中没有"
// + caption + "字段。"). A row the database refuses is reported with its reason and the next
// follows; names of brands, types and departments become their keys (created when unknown).
// progress may cancel, which writes nothing.
ImportReport ImportBaseRows(Connection &conn, const ImportTarget &target, const SourceTable &source,
                            const QList<QPair<QString, QString>> &mapping, const QString &organCode, const db::Progress &progress = {});

} // namespace tavro::admin
