// Employees, departments, stores, brands and goods types.

#include "../common/areas.h"
#include "../common/masterforms.h"

#include "tavro/core/billno.h"
#include "tavro/core/rights.h"
#include "tavro/masterdata/lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace tavro::masterdata {

namespace {

// Edits one employee. The constructor ties most inputs to record fields by name; the department is
// the exception, as its box shows a name while the record keeps DepartmentNo, so Opened, Continued
// and pickDepartment set that text themselves. The shop row follows the shop assistant flag, and
// CheckInputs completes and checks the record before it is saved.
class TfrmEmployeeEdit : public TfrmMasterEdit {
public:
    explicit TfrmEmployeeEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmEmployeeEdit", u("员工资料编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCode", u("员工编号"), "EmployeeCode");
        suidbName = textBox(h, "suidbName", u("员工名称"), "EmployeeName");
        // No field name is given, so typing or clearing this text does not reach the record; only
        // pickDepartment changes the number behind it.
        suiedtDepartment = pickBox(h, "suiedtDepartment", "suibtDepartment", u("部    门"), [this] { pickDepartment(); });
        textCombo(h, "suicmbSex", u("性    别"), "Sex", {QString(), u("男"), u("女")});
        // The empty first entry lets the user leave the field without a choice.
        textCombo(h, "suicmbDiploma", u("学    历"), "Diploma",
                  {QString(), u("小学"), u("初中"), u("中专"), u("高中"), u("大专"), u("本科"), u("硕士"), u("博士")});
        numberBox(h, "suidbAge", u("年    龄"), "Age");
        dateBox(h, "suidbBirthDay", u("出生日期"), "BirthDay");
        dateBox(h, "suidbJoinDate", u("入职日期"), "JoinDate");
        textBox(h, "suidbTelephoe", u("联系电话"), "Telephoe");
        textBox(h, "suidbFax", u("传    真"), "Fax");
        textBox(h, "suidbMobilePhone", u("手    机"), "MobilePhone");
        textBox(h, "suidbEmail", u("Email"), "Email");
        textBox(h, "suidbIdCard", u("身份证号"), "IdCard");
        textBox(h, "suidbDuty", u("职    位"), "Duty");
        numberBox(h, "suidbWage", u("工    资"), "Wage");
        numberBox(h, "suidbTSRate", u("提成率(%)"), "TSRate");
        memoBox(h, "suidbMemo", u("备    注"), "Memo");
        suichkCounterman = checkBox(h, "suichkCounterman", u("业务员"), "CountermanFlag");
        suichkQTEmployee = checkBox(h, "suichkQTEmployee", u("导购员"), "QTEmployeeFlag");
        suidbShop = lookupCombo(h, "suidbShop", u("所 属 店"), "ShopNo");
        suidbShopTem = lookupCombo(h, "suidbShopTem", u("所属柜组"), "ShopTemNo");
        // Only the shop row is switched later, by Opened and assistantChanged; the counter row
        // keeps this state.
        setRowVisible(suidbShopTem, false);
        checkBox(h, "suichkStop", u("停用"), "StopFlag");
        // Qt emits toggled for changes made by the program as well as for clicks, so
        // assistantChanged may also run while a record is being loaded. Its own guards allow for
        // that.
        connect(suichkQTEmployee, &QCheckBox::toggled, this, [this](bool on) { assistantChanged(on); });
        // Choosing a shop runs a query inside a signal handler. Qt does not support exceptions
        // leaving a slot, so the call goes through RunGuarded.
        connect(suidbShop, &DbLookupCombo::chosen, this, [this](const QString &shop) { RunGuarded([&] { openCounters(shop); }); });
    }

    // Only the inputs that later methods read, fill, hide or focus are kept as members; the others
    // work through their field names alone.
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr, *suiedtDepartment = nullptr;
    QCheckBox *suichkCounterman = nullptr, *suichkQTEmployee = nullptr;
    DbLookupCombo *suidbShop = nullptr, *suidbShopTem = nullptr;

protected:
    void NewRecord() override
    {
        // An invalid QVariant stores NULL. Without it, a new employee opened with no department at
        // hand would carry an empty string as the department number.
        setField(QStringLiteral("DepartmentNo"), strTypeNOValue.isEmpty() ? QVariant() : QVariant(strTypeNOValue));
        setField(QStringLiteral("CountermanFlag"), 1);
    }

    void Opened() override
    {
        // A new record has no joined DepartmentName yet, so the name handed over with
        // strTypeNOValue is shown; it belongs to the number that NewRecord stored.
        suiedtDepartment->setText(adding() ? strTypeNameValue : text(QStringLiteral("DepartmentName")));
        // ShopNo is the value kept in the record and ShopNAme the text shown. The list is read at
        // each opening, so shops added in the meantime appear.
        suidbShop->setList(SharedConnection(), QStringLiteral("Select * From QTShop"), QStringLiteral("ShopNo"), QStringLiteral("ShopNAme"));
        // An empty shop loads the counters of all shops; the list is narrowed once a shop is
        // chosen.
        openCounters(QString());
        // The emptiness test comes first, because the flag can only be read when there is a row. A
        // missing record hides the shop row.
        const bool assistant = !dtsBaseInfo.isEmpty() && dtsBaseInfo.toInt(QStringLiteral("QTEmployeeFlag")) == 1;
        setRowVisible(suidbShop, assistant);
    }

    void Continued() override
    {
        suiedtDepartment->clear();
        suidbCode->setFocus();
        suidbShop->setList(SharedConnection(), QStringLiteral("Select * From QTShop"), QStringLiteral("ShopNo"), QStringLiteral("ShopNAme"));
        // The previous entry may have left the list narrowed to one shop, so the full list is
        // loaded again for the next employee.
        openCounters(QString());
    }

    bool CheckInputs() override
    {
        // Filling comes before the required checks, so a code left blank is replaced by the next
        // one from JBEmployee instead of being refused. Blanks alone count as empty.
        if (suidbCode->text().trimmed().isEmpty()) {
            suidbCode->setText(NextNumericCode(QStringLiteral("JBEmployee"), QStringLiteral("EmployeeCode"), 3));
            // The box was filled by the program, so the code is also written to the record
            // explicitly and the save does not depend on the box passing it on.
            setField(QStringLiteral("EmployeeCode"), suidbCode->text());
        }
        // The name is tested first and || stops at the first failure, so the user gets one hint at
        // a time.
        if (!Require(suidbName, u("员工姓名不能为空")) || !Require(suidbCode, u("员工编号不能为空")))
            return false;
        // The record decides, not the check box: with QTEmployeeFlag 1 and no ShopNo the save is
        // refused, with flag 0 an empty shop is accepted.
        if (dtsBaseInfo.toInt(QStringLiteral("QTEmployeeFlag")) == 1 && text(QStringLiteral("ShopNo")).isEmpty()) {
            ShowHintBox(u("导购员所属店不能为空"));
            suidbShop->setFocus();
            return false;
        }
        // Turns an empty department number into NULL, as NewRecord does, so both ways of having no
        // department are stored alike.
        if (text(QStringLiteral("DepartmentNo")).isEmpty())
            setField(QStringLiteral("DepartmentNo"), QVariant());
        // A stop box that was never touched leaves the field NULL; storing 0 gives each saved
        // employee a definite value.
        if (dtsBaseInfo.isNull(QStringLiteral("StopFlag")))
            setField(QStringLiteral("StopFlag"), 0);
        return true;
    }

    QWidget *SaveFailedFocus() const override { return suidbCode; }

private:
    void assistantChanged(bool on)
    {
        setRowVisible(suidbShop, on);
        // Shop and counter belong to shop assistants only, so clearing the box drops both. Nothing
        // is written when there is no record, when intEdit is 3, or when both fields are already
        // empty, so loading an ordinary employee does not alter the record.
        if (!on && !dtsBaseInfo.isEmpty() && intEdit != 3 && (!text(QStringLiteral("ShopNo")).isEmpty() || !text(QStringLiteral("ShopTemNo")).isEmpty())) {
            setField(QStringLiteral("ShopNo"), QVariant());
            setField(QStringLiteral("ShopTemNo"), QVariant());
            // The fields were changed behind the combos, which would otherwise go on showing the
            // old shop and counter.
            refreshLookups();
        }
    }

    void openCounters(const QString &shop)
    {
        // With a shop given, its number is bound to the placeholder rather than pasted into the
        // SQL; shop 5 lists only the counters whose ShopNo is 5.
        if (shop.isEmpty())
            suidbShopTem->setList(SharedConnection(), QStringLiteral("Select * From QTShopTem"), QStringLiteral("ShopTemNo"), QStringLiteral("ShopTemName"));
        else
            suidbShopTem->setList(SharedConnection(), QStringLiteral("Select * From QTShopTem Where ShopNo=?"), QStringLiteral("ShopTemNo"),
                                  QStringLiteral("ShopTemName"), true, Params{shop});
    }

    void pickDepartment()
    {
        PickedNode node;
        // A cancelled pick returns before anything is written, so the record and the shown name
        // stay as they were.
        if (!PickTypeNode(QStringLiteral("TfrmDepartMent"), this, node))
            return;
        // Number and name must change together: the record stores the key, while the box is the
        // only place where the user sees the choice.
        setField(QStringLiteral("DepartmentNo"), node.key);
        suiedtDepartment->setText(node.name);
    }
};

// Edits one warehouse. The keeper works like the department of an employee: the record holds
// EmployeeNo, the box shows a name that Opened and pickKeeper set by hand.
class TfrmStoreEdit : public TfrmMasterEdit {
public:
    explicit TfrmStoreEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmStoreEdit", u("仓库资料编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCode", u("仓库编号"), "StoreCode");
        suidbName = textBox(h, "suidbName", u("仓库名称"), "StoreName");
        textBox(h, "suidbPlace", u("位    置"), "Place");
        textBox(h, "suidbLAndHeight", u("面    积"), "LAndHeight");
        suiedtEmployee = pickBox(h, "suiedtEmployee", "suibtEmployee", u("仓 管 员"), [this] { pickKeeper(); });
        // The captions are listed in level order after a blank entry; inserting one in the middle
        // would shift the positions of those behind it.
        suicmbPriceLevel = indexCombo(h, "suicmbPriceLevel", u("售价级别"), "PriceLevel",
                                      {u(" "), u("销价级别1"), u("销价级别2"), u("销价级别3"), u("销价级别4")});
        memoBox(h, "suidbMemo", u("备    注"), "Memo");
        checkBox(h, "suichkStop", u("停用"), "StopFlag");
        suichkMrp = checkBox(h, "suichkMrp", u("MRP可用"), "MrpFlag");
    }

    QLineEdit *suidbCode = nullptr, *suidbName = nullptr, *suiedtEmployee = nullptr;
    QComboBox *suicmbPriceLevel = nullptr;
    QCheckBox *suichkMrp = nullptr;

protected:
    void Opened() override
    {
        // Decided at each opening from the current login. Hiding affects only the row; the input
        // stays tied to PriceLevel.
        setRowVisible(suicmbPriceLevel, Login().AccPosFlag == 1);
        suiedtEmployee->setText(adding() ? QString() : text(QStringLiteral("EmployeeName")));
        // The box exists and is tied to MrpFlag, but the user cannot reach it in this dialog.
        suichkMrp->hide();
    }

    void Continued() override { suidbCode->setFocus(); }

    bool CheckInputs() override
    {
        // As with employees, a blank code is replaced before the checks, here by the next
        // StoreCode in JBStore, and written to both box and record.
        if (suidbCode->text().trimmed().isEmpty()) {
            suidbCode->setText(NextNumericCode(QStringLiteral("JBStore"), QStringLiteral("StoreCode"), 3));
            setField(QStringLiteral("StoreCode"), suidbCode->text());
        }
        if (!Require(suidbCode, u("仓库编号不能为空")) || !Require(suidbName, u("仓库名称不能为空")))
            return false;
        // Replaces a NULL left by an untouched box, so a saved warehouse is either stopped or not.
        if (dtsBaseInfo.isNull(QStringLiteral("StopFlag")))
            setField(QStringLiteral("StopFlag"), 0);
        return true;
    }

    QWidget *SaveFailedFocus() const override { return suidbCode; }

private:
    void pickKeeper()
    {
        Dataset picked;
        // The empty search value makes the lookup open its dialog, so the user always chooses from
        // the list.
        LookupOrSelectEmployee(QStringLiteral("EmployeeName"), QString(), QString(), picked);
        if (picked.isEmpty())
            return;
        setField(QStringLiteral("EmployeeNo"), picked.text(QStringLiteral("EmployeeNo")));
        suiedtEmployee->setText(picked.text(QStringLiteral("EmployeeName")));
    }
};

// Edits one brand. All inputs are tied to their fields, so no opening work is needed. Codes are
// not generated here: a blank one is refused, unlike for employees and warehouses.
class TfrmBrandEdit : public TfrmMasterEdit {
public:
    explicit TfrmBrandEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmBrandEdit", u("品牌资料编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbCode", u("品牌编号"), "BrandCode");
        suidbName = textBox(h, "suidbName", u("品牌名称"), "BrandName");
        textBox(h, "suidbProduceArea", u("产    地"), "ProduceArea");
        textBox(h, "suidbProducerName", u("厂    家"), "ProducerName");
        textBox(h, "suidbLegName", u("法    人"), "LegName");
        textBox(h, "suidbEmail", u("Email"), "Email");
        textBox(h, "suidbTelephone", u("电    话"), "Telephone");
        textBox(h, "suidbFax", u("传    真"), "Fax");
        textBox(h, "suidbUrl", u("网    址"), "Url");
        memoBox(h, "suidbMemo", u("备    注"), "Memo");
        checkBox(h, "suichkStop", u("停用"), "StopFlag");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr;

protected:
    bool CheckInputs() override
    {
        return Require(suidbCode, u("品牌编号不能为空")) && Require(suidbName, u("品牌名称不能为空"));
    }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    void Continued() override { suidbCode->setFocus(); }
};

// F2 shows or hides the main menu's development group, for administrators only: it holds the SQL
// statement editor and the upgrade-package maker.
class TfrmDepartMent : public TfrmTypeTree {
public:
    TfrmDepartMent(const TypeTreeDesc &desc, const FormCreateArgs &args) : TfrmTypeTree(desc, args) {}

protected:
    bool FormKeyDown(QKeyEvent *event) override
    {
        // F2 is consumed for everyone: the return stands outside the administrator test, so other
        // users see no effect and the base class does not get the key either.
        if (event->key() == Qt::Key_F2) {
            if (IsAdminByNo(Login().CurrentUserNo)) {
                // Menus are top-level windows of their own: toggle the one group once.
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    // The form holds no pointer to the main window and finds it by object name.
                    // The break after the match ends the search there.
                    if (w->objectName() != QLatin1String("frmMain"))
                        continue;
                    // findChild searches all levels below the window and gives null when the menu
                    // is absent, in which case nothing happens. The menu's action is switched,
                    // since the visibility of a QMenu itself only tells whether it is popped up.
                    if (auto *menu = w->findChild<QMenu *>(QStringLiteral("NDesign")))
                        menu->menuAction()->setVisible(!menu->menuAction()->isVisible());
                    break;
                }
            }
            return true;
        }
        return TfrmTypeTree::FormKeyDown(event);
    }
};

} // namespace

void RegisterCompanyForms(core::FormRegistry &registry)
{
    // Editors are registered by name, and the lists below refer to them through editorClass; the
    // two strings must stay identical.
    RegisterPickerEditor(QStringLiteral("TfrmEmployeeEdit"), [](QWidget *owner) { return new TfrmEmployeeEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmStoreEdit"), [](QWidget *owner) { return new TfrmStoreEdit(owner); });
    RegisterPickerEditor(QStringLiteral("TfrmBrandEdit"), [](QWidget *owner) { return new TfrmBrandEdit(owner); });

    ListDesc employees;
    employees.className = QStringLiteral("TfrmEmployeeInfo");
    employees.caption = u("员工资料");
    employees.moduleSql = QStringLiteral("SQLEmployee");
    employees.table = QStringLiteral("JBEmployee");
    employees.keyField = QStringLiteral("EmployeeNo");
    employees.editorClass = QStringLiteral("TfrmEmployeeEdit");
    // The four type fields describe the department tree beside the list. DepartmentNo links both
    // sides: it is the key of JBDepartMent and the field an employee record stores.
    employees.typeTable = QStringLiteral("JBDepartMent");
    employees.typeKey = QStringLiteral("DepartmentNo");
    employees.typeCode = QStringLiteral("DepartmentCode");
    employees.typeName = QStringLiteral("DepartmentName");
    employees.rootCaption = u("部门");
    employees.treeByLevels = true;
    employees.reports = Captions({"业务员采购汇总表", "业务员采购明细表", "业务员销售汇总表", "业务员销售明细表"});
    RegisterList(registry, employees);

    // No type table is set for warehouses or for the brands below, so both are described without a
    // type tree.
    ListDesc stores;
    stores.className = QStringLiteral("TfrmStoreInfo");
    stores.caption = u("仓库资料");
    stores.moduleSql = QStringLiteral("SQLStore");
    stores.table = QStringLiteral("JBStore");
    stores.keyField = QStringLiteral("StoreNo");
    stores.editorClass = QStringLiteral("TfrmStoreEdit");
    // The "-" entries divide the captions into groups and name no report.
    stores.reports = Captions({"仓库采购汇总表", "仓库销售汇总表", "-", "仓库出入库汇总表", "仓库出入库汇明细表", "-", "库存不足报警表",
                               "库存积压报警表"});
    RegisterList(registry, stores);

    ListDesc brands;
    brands.className = QStringLiteral("TfrmBrandInfo");
    brands.caption = u("品牌资料");
    brands.moduleSql = QStringLiteral("SQLBrand");
    brands.table = QStringLiteral("JBBrand");
    brands.keyField = QStringLiteral("BrandNo");
    brands.editorClass = QStringLiteral("TfrmBrandEdit");
    RegisterList(registry, brands);

    const TypeTreeDesc departments{QStringLiteral("TfrmDepartMent"), u("部门资料"), QStringLiteral("JBDepartMent"), QStringLiteral("DepartmentNo"),
                                   QStringLiteral("DepartmentCode"), QStringLiteral("DepartmentName"), QStringLiteral("TfrmDepartmentEdit"),
                                   u("部门编辑")};
    RegisterTypeTree(registry, departments);
    // Registers the same class name again, after RegisterTypeTree, with a factory that builds
    // TfrmDepartMent, so that the form has its F2 handling; keep this order. The descriptor is
    // captured by copy, because the local variable is gone when the form is created.
    registry.registerForm(departments.className,
                                [departments](const FormCreateArgs &args) -> QWidget * { return new TfrmDepartMent(departments, args); });
    // The goods type tree needs no behaviour of its own, so the general registration is enough.
    // The goods type pickers open it by this class name.
    RegisterTypeTree(registry, {QStringLiteral("TfrmGoodsType"), u("商品类别"), QStringLiteral("JBGoodsType"), QStringLiteral("GoodsTypeNo"),
                      QStringLiteral("GoodsTypeCode"), QStringLiteral("GoodsTypeName"), QStringLiteral("TfrmGoodsTypEdit"), u("商品类别编辑")});
}

} // namespace tavro::masterdata
