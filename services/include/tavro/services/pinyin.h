#pragma once

#include "tavro/platform/connection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavro::services {

// ---- pinyin codes of names (PinyinCode of goods, suppliers and clients), typed in the pick
// dialogs' "拼音码" search. The organisation setting PinyinFlag is passed as the flags: 0 off,
// 1 whole syllables, 2 initials.

// Bits of the conversion flags.
enum PinyinFlags : int {
    PinyinWholeSyllables = 1,  // whole syllables instead of initials
    PinyinMarkUnknown = 2,     // "?" for a character without a reading
    PinyinKeepOthers = 4,      // keep characters that are neither letters nor digits
};
constexpr int PinyinCodeMaxLength = 255;

// The code of a name in GBK bytes, at most maxLength characters; negative flags give "".
// - A byte below 0x80 is a character of its own: letters and digits are written in upper case,
//   anything else only with PinyinKeepOthers (upper-cased).
// - A byte from 0x81 followed by one from 0x40 is a two-byte character: a Han character gives
//   its syllable's first letter (whole syllable with PinyinWholeSyllables) in upper case; a
//   numbered symbol (row 0xA2: ⅰ, ⒈, ⑴, ①, ㈠, Ⅰ ...) its number in digits; a full-width ASCII
//   character (row 0xA3) itself, without case change (non-alphanumerics only with
//   PinyinKeepOthers); a Greek letter (row 0xA6) its Latin transliteration.
// - Every other character, including a byte from 0x80 standing alone, is one without a reading:
//   "?" with PinyinMarkUnknown, else nothing.
QString PinyinOfGbk(const QByteArray &gbk, int flags, int maxLength);

// The name in GBK as PinyinOfGbk reads it. A character GBK cannot represent becomes the lone
// byte 0x80, a character without a reading, rather than an ASCII "?" that would be dropped as
// punctuation.
QByteArray PinyinGbkBytes(const QString &text);

// PinyinOfGbk of the name's GBK bytes. Safe to call from several threads.
QString PinyinCode(const QString &text, int flags, int maxLength = PinyinCodeMaxLength);

// ---- regenerating the codes of whole tables

// A table with a name and a key column and a PinyinCode column.
struct PinyinCodeTable {
    QString table;
    QString nameField;
    QString keyField;
};
// Suppliers, clients, goods, in the order the batch runs them.
const QList<PinyinCodeTable> &PinyinCodeTables();

struct PinyinBatchResult {
    qsizetype rows = 0;        // rows read
    qsizetype updated = 0;     // rows whose code changed
    QStringList skipped;       // tables not in this account set
    bool cancelled = false;    // stopped by the progress callback; nothing was changed
};

// Called with the rows done and the rows to update; false cancels the batch.
using PinyinBatchProgress = std::function<bool(qsizetype done, qsizetype total)>;

// Recomputes PinyinCode of every row of the tables from its name with flags (0: every code
// becomes empty, as with pinyin switched off) and writes the codes that changed. One transaction
// for all tables, one prepared UPDATE reused per row; tables missing from the account set are
// skipped. Table and column names must be plain identifiers. A cancelled or failed batch (DbError
// reaches the caller) changes nothing.
PinyinBatchResult RegeneratePinyinCodes(Connection &conn, const QList<PinyinCodeTable> &tables, int flags,
                                        const PinyinBatchProgress &progress = {});

} // namespace tavro::services
