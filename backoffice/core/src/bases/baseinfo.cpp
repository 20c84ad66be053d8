#include "tavro/core/baseinfo.h"

#include <utility>
#include "tavro/core/recovery.h"
#include "tavro/database/inuse.h"

#include "forms/setcolumns.h"
#include "tavro/core/billno.h"
#include "tavro/core/condition.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/gridlayout.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/rights.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/services/figures.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formparts.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavro::core {

namespace {

const QString kFlagColumns[] = {QStringLiteral("SysFlag"), QStringLiteral("SystemFlag")};

} // namespace

Dataset QueryModuleSQL(Connection &conn, const QString &moduleNo, const QString &condition, const Params &params)
{
    const ModuleText text = ReadModuleSQL(moduleNo);
    Dataset rows = conn.queryText(text.source, sql::withCondition(text.sql, condition, conn.driver().dialect()), params);
    WithholdModulePrices(rows, moduleNo);
    return rows;
}

// ============================================================================ list

TfrmRootBaseInfo::TfrmRootBaseInfo(const FormCreateArgs &args) : TfrmRootMDI(args)
{
    setUp();
}

void TfrmRootBaseInfo::setUp()
{
    auto *layout = new QVBoxLayout(this);
    suitbHead = new QFrame(this);
    suitbHead->setObjectName(QStringLiteral("suitbHead"));
    auto *head = new QHBoxLayout(suitbHead);
    head->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(suitbHead);

    suitbAdd = ActionButton(this, "suitbAdd", bAdd, QStringLiteral("新  增"));
    bAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    suitbEdit = ActionButton(this, "suitbEdit", bEdit, QStringLiteral("修  改"));
    bEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    suitbDeleteOrder = ActionButton(this, "suitbDeleteOrder", bDeleteOrder, QStringLiteral("删  除"));
    bDeleteOrder->setShortcut(QKeySequence(Qt::Key_Delete));
    suitbSave = ActionButton(this, "suitbSave", bSave, QStringLiteral("保  存"));
    suitbCancel = ActionButton(this, "suitbCancel", bCancel, QStringLiteral("取  消"));
    suipopReport = new QMenu(this);
    suipopReport->setObjectName(QStringLiteral("suipopReport"));
    bbtAA = new QToolButton(this);
    bbtAA->setObjectName(QStringLiteral("bbtAA"));
    bbtAA->setText(QStringLiteral("报表"));
    bbtAA->setMenu(suipopReport);
    bbtAA->setPopupMode(QToolButton::InstantPopup);
    suitbExcel = ActionButton(this, "suitbExcel", bExcel, QStringLiteral(" 导 出 "));
    suitbQuery = ActionButton(this, "suitbQuery", bQuery, QStringLiteral("查  询"));
    bQuery->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    suitbPrint = ActionButton(this, "suitbPrint", bPrint, QStringLiteral("打 印"));
    suitbPrint->setMenu(suiPrintMenu);
    suitbPrint->setPopupMode(QToolButton::InstantPopup);
    suitbQuit = ActionButton(this, "suitbQuit", bQuit, QStringLiteral("退  出"));
    for (QToolButton *b : {suitbAdd, suitbEdit, suitbDeleteOrder, suitbSave, suitbCancel, bbtAA, suitbExcel, suitbQuery,
                           suitbPrint, suitbQuit}) {
        b->setParent(suitbHead);
        head->addWidget(b);
    }
    head->addStretch();
    for (QToolButton *b : {suitbSave, suitbCancel, bbtAA})
        b->hide();

    dbgBaseInfo = new DataGrid(this);
    dbgBaseInfo->setObjectName(QStringLiteral("dbgBaseInfo"));
    dbgBaseInfo->setReadOnly(true);
    dbgBaseInfo->setRowSelect(true);
    dbgBaseInfo->setRowNumbersVisible(true);
    dbgBaseInfo->setDataset(&dtsBaseData);
    dbgBaseInfo->setPopupMenu(suiDetailMenu);
    layout->addWidget(dbgBaseInfo, 1);
    N1 = suiDetailMenu->addAction(QStringLiteral("保存列界面"));
    N1->setObjectName(QStringLiteral("N1"));
    NEdtColumn = suiDetailMenu->addAction(QStringLiteral("修改模块列"));
    NEdtColumn->setObjectName(QStringLiteral("NEdtColumn"));

    OnAction(bAdd, this, [this] { bAddExecute(); });
    OnAction(bEdit, this, [this] { bEditExecute(); });
    OnAction(bDeleteOrder, this, [this] { bDeleteOrderExecute(); });
    OnAction(bQuery, this, [this] { bQueryExecute(); });
    OnAction(bExcel, this, [this] { bExcelExecute(); });
    OnAction(bPrint, this, [this] { bPrintExecute(); });
    OnAction(bQuit, this, [this] { bQuitExecute(); });
    OnAction(N1, this, [this] { btSaveDeskClick(); });
    OnAction(NEdtColumn, this, [this] { NEdtColumnClick(); });
    connect(dbgBaseInfo, &DataGrid::cellDoubleClicked, this, [this] { RunGuarded([this] { dbgBaseInfoDblClick(); }); });
}

void TfrmRootBaseInfo::IniForm()
{
    TfrmRootMDI::IniForm();
    // Without its text or its key column the list opens nothing, and nothing can be added.
    const ModuleText text = ReadModuleSQL(strMDataSQL);
    if (text.sql.isEmpty())
        return;
    const QString key = GetModuleKeyField(strMDataSQL);
    strBSQL = text.sql;
    BSqlSource = text.source;
    strBTableKey = key;
    const QString clients = Login().UserClientWhere;
    if (strModuleNo == QLatin1String("frmClientManage") && !clients.trimmed().isEmpty() && !strWhere.contains(clients))
        strWhere += QStringLiteral(" And ") + clients;
    if (!OpenRows(strWhere))
        return;
    initDbGrid(dbgBaseInfo, strMDataSQL);
    BuildPrintMenu();
}

void TfrmRootBaseInfo::FormShow()
{
    TfrmRootMDI::FormShow();
    suipopReport->clear();
}

void TfrmRootBaseInfo::TakeHandedFilterWhere()
{
    const QString pending = TakeHandedFilter();
    if (!pending.trimmed().isEmpty())
        strWhere += QStringLiteral(" And (") + pending + QLatin1Char(')');
}

bool TfrmRootBaseInfo::OpenRows(const QString &condition)
{
    try {
        const QString sort = dtsBaseData.sort();
        // The list's text is module SQL: one an operator wrote or changed is read on the guarded path.
        Connection &conn = sharedConnection();
        dtsBaseData = conn.queryText(BSqlSource, sql::withCondition(strBSQL, condition, conn.driver().dialect()));
        WithholdModulePrices(dtsBaseData, strMDataSQL);
        if (!sort.isEmpty())
            dtsBaseData.setSort(sort);
        dtsBaseData.first();
        m_condition = condition;
        return true;
    } catch (const DbError &e) {
        // A refused or stopped read has no answer: the earlier rows would pass for one.
        dtsBaseData.clear();
        if (!PassConnectionLoss(e))
            ShowMessageBox(QStringLiteral("打开数据失败！原因：") + e.text(), QString(), QMessageBox::Critical);
        return false;
    }
}

QVariant TfrmRootBaseInfo::CurrentKey() const
{
    if (dtsBaseData.isEmpty() || strBTableKey.isEmpty() || !dtsBaseData.hasField(strBTableKey) || dtsBaseData.isNull(strBTableKey))
        return {};
    return dtsBaseData.text(strBTableKey);
}

void TfrmRootBaseInfo::requery(const QVariant &key, bool lastWhenGone)
{
    if (strBSQL.isEmpty() || !OpenRows(m_condition))
        return;
    if (!key.isNull() && !dtsBaseData.locate(strBTableKey, key) && lastWhenGone)
        dtsBaseData.last();
}

void TfrmRootBaseInfo::DataChangedMessage()
{
    requery(CurrentKey(), false);
}

void TfrmRootBaseInfo::initDbGrid(DataGrid *grid, const QString &dataSql)
{
    if (!grid)
        return;
    grid->setFrozenColumns(0);
    TfrmRootMDI::initDbGrid(grid, dataSql);
    grid->setFrozenColumns(2);
}

std::vector<report::DataSource> TfrmRootBaseInfo::PrintSources()
{
    return {{QStringLiteral("Master"), &dtsBaseData}};
}

bool TfrmRootBaseInfo::CanPrint()
{
    if (dtsBaseData.isEmpty()) {
        ShowHintBox(QStringLiteral("没有可打印的数据！"));
        return false;
    }
    return true;
}

void TfrmRootBaseInfo::prepareEditor(int mode, const QString &condition, const QString &key)
{
    TfrmRootSet *editor = frmSRootSet;
    editor->strTableName = strMTableName;
    editor->strTableKey = strBTableKey;
    editor->strBaseSQL = sql::withCondition(strBSQL, condition, sharedConnection().driver().dialect());
    editor->baseSqlSource = BSqlSource;
    editor->strKeyValue = key;
    editor->intEdit = mode;
    if (mode == 1) {
        editor->strTypeNOValue = strBTypeNoValue;
        editor->strTypeNameValue = strBTypeNameValue;
    }
    connect(editor, &TfrmRootSet::DataChanged, this, &TfrmRootBaseInfo::DataChangedMessage, Qt::UniqueConnection);
}

void TfrmRootBaseInfo::bAddExecute()
{
    if (Login().OrganCode.isEmpty()) {
        ShowHintBox(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    if (!frmSRootSet || strBSQL.isEmpty())
        return;
    prepareEditor(1, QStringLiteral("1=2"), QString());
    ShowModalForm(frmSRootSet);
}

void TfrmRootBaseInfo::bEditExecute()
{
    const QVariant key = CurrentKey();
    if (!frmSRootSet || key.isNull())
        return;
    prepareEditor(2, QStringLiteral("1=1"), key.toString());
    ShowModalForm(frmSRootSet);
    dtsBaseData.locate(strBTableKey, key);
}

void TfrmRootBaseInfo::dbgBaseInfoDblClick()
{
    const QVariant key = CurrentKey();
    if (!frmSRootSet || key.isNull())
        return;
    prepareEditor(3, QStringLiteral("1=1"), key.toString());
    ShowModalForm(frmSRootSet);
    dtsBaseData.locate(strBTableKey, key);
}

void TfrmRootBaseInfo::bDeleteOrderExecute()
{
    const QVariant key = CurrentKey();
    if (key.isNull())
        return;
    for (const QString &flag : kFlagColumns) {
        if (dtsBaseData.hasField(flag) && dtsBaseData.toInt(flag) == 1) {
            ShowErrorBox(QStringLiteral("系统默认，不能删除"));
            return;
        }
    }
    QString question;
    if (!RunGuarded([&] { question = DeleteQuestion(key); }))
        return;
    if (!AskBeforeLosing(question, QStringLiteral("询问"), QMessageBox::Information))
        return;
    const QString caption = strModuleCName.isEmpty() ? windowTitle() : strModuleCName;
    const bool deleted = DeleteAndLog(QStringLiteral("删除") + caption + key.toString(), [&](Connection &conn) {
        DeleteDependentRows(conn, key);
        // Nothing in the schema refuses a row still named elsewhere: ask the one check per key.
        db::RefuseKeyInUse(conn, strMTableName, strBTableKey, key, QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
        conn.exec(QStringLiteral("DELETE FROM ") + sql::requireIdentifier(strMTableName) + QStringLiteral(" WHERE ")
                      + sql::requireIdentifier(strBTableKey) + QStringLiteral("=?"),
                  Params{key});
    });
    if (!deleted) {
        ShowHintBox(QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
        return;
    }
    requery(key, true);
}

void TfrmRootBaseInfo::DeleteDependentRows(Connection &, const QVariant &) {}

QString TfrmRootBaseInfo::DeleteQuestion(const QVariant &)
{
    return QStringLiteral("确实要删除该资料吗？");
}

void TfrmRootBaseInfo::bQueryExecute()
{
    if (strBSQL.isEmpty())
        return;
    QString condition;
    QString explain;
    ShowFilterDialog(*this, condition, explain);
    if (condition.trimmed().isEmpty())
        return;
    // The condition stays inside strWhere's restriction whatever its own connectors are.
    QString where = strWhere + QStringLiteral(" And (") + condition + QLatin1Char(')');
    if (strModuleNo == QLatin1String("frmClientInfo") && !Login().UserClientWhere.trimmed().isEmpty())
        where += QStringLiteral(" And ") + Login().UserClientWhere;
    OpenRows(where);
}

void TfrmRootBaseInfo::bExcelExecute()
{
    const QString file = AskXlsFileName(this, QStringLiteral("导出文件"), windowTitle());
    if (!file.isEmpty() && ExportGridToXls(*dbgBaseInfo, file))
        ShowExportedFile(file);
}

void TfrmRootBaseInfo::bQuitExecute()
{
    CloseForm(this);
}

void TfrmRootBaseInfo::btSaveDeskClick()
{
    SaveGridLayout(dbgBaseInfo, strMDataSQL);
}

void TfrmRootBaseInfo::NEdtColumnClick()
{
    EditModuleColumns(this, strMDataSQL);
}

QAction *TfrmRootBaseInfo::AddPopupItemCopy(QMenu *menu, QAction *item)
{
    auto *copy = new QAction(item->text(), menu);
    copy->setObjectName(item->objectName());
    connect(copy, &QAction::triggered, item, &QAction::trigger);
    menu->addAction(copy);
    return copy;
}

void TfrmRootBaseInfo::LoadTypeTreeChildren(QTreeWidget *tree, QTreeWidgetItem *node, const QString &parentKey)
{
    core::LoadTypeTreeChildren(tree, node, {strTypeTableName, strBTypeNo, strBTypeName, strParentFieldName}, parentKey);
}

void TfrmRootBaseInfo::LoadTypeTreeAll(QTreeWidget *tree)
{
    core::LoadTypeTreeAll(tree, {strTypeTableName, strBTypeNo, strBTypeName, QStringLiteral("ParentNo")});
}

// ============================================================================ editor

TfrmRootSet::TfrmRootSet(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    setUp();
}

void TfrmRootSet::setUp()
{
    auto *layout = new QVBoxLayout(this);
    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    layout->addWidget(pnlBody, 1);
    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QHBoxLayout(pnlBottom);
    suichkContinue = new QCheckBox(QStringLiteral("保留当前数据继续录入"), pnlBottom);
    suichkContinue->setObjectName(QStringLiteral("suichkContinue"));
    suibtSave = new QToolButton(pnlBottom);
    suibtSave->setObjectName(QStringLiteral("suibtSave"));
    suibtSave->setText(QStringLiteral("保存[F5]"));
    suibtCancel = new QToolButton(pnlBottom);
    suibtCancel->setObjectName(QStringLiteral("suibtCancel"));
    suibtCancel->setText(QStringLiteral("取消[Esc]"));
    bottom->addWidget(suichkContinue);
    bottom->addStretch();
    bottom->addWidget(suibtSave);
    bottom->addWidget(suibtCancel);
    layout->addWidget(pnlBottom);
    connect(suibtSave, &QToolButton::clicked, this, [this] { suibtSaveClick(); });
    connect(suibtCancel, &QToolButton::clicked, this, [this] { suibtCancelClick(); });
    dsBaseInfo = new DataBinder(this);
    dsBaseInfo->setObjectName(QStringLiteral("dsBaseInfo"));
    dsBaseInfo->setDataset(&dtsBaseInfo);
}

void TfrmRootSet::FormShow()
{
    suiForm1->setBorderWidth(Login().WindowsXPFlag ? 0 : 2);
    ApplyImeToControls(Login().ImeName);
    if (OpNoViewRight) {
        RequestClose();
        return;
    }
    RunGuarded([this] { IniForm(); });
    // The editor is shown again for each new row: typing starts in its first input, not where
    // the previous row was left.
    if (intEdit == 1)
        if (QWidget *first = FirstInput())
            first->setFocus();
}

void TfrmRootSet::setBaseModule(const QString &moduleNo, const QString &condition)
{
    const ModuleText text = ReadModuleSQL(moduleNo);
    strBaseSQL = sql::withCondition(text.sql, condition, sharedConnection().driver().dialect());
    baseSqlSource = text.source;
    m_baseModule = moduleNo;
}

// The row is read through the list's SELECT as a derived table, so a text that ends with ORDER BY
// (or a note, or ';') still takes the key condition, and the key is bound. strBaseSQL itself is
// left as the list set it, so showing the editor again does not pile up conditions.
void TfrmRootSet::IniForm()
{
    TfrmRootDialog::IniForm();
    Params params;
    QString condition = QStringLiteral(" WHERE 1=2");
    if (intEdit == 2 || intEdit == 3) {
        condition = QStringLiteral(" WHERE q.") + sql::requireIdentifier(strTableKey) + QStringLiteral("=?");
        params << strKeyValue;
    }
    Connection &conn = sharedConnection();
    const QString text = sql::enclose(QStringLiteral("SELECT * FROM ("), strBaseSQL, QStringLiteral(") q") + condition, conn.driver().dialect());
    dtsBaseInfo = conn.queryText(baseSqlSource, text, params);
    WithholdModulePrices(dtsBaseInfo, m_baseModule);
    dsBaseInfo->setReadOnly(intEdit == 3);
    suibtSave->setEnabled(intEdit != 3);
    SetEditControlsEnabled();
}

void TfrmRootSet::SetEditControlsEnabled()
{
    const bool enabled = intEdit != 3;
    for (QWidget *w : dsBaseInfo->controls())
        w->setEnabled(enabled);
    // Boxes bound by the editor itself (a lookup box, a list of fixed choices) as well.
    for (QCheckBox *box : findChildren<QCheckBox *>())
        box->setEnabled(enabled);
    for (QComboBox *box : findChildren<QComboBox *>())
        box->setEnabled(enabled);
}

bool TfrmRootSet::isNewRow() const
{
    return dtsBaseInfo.state() == Dataset::State::Insert
        || (!dtsBaseInfo.isEmpty() && dtsBaseInfo.rowStatus(dtsBaseInfo.recNo()) == Dataset::RowStatus::Inserted);
}

// Key and change number are drawn inside the transaction that writes the row, so the numbers the
// row is stored with are the ones read, and a failed save gives both back.
void TfrmRootSet::IniSaveBase()
{
    Connection &conn = sharedConnection();
    bool changed = false;
    {
        Transaction t(conn);
        if (!dtsBaseInfo.isEmpty() && dtsBaseInfo.hasField(QStringLiteral("DownLogNo"))) {
            if (dtsBaseInfo.state() == Dataset::State::Browse)
                dtsBaseInfo.edit();
            dtsBaseInfo.setValue(QStringLiteral("DownLogNo"), NextDownLogNo(strTableName));
        }
        if (intEdit == 1 && isNewRow()) {
            dtsBaseInfo.setValue(strTableKey, NextCodeInTable(strTableName, strTableKey, 6));
        }
        if (dtsBaseInfo.state() != Dataset::State::Browse)
            dtsBaseInfo.post();
        changed = dtsBaseInfo.hasPendingChanges();
        if (changed)
            WriteRows(conn);
        t.commit();
    }
    // Nothing written, nothing to tell or to log.
    if (!changed)
        return;
    strKeyValue = dtsBaseInfo.text(strTableKey);
    if (conn.inTransaction())
        m_dataChangedPending = true;
    else
        emit DataChanged();
    const QString caption = strModuleCName.isEmpty() ? windowTitle() : strModuleCName;
    WriteModuleLog(Login().CurrentUserName, (intEdit == 1 ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + caption);
}

void TfrmRootSet::SaveBase()
{
    m_dataChangedPending = false;
    IniSaveBase();
    if (std::exchange(m_dataChangedPending, false))
        emit DataChanged();
}

void TfrmRootSet::WriteRows(Connection &conn)
{
    dtsBaseInfo.applyChanges(conn, strTableName, {strTableKey});
}

QString TfrmRootSet::SaveSucceededText() const
{
    return QStringLiteral("保存成功");
}

QString TfrmRootSet::SaveFailedText() const
{
    return QStringLiteral("保存失败，已存在相同编号");
}

// Only a duplicate key is "already exists"; any other failure (a value the column cannot hold, a
// refusal) says what failed.
QString TfrmRootSet::SaveFailureMessage(const std::exception &e) const
{
    // A form whose own failure text claims no duplicate keeps it for every failure.
    const QString own = SaveFailedText();
    if (!own.contains(QStringLiteral("已存在")))
        return own;
    if (const auto *db = dynamic_cast<const DbError *>(&e); db && db->isDuplicateKey())
        return own;
    const auto *user = dynamic_cast<const UserError *>(&e);
    return QStringLiteral("保存失败！") + (user ? user->text() : QString::fromLocal8Bit(e.what()));
}

namespace {

// The caption an input is shown with: its form-layout label or the label naming it as buddy.
QString captionOf(const QWidget *form, QWidget *input)
{
    QString text;
    for (const QFormLayout *layout : form->findChildren<QFormLayout *>()) {
        if (auto *label = qobject_cast<QLabel *>(layout->labelForField(input))) {
            text = label->text();
            break;
        }
    }
    if (text.isEmpty()) {
        for (const QLabel *label : form->findChildren<QLabel *>())
            if (label->buddy() == input)
                text = label->text();
    }
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text;
}

bool isNumberType(const QString &type)
{
    static const char *const words[] = {"int", "real", "double", "numeric", "decimal", "float"};
    return std::any_of(std::begin(words), std::end(words), [&](const char *w) { return type.contains(QLatin1String(w), Qt::CaseInsensitive); });
}

} // namespace

QString FigureRangeMessage()
{
    return QStringLiteral("%1不能超过") + QString::number(services::kMaxFigure, 'f', 0) + QStringLiteral("！");
}

// What the inputs hold must fit the table's columns on either engine: a finite number within the
// books' range where the column holds numbers, no more characters than a text column holds. The
// first input that does not fit is named and focused, and nothing is saved.
bool TfrmRootSet::CheckStorable()
{
    if (dtsBaseInfo.isEmpty() || strTableName.isEmpty())
        return true;
    Connection &conn = sharedConnection();
    const QStringList names = conn.columnNames(strTableName);
    const QStringList types = conn.driver().columnTypes(conn, strTableName);
    const QList<int> sizes = conn.driver().columnSizes(conn, strTableName);
    for (QWidget *input : dsBaseInfo->controls()) {
        const QString field = dsBaseInfo->fieldOf(input);
        qsizetype column = -1;
        for (qsizetype i = 0; i < names.size() && column < 0; ++i)
            if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
                column = i;
        // A withheld figure is not written: nothing of it to check.
        if (column < 0 || !dtsBaseInfo.hasField(field) || dtsBaseInfo.isNull(field) || dtsBaseInfo.isWithheld(field))
            continue;
        const QVariant value = dtsBaseInfo.value(field);
        QString message;
        if (column < types.size() && isNumberType(types.at(column))) {
            bool ok = true;
            double number = 0;
            if (value.typeId() == QMetaType::QString) {
                const QString text = value.toString().trimmed();
                if (text.isEmpty())
                    continue;
                number = QLocale::c().toDouble(text, &ok);
            } else {
                number = value.toDouble(&ok);
            }
            if (!ok || !std::isfinite(number))
                message = QStringLiteral("%1必须是数字！");
            else if (!services::IsValidFigure(number))
                message = FigureRangeMessage();
        } else if (const int size = sizes.value(column); size > 0 && value.toString().size() > size) {
            message = QStringLiteral("%1不能超过") + QString::number(size) + QStringLiteral("个字符！");
        }
        if (message.isEmpty())
            continue;
        const QString caption = captionOf(this, input);
        ShowHintBox(message.arg(caption.isEmpty() ? field : caption));
        input->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            edit->selectAll();
        return false;
    }
    return true;
}

QWidget *TfrmRootSet::FirstInput() const
{
    const QList<QWidget *> inputs = dsBaseInfo->controls();
    return inputs.isEmpty() ? nullptr : inputs.first();
}

void TfrmRootSet::suibtSaveClick()
{
    if (intEdit == 3 || !suibtSave->isEnabled() || !CheckInputs())
        return;
    // A date still being typed is taken first; one that is no date is not saved as something else.
    if (QWidget *unfinished = dsBaseInfo->commitInputs()) {
        ShowHintBox(DataBinder::unfinishedDateHint());
        unfinished->setFocus();
        return;
    }
    try {
        if (!CheckStorable())
            return;
        SaveBase();
    } catch (const std::exception &e) {
        if (PassConnectionLoss(e))
            return;
        ShowErrorBox(SaveFailureMessage(e));
        if (QWidget *focus = SaveFailedFocus())
            focus->setFocus();
        if (!dtsBaseInfo.isEmpty() && dtsBaseInfo.state() == Dataset::State::Browse)
            dtsBaseInfo.edit();
        return;
    }
    ShowHintBox(SaveSucceededText());
    if (!suichkContinue->isHidden() && suichkContinue->isChecked()) {
        AddData();
        if (QWidget *first = FirstInput())
            first->setFocus();
    } else if (StaysOpenAfterSave()) {
        // The row is stored now: the next save changes it rather than adding another.
        intEdit = 2;
    } else {
        CloseForm(this);
    }
}

void TfrmRootSet::suibtCancelClick()
{
    CloseForm(this);
}

void TfrmRootSet::AddData()
{
    if (Login().OrganCode.isEmpty()) {
        ShowHintBox(QStringLiteral("请先设置机构标志号！"));
        return;
    }
    strKeyValue.clear();
    // Only the table's own columns travel to the new row, through a row of the table's shape.
    dts = sharedConnection().query(QStringLiteral("SELECT * FROM ") + sql::requireIdentifier(strTableName) + QStringLiteral(" WHERE 1=2"));
    dts.append();
    if (!dtsBaseInfo.isEmpty())
        CopyCurrentRow(dtsBaseInfo, dts);
    if (dtsBaseInfo.state() != Dataset::State::Insert) {
        if (dtsBaseInfo.state() == Dataset::State::Edit)
            dtsBaseInfo.post();
        dtsBaseInfo.append();
        intEdit = 1;
    }
    CopyCurrentRow(dts, dtsBaseInfo);
    // The copy is a new record: it must not be saved, or have rows built, under the previous key.
    if (!strTableKey.isEmpty() && dtsBaseInfo.hasField(strTableKey))
        dtsBaseInfo.setValue(strTableKey, QVariant());
    dsBaseInfo->refresh();
}

bool TfrmRootSet::FormKeyDown(QKeyEvent *event)
{
    if (TfrmRootDialog::FormKeyDown(event))
        return true;
    if (event->key() == Qt::Key_F5 && suibtSave->isEnabled()) {
        suibtSave->click();
        return true;
    }
    return false;
}

void TfrmRootSet::closeEvent(QCloseEvent *event)
{
    const bool pending = dtsBaseInfo.state() != Dataset::State::Browse || dtsBaseInfo.hasPendingChanges();
    if (pending && !dtsBaseInfo.isEmpty()) {
        if (!AskBeforeLosing(QStringLiteral("基本资料未保存,是否要退出吗？"), QStringLiteral("询问"))) {
            event->ignore();
            return;
        }
        if (dtsBaseInfo.state() != Dataset::State::Browse)
            dtsBaseInfo.cancel();
        dtsBaseInfo.cancelChanges();
    }
    TfrmRootDialog::closeEvent(event);
}

} // namespace tavro::core

#include "tavro/core/moc_baseinfo.cpp"
