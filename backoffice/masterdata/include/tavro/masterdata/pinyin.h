#pragma once

#include "tavro/core/rootform.h"
#include "tavro/services/pinyin.h"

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

// ---- pinyin codes: the services library's converter and batch (tavro/services/pinyin.h).
using services::PinyinBatchProgress;
using services::PinyinBatchResult;
using services::PinyinCode;
using services::PinyinCodeMaxLength;
using services::PinyinCodeTable;
using services::PinyinCodeTables;
using services::PinyinFlags;
using services::PinyinGbkBytes;
using services::PinyinKeepOthers;
using services::PinyinMarkUnknown;
using services::PinyinOfGbk;
using services::PinyinWholeSyllables;
using services::RegeneratePinyinCodes;

// Installs PinyinCode as core's pinyin converter (MakePinyinCode). Programs call it at start-up.
void installPinyinConverter();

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
