#pragma once

#include "rightsfixture.h"

#include "tavro/core/select.h"
#include "tavro/widgets/datagrid.h"

#include <QStringList>
#include <algorithm>

namespace tavro::coretest {

// Keys of the rows of a dataset, sorted.
inline QStringList sortedKeys(const Dataset &rows, const QString &keyField = QStringLiteral("ItemNo"))
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, keyField).toString();
    std::sort(out.begin(), out.end());
    return out;
}

// A master-data table of the shape the pick dialogs and lookups work on, with a type tree and a
// module SQL "SQLSelectTstItem" whose placeholder sits inside the WHERE clause (and an ORDER BY
// after it). Operators and rights as in RightsFixture (frmBuyOrder: op1 may add, not edit).
//
// Rows (key, code, name, pinyin, stopped, system row, type path):
//   I01 A001   红色衬衫   HSCS  active           上装
//   I02 A002   蓝色衬衫   LSCS  active           上装/衬衫
//   I03 B001   绿色长裤   LSCK  system row       下装
//   I04 B002   停用商品   TYSP  stopped          下装
//   I05 C50%   百分_号    BFH   active           下装
//   I06 O'Neil 奥尼尔     ANE   active           下装
//   I07 (null) 无编号     WBH   active           下装
//   I08 A003   绿色衬衫   LSCS  active           上装/衬衫
class SelectFixture : public RightsFixture {
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        if (IsSkipped())
            return;
        db().execSchema(QStringLiteral(
            "CREATE TABLE TstItem (ItemNo VARCHAR(20) NOT NULL PRIMARY KEY, ItemCode VARCHAR(20), ItemName VARCHAR(60), "
            "PinyinCode VARCHAR(60), StopFlag SMALLINT DEFAULT 0, SysFlag SMALLINT DEFAULT 0, AutoCode VARCHAR(80))"));
        db().execSchema(QStringLiteral("CREATE TABLE TstItemType (TypeNo VARCHAR(20) NOT NULL PRIMARY KEY, TypeCode VARCHAR(20), "
                                       "TypeName VARCHAR(60), ParentNo VARCHAR(20), AutoCode VARCHAR(80))"));
        const QString top = QStringLiteral("10000001"), bottom = QStringLiteral("10000002"),
                      shirts = QStringLiteral("1000000110000003");
        const QList<QVariantList> items{
            {"I01", "A001", "红色衬衫", "HSCS", 0, 0, top},   {"I02", "A002", "蓝色衬衫", "LSCS", 0, 0, shirts},
            {"I03", "B001", "绿色长裤", "LSCK", 0, 1, bottom}, {"I04", "B002", "停用商品", "TYSP", 1, 0, bottom},
            {"I05", "C50%", "百分_号", "BFH", 0, 0, bottom},    {"I06", "O'Neil", "奥尼尔", "ANE", 0, 0, bottom},
            {"I07", QVariant(), "无编号", "WBH", 0, 0, bottom}, {"I08", "A003", "绿色衬衫", "LSCS", 0, 0, shirts}};
        for (const QVariantList &r : items)
            addItem(r);
        const QList<QVariantList> types{{top, "001", "上装", "0", top}, {bottom, "002", "下装", "0", bottom},
                                        {"10000003", "003", "衬衫", top, shirts}};
        for (const QVariantList &r : types)
            db().exec(QStringLiteral("INSERT INTO TstItemType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) VALUES (?,?,?,?,?)"), r);
        addModule(QStringLiteral("SQLSelectTstItem"),
                  QStringLiteral("SELECT a.ItemNo, a.ItemCode, a.ItemName, a.PinyinCode, a.StopFlag, a.SysFlag, a.AutoCode "
                                 "FROM TstItem a WHERE %s ORDER BY a.ItemNo"),
                  {QStringLiteral("ItemNo"), QStringLiteral("ItemCode"), QStringLiteral("ItemName"), QStringLiteral("PinyinCode")});
        core::Login().OrganCode = QStringLiteral("0001");
    }

    void addItem(const QVariantList &row)
    {
        db().exec(QStringLiteral("INSERT INTO TstItem (ItemNo, ItemCode, ItemName, PinyinCode, StopFlag, SysFlag, AutoCode) "
                                 "VALUES (?,?,?,?,?,?,?)"),
                  row);
    }

    // A module SQL text with its columns; the first column is the key.
    void addModule(const QString &dataNo, const QString &sqlText, const QStringList &columns)
    {
        db().exec(QStringLiteral("INSERT INTO XTSqlData (DataNo, DataType, Name, DataSql, ClientUseFlag) VALUES (?,?,?,?,1)"),
                  Params{dataNo, QStringLiteral("基本资料"), dataNo, sqlText});
        for (int i = 0; i < columns.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, CClientName, KeyFlag) "
                                     "VALUES (?,?,?,?,?,?)"),
                      Params{dataNo, i + 1, columns.at(i), columns.at(i), columns.at(i), i == 0 ? 1 : 0});
    }

    // A picker over the test table, configured as a descendant would.
    static void configure(core::TfrmSelect &form)
    {
        form.setMDataSQL(QStringLiteral("SQLSelectTstItem"));
        form.strCodeFieldName = QStringLiteral("ItemCode");
        form.strNameFieldName = QStringLiteral("ItemName");
        form.strRightModuleNo = QStringLiteral("frmBuyOrder");
        form.strTypeTableName = QStringLiteral("TstItemType");
        form.strBTypeNo = QStringLiteral("TypeNo");
        form.strBTypeCode = QStringLiteral("TypeCode");
        form.strBTypeName = QStringLiteral("TypeName");
        form.strParentFieldName = QStringLiteral("ParentNo");
    }
};

} // namespace tavro::coretest
