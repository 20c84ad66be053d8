// The short lists of the customer relations and their editors.

#include "crmlists.h"

#include "../retailforms.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/loginstate.h"
#include "tavro/database/inuse.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/masterdata/masterforms.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

namespace tavro::retail {

using namespace tavro::masterdata;
using formbuild::button;
using formbuild::named;

// The order of the rows is the order of the pages: TfrmKHBaseData adds one combo item, one Dataset
// and one grid per row, and a single index later selects all of them. A row with an empty
// codeField gets no code column and no code box, and its list is sorted by name. The list is
// static, so the references that editors keep to its rows stay valid.
const QList<CrmListDesc> &CrmLists()
{
    static const QList<CrmListDesc> lists{
        {"客户等级", "JBClientlevel", "ClientLevelNo", "LevelCode", "客户等级编号", "LevelName", "客户等级名称", "TfrmClientLevelEdit", "", "", "",
         false},
        {"客户来源", "KHBSourece", "KHSoureceNo", "KHSoureceCode", "客户来源编号", "KHSoureceName", "客户来源名称", "TfrmClientSoureEdit",
         "客户来源编辑", "来源编号", "来源名称", false},
        {"客户状态", "KHBStatus", "KHStatusNo", "KHStatusCode", "客户状态编号", "KHStatusNAme", "客户状态名称", "TfrmClientStatusEdit",
         "客户状态编辑", "状态编号", "状态名称", false},
        {"客户类型", "KHBClientKind", "ClientKindNo", "", "", "ClientKindName", "客户类型名称", "TfrmCllientKindEdit", "客户类型编辑", "",
         "客户类型名称", true},
        {"行业类型", "KHBIndustry", "IndustryNo", "", "", "IndustryName", "行业类型名称", "TfrmIndustryEdit", "行业类型编辑", "", "行业类型名称", true},
        {"信用等级", "KHBCreditLevel", "CreditNo", "", "", "CreaditNAme", "信用等级名称", "TfrmCreditLevelEdit", "信用等级编辑", "", "信用等级名称",
         true},
        {"联系方式", "KHContactMeans", "CMeansNo", "", "", "CMeansName", "联系方式名称", "TfrmContactMeansEdit", "联系方式编辑", "", "联系方式名称",
         true},
        {"联系性质", "KHContactKind", "CKindNo", "", "", "CKindNAme", "联系性质名称", "TfrmContactKindEdit", "联系性质编辑", "", "联系性质名称", true},
        {"机会等级", "KHBChanceLevel", "ChanceLevelNo", "", "", "ChanceLeveName", "机会等级名称", "TfrmSaleChanceLevelEdit", "机会等级编辑", "",
         "机会等级名称", true},
        {"回访类型", "KHBInterviewType", "InteviewTypeNo", "", "", "InteviewTypeName", "回访类型名称名称", "TfrmInterviewType", "回访类型编辑", "",
         "回访类型名称", false},
    };
    return lists;
}

namespace {

// The %s is left in the text as the place for a condition; callers hand the result to
// sql::withCondition with 1=1 for all rows or 1=2 for none.
QString statementOf(const CrmListDesc &d)
{
    return QStringLiteral("Select * From ") + QLatin1String(d.table) + QStringLiteral(" Where %s");
}

// The editor of one short list: code (when the list has one) and name required, then the memo.
class TfrmCrmListEdit : public TfrmMasterEdit {
public:
    TfrmCrmListEdit(QWidget *parent, const CrmListDesc &desc) : TfrmMasterEdit(parent, desc.editorClass, u(desc.editorCaption)), m_desc(desc)
    {
        QFormLayout *h = header();
        // The test looks at the first character, so "" counts as no code. suidbCode then stays
        // null, and CheckInputs and SaveFailedFocus must both allow for that.
        if (*desc.codeField)
            suidbCode = textBox(h, "suidbCode", u(desc.codeLabel), desc.codeField);
        suidbName = textBox(h, "suidbName", u(desc.nameLabel), desc.nameField);
        memoBox(h, "suidbMemo", u("备  注"), "Memo");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr;

protected:
    // The code is tested before the name and the && stops at the first failure, so the operator
    // gets one message at a time. A list without a code goes straight to the name.
    bool CheckInputs() override { return (!suidbCode || Require(suidbCode, u("编号不能为空"))) && Require(suidbName, u("名称不能为空")); }
    QString SaveFailedText() const override { return m_desc.codeOrNameText ? u("保存失败，已存在相同编号或名称") : u("保存失败，已存在相同编号"); }
    QWidget *SaveFailedFocus() const override { return suidbCode ? suidbCode : suidbName; }
    bool StaysOpenAfterSave() const override { return true; }

private:
    // A reference, not a copy: the descriptor has to outlive the editor, which holds for the rows
    // of CrmLists().
    const CrmListDesc &m_desc;
};

} // namespace

// Builds the pages without reading any data; the first query comes from IniForm, the others when a
// page is chosen.
TfrmKHBaseData::TfrmKHBaseData(const core::FormCreateArgs &args) : TfrmRootMDI(args)
{
    setWindowTitle(QStringLiteral("客户基础数据"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择编辑的数据类型"), this));
    cmbDataType = named<QComboBox>(this, "cmbDataType");
    top->addWidget(cmbDataType, 1);
    layout->addLayout(top);
    pgcLists = named<QStackedWidget>(this, "pgcLists");
    for (const CrmListDesc &d : CrmLists()) {
        cmbDataType->addItem(u(d.name));
        // An empty placeholder that keeps lists in step with the combo items and grids; openList
        // fills it later.
        lists.append(Dataset());
        auto *grid = new DataGrid(pgcLists);
        grid->setObjectName(QStringLiteral("dbg") + QLatin1String(d.table));
        grid->setReadOnly(true);
        grid->setRowSelect(true);
        grids << grid;
        pgcLists->addWidget(grid);
        // Mode 3 is not held back by a disabled btEdit as mode 2 is; it needs only a row in the
        // list.
        connect(grid, &DataGrid::cellDoubleClicked, this, [this] { RunGuarded([this] { btEditClick(3); }); });
    }
    layout->addWidget(pgcLists, 1);
    btAdd = button(this, "btAdd", QStringLiteral("新 增"), this, [this] { RunGuarded([this] { btAddClick(); }); });
    btEdit = button(this, "btEdit", QStringLiteral("修 改"), this, [this] { RunGuarded([this] { btEditClick(2); }); });
    btDelete = button(this, "btDelete", QStringLiteral("删 除"), this, [this] { RunGuarded([this] { btDeleteClick(); }); });
    btQuit = button(this, "btQuit", QStringLiteral("退 出"), this, [this] { close(); });
    layout->addLayout(formbuild::buttonRow({btAdd, btEdit, btDelete, btQuit}));
    // The activated signal comes from a choice by the user, not from setCurrentIndex, which is why
    // IniForm has to call showPage itself for the first page.
    connect(cmbDataType, &QComboBox::activated, this, [this](int page) { RunGuarded([this, page] { showPage(page); }); });
}

void TfrmKHBaseData::IniForm()
{
    TfrmRootMDI::IniForm();
    cmbDataType->setCurrentIndex(0);
    showPage(0);
    // Adding and changing follow the window's rights.
    btAdd->setEnabled(HasRight(QStringLiteral("bAdd")));
    btEdit->setEnabled(HasRight(QStringLiteral("bEdit")));
    btDelete->setEnabled(HasRight(QStringLiteral("bDelete")));
}

// Switches to the page and reads its list if no rows are held. Having no rows is the only sign of
// a list not yet read, so a list that is really empty is queried again each time its page is
// chosen.
void TfrmKHBaseData::showPage(int page)
{
    if (page < 0 || page >= lists.size())
        return;
    pgcLists->setCurrentIndex(page);
    if (lists[page].isEmpty())
        openList(page);
}

// Replaces the rows of one page with a fresh query and sets up its grid again. The old current row
// is not kept here; btEditClick and btDeleteClick each put the cursor back in their own way.
void TfrmKHBaseData::openList(int page)
{
    const CrmListDesc &d = CrmLists().at(page);
    // Sorted by code where there is one, else by name: "客户来源" by KHSoureceCode, "客户类型" by
    // ClientKindName.
    lists[page] = SharedConnection().query(sql::withCondition(statementOf(d), QStringLiteral("1=1"), SharedConnection().driver().dialect()) + QStringLiteral(" ORDER BY ")
                                           + QLatin1String(*d.codeField ? d.codeField : d.nameField));
    QVector<GridColumn> columns;
    if (*d.codeField)
        columns.append({QLatin1String(d.codeField), u(d.codeTitle), 100});
    columns.append({QLatin1String(d.nameField), u(d.nameTitle), 150});
    if (lists[page].hasField(QStringLiteral("Memo")))
        columns.append({QStringLiteral("Memo"), QStringLiteral("备注"), 200});
    // The grid is given the address of an element of lists. Elements are appended in the
    // constructor only, before any grid gets such an address, so growth of the list cannot move
    // them afterwards.
    grids[page]->setDataset(&lists[page]);
    grids[page]->setColumns(columns);
}

void TfrmKHBaseData::btAddClick()
{
    if (!btAdd->isEnabled())
        return;
    // Without an organ code the operator gets a hint and no editor opens.
    if (core::Login().OrganCode.isEmpty()) {
        ShowHintBox(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    btEditClick(1);
}

// Opens the editor for the current page: mode 1 adds a record, 2 changes the current one, 3 comes
// from a double-click. Modes other than 1 need a row to work on.
void TfrmKHBaseData::btEditClick(int mode)
{
    const int page = pgcLists->currentIndex();
    const CrmListDesc &d = CrmLists().at(page);
    Dataset &rows = lists[page];
    if (mode == 2 && !btEdit->isEnabled())
        return;
    if (mode != 1 && rows.isEmpty())
        return;
    // Taken before the editor opens, because a save reloads the list and the current row is then
    // no longer the one the command started from.
    const QString key = mode == 1 ? QString() : rows.text(QLatin1String(d.key));
    // "客户等级" gets its editor by class name from CreatePickerEditor, so its row needs no captions;
    // the other lists share TfrmCrmListEdit, built from the descriptor.
    std::unique_ptr<core::TfrmRootSet> editor(QLatin1String(d.table) == QLatin1String("JBClientlevel")
                                                  ? CreatePickerEditor(QLatin1String(d.editorClass), this)
                                                  : new TfrmCrmListEdit(this, d));
    if (!editor)
        return;
    editor->strTableName = QLatin1String(d.table);
    editor->strTableKey = QLatin1String(d.key);
    // For a new record 1=2 selects no rows but still yields the columns of the table.
    editor->strBaseSQL = sql::withCondition(statementOf(d), mode == 1 ? QStringLiteral("1=2") : QStringLiteral("1=1"),
                                             SharedConnection().driver().dialect());
    editor->baseSqlSource = SqlSource::Program;
    editor->strKeyValue = key;
    editor->intEdit = mode;
    m_lastCommandPage = page;
    // The editor stays open after a save, so the reload hangs on its signal and the list can be
    // refreshed more than once during one ShowModalForm.
    connect(editor.get(), &core::TfrmRootSet::DataChanged, this, [this] {
        if (m_lastCommandPage >= 0)
            openList(m_lastCommandPage);
    });
    core::ShowModalForm(editor.get());
    // Puts the cursor back on the edited record after a reload. A new record has an empty key
    // here, so nothing is searched for.
    if (!key.isEmpty())
        lists[page].locate(QLatin1String(d.key), key);
}

void TfrmKHBaseData::btDeleteClick()
{
    const int page = pgcLists->currentIndex();
    const CrmListDesc &d = CrmLists().at(page);
    Dataset &rows = lists[page];
    if (!btDelete->isEnabled() || rows.isEmpty())
        return;
    const QVariant key = rows.value(QLatin1String(d.key));
    if (key.isNull())
        return;
    // Rows with SysFlag 1 are kept; tables without that column skip the test.
    if (rows.hasField(QStringLiteral("SysFlag")) && rows.toInt(QStringLiteral("SysFlag")) == 1) {
        ShowErrorBox(QStringLiteral("系统默认，不能删除"));
        return;
    }
    // The log text joins title, list and key: key 7 on the page "客户来源" gives "删除客户基础数据客户来源7".
    const bool deleted = DeleteRecordRow(*this, QStringLiteral("删除") + windowTitle() + u(d.name) + key.toString(), QLatin1String(d.table),
                                         QLatin1String(d.key), key, [&](Connection &conn) {
                                             // Nothing in the schema refuses a row still named elsewhere: ask the one check per key.
                                             db::RefuseKeyInUse(conn, QLatin1String(d.table), QLatin1String(d.key), key,
                                                                QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
                                         });
    if (!deleted)
        return;
    // The position is read before openList replaces the rows. After deleting the last of five rows
    // at is 4, four rows remain and the cursor goes to min(4, 3) = 3.
    const int at = rows.recNo();
    openList(page);
    lists[page].moveTo(std::min(at, lists[page].rowCount() - 1));
}

// Asks first, then runs the optional check and the DELETE inside DeleteAndLog. False means either
// that the operator declined, without a further message, or that the deletion failed, after a
// hint.
bool DeleteRecordRow(core::TfrmRoot &form, const QString &logText, const QString &table, const QString &keyField, const QVariant &key,
                     const std::function<void(Connection &)> &before)
{
    if (!AskBeforeLosing(QStringLiteral("确实要删除该资料吗？"), QStringLiteral("询问"), QMessageBox::Information))
        return false;
    const bool deleted = form.DeleteAndLog(logText, [&](Connection &conn) {
        // The check gets the same connection as the DELETE and runs ahead of it; an empty function
        // means there is no check.
        if (before)
            before(conn);
        // Table and column names cannot be bound as parameters, so they pass through
        // requireIdentifier; the key is bound.
        conn.exec(QStringLiteral("DELETE FROM ") + sql::requireIdentifier(table) + QStringLiteral(" WHERE ") + sql::requireIdentifier(keyField)
                      + QStringLiteral("=?"),
                  Params{key});
    });
    if (!deleted)
        ShowHintBox(QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    return deleted;
}

void RegisterCrmListForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmKHBaseData>(registry, QStringLiteral("TfrmKHBaseData"));
}

} // namespace tavro::retail

#include "moc_crmlists.cpp"
