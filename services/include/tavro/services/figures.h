#pragma once

#include "tavro/database/quantity.h"

#include <QString>
#include <QVariant>

namespace tavro::services {

// ---- money and quantity figures: the one check every input of them uses (cell editors, master
// data editors, file and spreadsheet imports, the document engine's save, the till's sale lines).

// Largest magnitude of a money or quantity figure (a price, a quantity, an amount, an opening
// balance): beyond it a figure is a typing or file-format fault, not a value of a shop's books.
constexpr double kMaxFigure = 99999999;

// Decimal places of a derived quantity (the database layer's, where stock is judged at them).
using db::kQuantityDecimals;

// A derived quantity held to kQuantityDecimals: the nearest figure of that many places, so that
// 2.0833333333 boxes of 12 are 25 pieces, not 24.999999999999996, and stock the program shows can
// always leave it.
double RoundQuantity(double quantity);

// True when value is finite and within -kMaxFigure .. kMaxFigure.
bool IsValidFigure(double value);

// Why value cannot be the figure of the field caption, or empty when it can. value may be a
// number or a text; null and a blank text stand for none and pass. where ("第3行") goes first:
// "<where>“<caption>”的值“<text>”不是有效的数字！" or
// "<where>“<caption>”的值“<text>”超出了范围，不能超过99999999！".
QString FigureFault(const QString &caption, const QVariant &value, const QString &where = {});

// A figure given as text: blank is 0; anything FigureFault refuses raises UserError with its text.
double ParseFigure(const QString &text, const QString &caption, const QString &where = {});

// The range of a field typed by hand, within the figure range: its bounds and decimal places.
struct FigureRange {
    double min = -kMaxFigure;
    double max = kMaxFigure;
    bool aboveMin = false;   // min itself is refused
    int decimals = -1;       // -1: any number of places
};

// A figure typed by hand into the field caption, checked as typed: a plain decimal (a sign,
// digits, one point; no exponent, no letters, no separators) within kMaxFigure and the field's
// range. A blank text is 0 and passes. Sets value and returns "" when good, else the message:
// "“<caption>”的值“<text>”" followed by "不是有效的数字！", the figure range's text, "不能小于<min>！"
// ("必须大于<min>！" with aboveMin), "不能大于<max>！" or "最多只能有<n>位小数！".
QString TypedFigureFault(const QString &caption, const QString &text, double &value, const FigureRange &range = {});
// The same for a number a routine is given (its places are not counted): every writer of such a
// field passes it, whatever window or file the number came from.
QString FigureRangeFault(const QString &caption, double value, const FigureRange &range = {});

// A quantity typed by hand (a document line's or a colour x size cell's): any figure of at most
// kQuantityDecimals places, the places stock is kept at, so that no stock can be left a part of a
// place below zero.
constexpr FigureRange kQuantityRange{-kMaxFigure, kMaxFigure, false, kQuantityDecimals};

} // namespace tavro::services
