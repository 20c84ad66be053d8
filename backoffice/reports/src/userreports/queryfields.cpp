// The query fields of user-defined reports: the simple-query fields (the boxes of a report's
// condition panel, XTJDQry) and the advanced-query fields (XTFCondition), each a list with a tree
// of the reports and an editor.

#include "userreports/queryfields.h"
#include "userreports/userreport.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rootreport.h"
#include "tavro/platform/sqltext.h"
#include "tavro/core/rights.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>

namespace tavro::reports {

namespace {

// The report chosen in a list's tree, handed from the list's add to its editor, which takes it.
QString CustomReportDataNo;

// Reading the key also clears it, so a key serves one opening of an editor and a second call
// returns an empty string. Both editors call this in IniForm; bAddExecute of the list is what sets
// the key.
QString takeCustomReportDataNo()
{
    QString key = CustomReportDataNo;
    CustomReportDataNo.clear();
    return key;
}

// A choice in a combo box: text is UTF-8 and only shown, code is kept as the item's data and is
// what goes into the table.
struct CodeItem {
    const char *text = nullptr;
    int code;
};

// The codes are stored in XTJDQry.tag, so a changed number leaves saved rows without a matching
// entry and their box comes up blank. CheckInputs of the simple editor also tests 31, 32 and 33 by
// number.
const CodeItem kOperators[] = {{"字符型等于", 21}, {"字符型不等于", 22}, {"字符型包含", 23}, {"字符型不包含", 24}, {"字符型左包含", 25},
                               {"字符型右包含", 26}, {"数字型等于", 11}, {"数字型不等于", 12}, {"数字型大于", 13}, {"数字型小于", 14},
                               {"数字型大于等于", 15}, {"数字型小于等于", 16}, {"开始日期", 31}, {"结束日期", 32}, {"日期等于", 33}};
// Stored in XTJDQry.HelpContext. No entry may use 0, because CheckInputs saves 0 when no picker is
// chosen.
const CodeItem kPickers[] = {{"供应商选择", 1}, {"客户选择", 2}, {"仓库 选择", 3}, {"帐户选择", 4}, {"部门选择", 5},
                             {"业务员选择", 6}, {"商品选择", 7}, {"供应商类别选择", 8}, {"客户类别选择", 9}, {"商品类别选择", 10},
                             {"费用项目选择", 11}, {"调拨出仓 选择", 31}, {"调拨入仓选择", 32}};
// The code stored in XTFCondition.DataType; it also decides which list valueKinds offers, so a new
// type needs a case there.
const CodeItem kDataTypes[] = {{"文本类型", 1}, {"数字类型", 2}, {"日期类型", 3}, {"类别型", 4}, {"按扭选择型1", 5}, {"按扭选择型2", 6}};

// Value kinds offered for each data type of an advanced-query field.
QList<CodeItem> valueKinds(int dataType)
{
    // A value code does not tell its data type: 34 is offered under both 2 and 6. Code 0, which is
    // what a combo box with no selection yields, falls to the default and gives an empty list.
    switch (dataType) {
    case 1:
        return {{"一般字符输入", 1}, {"商品选择", 10}, {"客户选择", 11}, {"供应商选择", 12}, {"仓库选择", 13}, {"业务员选择", 14},
                {"员工选择", 15}, {"费用选择", 16}, {"进货单类型", 31}, {"销售单类型型", 32}, {"单据类型（各种）", 33}};
    case 2:
        return {{"一般数字输入", 1}, {"审核状态选择", 34}};
    case 3:
        return {{"日期选择", 2}};
    case 4:
        return {{"供应商类别", 20}, {"商品类别", 21}, {"客户类别", 22}, {"仓库类别", 23}, {"费用类别", 25}, {"部门", 26}};
    case 5:
        return {{"结算帐户", 17}};
    case 6:
        return {{"销售出入库类型", 35}, {"进货出入库类型", 36}, {"审核状态", 34}};
    default:
        return {};
    }
}

// Takes the constant arrays as well as the QList from valueKinds.
template <class Items> void fillCodes(QComboBox *combo, const Items &items)
{
    combo->clear();
    for (const CodeItem &i : items)
        combo->addItem(QString::fromUtf8(i.text), i.code);
    // Qt selects the first item added to an empty combo box. Without this reset a new row would
    // seem to have a choice made, and the "must not be empty" checks on currentIndex would pass.
    combo->setCurrentIndex(-1);
}

void selectCode(QComboBox *combo, const QVariant &code)
{
    // A null value and a code missing from the list both end at index -1, a blank box. With
    // kOperators, code 24 is found at index 3. The list must be filled before this is called.
    combo->setCurrentIndex(code.isNull() ? -1 : combo->findData(code.toInt()));
}

QLineEdit *lineEdit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QComboBox *comboBox(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QString moduleNameOf(const QString &key)
{
    QString name;
    core::GetMainModuleName(key, name);
    return name;
}

// ---- the editors

class TfrmJDQueryEdit : public core::TfrmRootSet {
public:
    // Only the line edits and check boxes are bound to the dataset. The two combo boxes and the
    // module name are not: IniForm loads them, and CheckInputs writes the chosen codes back.
    explicit TfrmJDQueryEdit(QWidget *parent) : TfrmRootSet(parent)
    {
        setObjectName(QStringLiteral("frmJDQueryEdit"));
        setWindowTitle(QStringLiteral("自定义报表简单查询编辑"));
        setModuleCName(QStringLiteral("自定义报表简单查询编辑"));
        auto *form = new QFormLayout(pnlBody);
        edtFileName = lineEdit(pnlBody, "edtFileName");
        cmbTag = comboBox(pnlBody, "cmbTag");
        fillCodes(cmbTag, kOperators);
        lblPicker = new QLabel(QStringLiteral("按扭选择类型"), pnlBody);
        lblPicker->setObjectName(QStringLiteral("lblPicker"));
        cmbHelpContext = comboBox(pnlBody, "cmbHelpContext");
        fillCodes(cmbHelpContext, kPickers);
        edtHelpkeyword = lineEdit(pnlBody, "edtHelpkeyword");
        edtModuleName = lineEdit(pnlBody, "edtModuleName", true);
        edtModuleId = lineEdit(pnlBody, "edtModuleId", true);
        DBCheckBox1 = new QCheckBox(QStringLiteral("有按钮选择"), pnlBody);
        DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
        chkDateFlag = new QCheckBox(QStringLiteral("字段为日期"), pnlBody);
        chkDateFlag->setObjectName(QStringLiteral("chkDateFlag"));
        // Bound to DateFlag but not offered to the user; the date operators set that field in
        // CheckInputs.
        chkDateFlag->hide();
        chkStopFlag = new QCheckBox(QStringLiteral("是否停用"), pnlBody);
        chkStopFlag->setObjectName(QStringLiteral("chkStopFlag"));
        form->addRow(QStringLiteral("字段名"), edtFileName);
        form->addRow(QStringLiteral("数据类型"), cmbTag);
        form->addRow(lblPicker, cmbHelpContext);
        form->addRow(QStringLiteral("字段中文名"), edtHelpkeyword);
        form->addRow(QStringLiteral("模块名称"), edtModuleName);
        form->addRow(QStringLiteral("模块标记"), edtModuleId);
        form->addRow(QString(), DBCheckBox1);
        form->addRow(QString(), chkStopFlag);
        dsBaseInfo->bind(edtFileName, QStringLiteral("FileName"));
        dsBaseInfo->bind(edtHelpkeyword, QStringLiteral("Helpkeyword"));
        dsBaseInfo->bind(edtModuleId, QStringLiteral("ModuleId"));
        dsBaseInfo->bind(DBCheckBox1, QStringLiteral("btFlag"));
        dsBaseInfo->bind(chkDateFlag, QStringLiteral("DateFlag"));
        dsBaseInfo->bind(chkStopFlag, QStringLiteral("StopFlag"));
        // toggled also fires when loading a row changes the tick, not just on a click, so the
        // picker list follows the data too.
        connect(DBCheckBox1, &QCheckBox::toggled, this, [this] { DBCheckBox1Click(); });
    }

    QLineEdit *edtFileName = nullptr, *edtHelpkeyword = nullptr, *edtModuleName = nullptr, *edtModuleId = nullptr;
    QComboBox *cmbTag = nullptr, *cmbHelpContext = nullptr;
    QLabel *lblPicker = nullptr;
    QCheckBox *DBCheckBox1 = nullptr, *chkDateFlag = nullptr, *chkStopFlag = nullptr;

    void IniForm() override
    {
        // Table, key and SQL are set before the base IniForm is called; the code after that call
        // works on dtsBaseInfo.
        strTableName = QStringLiteral("XTJDQry");
        strTableKey = QStringLiteral("QryId");
        strBaseSQL = QStringLiteral("SELECT * FROM XTJDQry");
        baseSqlSource = SqlSource::Program;
        TfrmRootSet::IniForm();
        // Taken on every opening, not just when adding, so no key is left over for a later one. It
        // is used only for a new row.
        const QString chosen = takeCustomReportDataNo();
        // intEdit 1 means adding. The new row starts with the report picked in the tree and with
        // its three flags at 0.
        if (intEdit == 1 && dtsBaseInfo.isEmpty()) {
            dtsBaseInfo.append();
            dtsBaseInfo.setValue(QStringLiteral("ModuleId"), chosen);
            dtsBaseInfo.setValue(QStringLiteral("btFlag"), 0);
            dtsBaseInfo.setValue(QStringLiteral("StopFlag"), 0);
            dtsBaseInfo.setValue(QStringLiteral("DateFlag"), 0);
        }
        // The combo boxes are unbound, so their codes are looked up by hand; with no row a null
        // value leaves them blank.
        selectCode(cmbTag, dtsBaseInfo.isEmpty() ? QVariant() : dtsBaseInfo.value(QStringLiteral("tag")));
        selectCode(cmbHelpContext, dtsBaseInfo.isEmpty() ? QVariant() : dtsBaseInfo.value(QStringLiteral("HelpContext")));
        // Comes after the defaults are set, so that the bound boxes show them.
        dsBaseInfo->refresh();
        // The name is looked up from the report's key for display; it is not written back to the
        // row.
        edtModuleName->setText(moduleNameOf(dtsBaseInfo.text(QStringLiteral("ModuleId"))));
        edtModuleId->setEnabled(false);
        cmbTag->setEnabled(intEdit != 3);
        // Called directly because toggled stays silent when the tick does not change, for example
        // a box still unticked and a row with btFlag 0. The result also depends on intEdit, which
        // can differ between openings.
        DBCheckBox1Click();
    }

    // The picker list is enabled exactly while "有按钮选择" is ticked.
    void DBCheckBox1Click()
    {
        // With intEdit 3 the list stays disabled even when the box is ticked, in line with cmbTag
        // in IniForm.
        const bool on = DBCheckBox1->isChecked() && intEdit != 3;
        cmbHelpContext->setEnabled(on);
        lblPicker->setEnabled(on);
    }

    void IniSaveBase() override
    {
        // The base save runs inside a transaction on the shared connection; commit is reached only
        // if that save returns normally.
        Connection &conn = core::sharedConnection();
        Transaction t(conn);
        TfrmRootSet::IniSaveBase();
        t.commit();
    }

protected:
    // All checks come before the first write to the dataset, so a refused input leaves the row's
    // codes as they were. Only when everything passes are the unbound combo boxes copied into the
    // row.
    bool CheckInputs() override
    {
        const QString module = edtModuleId->text().trimmed();
        // Counts every field of the report, stopped ones included. The limit matters only when
        // adding: with 7 rows the eighth is accepted, with 8 the next is refused, while editing
        // one of the 8 still works.
        const int count = core::sharedConnection().scalar(QStringLiteral("SELECT COUNT(QryId) FROM XTJDQry WHERE ModuleId=?"), Params{module}).toInt();
        if (intEdit == 1 && count >= MaxSimpleQueryFields) {
            ShowHintBox(QStringLiteral("每个模块的简单查询不能大于8项！"));
            return false;
        }
        if (edtFileName->text().trimmed().isEmpty()) {
            ShowHintBox(QStringLiteral("查询字段名不能为空！"));
            edtFileName->setFocus();
            return false;
        }
        if (cmbTag->currentIndex() < 0) {
            ShowHintBox(QStringLiteral("字段数据类型不能为空！"));
            cmbTag->setFocus();
            return false;
        }
        // A picker is required only while the button box is ticked; otherwise the list may stay
        // blank.
        if (DBCheckBox1->isChecked() && cmbHelpContext->currentIndex() < 0) {
            ShowHintBox(QStringLiteral("按钮属性选择类型不能为空！"));
            cmbHelpContext->setFocus();
            return false;
        }
        // Values are set on a row being edited, so a dataset that is merely browsing is switched
        // first; one already in another state, such as a newly added row, is left there.
        if (dtsBaseInfo.state() == Dataset::State::Browse)
            dtsBaseInfo.edit();
        const int tag = cmbTag->currentData().toInt();
        dtsBaseInfo.setValue(QStringLiteral("tag"), tag);
        // A blank list is saved as HelpContext 0, which matches no entry of kPickers and so comes
        // up blank again next time.
        const QVariant picker = cmbHelpContext->currentIndex() >= 0 ? cmbHelpContext->currentData() : QVariant();
        dtsBaseInfo.setValue(QStringLiteral("HelpContext"), picker.isNull() ? QVariant(0) : picker);
        if (!picker.isNull())
            dtsBaseInfo.setValue(QStringLiteral("btHelpContext"), picker);
        // The three date operators of kOperators: start date, end date and date equals. A further
        // date operator must be added here too, or its row would get neither DateFlag 1 nor the
        // period word.
        if (tag == 31 || tag == 32 || tag == 33) {
            dtsBaseInfo.setValue(QStringLiteral("DateFlag"), 1);
            dtsBaseInfo.setValue(QStringLiteral("dtMemo"), QStringLiteral("本月"));
        }
        return true;
    }

    QWidget *SaveFailedFocus() const override { return edtHelpkeyword; }
    QWidget *FirstInput() const override { return edtFileName; }
};

class TfrmXTFConditionEdit : public core::TfrmRootSet {
public:
    // Built like the simple editor: the line edits for field name, caption and module key are
    // bound, while the two combo boxes and the module name are handled by code. cmbTypeValue
    // starts empty, as its entries depend on the data type.
    explicit TfrmXTFConditionEdit(QWidget *parent) : TfrmRootSet(parent)
    {
        setObjectName(QStringLiteral("frmXTFConditionEdit"));
        setWindowTitle(QStringLiteral("高级查询编辑"));
        setModuleCName(QStringLiteral("高级查询编辑"));
        auto *form = new QFormLayout(pnlBody);
        edtModuleName = lineEdit(pnlBody, "edtModuleName", true);
        edtFieldsName = lineEdit(pnlBody, "edtFieldsName");
        edtCFieldName = lineEdit(pnlBody, "edtCFieldName");
        cmbDataType = comboBox(pnlBody, "cmbDataType");
        fillCodes(cmbDataType, kDataTypes);
        cmbTypeValue = comboBox(pnlBody, "cmbTypeValue");
        edtModuleNo = lineEdit(pnlBody, "edtModuleNo", true);
        form->addRow(QStringLiteral("模块名称"), edtModuleName);
        form->addRow(QStringLiteral("字段名"), edtFieldsName);
        form->addRow(QStringLiteral("字段中文名"), edtCFieldName);
        form->addRow(QStringLiteral("数据类型"), cmbDataType);
        form->addRow(QStringLiteral("数据类型值"), cmbTypeValue);
        form->addRow(QStringLiteral("模块标记"), edtModuleNo);
        dsBaseInfo->bind(edtFieldsName, QStringLiteral("FieldsName"));
        dsBaseInfo->bind(edtCFieldName, QStringLiteral("CFieldName"));
        dsBaseInfo->bind(edtModuleNo, QStringLiteral("ModuleNo"));
        // This signal also fires when code changes the index, so selectCode in IniForm can trigger
        // a refill as well.
        connect(cmbDataType, &QComboBox::currentIndexChanged, this, [this] { FillTypeValueList(); });
    }

    QLineEdit *edtModuleName = nullptr, *edtFieldsName = nullptr, *edtCFieldName = nullptr, *edtModuleNo = nullptr;
    QComboBox *cmbDataType = nullptr, *cmbTypeValue = nullptr;

    // The value kinds of the chosen data type; a type without kinds leaves the list as it is.
    void FillTypeValueList()
    {
        // Choosing type 2 offers the codes 1 and 34 with neither selected. The refill drops the
        // earlier value, so one of another type cannot stay behind, and CheckInputs then insists
        // on a new choice. Without a selected type the code is 0 and the list is kept.
        const QList<CodeItem> kinds = valueKinds(cmbDataType->currentData().toInt());
        if (!kinds.isEmpty())
            fillCodes(cmbTypeValue, kinds);
    }

    void IniForm() override
    {
        strTableName = QStringLiteral("XTFCondition");
        strTableKey = QStringLiteral("FilterID");
        strBaseSQL = QStringLiteral("SELECT * FROM XTFCondition");
        baseSqlSource = SqlSource::Program;
        TfrmRootSet::IniForm();
        const QString chosen = takeCustomReportDataNo();
        // A new row gets the report picked in the tree; DemandFlag starts at 0, the same value the
        // INSERT in IniSaveBase writes.
        if (intEdit == 1 && dtsBaseInfo.isEmpty()) {
            dtsBaseInfo.append();
            dtsBaseInfo.setValue(QStringLiteral("ModuleNo"), chosen);
            dtsBaseInfo.setValue(QStringLiteral("DemandFlag"), 0);
        }
        const bool has = !dtsBaseInfo.isEmpty();
        // The order matters: data type, then its value list, then the value. Selecting the value
        // earlier would search the previous row's list, and the refill would blank it again. For
        // DataType 2 and TypeValue 34 the second entry is selected.
        selectCode(cmbDataType, has ? dtsBaseInfo.value(QStringLiteral("DataType")) : QVariant());
        // Needed besides the signal, which does not fire when the type's index stays the same;
        // refilling also clears the value left from the row before.
        FillTypeValueList();
        selectCode(cmbTypeValue, has ? dtsBaseInfo.value(QStringLiteral("TypeValue")) : QVariant());
        dsBaseInfo->refresh();
        edtModuleName->setText(moduleNameOf(dtsBaseInfo.text(QStringLiteral("ModuleNo"))));
        // Locks the module box again on each opening, since F12 may have unlocked it during an
        // earlier one.
        edtModuleNo->setEnabled(false);
        edtModuleNo->setReadOnly(true);
        cmbDataType->setEnabled(intEdit != 3);
        cmbTypeValue->setEnabled(intEdit != 3);
    }

    // No key is drawn (the database gives FilterID) and no change number is kept.
    void IniSaveBase() override
    {
        Connection &conn = core::sharedConnection();
        // Posts the row still being edited first, so that its values count among the pending
        // changes tested next.
        if (dtsBaseInfo.state() != Dataset::State::Browse)
            dtsBaseInfo.post();
        // Nothing changed means nothing is written, and neither the DataChanged signal nor a log
        // entry follows.
        if (!dtsBaseInfo.hasPendingChanges())
            return;
        if (intEdit == 1) {
            // FilterID is left out of the column list because the database assigns it, which is
            // why a new row does not go through applyChanges.
            conn.exec(QStringLiteral("INSERT INTO XTFCondition (ModuleNo, FieldsName, CFieldName, DataType, TypeValue, DemandFlag) "
                                     "VALUES (?,?,?,?,?,0)"),
                      Params{dtsBaseInfo.value(QStringLiteral("ModuleNo")), dtsBaseInfo.value(QStringLiteral("FieldsName")),
                             dtsBaseInfo.value(QStringLiteral("CFieldName")), dtsBaseInfo.value(QStringLiteral("DataType")),
                             dtsBaseInfo.value(QStringLiteral("TypeValue"))});
            // The row was inserted by hand, so the dataset has to be told that its changes are
            // saved; otherwise they would still count as pending.
            dtsBaseInfo.mergeChanges();
        } else {
            dtsBaseInfo.applyChanges(conn, strTableName, {strTableKey});
        }
        // Signalled only after the write, so a listener that reads the table again finds the new
        // values.
        emit DataChanged();
        WriteModuleLog(core::Login().CurrentUserName, (intEdit == 1 ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + strModuleCName);
    }

protected:
    bool CheckInputs() override
    {
        // The conditions are evaluated together as the array is built; the loop then reports just
        // the first that holds, in the order of the boxes on the form, and puts the focus there.
        const struct {
            bool empty;
            const char *message = nullptr;
            QWidget *box = nullptr;
        } checks[] = {{edtFieldsName->text().trimmed().isEmpty(), "字段名称不能为空", edtFieldsName},
                      {edtCFieldName->text().trimmed().isEmpty(), "字段中文名不能为空", edtCFieldName},
                      {cmbDataType->currentIndex() < 0, "数据类型不能为空", cmbDataType},
                      {cmbTypeValue->currentIndex() < 0, "数据类型值不能为空", cmbTypeValue}};
        for (const auto &c : checks) {
            if (c.empty) {
                ShowHintBox(QString::fromUtf8(c.message));
                c.box->setFocus();
                return false;
            }
        }
        if (dtsBaseInfo.state() == Dataset::State::Browse)
            dtsBaseInfo.edit();
        // Both boxes are known to have a selection here, so toInt reads a real code and not the 0
        // of a blank box.
        dtsBaseInfo.setValue(QStringLiteral("DataType"), cmbDataType->currentData().toInt());
        dtsBaseInfo.setValue(QStringLiteral("TypeValue"), cmbTypeValue->currentData().toInt());
        return true;
    }

    // F12 unlocks the module box (a field moved to another report).
    bool FormKeyDown(QKeyEvent *event) override
    {
        // The box is bound to ModuleNo, so a key typed there goes into the row. The module name
        // beside it is not looked up again until the next IniForm. Other keys go on to the base
        // class.
        if (event->key() == Qt::Key_F12) {
            edtModuleNo->setEnabled(true);
            edtModuleNo->setReadOnly(false);
            return true;
        }
        return TfrmRootSet::FormKeyDown(event);
    }

    QWidget *FirstInput() const override { return edtFieldsName; }
};

// ---- the lists

struct ListSettings {
    // Serves both as the name the form is registered under and as the test for which editor the
    // list creates.
    const char *className = nullptr;
    const char *formName = nullptr;
    const char *caption = nullptr;
    // Handed to strMDataSQL in FormCreate.
    const char *moduleSql = nullptr;
    const char *table = nullptr;
    const char *key = nullptr;
    const char *treeRoot = nullptr;
    const char *nodeCondition = nullptr;   // the report's key follows, quoted
    const char *noNodeMessage = nullptr;
};

const ListSettings kSimpleList = {"TfrmJDQueryInfo", "frmJDQueryInfo", "自定义报表简单查询条件", "SQLJDQuery", "XTJDQry", "QryId", "模块名",
                                  " ModuleId = ", "请在右侧中选择新增简单查询的模块！"};
// The condition uses the alias a, so the list's SQL has to give that alias to the table holding
// ModuleNo; the simple list's condition has none.
const ListSettings kAdvancedList = {"TfrmXTFConditionInfo", "frmXTFConditionInfo", "高级查询", "SQLXTFCondition", "XTFCondition", "FilterID",
                                    "模块", " a.ModuleNo = ", "请在右侧中选择新增高级查询的模块！"};

class TfrmQueryFieldInfo : public core::TfrmRootBaseInfo {
public:
    // One class serves both lists; the settings supply the texts, table, key and tree condition,
    // and the class name picks the editor.
    TfrmQueryFieldInfo(const core::FormCreateArgs &args, const ListSettings &settings) : TfrmRootBaseInfo(args), m_settings(settings)
    {
        setWindowTitle(QString::fromUtf8(settings.caption));
        setModuleCName(QString::fromUtf8(settings.caption));
        // A condition true for every row, so the list is not limited to one report until a node is
        // clicked.
        strWhere = QStringLiteral("1=1");
        strMTableName = QString::fromLatin1(settings.table);
        strBTableKey = QString::fromLatin1(settings.key);
        suitreeGoodsType = new QTreeWidget(this);
        suitreeGoodsType->setObjectName(QStringLiteral("suitreeGoodsType"));
        suitreeGoodsType->setHeaderHidden(true);
        auto *split = new QSplitter(this);
        // replaceWidget hands back the old layout item, which the caller must delete. That removes
        // only the item: the grid itself lives on and moves into the splitter below.
        delete layout()->replaceWidget(dbgBaseInfo, split);
        split->addWidget(suitreeGoodsType);
        split->addWidget(dbgBaseInfo);
        // Index 1 is the grid, so it takes the extra width when the window grows.
        split->setStretchFactor(1, 1);
        root = new QTreeWidgetItem(suitreeGoodsType, {QString::fromUtf8(settings.treeRoot)});
        connect(suitreeGoodsType, &QTreeWidget::itemClicked, this, [this] { RunGuarded([this] { suitreeGoodsTypeClick(); }); });
        // Any class name other than the simple list's gets the advanced editor. The list is the
        // editor's parent and deletes it with itself.
        if (QLatin1String(settings.className) == QLatin1String("TfrmJDQueryInfo"))
            frmSRootSet = new TfrmJDQueryEdit(this);
        else
            frmSRootSet = new TfrmXTFConditionEdit(this);
    }

    QTreeWidget *suitreeGoodsType = nullptr;
    QTreeWidgetItem *root = nullptr;

    void suitreeGoodsTypeClick()
    {
        // Clicking the root shows the rows of all reports again; clicking a report, say SQLDE3 in
        // the simple list, opens with ModuleId = 'SQLDE3'.
        const QString key = selectedReport();
        OpenRows(key.isEmpty() ? QStringLiteral("1=1") : QString::fromUtf8(m_settings.nodeCondition) + sql::quote(key));
    }

    void bAddExecute() override
    {
        const QString key = selectedReport();
        if (key.isEmpty()) {
            ShowHintBox(QString::fromUtf8(m_settings.noNodeMessage));
            return;
        }
        // Must be set before the base call, during which the editor can take it. It is cleared
        // afterwards in case no editor did, so that the key cannot reach a later opening.
        CustomReportDataNo = key;
        TfrmRootBaseInfo::bAddExecute();
        CustomReportDataNo.clear();
    }

protected:
    void FormCreate() override
    {
        TfrmRootBaseInfo::FormCreate();
        strMDataSQL = QString::fromLatin1(m_settings.moduleSql);
    }

    void FormShow() override
    {
        TfrmRootBaseInfo::FormShow();
        // Without the right to view, the tree keeps only its root, and as selectedReport is then
        // empty, adding is refused with the hint.
        if (!OpNoViewRight)
            RunGuarded([this] { FillUserReportTree(); });
    }

private:
    void FillUserReportTree()
    {
        // takeChildren gives up ownership of the old nodes, so they are deleted here. Clearing
        // first keeps a second show from listing each report twice.
        qDeleteAll(root->takeChildren());
        // Sorting by length before text gives number order for keys with one prefix: SQLDE2 comes
        // before SQLDE10, which plain text order would reverse.
        const Dataset reports = core::sharedConnection().query(
            QStringLiteral("SELECT DataNo, Name FROM XTSqlData WHERE DataType=? ORDER BY length(DataNo), DataNo"),
            Params{QStringLiteral("自定义报表")});
        for (int r = 0; r < reports.rowCount(); ++r) {
            auto *node = new QTreeWidgetItem(root, {reports.value(r, QStringLiteral("Name")).toString()});
            // The key travels with the node while only the name is shown, so two reports of the
            // same name stay distinct.
            node->setData(0, Qt::UserRole, reports.value(r, QStringLiteral("DataNo")).toString());
        }
        suitreeGoodsType->expandAll();
    }

    QString selectedReport() const
    {
        QTreeWidgetItem *node = suitreeGoodsType->currentItem();
        // The root carries no report, so it counts as no selection, just like an empty tree
        // selection.
        return node && node != root ? node->data(0, Qt::UserRole).toString() : QString();
    }

    // A reference, not a copy: the settings must outlive the window, as the two constants of this
    // namespace do.
    const ListSettings &m_settings;
};

} // namespace

void OpenQueryFieldList(QWidget *owner, const QString &className)
{
    // Opened like a drill-down: in the main window's MDI area, a single instance by form name.
    core::MdiHost *host = core::TfrmRootReport::drillDownHost();
    // Without a main window to host it, the call does nothing.
    if (host)
        core::formRegistry().openSingle(className, *host, owner);
}

void registerQueryFieldForms(core::FormRegistry &registry)
{
    // The lambda copies the pointer s, which refers to a constant that lives as long as the
    // program. Capturing the loop variable by reference would leave it dangling when the registry
    // creates a form later.
    for (const ListSettings *s : {&kSimpleList, &kAdvancedList})
        registry.registerForm(QString::fromLatin1(s->className),
                              [s](const core::FormCreateArgs &args) -> QWidget * { return new TfrmQueryFieldInfo(args, *s); });
}

} // namespace tavro::reports
