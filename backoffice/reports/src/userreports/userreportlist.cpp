// The administrator's list of user-defined reports and the editor of one report.

#include "userreports/queryfields.h"
#include "userreports/userreport.h"
#include "userreports/userreportforms.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::reports {

namespace {

// Keeps the administrator's report definitions: a report is one row of XTSqlData plus one
// XTSqlField row per display column. The list window filters XTSqlData by DataType and owns the
// editor; its delete hook takes the dependent rows along. The editor loads by strKeyValue in
// IniForm, fills its column grid by hand or from the query's result, tests the input in
// CheckInputs and stores it in IniSaveBase. The mode is in intEdit: 1 is a new report, 3 is
// read-only, and a finished save leaves 2.
const QString kTable = QStringLiteral("XTSqlData");
const QString kKey = QStringLiteral("DataNo");
// Paired by index with the titles in layoutColumns: a name added here without a title there reads
// past the end of that array.
const QStringList kShownColumns = {QStringLiteral("SqFieldName"), QStringLiteral("SqCFieldName"), QStringLiteral("FieldWidth"),
                                   QStringLiteral("SumFlag")};

// The report row is bound to the boxes through dsBaseInfo, while the column rows sit in dtsFields,
// edited in memory until IniSaveBase writes them.
class TfrmUDeReportEdit : public core::TfrmRootSet {
public:
    explicit TfrmUDeReportEdit(QWidget *parent) : TfrmRootSet(parent)
    {
        setObjectName(QStringLiteral("frmUDeReportEdit"));
        setWindowTitle(QStringLiteral("自定义报表编辑"));
        setModuleCName(QStringLiteral("自定义报表编辑"));
        resize(760, 560);
        auto *layout = new QVBoxLayout(pnlBody);
        auto *form = new QFormLayout;
        txtViewID = new QLineEdit(pnlBody);
        txtViewID->setObjectName(QStringLiteral("txtViewID"));
        txtName = new QLineEdit(pnlBody);
        txtName->setObjectName(QStringLiteral("txtName"));
        txtSql = new QPlainTextEdit(pnlBody);
        txtSql->setObjectName(QStringLiteral("txtSql"));
        form->addRow(QStringLiteral("SQL标志"), txtViewID);
        form->addRow(QStringLiteral("模块名称"), txtName);
        form->addRow(QStringLiteral("SQL语句"), txtSql);
        layout->addLayout(form);
        btColumns = new QPushButton(QStringLiteral("由查询结果生成显示列"), pnlBody);
        btColumns->setObjectName(QStringLiteral("btColumns"));
        // In a dialog, Qt lets Enter press an auto-default button; here that would replace the
        // column rows by accident.
        btColumns->setAutoDefault(false);
        layout->addWidget(btColumns);
        DBGrid1 = new DataGrid(pnlBody);
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        DBGrid1->setDataset(&dtsFields);
        layout->addWidget(DBGrid1, 1);
        dsBaseInfo->bind(txtViewID, kKey);
        dsBaseInfo->bind(txtName, QStringLiteral("Name"));
        dsBaseInfo->bind(txtSql, QStringLiteral("DataSql"));
        connect(btColumns, &QPushButton::clicked, this, [this] { RunGuarded([this] { btColumnsClick(); }); });
    }

    QLineEdit *txtViewID = nullptr, *txtName = nullptr;
    QPlainTextEdit *txtSql = nullptr;
    QPushButton *btColumns = nullptr;
    DataGrid *DBGrid1 = nullptr;
    // The grid holds the address of this member, so a reload assigns a new result to it instead of
    // pointing the grid elsewhere.
    Dataset dtsFields;

    // Table, key and SELECT are set before the base call because dtsBaseInfo is expected to be
    // loaded when it returns.
    void IniForm() override
    {
        // The report row by its key, bound, whatever the list's own SELECT shows.
        strTableName = kTable;
        strTableKey = kKey;
        strBaseSQL = QStringLiteral("SELECT DataNo, DataType, Name, DataSql FROM XTSqlData");
        baseSqlSource = SqlSource::Program;
        TfrmRootSet::IniForm();
        // A new report needs a row for the bound boxes to write into; the isEmpty test avoids
        // adding a second one.
        if (intEdit == 1 && dtsBaseInfo.isEmpty())
            dtsBaseInfo.append();
        // The key is not typed: IniSaveBase draws it for a new report and an existing one keeps
        // its own.
        txtViewID->setEnabled(false);
        // Queried for a new report as well, since the result brings the fields that later appends
        // fill by name. strKeyValue is left out then, as it may still hold the key of a report
        // saved earlier.
        dtsFields = core::sharedConnection().query(
            QStringLiteral("SELECT * FROM XTSqlField WHERE DataNo=? ORDER BY SerialNo"), Params{intEdit == 1 ? QString() : strKeyValue});
        layoutColumns();
        DBGrid1->setReadOnly(intEdit == 3);
        btColumns->setEnabled(intEdit != 3);
        dsBaseInfo->refresh();
    }

    // The column rows from the result of the text as typed: one row per result column, caption
    // the column's name, none summed. Nothing changes when the text does not run.
    void btColumnsClick()
    {
        const QString text = txtSql->toPlainText();
        if (text.trimmed().isEmpty())
            return;
        // Has to run before the rows are cleared: if it throws, the present columns are untouched.
        const QStringList columns = UserReportResultColumns(core::sharedConnection(), text);
        // Captions, widths and sum flags edited by hand are lost here. A result with columns A and
        // B leaves two rows, numbered 1 and 2, each 90 wide.
        core::ClearDataset(dtsFields);
        for (int i = 0; i < columns.size(); ++i) {
            dtsFields.append();
            dtsFields.setValue(QStringLiteral("SerialNo"), i + 1);
            dtsFields.setValue(QStringLiteral("SqFieldName"), columns.at(i));
            dtsFields.setValue(QStringLiteral("SqCFieldName"), columns.at(i));
            dtsFields.setValue(QStringLiteral("FieldWidth"), 90);
            dtsFields.setValue(QStringLiteral("SumFlag"), 0);
            dtsFields.post();
        }
        dtsFields.first();
    }

    // The number, module row, report row and column rows share one transaction. The form's own
    // mode and key change after the commit, so a save that throws leaves intEdit at 1 and the next
    // try is still an insert.
    void IniSaveBase() override
    {
        Connection &conn = core::sharedConnection();
        // Remembered because intEdit is already 2 when the log text is chosen.
        const bool added = intEdit == 1;
        {
            Transaction t(conn);
            if (dtsBaseInfo.state() == Dataset::State::Browse)
                dtsBaseInfo.edit();
            if (added)
                dtsBaseInfo.setValue(kKey, NextUserReportDataNo(conn));
            // Must equal the literal in the list's strWhere, or the saved report would not appear
            // in the list.
            dtsBaseInfo.setValue(QStringLiteral("DataType"), QStringLiteral("自定义报表"));
            const QString key = dtsBaseInfo.text(kKey);
            // A grid cell may still be in edit; it is posted before the loop moves the current
            // row.
            if (dtsFields.state() != Dataset::State::Browse)
                dtsFields.post();
            // Renumbered in grid order, every column shown, read-only, its caption and width the
            // client's.
            int serial = 0;
            // Closes gaps left by removed rows: serial numbers 1, 3, 4 become 1, 2, 3.
            for (int r = 0; r < dtsFields.rowCount(); ++r) {
                dtsFields.moveTo(r);
                dtsFields.edit();
                dtsFields.setValue(QStringLiteral("DataNo"), key);
                dtsFields.setValue(QStringLiteral("SerialNo"), ++serial);
                dtsFields.setValue(QStringLiteral("VisibleFlag"), 1);
                dtsFields.setValue(QStringLiteral("ReadFlag"), 1);
                dtsFields.setValue(QStringLiteral("FixFlag"), 0);
                dtsFields.setValue(QStringLiteral("CClientName"), dtsFields.value(QStringLiteral("SqCFieldName")));
                dtsFields.setValue(QStringLiteral("ClientWidth"), dtsFields.value(QStringLiteral("FieldWidth")));
                dtsFields.setValue(QStringLiteral("ClientVisibleFlag"), 1);
                // Keeps the grid in step with the table, where the INSERT below turns a null flag
                // into 0 through toInt.
                if (dtsFields.isNull(QStringLiteral("SumFlag")))
                    dtsFields.setValue(QStringLiteral("SumFlag"), 0);
                dtsFields.post();
            }
            // Shares the report's key, because the run-time window uses that key as its
            // strModuleNo.
            SaveUserReportModule(conn, key, dtsBaseInfo.text(QStringLiteral("Name")));
            dtsBaseInfo.post();
            dtsBaseInfo.applyChanges(conn, kTable, {kKey});
            // Renumbering can move a row onto a number another row still holds: the rows of the
            // report are written afresh.
            conn.exec(QStringLiteral("DELETE FROM XTSqlField WHERE DataNo=?"), Params{key});
            // r + 1 gives the same number as the loop above, so grid and table agree. Caption and
            // width are each stored twice: a width of 120 goes into both FieldWidth and
            // ClientWidth.
            for (int r = 0; r < dtsFields.rowCount(); ++r)
                conn.exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, "
                                         "VisibleFlag, FixFlag, KeyFlag, SumFlag, CClientName, ClientWidth, ClientVisibleFlag) "
                                         "VALUES (?,?,?,?,?,1,1,0,0,?,?,?,1)"),
                          Params{key, r + 1, dtsFields.value(r, QStringLiteral("SqFieldName")),
                                 dtsFields.value(r, QStringLiteral("SqCFieldName")), dtsFields.value(r, QStringLiteral("FieldWidth")).toInt(),
                                 dtsFields.value(r, QStringLiteral("SumFlag")).toInt(), dtsFields.value(r, QStringLiteral("SqCFieldName")),
                                 dtsFields.value(r, QStringLiteral("FieldWidth")).toInt()});
            t.commit();
        }
        // The column rows were written by plain INSERTs, not applyChanges, so dtsFields has to be
        // told that its changes are stored. Done after the commit, so that a failed save keeps
        // them pending.
        dtsBaseInfo.mergeChanges();
        dtsFields.mergeChanges();
        // From here the form edits the stored report: a second save updates the same key instead
        // of drawing another.
        strKeyValue = dtsBaseInfo.text(kKey);
        intEdit = 2;
        emit DataChanged();
        WriteModuleLog(core::Login().CurrentUserName, (added ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + strModuleCName);
    }

protected:
    // Stops at the first failure, with the empty-field tests ahead of the one that needs the
    // connection.
    bool CheckInputs() override
    {
        if (txtName->text().trimmed().isEmpty()) {
            ShowHintBox(QStringLiteral("模块名称不能为空"));
            txtName->setFocus();
            return false;
        }
        if (txtSql->toPlainText().trimmed().isEmpty()) {
            ShowHintBox(QStringLiteral("SQL语句名称不能为空"));
            txtSql->setFocus();
            return false;
        }
        // An empty result means no fault was found; any other text is shown to the user as it is.
        if (const QString fault = StoredSqlTextFault(core::sharedConnection(), txtSql->toPlainText()); !fault.isEmpty()) {
            ShowHintBox(fault);
            txtSql->setFocus();
            return false;
        }
        // Posts the row still being typed, so that it counts in the isEmpty test.
        if (dtsFields.state() != Dataset::State::Browse)
            dtsFields.post();
        if (dtsFields.isEmpty()) {
            ShowHintBox(QStringLiteral("显示列设置不能为空"));
            return false;
        }
        return true;
    }

    QWidget *FirstInput() const override { return txtName; }

    // Whatever failed, the report's save says why in its own words.
    QString SaveFailureMessage(const std::exception &e) const override
    {
        // The pointer form of the cast yields null for other exceptions, whose what() is then read
        // in the local 8-bit encoding.
        const auto *user = dynamic_cast<const UserError *>(&e);
        return QStringLiteral("保存失败,原因：") + (user ? user->text() : QString::fromLocal8Bit(e.what()));
    }

private:
    void layoutColumns()
    {
        static const char *const titles[] = {"字段名", "中文名", "宽度", "可合计"};
        QVector<GridColumn> columns;
        for (int i = 0; i < kShownColumns.size(); ++i) {
            GridColumn c;
            c.fieldName = kShownColumns.at(i);
            c.title = QString::fromUtf8(titles[i]);
            columns << c;
        }
        DBGrid1->setColumns(columns);
    }
};

// The editor is created once with the list and handed to the base as frmSRootSet.
class TfrmUDeReport : public core::TfrmRootBaseInfo {
public:
    explicit TfrmUDeReport(const core::FormCreateArgs &args) : TfrmRootBaseInfo(args)
    {
        setWindowTitle(QStringLiteral("自定义报表"));
        setModuleCName(QStringLiteral("自定义报表"));
        strWhere = QStringLiteral(" DataType='自定义报表' ");
        strMTableName = kTable;
        strBTableKey = kKey;
        // The two spare buttons of the list open the query-field lists.
        suitbSave->setText(QStringLiteral("设置高级查询"));
        suitbCancel->setText(QStringLiteral("设置简单查询"));
        // Without a default action, a click reaches only the handlers connected below, and later
        // changes to the old action no longer overwrite the button's text or enabled state.
        suitbSave->setDefaultAction(nullptr);
        suitbCancel->setDefaultAction(nullptr);
        suitbSave->setEnabled(true);
        suitbCancel->setEnabled(true);
        suitbSave->show();
        suitbCancel->show();
        connect(suitbSave, &QToolButton::clicked, this, [this] { RunGuarded([this] { suitbSaveClick(); }); });
        connect(suitbCancel, &QToolButton::clicked, this, [this] { RunGuarded([this] { suitbCancelClick(); }); });
        frmSRootSet = new TfrmUDeReportEdit(this);
    }

    // Nothing is saved or cancelled by these two, whatever their names say; each opens a
    // query-field list by its class name.
    void suitbSaveClick() { OpenQueryFieldList(this, QStringLiteral("TfrmXTFConditionInfo")); }
    void suitbCancelClick() { OpenQueryFieldList(this, QStringLiteral("TfrmJDQueryInfo")); }

protected:
    void FormCreate() override
    {
        TfrmRootBaseInfo::FormCreate();
        // Assigned after the base call so that this value is the one that stays.
        strMDataSQL = QStringLiteral("SQLUDeReport");
    }

    // Reports are the administrator's: anybody else is told so and the window closes unread.
    void ApplyUserRights() override
    {
        // The base rights are worked out for an administrator only; for others the method returns
        // early with OpNoViewRight set.
        if (!core::IsAdminByCode(core::Login().CurrentUserCode)) {
            OpNoViewRight = true;
            ShowHintBox(QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
            return;
        }
        TfrmRootBaseInfo::ApplyUserRights();
    }

    // A report goes with its query fields, columns and module row, in the delete's transaction.
    void DeleteDependentRows(Connection &conn, const QVariant &key) override { DeleteUserReportRows(conn, key.toString()); }
};

} // namespace

// The editor has no entry of its own, since only the list creates it.
void registerUserReportForms(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmUDeReport>(registry, QStringLiteral("TfrmUDeReport"));
    registerUserReportRunners(registry);
    registerQueryFieldForms(registry);
}

} // namespace tavro::reports
