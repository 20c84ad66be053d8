#pragma once

#include "tavro/platform/connection.h"

#include <QString>

namespace tavro::db {

// ---- SKU barcodes
//
// The composition rule of a composed SKU barcode: the goods barcode (its code when the barcode is
// empty) followed by the colour and size codes the goods uses, without separators or check digit.
// csOptions 3 both (barcodeType 1, or 0 for unset: colour first; any other: size first), 2 size only, 1 colour
// only, anything else neither. An empty base gives an empty barcode.
//
// The same rule runs inside SQL as F_ComposeSkuBarcode(BarCode, GoodsCode, ColorCode, SizeCode,
// CSOptions, BarcodeType) and F_CreateBarCode(GoodsNo, ColorNo, SizeNo) (the barcode of one
// variant from the rows of the goods, colour and size; Null for an unknown goods), on both engines.
QString ComposeSkuBarcode(const QString &barCode, const QString &goodsCode, const QString &colorCode, const QString &sizeCode,
                          int csOptions, int barcodeType);

// ---- goods in use
//
// True when any table but the goods row names the goods (KeyInUse): documents, stock, other goods'
// components; the goods' own rows must be gone first.
bool GoodsInUse(Connection &conn, const QString &goodsNo);
// True when business rows (stock, documents: every table but the goods' own record rows) name the colour (size empty) or the size (colour empty) of the goods, or
// the cell when both are given. Colour × size rows are found in tables with GoodsNo, ColorNo and
// SizeNo, and in document cell tables ("...DetailCS") through their line table ("...Detail").
// This is P_CheckGoodsInUsing (@GoodsNo, @ColorNo, @SizeNo), whose return value is 1 for true.
bool ColorSizeInUse(Connection &conn, const QString &goodsNo, const QString &colorNo, const QString &sizeNo);

} // namespace tavro::db
