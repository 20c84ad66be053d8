#pragma once

#include "tavro/core/rootform.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QCloseEvent;
class QProgressBar;
class QPushButton;

namespace tavro {
class Connection;
}

namespace tavro::core {
struct FormCreateArgs;
class FormRegistry;
}

namespace tavro::masterdata {

// ---- pinyin codes of names (PinyinCode of goods, suppliers and clients), typed in the pick
// dialogs' "拼音码" search. The organisation setting PinyinFlag (Login().OrganPinyinFlag) is
// passed as the flags: 0 off, 1 whole syllables, 2 initials.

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

// Installs PinyinCode as core's pinyin converter (MakePinyinCode). Programs call it at start-up.
void installPinyinConverter();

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

// ---- "批量生成拼音码": regenerates the codes of the ticked tables with the organisation's
// setting, on the shared connection. Administrators only. While it runs, the progress bar moves
// and "取消" (or closing the dialog) stops it, changing nothing.
class TfrmCreatePinyinCode : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCreatePinyinCode(QWidget *parent = nullptr);
    explicit TfrmCreatePinyinCode(const core::FormCreateArgs &args);

    QCheckBox *suichkSupplier = nullptr;  // "供应商资料"
    QCheckBox *suichkClient = nullptr;    // "客户资料"
    QCheckBox *suichkGoods = nullptr;     // "商品资料"
    QPushButton *suiButton1 = nullptr;    // "开始生成"
    QPushButton *suiBtnCancel = nullptr;  // "取消": stops a running batch
    QProgressBar *ProgressBar1 = nullptr;
    // The tables the three boxes stand for, in their order.
    QList<PinyinCodeTable> CodeTables = PinyinCodeTables();

    // "开始生成".
    void suiButton1Click();
    // Stops the running batch at its next progress step.
    void suiBtnCancelClick();
    bool running() const { return m_running; }
    // The outcome of the last batch.
    const PinyinBatchResult &lastResult() const { return m_result; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    QList<PinyinCodeTable> tickedTables() const;
    bool reportProgress(qsizetype done, qsizetype total);
    void setRunning(bool on);

    bool m_running = false;
    bool m_cancel = false;
    bool m_closeWhenDone = false;
    PinyinBatchResult m_result;
};

// Registers TfrmCreatePinyinCode with the form registry (the main menu's command).
void registerPinyinForms(core::FormRegistry &registry);

} // namespace tavro::masterdata
