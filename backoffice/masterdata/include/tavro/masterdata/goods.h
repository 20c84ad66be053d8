#pragma once

#include "tavro/platform/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavro::masterdata {

// Number of the generic colour group, size group, colour and size ("001"): a goods without
// colours or sizes of its own names it.
inline const QString kGeneric = QStringLiteral("001");

// ---- goods data: routines without widgets. Each runs in the caller's transaction (none of them
// begins or commits); errors are DbError with the user's message.

// Rebuilds the composed SKU barcodes of one goods from its saved row: every member of its colour
// group with every member of its size group, composed by the SKU barcode rule. Explicit barcodes
// (with a BarNo) stay. A goods whose barcode and code are both empty keeps its old rows.
void GenerateClothBarcodes(Connection &conn, const QString &goodsNo);

// One explicit SKU barcode of the barcode window. barNo is empty for a new line and receives its
// serial when saved.
struct SkuBarcodeLine {
    QString barNo;
    QString goodsNo;
    QString barCode;
    QString colorNo;
    QString sizeNo;
};
// Writes the lines back as explicit barcodes: a line with a serial replaces its own row, a new
// line gets the next serial (one above the largest). Composed rows are never touched.
void SaveSkuBarcodes(Connection &conn, QList<SkuBarcodeLine> &lines);

// The variant an SKU barcode leads to.
struct SkuHit {
    QString goodsNo;
    QString colorNo;
    QString sizeNo;
};
// First SKU barcode equal to barCode (explicit rows before composed ones); false when none.
bool FindSkuBarcode(Connection &conn, const QString &barCode, SkuHit &hit);

// ---- importing explicit SKU barcodes from an Excel 97 workbook

// One sheet row resolved to its variant: a line of the barcode window, not yet saved.
struct ImportedSku {
    QString goodsNo, goodsCode, goodsName;
    QString colorNo, colorCode, colorName;
    QString sizeNo, sizeCode, sizeName;
    QString barCode;
};
// The colour and size of a goods by their names, each among the members of the goods' own
// groups; false when the goods code is unknown or either name is not a member.
bool ResolveImportedSku(Connection &conn, const QString &goodsCode, const QString &colorName, const QString &sizeName, SkuHit &hit);
// Reads the first sheet of the workbook: titles in its first row ("商品编号", "颜色名称", "尺码名称",
// "条形码" required; "商品名称", "颜色编号", "尺码编号" optional, their values from the database when
// absent or empty), then one row per barcode. Rows with an empty required cell, and rows that do
// not resolve, are left out. Throws DbError for an unreadable workbook or a missing title.
QList<ImportedSku> ReadSkuBarcodeSheet(Connection &conn, const QString &path);

// ---- private colour and size groups (goods kept without group management)
//
// True when the chosen members are none, or only the generic member '001'.
bool IsGenericOnly(const QStringList &members);
// The goods' own colour (colour true) or size group holding exactly members, in order; the group
// is found by its owner goodsNo and keeps its number across saves (a new one is numbered with the
// organisation code), its name is the goods code. Returns the group number.
QString WritePrivateGroup(Connection &conn, bool colour, const QString &goodsNo, const QString &goodsCode, const QStringList &members);
// Removes the goods' own group of that dimension, when it has one.
void DropPrivateGroup(Connection &conn, bool colour, const QString &goodsNo);

// ---- deleting a goods
//
// Deletes the goods with what hangs on it: components, unit barcodes, photos, its private groups,
// its SKU barcodes and its empty stock rows. Refused ("该记录可能已经发生业务关系！，不能删除")
// when business rows (stock with a quantity, documents) still name it; nothing is then changed
// once the caller rolls back.
void DeleteGoods(Connection &conn, const QString &goodsNo);

// ---- groups
//
// Rewrites the members of a colour (colour true) or size group, in order.
void WriteGroupMembers(Connection &conn, bool colour, const QString &groupNo, const QStringList &members);
// Deletes a group with its members; refused for '001' ("不能删除系统数据！") and for a group a goods
// names ("已发生业务，不能删除！").
void DeleteGroup(Connection &conn, bool colour, const QString &groupNo);

} // namespace tavro::masterdata
