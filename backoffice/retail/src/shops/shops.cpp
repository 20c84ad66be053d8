// The shops' counters and the one row of settings every till applies.

#include "../retailforms.h"
#include "shops.h"

#include "tavro/masterdata/masterforms.h"
#include "tavro/masterdata/lookup.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavro::retail {

using namespace tavro::masterdata;
using formbuild::named;

namespace {

// Editor of one counter record: the constructor binds code, name and owning shop to their fields,
// openShops supplies the choices, and CheckInputs demands all three.
class TfrmShopTemEdit : public TfrmMasterEdit {
public:
    explicit TfrmShopTemEdit(QWidget *parent) : TfrmMasterEdit(parent, "TfrmShopTemEdit", u("柜组资料编辑"))
    {
        QFormLayout *h = header();
        suidbCode = textBox(h, "suidbShopTemCode", u("柜组代码"), "ShopTemCode");
        suidbName = textBox(h, "suidbShopTemName", u("柜组名称"), "ShopTemName");
        // Created without choices; openShops fills the list when the editor opens.
        suidbShop = lookupCombo(h, "suidbShop", u("所属零售店"), "ShopNo");
    }
    QLineEdit *suidbCode = nullptr, *suidbName = nullptr;
    DbLookupCombo *suidbShop = nullptr;

protected:
    void Opened() override { openShops(); }
    // Stops at the first input that fails, so a record lacking both code and name brings up one
    // message, not two.
    bool CheckInputs() override
    {
        if (!Require(suidbCode, u("柜组代码不能为空")) || !Require(suidbName, u("柜组名称不能为空")))
            return false;
        // Asks for the ShopNo field by name instead of looking at the combo's caption, because
        // ShopNo is what ties the counter to its shop.
        if (text(QStringLiteral("ShopNo")).isEmpty()) {
            ShowHintBox(u("所属店不能为空"));
            suidbShop->setFocus();
            return false;
        }
        return true;
    }
    QWidget *SaveFailedFocus() const override { return suidbCode; }
    // Reads the shops again before the next counter, so one added in the meantime can be chosen.
    void Continued() override
    {
        openShops();
        suidbCode->setFocus();
    }

private:
    void openShops() { suidbShop->setList(SharedConnection(), QStringLiteral("Select * From QTShop"), QStringLiteral("ShopNo"), QStringLiteral("ShopNAme")); }
};

} // namespace

// ============================================================================ till settings

const QStringList &PrintContents()
{
    // Built on the first call and shared afterwards. The chosen wording itself is stored, so
    // changing a text here means that a row saved with the old one no longer matches in FormShow.
    static const QStringList items{u("品名+数量+单价+金额"), u("代码+数量+单价+金额"), u("条码+数量+单价+金额")};
    return items;
}

// Only builds the inputs and ties them to field names; no data is read until FormShow.
TfrmSHOPSysSet::TfrmSHOPSysSet(const core::FormCreateArgs &args) : TfrmRootDialog(args)
{
    setObjectName(QStringLiteral("frmSHOPSysSet"));
    setWindowTitle(u("零售店设置"));
    auto *layout = new QVBoxLayout(this);
    // The window is never smaller than its rows need: a first size of two thirds of a 768-high
    // screen would otherwise squeeze the number boxes to slivers.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    auto *print = named<QGroupBox>(this, "grpPrintText", u("打印内容"));
    auto *pf = new QFormLayout(print);
    // Uses m_binder, which is assigned a few lines further down, so the first call has to stay
    // below that assignment.
    const auto line = [&](const char *name, const char *caption, const char *field) {
        auto *e = named<QLineEdit>(print, name);
        pf->addRow(u(caption), e);
        m_binder->bind(e, QString::fromLatin1(field));
        return e;
    };
    m_binder = new DataBinder(this);
    m_binder->setReadOnly(true);
    line("suidbHeader", "报表标题", "Header");
    line("suidbHeaderExplain", "附属说明", "HeaderExplain");
    line("suidbFooter", "报表脚注", "Footer");
    line("suidbFooterExplain", "附属脚注", "FooterExplain");
    // Not bound like the other inputs: FormShow selects the entry from the stored text and
    // suibtSaveClick writes it back by hand.
    suidbPrintContent = named<QComboBox>(print, "suidbPrintContent");
    suidbPrintContent->addItems(PrintContents());
    suidbPrintContent->setCurrentIndex(-1);
    pf->addRow(u("小票内容"), suidbPrintContent);
    layout->addWidget(print);

    // Adds a titled group with one check box for each pair of field and caption, and returns its
    // grid so that a caller can put more rows below the boxes.
    const auto boxes = [&](const char *groupName, const char *caption, std::initializer_list<std::pair<const char *, const char *>> items) {
        auto *group = named<QGroupBox>(this, groupName, u(caption));
        auto *grid = new QGridLayout(group);
        int i = 0;
        for (const auto &[field, text] : items) {
            // The object name is "suichk" plus the field, so BackFlag becomes suichkBackFlag. The
            // findChild calls in this class depend on that pattern: a renamed field would make
            // them return null.
            auto *box = named<QCheckBox>(group, (QByteArray("suichk") + field).constData(), u(text));
            m_binder->bind(box, QString::fromLatin1(field), 1, 0);
            // Three boxes to a row: the fifth one has i = 4 and lands in row 1, column 1.
            grid->addWidget(box, i / 3, i % 3);
            ++i;
        }
        layout->addWidget(group);
        return grid;
    };
    boxes("grpPrintOptions", "打印选项",
          {{"PrintDiscount", "打印折扣"}, {"PrintCardNo", "打印会员卡号"}, {"PrintOrderNo", "打印流水号"}, {"PrintDisAmount", "打印优惠金额"},
           {"PrintPOSEmployee", "打印导购员"}});
    QGridLayout *other = boxes("grpOther", "其他设置",
                               {{"VIPNotDiscount", "会员价销售不积分"}, {"SPNotDiscount", "促销商品不积分"}, {"AllChangeGF", "会员积分均兑换礼品"},
                                {"CanPointVoucher", "积分兑换现金券"}, {"CanExChangeVoucher", "现金券可重复兑换"}, {"Voucher", "礼券消费必须输编号"},
                                {"DiscountAdd", "会员折上折"}, {"PrintTwo", "打印小票两次"}, {"HasGuid", "销售必需选导购员"},
                                {"LowMinStock", "前台连网模式下负库存提示"}, {"ManuDownCX", "手动下载促销方案"}, {"BackFlag", "按单退货"},
                                {"XSTotal", "零售直接减库存"}});
    // The thirteen boxes above fill rows 0 to 4, so this is 5 and the number inputs take rows 5 to
    // 7. More boxes push them down without any change here.
    const int row = other->rowCount();
    suidbAmountPoint = named<QSpinBox>(this, "suidbAmountPoint");
    suidbAmountPoint->setRange(0, 4);
    m_binder->bind(suidbAmountPoint, QStringLiteral("AmountPoint"));
    suidbPerJFAmount = named<QDoubleSpinBox>(this, "suidbPerJFAmount");
    suidbPerJFAmount->setRange(0, 1e9);
    suidbPerJFAmount->setDecimals(2);
    m_binder->bind(suidbPerJFAmount, QStringLiteral("PerJFAmount"));
    suidbBackDays = named<QSpinBox>(this, "suidbBackDays");
    suidbBackDays->setRange(0, 3650);
    m_binder->bind(suidbBackDays, QStringLiteral("BackDays"));
    lblBackDays1 = new QLabel(u("允许"), this);
    lblBackDays2 = new QLabel(u("天内退换货"), this);
    other->addWidget(new QLabel(u("金额小数位数"), this), row, 0);
    other->addWidget(suidbAmountPoint, row, 1);
    other->addWidget(new QLabel(u("每一积分金额"), this), row + 1, 0);
    other->addWidget(suidbPerJFAmount, row + 1, 1);
    auto *days = new QHBoxLayout;
    days->addWidget(lblBackDays1);
    days->addWidget(suidbBackDays);
    days->addWidget(lblBackDays2);
    other->addLayout(days, row + 2, 0, 1, 3);

    suibtSave = formbuild::button(this, "suibtSave", u("保存"), this, &TfrmSHOPSysSet::suibtSaveClick);
    suibtCancel = formbuild::button(this, "suibtCancel", u("取消"), this, &TfrmSHOPSysSet::close);
    layout->addLayout(formbuild::buttonRow({suibtSave, suibtCancel}));

    // These lookups work only after boxes() has created the children. The clicked signal fires for
    // the user's clicks but not for setChecked, which is why FormShow calls showDependentInputs
    // itself.
    for (const char *name : {"suichkBackFlag", "suichkXSTotal"})
        connect(findChild<QCheckBox *>(QLatin1String(name)), &QCheckBox::clicked, this, [this] { showDependentInputs(); });
    connect(findChild<QCheckBox *>(QStringLiteral("suichkCanPointVoucher")), &QCheckBox::clicked, this, [this] { showDependentInputs(); });
}

void TfrmSHOPSysSet::FormShow()
{
    TfrmRootDialog::FormShow();
    RunGuarded([this] {
        // The order makes the choice of row repeatable: if there were several, the one with the
        // lowest SysSetNo is shown and saved.
        dtsSet = SharedConnection().query(QStringLiteral("Select * From QTSysSet ORDER BY SysSetNo"));
        dtsSet.first();
        // The binder is given the address of the member, the same dataset that suibtSaveClick
        // later changes and applies.
        m_binder->setDataset(&dtsSet);
        // An empty table preselects the first content. A stored text that PrintContents does not
        // offer gives -1, so nothing is selected and saving is refused until the user picks one.
        const int at = dtsSet.isEmpty() ? 0 : suidbPrintContent->findText(dtsSet.text(QStringLiteral("PrintContent")));
        suidbPrintContent->setCurrentIndex(dtsSet.isEmpty() ? 0 : at);
        // Has to follow setDataset, since it reads the check boxes the binder has just filled.
        showDependentInputs();
    });
}

// Switches only whether the inputs can be used; their values stay as they are, so ticking the box
// again brings back the same number of days.
void TfrmSHOPSysSet::showDependentInputs()
{
    const bool back = findChild<QCheckBox *>(QStringLiteral("suichkBackFlag"))->isChecked();
    // The casts give the braced list a single element type; a spin box and labels side by side
    // would not compile.
    for (QWidget *w : {static_cast<QWidget *>(suidbBackDays), static_cast<QWidget *>(lblBackDays1), static_cast<QWidget *>(lblBackDays2)})
        w->setEnabled(back);
    findChild<QCheckBox *>(QStringLiteral("suichkCanExChangeVoucher"))
        ->setEnabled(findChild<QCheckBox *>(QStringLiteral("suichkCanPointVoucher"))->isChecked());
}

// Collects the inputs, puts them into the single row and writes that row in one transaction. The
// window closes only on success, so after a failure the entries are still there.
void TfrmSHOPSysSet::suibtSaveClick()
{
    if (suidbPrintContent->currentIndex() < 0 || suidbPrintContent->currentText().isEmpty()) {
        ShowHintBox(u("请选择打印内容！"));
        return;
    }
    const bool saved = RunGuarded([this] {
        Connection &conn = SharedConnection();
        // Copied before the row is touched, so the append or edit below cannot influence what gets
        // written.
        const QList<QPair<QString, QVariant>> values = m_binder->values();
        // An empty table gets a new row with the fixed key 001, and a row at rest is switched to
        // editing. A row already being edited, as after a save that broke off midway, is simply
        // carried on with.
        if (dtsSet.isEmpty()) {
            dtsSet.append();
            dtsSet.setValue(QStringLiteral("SysSetNo"), QStringLiteral("001"));
        } else if (dtsSet.state() == Dataset::State::Browse) {
            dtsSet.edit();
        }
        for (const auto &[field, value] : values)
            dtsSet.setValue(field, value);
        dtsSet.setValue(QStringLiteral("PrintContent"), suidbPrintContent->currentText());
        dtsSet.post();
        // The commit comes last: if applyChanges throws, it is skipped and RunGuarded gets the
        // exception.
        Transaction t(conn);
        dtsSet.applyChanges(conn, QStringLiteral("QTSysSet"), {QStringLiteral("SysSetNo")});
        t.commit();
    });
    if (saved)
        close();
}

void RegisterShopForms(core::FormRegistry &registry)
{
    // The name given here must equal the last argument of MakeList below, because the list refers
    // to its editor by that text.
    RegisterPickerEditor(QStringLiteral("TfrmShopTemEdit"), [](QWidget *owner) { return new TfrmShopTemEdit(owner); });
    RegisterList(registry, MakeList("TfrmShopTemInfo", "柜组资料", "SQLShopTemInfo", "QTShopTem", "ShopTemNo", "TfrmShopTemEdit"));
    registry.registerForm(QStringLiteral("TfrmSHOPSysSet"), [](const core::FormCreateArgs &args) -> QWidget * { return new TfrmSHOPSysSet(args); });
}

} // namespace tavro::retail

#include "moc_shops.cpp"
