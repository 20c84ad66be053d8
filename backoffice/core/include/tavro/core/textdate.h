#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace tavro::core {

// ---- period bounds relative to a date (report period buttons: this week, last month, ...).
// Weeks run from Sunday to Saturday. Month and year bounds are at midnight; week bounds keep the
// date's time of day. An invalid date gives an invalid result. Callers pass GetServerTime() where
// the period is the server's current one.
// The 1st of the month n months after the date's month (n may be negative).
QDateTime FirstDayOfMonthOffset(int n, const QDateTime &date);
// The last day of that month.
QDateTime LastDayOfMonthOffset(int n, const QDateTime &date);
// The Sunday on or before the date, moved by 7n days.
QDateTime FirstDayOfWeekOffset(int n, const QDateTime &date);
// The Saturday closing that week.
QDateTime LastDayOfWeekOffset(int n, const QDateTime &date);
// 1 January of the date's year + n.
QDateTime FirstDayOfYearOffset(int n, const QDateTime &date);
// 31 December of the date's year + n.
QDateTime LastDayOfYearOffset(int n, const QDateTime &date);

// ---- amounts in Chinese capitals (documents and receipts)
// Mode 0, the money form: 1234.56 → 壹仟贰佰叁拾肆元伍角陆分, 12 → 拾贰元整, rounded to cents first.
// Any other mode, the plain-number form: 3.14 → 叁点壹肆. Negative values get "负". The value is
// taken at 15 significant digits; values beyond that keep their magnitude (trailing digits 0).
// NaN and infinities give an empty text.
QString NumberToChineseCapitals(int mode, double value);
// The money form (NumberToChineseCapitals with mode 0).
QString AmountToChinese(double amount);

// True when text is a 32-bit integer: optional leading blanks, an optional sign, and decimal
// digits or hexadecimal ones after "$" or "0x".
bool IsInteger(const QString &text);

// ---- pinyin codes
// The converter of the master-data library (text, conversion flags, maximum length → code). It
// is installed there; core only switches it.
using PinyinConverter = std::function<QString(const QString &text, int flags, int maxLength)>;
// Installs converter and returns the previous one.
PinyinConverter setPinyinConverter(PinyinConverter converter);

// With the organisation's pinyin setting on (Login().OrganPinyinFlag not 0) and a converter
// installed, code := the pinyin code of text made with flags, at most 255 characters; otherwise
// code is left as it is. Callers pass OrganPinyinFlag as the flags.
void MakePinyinCode(const QString &text, int flags, QString &code);

} // namespace tavro::core
