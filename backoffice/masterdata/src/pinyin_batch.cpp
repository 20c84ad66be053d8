/*
 * Lets an administrator regenerate the pinyin codes of suppliers, customers and goods in one
 * batch, and hands PinyinCode to core as its converter. The dialog turns its ticks into a list of
 * tables and passes that to RegeneratePinyinCodes with a progress callback. The batch runs inside
 * the start button's handler, so the callback pumps events to keep the window alive. Three flags
 * link the handlers meanwhile: one marks a running batch, one asks it to stop, and one remembers
 * that the window should close afterwards.
 */
#include "tavro/masterdata/pinyin.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/core/textdate.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::masterdata {

void installPinyinConverter()
{
    core::setPinyinConverter(&PinyinCode);
}

// ---- the dialog

TfrmCreatePinyinCode::TfrmCreatePinyinCode(QWidget *parent) : core::TfrmRootDialog(parent)
{
    build();
}

TfrmCreatePinyinCode::TfrmCreatePinyinCode(const core::FormCreateArgs &args) : core::TfrmRootDialog(args)
{
    build();
}

void TfrmCreatePinyinCode::build()
{
    // A name that is already set is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmCreatePinyinCode"));
    setWindowTitle(QStringLiteral("批量生成拼音码"));
    auto make = [this](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto *box = make(new QGroupBox(this), "suiGroupBox1");
    suichkSupplier = make(new QCheckBox(QStringLiteral("供应商资料"), box), "suichkSupplier");
    suichkClient = make(new QCheckBox(QStringLiteral("客户资料"), box), "suichkClient");
    suichkGoods = make(new QCheckBox(QStringLiteral("商品资料"), box), "suichkGoods");
    ProgressBar1 = make(new QProgressBar(this), "ProgressBar1");
    // Qt shows a busy animation for a range of 0 to 0, so the idle bar gets 0 to 1 with value 0.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    suiButton1 = make(new QPushButton(QStringLiteral("开始生成"), this), "suiButton1");
    suiBtnCancel = make(new QPushButton(QStringLiteral("取消"), this), "suiBtnCancel");
    suiBtnCancel->setEnabled(false);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmCreatePinyinCode::suiButton1Click);
    connect(suiBtnCancel, &QPushButton::clicked, this, &TfrmCreatePinyinCode::suiBtnCancelClick);

    auto *boxes = new QVBoxLayout(box);
    boxes->addWidget(suichkSupplier);
    boxes->addWidget(suichkClient);
    boxes->addWidget(suichkGoods);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
}

QList<PinyinCodeTable> TfrmCreatePinyinCode::tickedTables() const
{
    // The order here must match CodeTables, because a tick selects the table at its own index.
    const QCheckBox *const ticks[] = {suichkSupplier, suichkClient, suichkGoods};
    QList<PinyinCodeTable> tables;
    for (qsizetype i = 0; i < CodeTables.size() && i < 3; ++i) {
        if (ticks[i]->isChecked())
            tables << CodeTables.at(i);
    }
    return tables;
}

void TfrmCreatePinyinCode::setRunning(bool on)
{
    m_running = on;
    for (QWidget *w : {static_cast<QWidget *>(suiButton1), static_cast<QWidget *>(suichkSupplier),
                       static_cast<QWidget *>(suichkClient), static_cast<QWidget *>(suichkGoods)})
        w->setEnabled(!on);
    suiBtnCancel->setEnabled(on);
}

bool TfrmCreatePinyinCode::reportProgress(qsizetype done, qsizetype total)
{
    // An empty batch has total 0; raising the maximum to 1 keeps the bar from turning into a busy
    // indicator.
    ProgressBar1->setRange(0, int(qMax<qsizetype>(total, 1)));
    ProgressBar1->setValue(int(done));
    // The batch runs on the main thread; the cancel button and the close box work in between.
    QCoreApplication::processEvents();
    // False tells the batch to stop. The flag is read after the events are processed, so a click
    // handled just now already counts.
    return !m_cancel;
}

void TfrmCreatePinyinCode::suiButton1Click()
{
    // Events are processed during a batch, so this handler could be entered again while its first
    // call is still on the stack.
    if (m_running)
        return;
    m_result = PinyinBatchResult{};
    try {
        if (!core::IsAdminByCode(core::Login().CurrentUserCode)) {
            tavro::ShowHintBox(QStringLiteral("只有系统管理员才拥有此功能！"));
            return;
        }
        const QList<PinyinCodeTable> tables = tickedTables();
        if (tables.isEmpty())
            return;
        // A cancel from an earlier run would otherwise stop this one at its first progress report.
        m_cancel = false;
        setRunning(true);
        m_result = RegeneratePinyinCodes(core::DMFM().PADOConnetion1, tables, core::Login().OrganPinyinFlag,
                                         [this](qsizetype done, qsizetype total) { return reportProgress(done, total); });
        setRunning(false);
    } catch (const DbError &e) {
        // The controls are released before the message appears, and m_running must be false before
        // the close below.
        setRunning(false);
        tavro::ShowError(e);
    }
    // A close requested during the batch was ignored by closeEvent; it is repeated now that
    // m_running is false and will be accepted.
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        close();
    }
}

void TfrmCreatePinyinCode::suiBtnCancelClick()
{
    m_cancel = true;
}

void TfrmCreatePinyinCode::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // Closing stops the batch; the dialog closes once it has rolled back.
        m_cancel = true;
        m_closeWhenDone = true;
        event->ignore();
        return;
    }
    core::TfrmRootDialog::closeEvent(event);
}

void registerPinyinForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmCreatePinyinCode>(registry, QStringLiteral("TfrmCreatePinyinCode"));
}

} // namespace tavro::masterdata

#include "tavro/masterdata/moc_pinyin.cpp"
