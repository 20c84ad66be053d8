// The module SQL store editor: the stored texts by category, one text with its column rows, the
// columns built from the text's result, save and delete. Administrators only: the texts are what
// every window of the program runs.

#include "sqlmade/sqlmade.h"
#include "userreports/userreport.h"

#include "tavro/core/datasetsql.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/core/rootform.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/usererror.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"
#include "tavro/platform/sqldriver.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavro::reports {

namespace {

const QStringList kCategories = {QStringLiteral("单据"), QStringLiteral("基本资料"), QStringLiteral("报表"), QStringLiteral("资料选择")};

QPushButton *namedButton(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

class TfrmSQLMade : public core::TfrmRoot {
public:
    explicit TfrmSQLMade(const core::FormCreateArgs &args) : TfrmRoot(args)
    {
        setWindowTitle(QStringLiteral("SQL语句编辑器"));
        resize(980, 640);
        auto *layout = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        cmbType = new QComboBox(this);
        cmbType->setObjectName(QStringLiteral("cmbType"));
        cmbType->addItems(kCategories);
        suiEdit1 = new QLineEdit(this);
        suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
        suiButton6 = namedButton(this, "suiButton6", "查询");
        suiButton1 = namedButton(this, "suiButton1", "新  增");
        suiButton2 = namedButton(this, "suiButton2", "删  除");
        suiButton3 = namedButton(this, "suiButton3", "删除行");
        suiButton4 = namedButton(this, "suiButton4", "保 存");
        suiButton5 = namedButton(this, "suiButton5", "取 消");
        top->addWidget(cmbType);
        top->addWidget(suiEdit1, 1);
        for (QPushButton *b : {suiButton6, suiButton1, suiButton2, suiButton3, suiButton4, suiButton5})
            top->addWidget(b);
        layout->addLayout(top);

        auto *middle = new QHBoxLayout;
        dbgList = new DataGrid(this);
        dbgList->setObjectName(QStringLiteral("dbgList"));
        dbgList->setReadOnly(true);
        dbgList->setRowSelect(true);
        dbgList->setDataset(&dtsMaster);
        GridColumn name;
        name.fieldName = QStringLiteral("Name");
        name.title = QStringLiteral("名称");
        name.width = 200;
        dbgList->setColumns({name});
        middle->addWidget(dbgList, 1);
        auto *row = new QVBoxLayout;
        auto *form = new QFormLayout;
        txtViewID = new QLineEdit(this);
        txtViewID->setObjectName(QStringLiteral("txtViewID"));
        txtName = new QLineEdit(this);
        txtName->setObjectName(QStringLiteral("txtName"));
        cmbDataType = new QComboBox(this);
        cmbDataType->setObjectName(QStringLiteral("cmbDataType"));
        cmbDataType->addItems(kCategories);
        chkClientUse = new QCheckBox(QStringLiteral("允许用户设置列"), this);
        chkClientUse->setObjectName(QStringLiteral("chkClientUse"));
        form->addRow(QStringLiteral("标志"), txtViewID);
        form->addRow(QStringLiteral("名称"), txtName);
        form->addRow(QStringLiteral("类型"), cmbDataType);
        form->addRow(QString(), chkClientUse);
        row->addLayout(form);
        txtSql = new QPlainTextEdit(this);
        txtSql->setObjectName(QStringLiteral("txtSql"));
        txtSql->installEventFilter(this);
        row->addWidget(txtSql, 1);
        middle->addLayout(row, 3);
        layout->addLayout(middle, 2);
        dbgDetail = new DataGrid(this);
        dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
        dbgDetail->setDataset(&dtsDetail);
        layout->addWidget(dbgDetail, 1);

        binder = new DataBinder(this);
        binder->setDataset(&dtsMaster);
        binder->bind(txtViewID, QStringLiteral("DataNo"));
        binder->bind(txtName, QStringLiteral("Name"));
        binder->bind(txtSql, QStringLiteral("DataSql"));
        binder->bind(chkClientUse, QStringLiteral("ClientUseFlag"));

        connect(cmbType, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cmbTypeChange(); }); });
        core::PressOnEnter(suiEdit1, suiButton6);
        connect(suiButton6, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton6Click(); }); });
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(suiButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton2Click(); }); });
        connect(suiButton3, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton3Click(); }); });
        connect(suiButton4, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton4Click(); }); });
        connect(suiButton5, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton5Click(); }); });
        connect(txtSql, &QPlainTextEdit::textChanged, this, [this] { txtSqlChange(); });
        connect(cmbDataType, &QComboBox::currentTextChanged, this, [this](const QString &text) {
            if (!m_loading && !dtsMaster.isEmpty() && dtsMaster.text(QStringLiteral("DataType")) != text)
                dtsMaster.setValue(QStringLiteral("DataType"), text);
        });
        connect(dbgList->model(), &DatasetModel::datasetCurrentChanged, this, [this] { RunGuarded([this] { dtsMasterAfterScroll(); }); });
    }

    QComboBox *cmbType = nullptr, *cmbDataType = nullptr;
    QLineEdit *suiEdit1 = nullptr, *txtViewID = nullptr, *txtName = nullptr;
    QPushButton *suiButton1 = nullptr, *suiButton2 = nullptr, *suiButton3 = nullptr, *suiButton4 = nullptr, *suiButton5 = nullptr, *suiButton6 = nullptr;
    QPlainTextEdit *txtSql = nullptr;
    QCheckBox *chkClientUse = nullptr;
    DataGrid *dbgList = nullptr, *dbgDetail = nullptr;
    DataBinder *binder = nullptr;
    Dataset dtsMaster, dtsDetail;

    QString category() const { return cmbType->currentText().trimmed(); }

    // Reading again drops an unsaved text: asked first, and 否 keeps the category shown.
    void cmbTypeChange()
    {
        if (!ConfirmReadAgain()) {
            const QSignalBlocker quiet(cmbType);
            cmbType->setCurrentText(m_category);
            return;
        }
        m_category = category();
        openMaster(QStringLiteral("SELECT * FROM XTSqlData WHERE DataType=? ORDER BY DataNo"), Params{category()});
    }

    // The key or the name holding the text anywhere, within the category.
    void suiButton6Click()
    {
        if (!ConfirmReadAgain())
            return;
        openMaster(QStringLiteral("SELECT * FROM XTSqlData WHERE DataType=? AND (DataNo LIKE ? ESCAPE '\\' OR Name LIKE ? ESCAPE '\\') ORDER BY DataNo"),
                   Params{category(), likeAnywhere(), likeAnywhere()});
    }

    void suiButton1Click()
    {
        dtsMaster.append();
        dtsMaster.setValue(QStringLiteral("DataType"), category());
        dtsMaster.setValue(QStringLiteral("ClientUseFlag"), 0);
        m_row = dtsMaster.recNo();
        dtsDetail = core::sharedConnection().query(QStringLiteral("SELECT * FROM XTSqlField WHERE 1=2"));
        layoutDetail();
        binder->refresh();
        txtViewID->setFocus();
    }

    // The text and its columns go at once, without a question.
    void suiButton2Click()
    {
        const QString key = dtsMaster.isEmpty() ? QString() : dtsMaster.text(QStringLiteral("DataNo"));
        Connection &conn = core::sharedConnection();
        try {
            Transaction t(conn);
            conn.exec(QStringLiteral("DELETE FROM XTSqlField WHERE DataNo=?"), Params{key});
            conn.exec(QStringLiteral("DELETE FROM XTSqlData WHERE DataNo=?"), Params{key});
            t.commit();
        } catch (const std::exception &) {
            ShowMessageBox(QStringLiteral("删除数据失败！"), QString(), QMessageBox::Information);
        }
        reopenMaster();
    }

    void suiButton3Click()
    {
        if (!dtsDetail.isEmpty())
            dtsDetail.deleteRow();
    }

    void suiButton4Click()
    {
        Connection &conn = core::sharedConnection();
        if (dtsMaster.isEmpty())
            return;
        // A text changed and left by this very click is offered its columns before it is kept.
        if (m_offerPending)
            OfferColumns();
        // A changed text runs under the read-only guard: one it would refuse is not kept. The text
        // the program ships for the key is its own and is kept as it is.
        if (const QString text = txtSql->toPlainText(); TextFault(conn, dtsMaster.text(QStringLiteral("DataNo")), text, KeyColumn())) {
            txtSql->setFocus();
            return;
        }
        // A text changed on another row is saved with this one (the move kept it): it passes the
        // same guard with the key column stored for it, and a refused one is shown.
        for (int r = 0; r < dtsMaster.rowCount(); ++r) {
            if (r == dtsMaster.recNo() || dtsMaster.rowStatus(r) == Dataset::RowStatus::Unchanged)
                continue;
            const QString key = dtsMaster.value(r, QStringLiteral("DataNo")).toString();
            if (TextFault(conn, key, dtsMaster.value(r, QStringLiteral("DataSql")).toString(), StoredKeyColumn(conn, r))) {
                dtsMaster.moveTo(r);
                txtSql->setFocus();
                return;
            }
        }
        try {
            Transaction t(conn);
            if (dtsMaster.state() != Dataset::State::Browse)
                dtsMaster.post();
            if (dtsDetail.state() != Dataset::State::Browse)
                dtsDetail.post();
            const QString key = dtsMaster.text(QStringLiteral("DataNo"));
            const QString oldKey = dtsMaster.oldValue(QStringLiteral("DataNo")).toString();
            dtsMaster.applyChanges(conn, QStringLiteral("XTSqlData"), {QStringLiteral("DataNo")});
            // The columns are written afresh under the text's key, every user's customisation
            // back to the defaults.
            conn.exec(QStringLiteral("DELETE FROM XTSqlField WHERE DataNo=? OR DataNo=?"), Params{key, oldKey});
            for (int r = 0; r < dtsDetail.rowCount(); ++r) {
                const auto v = [&](const char *f) { return dtsDetail.value(r, QLatin1String(f)); };
                conn.exec(QStringLiteral("INSERT INTO XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, ReadFlag, VisibleFlag, "
                                         "FixFlag, KeyFlag, SumFlag, CClientName, ClientWidth, ClientVisibleFlag) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                          Params{key, v("SerialNo").isNull() ? QVariant(r + 1) : v("SerialNo"), v("SqFieldName"), v("SqCFieldName"),
                                 v("FieldWidth").toInt(), v("ReadFlag").toInt(), v("VisibleFlag").toInt(), v("FixFlag").toInt(),
                                 v("KeyFlag").toInt(), v("SumFlag").toInt(), v("SqCFieldName"), v("FieldWidth").toInt(), v("VisibleFlag").toInt()});
            }
            t.commit();
            dtsMaster.mergeChanges();
            loadDetail();
        } catch (const std::exception &) {
            ShowMessageBox(QStringLiteral("保存数据失败！"), QString(), QMessageBox::Information);
        }
    }

    // Closing asks before it drops an unsaved text (UnsavedQuestion).
    void suiButton5Click() { core::CloseForm(this); }

    void txtSqlEnter()
    {
        m_inSql = true;
        m_sqlChanged = false;
    }

    void txtSqlChange()
    {
        if (m_inSql && !m_loading)
            m_sqlChanged = true;
    }

    // Leaving a changed text offers to build its columns from its result. Left by a mouse
    // press, the offer waits until the click is done: a question raised inside the press would
    // take the click (保 存 would not save).
    void txtSqlExit()
    {
        m_inSql = false;
        if (!m_sqlChanged)
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            m_offerPending = m_awaitRelease = true;
            return;
        }
        OfferColumns();
    }

    // The offer of a changed text's columns, once per change.
    void OfferColumns()
    {
        m_offerPending = false;
        if (!m_sqlChanged)
            return;
        m_sqlChanged = false;
        if (!AskBeforeLosing(QStringLiteral("是否自动生成明细？"), QStringLiteral("提示")))
            return;
        BuildColumns();
    }

    // True, after telling the fault, when the guard refuses the text of key; an empty text and the
    // one the program ships for the key pass.
    static bool TextFault(Connection &conn, const QString &key, const QString &text, const QString &keyColumn)
    {
        if (text.trimmed().isEmpty() || db::isShippedModuleSql(key, text))
            return false;
        const QString fault = StoredSqlTextFault(conn, text, keyColumn);
        if (fault.isEmpty())
            return false;
        ShowHintBox(fault);
        return true;
    }

    // The key column stored for the text of the master's row r (not the one shown).
    QString StoredKeyColumn(Connection &conn, int r) const
    {
        if (dtsMaster.value(r, QStringLiteral("DataType")).toString() == QStringLiteral("报表"))
            return {};
        return conn.scalar(QStringLiteral("SELECT SqFieldName FROM XTSqlField WHERE DataNo=? AND KeyFlag=1 ORDER BY SerialNo"),
                           Params{dtsMaster.value(r, QStringLiteral("DataNo")).toString()})
            .toString()
            .trimmed();
    }

    // The key column the text is saved with: its editor reads a row by it. No editor reads a
    // report's row.
    QString KeyColumn() const
    {
        if (dtsMaster.text(QStringLiteral("DataType")) == QStringLiteral("报表"))
            return {};
        for (int r = 0; r < dtsDetail.rowCount(); ++r) {
            if (dtsDetail.value(r, QStringLiteral("KeyFlag")).toInt() == 1)
                return dtsDetail.value(r, QStringLiteral("SqFieldName")).toString().trimmed();
        }
        return {};
    }

    // One column row per result column of the text, read with no row under the guard; a text that
    // does not run changes nothing.
    void BuildColumns()
    {
        QStringList columns;
        try {
            Connection &conn = core::sharedConnection();
            columns = RunUserReportSql(conn, sql::enclose(QString(), txtSql->toPlainText(), QStringLiteral(" where 1<>1"), conn.driver().dialect()))
                          .fieldNames();
        } catch (const DbError &e) {
            // What stopped the read says what happened; anything else is the text's fault.
            ShowMessageBox(e.saysWhatHappened() ? e.text() : QStringLiteral("SQL语句有语法错!"), QStringLiteral("提示"), QMessageBox::Information);
            return;
        } catch (const std::exception &) {
            ShowMessageBox(QStringLiteral("SQL语句有语法错!"), QStringLiteral("提示"), QMessageBox::Information);
            return;
        }
        core::ClearDataset(dtsDetail);
        for (int i = 0; i < columns.size(); ++i) {
            dtsDetail.append();
            dtsDetail.setValue(QStringLiteral("SerialNo"), i + 1);
            dtsDetail.setValue(QStringLiteral("SqFieldName"), columns.at(i));
            dtsDetail.setValue(QStringLiteral("SqCFieldName"), columns.at(i));
            for (const char *f : {"FieldWidth", "ReadFlag", "FixFlag", "KeyFlag"})
                dtsDetail.setValue(QLatin1String(f), 0);
            dtsDetail.setValue(QStringLiteral("VisibleFlag"), 1);
            dtsDetail.post();
        }
        dtsDetail.first();
    }

    // Only a move to another row loads its columns; posting the row in place keeps them.
    void dtsMasterAfterScroll()
    {
        if (m_loading || dtsMaster.recNo() == m_row)
            return;
        loadDetail();
    }

protected:
    void IniForm() override { cmbTypeChange(); }

    // A text or columns changed and not saved (the text is written into its row as it is typed).
    QString UnsavedQuestion() const override
    {
        const bool unsaved = dtsMaster.state() != Dataset::State::Browse || dtsMaster.hasPendingChanges()
                             || dtsDetail.state() != Dataset::State::Browse || dtsDetail.hasPendingChanges();
        return unsaved ? QStringLiteral("数据没有保存，确实要退出吗？") : QString();
    }
    void DropUnsavedWork() override
    {
        m_sqlChanged = false;
        for (Dataset *ds : {&dtsMaster, &dtsDetail})
            if (ds->state() != Dataset::State::Browse)
                ds->cancel();
    }

    // The texts every window runs are the administrator's to change.
    void ApplyUserRights() override
    {
        if (!core::IsAdminByCode(core::Login().CurrentUserCode)) {
            OpNoViewRight = true;
            ShowHintBox(QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
        }
    }

    // The text is left for another control of the window only: the window losing the keyboard
    // (to another window, or as it closes) leaves the text where it was, unasked.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_awaitRelease && event->type() == QEvent::MouseButtonRelease) {
            // The form sees every event of the program first: the offer follows once the
            // release has reached its widget, unless the click (保 存) made it.
            m_awaitRelease = false;
            QMetaObject::invokeMethod(this, [this] {
                if (m_offerPending)
                    RunGuarded([this] { OfferColumns(); });
            }, Qt::QueuedConnection);
        }
        if (watched == txtSql && event->type() == QEvent::FocusIn && !m_inSql)
            txtSqlEnter();
        else if (watched == txtSql && event->type() == QEvent::FocusOut
                 && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
            RunGuarded([this] { txtSqlExit(); });
        return TfrmRoot::eventFilter(watched, event);
    }

private:
    QString likeAnywhere() const { return QLatin1Char('%') + sql::escapeLike(suiEdit1->text().trimmed()) + QLatin1Char('%'); }

    void openMaster(const QString &sql, const Params &params)
    {
        m_lastSql = sql;
        m_lastParams = params;
        m_sqlChanged = false;
        m_loading = true;
        dtsMaster = core::sharedConnection().query(sql, params);
        dtsMaster.first();
        m_loading = false;
        binder->refresh();
        loadDetail();
    }

    void reopenMaster() { openMaster(m_lastSql, m_lastParams); }

    // The columns of the current text; unsaved column edits go with the move.
    void loadDetail()
    {
        m_loading = true;
        m_row = dtsMaster.recNo();
        const QString key = dtsMaster.isEmpty() ? QString() : dtsMaster.text(QStringLiteral("DataNo"));
        cmbDataType->setCurrentText(dtsMaster.isEmpty() ? category() : dtsMaster.text(QStringLiteral("DataType")));
        dtsDetail = core::sharedConnection().query(QStringLiteral("SELECT * FROM XTSqlField WHERE DataNo=? ORDER BY SerialNo"), Params{key});
        m_loading = false;
        layoutDetail();
    }

    void layoutDetail()
    {
        static const char *const columns[][2] = {{"SerialNo", "序号"}, {"SqFieldName", "字段名"}, {"SqCFieldName", "中文名"}, {"FieldWidth", "宽度"},
                                                 {"ReadFlag", "只读"}, {"VisibleFlag", "可见"},   {"FixFlag", "固定"},        {"KeyFlag", "主键"}};
        QVector<GridColumn> grid;
        for (const auto &c : columns) {
            GridColumn g;
            g.fieldName = QLatin1String(c[0]);
            g.title = QString::fromUtf8(c[1]);
            grid << g;
        }
        dbgDetail->setColumns(grid);
    }

    QString m_lastSql;
    QString m_category;
    Params m_lastParams;
    bool m_inSql = false;
    bool m_sqlChanged = false;
    bool m_offerPending = false;  // left by a mouse press: the offer waits for the click
    bool m_awaitRelease = false;
    bool m_loading = false;
    int m_row = -1;
};

} // namespace

void registerSqlMade(core::FormRegistry &registry)
{
    core::registerFormClass<TfrmSQLMade>(registry, QStringLiteral("TfrmSQLMade"));
}

} // namespace tavro::reports
