/*
 * Finds master-data records, first by an exact match on the typed value and, failing that, through
 * a modal picker window. A fixed table of picker descriptions gives each window its SQL, key, code
 * and name fields, type tree and editor class. The LookupOrSelect wrappers turn a table and a
 * restriction into a LookupDesc; LookupOrSelect then fills the caller's dataset straight from the
 * query, or opens a TfrmSelectMaster and rereads the picked row by its key. Editors come from a
 * registry keyed by class name, so an editor has to be registered before a picker that wants it is
 * built.
 */
#include "tavro/masterdata/lookup.h"
#include "common/masterforms.h"

#include "tavro/core/baseinfo.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/rights.h"
#include "tavro/platform/sqltext.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QHash>
#include <QTreeWidget>

namespace tavro::masterdata {

using core::Login;

namespace {

using Tree = PickerDesc::Tree;

// Only the caption is decoded as UTF-8, because it holds Chinese text; the other strings are plain
// ASCII names. The tree settings and the flags (pinyinItem, incomeBranch, priceViews) keep the
// defaults of PickerDesc until the caller changes them.
PickerDesc picker(const char *className, const char *caption, const char *dataSql, const char *addEditSql, const char *rightModule,
                  const char *key, const char *code, const char *name, const char *editorClass)
{
    PickerDesc p;
    p.className = QString::fromLatin1(className);
    p.caption = QString::fromUtf8(caption);
    p.dataSql = QString::fromLatin1(dataSql);
    p.addEditSql = QString::fromLatin1(addEditSql);
    p.rightModule = QString::fromLatin1(rightModule);
    p.keyField = QString::fromLatin1(key);
    p.codeField = QString::fromLatin1(code);
    p.nameField = QString::fromLatin1(name);
    p.editorClass = QString::fromLatin1(editorClass);
    return p;
}

// Works on its own copy of the description and returns it, so it can be wrapped around a picker()
// call. It does not set typeParent, so the parent column name stays at the default of PickerDesc.
PickerDesc withTree(PickerDesc p, Tree tree, const char *table, const char *key, const char *code, const char *name, const char *root)
{
    p.tree = tree;
    p.typeTable = QString::fromLatin1(table);
    p.typeKey = QString::fromLatin1(key);
    p.typeCode = QString::fromLatin1(code);
    p.typeName = QString::fromLatin1(name);
    p.rootCaption = QString::fromUtf8(root);
    return p;
}

// Each picker hands its editor the text of its list window (addEditSql): the editor binds and
// saves every column the list's editor does, which the picker's own narrow list does not carry.
QList<PickerDesc> buildPickerDescs()
{
    PickerDesc employee = withTree(picker("TfrmSelectEmployee", "选择员工", "SQLSelectEmployee", "SQLEmployee", "frmEmployeeInfo", "EmployeeNo",
                                          "EmployeeCode", "EmployeeName", "TfrmEmployeeEdit"),
                                   Tree::Children, "JBDepartMent", "DepartmentNo", "DepartmentCode", "DepartmentName", "部门类别");
    PickerDesc client = withTree(picker("TfrmSelectClient", "选择客户", "SQLSelectClient", "SQLClient", "frmClientInfo", "ClientNo",
                                        "ClientCode", "ClientName", "TfrmClientEdit"),
                                 Tree::All, "JBClientType", "TypeNo", "TypeCode", "TypeName", "客户类别");
    client.pinyinItem = true;
    PickerDesc supplier = withTree(picker("TfrmSelectSupplier", "选择供应商", "SQLSelectSupplier", "SQLSupplier", "frmSupplierInfo",
                                          "SupplierNo", "SupplierCode", "SupplierName", "TfrmSupplierEdit"),
                                   Tree::All, "JBSupplierType", "SupplierTypeNo", "SupplierTypeCode", "SupplierTypeName", "供应商类别");
    supplier.pinyinItem = true;
    PickerDesc expense = withTree(picker("TfrmSelectExpense", "选择费用/收入项目", "SQLSelectExpense", "SQLExpense", "frmExpenseInfo", "ExpenseNo",
                                         "ExpenseCode", "ExpenseName", "TfrmExepenseEdit"),
                                  Tree::Children, "JBExpenseType", "TypeNo", "TypeCode", "TypeName", "项目类别");
    expense.incomeBranch = true;
    PickerDesc goods = withTree(picker("TfrmSelectGoodsOne", "选择商品", "SQLSelectGoods", "SQLGoodsEdit", "", "GoodsNo", "GoodsCode",
                                       "GoodsName", ""),
                                Tree::All, "JBGoodsType", "GoodsTypeNo", "GoodsTypeCode", "GoodsTypeName", "商品类别");
    goods.pinyinItem = true;
    goods.priceViews = true;
    // The class names listed here are the keys that the lookup wrappers pass to pickerOf().
    // Renaming one without the other leaves that wrapper with no picker.
    return {employee,
            client,
            supplier,
            picker("TfrmSelectRePay", "选择结算帐户", "SQLSelectRePay", "SQLRePayTypeInfo", "frmRePayTypeInfo", "AccSubjectNo", "AccSubjectCode",
                   "AccSubjectName", "TfrmRePayEdit"),
            picker("TfrmSelectStore", "选择仓库", "SQLSelectStore", "SQLStore", "frmStoreInfo", "StoreNo", "StoreCode", "StoreName", "TfrmStoreEdit"),
            expense,
            goods,
            picker("TfrmSelectCards", "选择会员卡/储值卡", "SQLSelectCards", "SQLCards", "frmCardsInfo", "CardNo", "CardsCode", "HolderNAme",
                   "TfrmCardsInfoEdit"),
            picker("TfrmSelectQTShop", "选择零售店", "SQLSelectQTShop", "SQLShopInfo", "frmShopInfo", "ShopNo", "ShopCode", "ShopNAme",
                   "TfrmShopInfoEdit"),
            picker("TfrmSelectCashier", "选择收银员", "SQLSelectCashier", "SQLCashier", "frmCashierInfo", "CashierNo", "CashierCode", "CashierName",
                   "TfrmCashierEdit")};
}

// A function-local static is built on first use, so a registration finds a constructed table no
// matter how early it runs.
QHash<QString, PickerEditorFactory> &editorFactories()
{
    static QHash<QString, PickerEditorFactory> factories;
    return factories;
}

// A typed text as bound: empty text stays text, never Null (which equals nothing).
QVariant textParam(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace

// The list is built once and then never changed, so its elements keep their addresses.
// FindPickerDesc hands out pointers into it and RegisterPickerForms captures references to it;
// both depend on that.
const QList<PickerDesc> &PickerDescs()
{
    static const QList<PickerDesc> descs = buildPickerDescs();
    return descs;
}

// The comparison is exact and case-sensitive. The result points into the static list, so the
// caller must not delete it; an unknown class name gives nullptr.
const PickerDesc *FindPickerDesc(const QString &className)
{
    for (const PickerDesc &s : PickerDescs()) {
        if (s.className == className)
            return &s;
    }
    return nullptr;
}

// Registering the same class name again replaces the earlier factory.
void RegisterPickerEditor(const QString &editorClass, PickerEditorFactory factory)
{
    editorFactories().insert(editorClass, std::move(factory));
}

void UnregisterPickerEditor(const QString &editorClass)
{
    editorFactories().remove(editorClass);
}

// An unregistered class name yields an empty factory and therefore nullptr rather than an error,
// so callers have to cope with having no editor.
core::TfrmRootSet *CreatePickerEditor(const QString &editorClass, QWidget *owner)
{
    const PickerEditorFactory factory = editorFactories().value(editorClass);
    return factory ? factory(owner) : nullptr;
}

// ---- the picker

TfrmSelectMaster::TfrmSelectMaster(const PickerDesc &desc, QWidget *parent) : core::TfrmSelect(parent), m_desc(desc)
{
    setObjectName(core::formComponentName(desc.className));
    setWindowTitle(desc.caption);
    strMDataSQL = desc.dataSql;
    AddEditSQL = desc.addEditSql;
    strRightModuleNo = desc.rightModule;
    strTableKey = desc.keyField;
    strCodeFieldName = desc.codeField;
    strNameFieldName = desc.nameField;
    // The type table fields are handed over only for pickers with a tree; a picker such as
    // TfrmSelectStore keeps whatever the base form starts with.
    if (desc.tree != Tree::None) {
        strTypeTableName = desc.typeTable;
        strBTypeNo = desc.typeKey;
        strBTypeCode = desc.typeCode;
        strBTypeName = desc.typeName;
        strParentFieldName = desc.typeParent;
        RootNode()->setText(0, desc.rootCaption);
    }
    // The factory is looked up at this moment. An editor registered later does not reach a window
    // that already exists, and for an unregistered class frmSRootSet becomes nullptr.
    if (!desc.editorClass.isEmpty())
        frmSRootSet = CreatePickerEditor(desc.editorClass, this);
}

// The client, supplier and goods descriptions set pinyinItem, so those pickers get the extra
// search kind on top of what the base form creates.
void TfrmSelectMaster::FormCreate()
{
    core::TfrmSelect::FormCreate();
    if (m_desc.pinyinItem)
        AddPinyinSearchKind();
}

// Loads the type tree after the base form is shown and then preselects a branch for the expense
// picker. A DbError on the way is reported here instead of leaving the method, so the window stays
// open with whatever part of the tree was loaded.
void TfrmSelectMaster::FormShow()
{
    core::TfrmSelect::FormShow();
    try {
        if (m_desc.tree == Tree::All)
            LoadSelectTreeAll(suiTreeSelect);
        else if (m_desc.tree == Tree::Children)
            LoadSelectTreeChildren(suiTreeSelect, RootNode(), QStringLiteral("0"));
        // Income items are the first top-level type, expense items the second (key order); with
        // fewer top-level types nothing is selected.
        QTreeWidgetItem *root = RootNode();
        // pickIncome has to be set before the window is shown. With it false the branch is 1,
        // which needs at least two top-level types: with only one child the test 1 < 1 fails and
        // the tree stays unselected.
        const int branch = pickIncome ? 0 : 1;
        if (m_desc.incomeBranch && branch < root->childCount()) {
            suiTreeSelect->setFocus();
            suiTreeSelect->setCurrentItem(root->child(branch));
            // Setting the current item in code does not count as a click in Qt, so the click
            // handler is called by hand to make the list follow the preselected type.
            suiTreeSelectClick(root->child(branch));
        }
    } catch (const DbError &e) {
        tavro::ShowError(e);
    }
}

// The price views go on after the base call has set up the grid, since they address its columns by
// name.
void TfrmSelectMaster::initDbGrid(tavro::DataGrid *grid, const QString &dataSql)
{
    core::TfrmSelect::initDbGrid(grid, dataSql);
    applyPriceViews();
}

// Applies the price views again after the data has been opened, so they do not depend on the grid
// setup alone.
void TfrmSelectMaster::dtsSelectAfterOpen()
{
    applyPriceViews();
}

// Does nothing unless the description sets priceViews, which only the goods picker does. It is
// called from both the grid setup and the after-open hook, so it has to stay harmless when
// repeated.
void TfrmSelectMaster::applyPriceViews()
{
    if (!m_desc.priceViews)
        return;
    core::ApplyCostPriceView(*dbgSelect, QStringLiteral("CostPrice"));
    core::ApplyBuyPriceView(*dbgSelect, QStringLiteral("BRefPrice"));
}

std::unique_ptr<TfrmSelectMaster> CreatePicker(const PickerDesc &desc, QWidget *owner)
{
    auto form = std::make_unique<TfrmSelectMaster>(desc, owner);
    // A QWidget with a parent is drawn inside that parent unless it carries a window flag;
    // Qt::Dialog keeps an owned picker a window of its own. Without an owner it is already
    // top-level.
    if (owner)
        form->setWindowFlags(form->windowFlags() | Qt::Dialog);
    return form;
}

void RegisterPickerForms(core::FormRegistry &registry)
{
    for (const PickerDesc &desc : PickerDescs()) {
        // Capturing desc by reference works because it refers to an element of the static list in
        // PickerDescs(), which outlives the loop. A reference to a local copy would dangle by the
        // time the form is created.
        registry.registerForm(desc.className, [&desc](const core::FormCreateArgs &args) -> QWidget * {
            // The registry's callback returns a plain pointer, so the unique_ptr gives up
            // ownership here; otherwise the form would be destroyed before the caller got it.
            return CreatePicker(desc, args.owner).release();
        });
    }
}

// ---- lookup-or-select

bool LookupOrSelect(const LookupDesc &desc, const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    Connection &conn = core::DMFM().PADOConnetion1;
    // Table and column names cannot be bound as parameters, so they pass through a name check
    // before they are joined into the SQL text, while the values searched for are bound.
    const QString table = sql::requireIdentifier(desc.table);
    // The alias "a" has to be present whenever the restriction uses it. For clients the finished
    // text reads "Select * From JBClient a Where ( 1=1 ) And a.StopFlag=0  and ClientCode=?".
    const QString head = QStringLiteral("Select * From ") + table + (desc.aliased ? QStringLiteral(" a Where ") : QStringLiteral(" Where "));
    // The caller's condition is bracketed so that an "or" in it cannot escape the restriction.
    const QString condition = QLatin1Char('(') + (where.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : where) + QLatin1Char(')')
                              + desc.restriction;

    // For an aliased table an empty value skips the query and goes straight to the picker. For the
    // others an empty value is still looked up, as an empty string, and the picker opens only if
    // no row matches.
    if (!desc.aliased || !value.isEmpty()) {
        dataSet = conn.query(head + condition + QStringLiteral(" and ") + core::requireColumnName(fieldName) + QStringLiteral("=?"), Params{textParam(value)});
        // An exact match may bring several rows; all of them stay in dataSet with the first one
        // current. readOnlyAfterPick plays no part on this path, only after the picker.
        if (!dataSet.isEmpty()) {
            dataSet.first();
            return true;
        }
        // Pinyin codes are kept in upper case; a code shared by several rows is no answer.
        if (!desc.pinyinField.isEmpty() && Login().OrganPinyinFlag > 0 && !value.isEmpty()) {
            // The server converts the typed text to upper case, so "abc" finds the code ABC. The
            // result goes into its own dataset and replaces the caller's only when exactly one row
            // was found.
            Dataset byPinyin = conn.query(head + condition + QStringLiteral(" and ") + core::requireColumnName(desc.pinyinField) + QStringLiteral("=upper(?)"),
                                          Params{value});
            if (byPinyin.rowCount() == 1) {
                dataSet = std::move(byPinyin);
                dataSet.first();
                return true;
            }
        }
    }

    // Checked only after the direct lookup has failed, so a description without a picker still
    // serves values that match exactly.
    if (!desc.picker)
        throw DbError(QStringLiteral("%1没有选择窗口！").arg(table));
    // Created without an owner, so the unique_ptr alone destroys the window on return; everything
    // needed from it has to be read before that.
    const std::unique_ptr<TfrmSelectMaster> dialog = CreatePicker(*desc.picker);
    // The typed value is offered both as code and as name, because fieldName may be either one.
    dialog->strCodeFieldValue = value;
    dialog->strNameFieldValue = value;
    // The picker gets the same condition as the direct query, the caller's part together with the
    // restriction, so that both paths look for the same records.
    dialog->strWhereSelect = condition;
    dialog->pickIncome = desc.pickIncome;
    core::ShowModalForm(dialog.get());
    const bool picked = dialog->blnSelect;
    dialog->strWhereSelect.clear();

    // Nothing picked: no row at all, not the rows that happen to have an empty key.
    const QString reread = QStringLiteral("Select * From ") + table + QStringLiteral(" where ");
    // The picked record is read again by key alone, so the caller gets every column of the table
    // rather than the picker's narrower list. For clients this is "Select * From JBClient where
    // ClientNo=?"; no alias is needed because the restriction is left out.
    if (picked)
        dataSet = conn.query(reread + core::requireColumnName(dialog->strTableKey) + QStringLiteral("=?"), Params{textParam(dialog->returnKeyValue)});
    else
        dataSet = conn.query(reread + QStringLiteral("1=0"));
    dataSet.setReadOnly(desc.readOnlyAfterPick);
    dataSet.first();
    return picked;
}

namespace {

// An unlisted class name gives nullptr, which LookupOrSelect turns into a DbError once it needs
// the window.
const PickerDesc *pickerOf(const char *className)
{
    return FindPickerDesc(QString::fromLatin1(className));
}

// Packs the fixed facts of one table into a LookupDesc. A restriction that writes "a.StopFlag"
// needs aliased to be true, and any restriction has to begin with " And", because it is appended
// directly behind the bracketed condition.
bool lookup(const char *table, const char *restriction, bool aliased, bool pinyin, const char *pickerClass, const QString &fieldName,
            const QString &value, const QString &where, Dataset &dataSet, bool readOnlyAfterPick = false, bool pickIncome = false)
{
    LookupDesc desc;
    desc.table = QString::fromLatin1(table);
    desc.restriction = QString::fromLatin1(restriction);
    desc.aliased = aliased;
    desc.pinyinField = pinyin ? core::TfrmSelect::PinyinField : QString();
    desc.picker = pickerOf(pickerClass);
    desc.readOnlyAfterPick = readOnlyAfterPick;
    desc.pickIncome = pickIncome;
    return LookupOrSelect(desc, fieldName, value, where, dataSet);
}

} // namespace

bool LookupOrSelectEmployee(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBEmployee", " And StopFlag=0 ", false, false, "TfrmSelectEmployee", fieldName, value, where, dataSet);
}

// Uses the employee table and the employee picker, narrowed to rows with CountermanFlag=1 for the
// typed value and the picker alike.
bool LookupOrSelectSalesman(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBEmployee", " And StopFlag=0 And CountermanFlag=1", false, false, "TfrmSelectEmployee", fieldName, value, where, dataSet);
}

bool LookupOrSelectSupplier(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBSupplier", " And a.StopFlag=0 ", true, true, "TfrmSelectSupplier", fieldName, value, where, dataSet);
}

bool LookupOrSelectClient(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBClient", " And a.StopFlag=0 ", true, true, "TfrmSelectClient", fieldName, value, where, dataSet);
}

// Stores have no pinyin lookup, and a row chosen in the picker comes back read-only.
bool LookupOrSelectStore(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBStore", " And a.StopFlag=0 ", true, false, "TfrmSelectStore", fieldName, value, where, dataSet, true);
}

bool LookupOrSelectGoods(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBGoods", " And a.StopFlag=0 ", true, true, "TfrmSelectGoodsOne", fieldName, value, where, dataSet);
}

bool LookupOrSelectExpense(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return LookupOrSelectExpenseItem(false, fieldName, value, where, dataSet);
}

// The income flag only decides which branch the picker preselects. It is not part of the query, so
// a typed code matches income and expense items alike.
bool LookupOrSelectExpenseItem(bool income, const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBExpense", "", false, false, "TfrmSelectExpense", fieldName, value, where, dataSet, false, income);
}

bool LookupOrSelectAccount(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("JBAccountDetail", "", false, false, "TfrmSelectRePay", fieldName, value, where, dataSet);
}

bool LookupOrSelectCard(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("QTCards", " And StopFlag=0 ", false, false, "TfrmSelectCards", fieldName, value, where, dataSet, true);
}

bool LookupOrSelectShop(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("QTShop", "", false, false, "TfrmSelectQTShop", fieldName, value, where, dataSet);
}

bool LookupOrSelectCashier(const QString &fieldName, const QString &value, const QString &where, Dataset &dataSet)
{
    return lookup("QTCashier", "", false, false, "TfrmSelectCashier", fieldName, value, where, dataSet);
}

// ---- type nodes

void LookupTypeNode(const TypeLookupDesc &desc, Dataset &dataSet)
{
    // The tree dialog picks only when a form other than the main window owns it; this stand-in
    // owner plays the application that owns the dialog here.
    QWidget application;
    application.setObjectName(QStringLiteral("Application"));
    PickedNode node;
    // Cancelling leaves dataSet exactly as the caller passed it, unlike LookupOrSelect, which
    // replaces it with an empty result. A caller that reuses a dataset has to allow for the old
    // row still being there.
    if (!PickTypeNode(desc.dialogClass, &application, node))
        return;
    const QString picked = node.key;
    dataSet = core::DMFM().PADOConnetion1.query(QStringLiteral("Select * From ") + sql::requireIdentifier(desc.table) + QStringLiteral(" where ")
                                                    + sql::requireIdentifier(desc.keyField) + QStringLiteral("=?"),
                                                Params{picked});
    dataSet.first();
}

void LookupDepartment(Dataset &dataSet)
{
    LookupTypeNode({QStringLiteral("TfrmDepartMent"), QStringLiteral("JBDepartMent"), QStringLiteral("DepartMentNo")}, dataSet);
}

} // namespace tavro::masterdata

#include "tavro/masterdata/moc_lookup.cpp"
