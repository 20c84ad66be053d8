#pragma once

#include <QString>
#include <QVariant>

namespace tavro::services {

// ---- money and quantity figures: the one check every input of them uses (cell editors, master
// data editors, file and spreadsheet imports, the document engine's save, the till's sale lines).

// Largest magnitude of a money or quantity figure (a price, a quantity, an amount, an opening
// balance): beyond it a figure is a typing or file-format fault, not a value of a shop's books.
constexpr double kMaxFigure = 99999999;

// True when value is finite and within -kMaxFigure .. kMaxFigure.
bool IsValidFigure(double value);

// Why value cannot be the figure of the field caption, or empty when it can. value may be a
// number or a text; null and a blank text stand for none and pass. where ("第3行") goes first:
// "<where>“<caption>”的值“<text>”不是有效的数字！" or
// "<where>“<caption>”的值“<text>”超出了范围，不能超过99999999！".
QString FigureFault(const QString &caption, const QVariant &value, const QString &where = {});

// A figure given as text: blank is 0; anything FigureFault refuses raises UserError with its text.
double ParseFigure(const QString &text, const QString &caption, const QString &where = {});

} // namespace tavro::services
