// The goods editor and the goods list.

#include "goodsforms.h"

#include "tavro/core/billno.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/modulestore.h"
#include "tavro/core/recovery.h"
#include "tavro/core/rights.h"
#include "tavro/core/textdate.h"
#include "tavro/core/typetree.h"
#include "tavro/masterdata/colorsize.h"
#include "tavro/masterdata/goods.h"
#include "tavro/masterdata/goodsforms.h"
#include "tavro/masterdata/printbarcode.h"
#include "tavro/platform/sqltext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro::masterdata {

using namespace tavro::core;

namespace {

// The two arrays run in parallel: the caption kOptions[i] is stored as kOptionValue[i] in
// CSOptions. The value reads as two bits, 1 for colour and 2 for size, so 3 is both and 0 is
// neither. The combo puts a blank item before these, so a combo index is one higher than the array
// index. Keep both orders together when changing either.
const QStringList kOptions = {u8("需要颜色和尺码"), u8("只需要尺码"), u8("只需要颜色"), u8("都不需要")};
const int kOptionValue[] = {3, 2, 1, 0};

// The caption of sale price level i (0-3): a discount level where the set takes sale prices by
// discount level.
QString salePriceLevelCaption(int i)
{
    const char *const names[] = {"一", "二", "三", "四"};
    // For i = 0 this gives "折扣级别一" in the discount case and "销价一级别" otherwise; the level number
    // sits in a different place in the two forms.
    return Login().AccSGetPriceType == 4 ? u8("折扣级别") + u8(names[i]) : u8("销价") + u8(names[i]) + u8("级别");
}

// A combo whose items carry keys; writes the chosen key into a field of the record.
class KeyCombo : public QComboBox {
public:
    KeyCombo(const char *name, QWidget *parent) : QComboBox(parent) { setObjectName(QString::fromLatin1(name)); }
    // Clearing and refilling moves the current index and so sends currentIndexChanged. Callers set
    // m_loading around a refill, or the handler would write the passing blank key into the record.
    void fill(const Dataset &rows, const QString &key, const QString &display)
    {
        clear();
        // The blank first item with an empty key stands for "nothing chosen"; show() relies on it
        // being at index 0.
        addItem(QString(), QString());
        for (int r = 0; r < rows.rowCount(); ++r)
            addItem(rows.value(r, display).toString(), rows.value(r, key).toString());
    }
    // findData gives -1 for a key that is not in the list, and qMax turns that into the blank item
    // at index 0. A stopped brand, for example, is not among the filled rows and so shows blank.
    // The name hides QWidget::show(), so visibility of a KeyCombo goes through setVisible().
    void show(const QString &key) { setCurrentIndex(qMax(0, findData(key))); }
    QString key() const { return currentData().toString(); }
};

// Editor for one goods record. Inputs made with BoundEdit follow the record through dsBaseInfo;
// the combos, the season and the type name are not bound and are moved by showRecord() and their
// own handlers. intEdit is 1 for a new goods and 3 for viewing, where nothing may be written.
// Colours and sizes come either from shared groups picked in combos or, with
// AccHideColorSizeGroups, from lists kept privately for this goods.
class TfrmGoodsEdit : public TfrmRootSet {
public:
    explicit TfrmGoodsEdit(QWidget *parent) : TfrmRootSet(parent)
    {
        setObjectName(QStringLiteral("frmGoodsEdit"));
        setWindowTitle(u8("商品资料编辑"));
        auto *box = new QVBoxLayout(pnlBody);
        pgcGoods = new QTabWidget(pnlBody);
        pgcGoods->setObjectName(QStringLiteral("pgcGoods"));
        box->addWidget(pgcGoods);

        // 基本信息
        tsBase = new QWidget(pgcGoods);
        auto *grid = new QGridLayout(tsBase);
        auto *left = new QFormLayout;
        auto *right = new QFormLayout;
        // setRowVisible() looks for row labels in these two forms and nowhere else, so a row that
        // has to be hidden with its label must live in one of them.
        m_forms = {left, right};
        grid->addLayout(left, 0, 0);
        grid->addLayout(right, 0, 1);
        suidbGoodsCode = BoundEdit(this, left, dsBaseInfo, "suidbGoodsCode", u8("商品编号"), "GoodsCode");
        suidbGoodsName = BoundEdit(this, left, dsBaseInfo, "suidbGoodsName", u8("商品名称"), "GoodsName");
        auto *typeRow = new QHBoxLayout;
        // Not bound to the record: it shows the type's name, while the record keeps the type's
        // number in GoodsTypeNo. showRecord() and the type picker set the text.
        suiGoodsType = new QLineEdit(this);
        suiGoodsType->setObjectName(QStringLiteral("suiGoodsType"));
        suiGoodsType->setReadOnly(true);
        btGoodsType = new QPushButton(QStringLiteral("......."), this);
        btGoodsType->setObjectName(QStringLiteral("btGoodsType"));
        typeRow->addWidget(suiGoodsType);
        typeRow->addWidget(btGoodsType);
        left->addRow(u8("商品类别"), typeRow);
        auto *brandRow = new QHBoxLayout;
        suicmbBrand = new KeyCombo("suicmbBrand", this);
        btStoreName = new QPushButton(u8("新增"), this);
        btStoreName->setObjectName(QStringLiteral("btStoreName"));
        brandRow->addWidget(suicmbBrand, 1);
        brandRow->addWidget(btStoreName);
        left->addRow(u8("品牌名称"), brandRow);
        BoundEdit(this, left, dsBaseInfo, "suidbBarCode", u8("条码编号"), "BarCode");
        BoundEdit(this, left, dsBaseInfo, "suidbModel", u8("规格型号"), "Model");
        BoundEdit(this, left, dsBaseInfo, "suidbClolor", u8("皮料种类"), "Clolor");
        suidbPinyin = BoundEdit(this, left, dsBaseInfo, "suidbPinyinCode", u8("拼音码"), "PinyinCode");
        // Not bound either: showRecord() sets the text and IniSaveBase() copies it back. It is
        // editable, so a season outside the four listed can be typed and is shown again as stored.
        suidbSeason = new QComboBox(this);
        suidbSeason->setObjectName(QStringLiteral("suidbSeason"));
        suidbSeason->setEditable(true);
        suidbSeason->addItems({QString(), u8("春"), u8("夏"), u8("秋"), u8("冬")});
        left->addRow(u8("季    节"), suidbSeason);
        BoundEdit(this, left, dsBaseInfo, "suidbYearBy", u8("年份"), "YearBy");
        suidbBaseUnit = BoundEdit(this, right, dsBaseInfo, "suidbBaseUnit", u8("基本单位"), "BaseUnit");
        suidbSmallUnit = BoundEdit(this, right, dsBaseInfo, "suidbSmallUnit", u8("小件单位"), "SmallUnit");
        suidbSmallUnitQty = BoundEdit(this, right, dsBaseInfo, "suidbSmallUnitQty", u8("小件内装数"), "SmallUnitQty");
        suidbSmallUnitQty->setToolTip(u8("输入基本单位内装小件的数量"));
        suidbBigUnit = BoundEdit(this, right, dsBaseInfo, "suidbBigUnit", u8("大件单位"), "BigUnit");
        suidbBigUnitQty = BoundEdit(this, right, dsBaseInfo, "suidbBigUnitQty", u8("大件内装数"), "BigUnitQty");
        suidbBigUnitQty->setToolTip(u8("输入大件单位内装基本单位数量"));
        cmbColorSizeOption = new QComboBox(this);
        cmbColorSizeOption->setObjectName(QStringLiteral("cmbColorSizeOption"));
        // The extra blank item at index 0 means "not chosen yet", which optionValue() reports as
        // -1, distinct from the real choice 0, "都不需要".
        cmbColorSizeOption->addItems(QStringList{QString()} + kOptions);
        right->addRow(u8("颜色规格选项"), cmbColorSizeOption);
        suicmbCGroup = new KeyCombo("suicmbCGroup", this);
        right->addRow(u8("颜 色 组"), suicmbCGroup);
        suicmbSGroup = new KeyCombo("suicmbSGroup", this);
        right->addRow(u8("尺 码 组"), suicmbSGroup);
        suicmbBarcodeType = new QComboBox(this);
        suicmbBarcodeType->setObjectName(QStringLiteral("suicmbBarcodeType"));
        // The item order is part of the stored data: BarcodeType is the index plus one, so 1 is
        // colour before size and 2 is size before colour.
        suicmbBarcodeType->addItems({u8("货品条码+颜色+尺码"), u8("货品条码+尺码+颜色")});
        right->addRow(u8("条码格式"), suicmbBarcodeType);
        prices = new QFormLayout;
        grid->addLayout(prices, 1, 0);
        auto *prices2 = new QFormLayout;
        grid->addLayout(prices2, 1, 1);
        // Buy prices go through buyPrice() instead of BoundEdit() so that applyPriceViews() can
        // find them; sale prices need no such right and are bound directly.
        buyPrice(prices, "suidbBRefPrice", u8("参考进价"), "BRefPrice");
        BoundEdit(this, prices, dsBaseInfo, "suidbSRefPrice", u8("参考销价"), "SRefPrice");
        buyPrice(prices, "suidbMaxBPrice", u8("最高进价"), "MaxBPrice");
        BoundEdit(this, prices, dsBaseInfo, "suidbMinSPrice", u8("最低销价"), "MinSPrice");
        suidbCostPrice = BoundEdit(this, prices2, dsBaseInfo, "suidbCostPrice", u8("成 本 价"), "CostPrice");
        BoundEdit(this, prices2, dsBaseInfo, "suidbMemberPrice", u8("会 员 价"), "MemberPrice");
        BoundEdit(this, prices2, dsBaseInfo, "suidbNetShopPrice", u8("网 店 价"), "NetShopPrice");
        BoundEdit(this, prices2, dsBaseInfo, "suidbMemo", u8("备    注"), "Memo");
        auto *flags = new QHBoxLayout;
        // Each row holds the object name, the caption and the record field the check box is bound
        // to.
        const char *const flagFields[][3] = {{"suichkStop", "停止", "StopFlag"}, {"suichkNew", "新商品", "NewFlag"},
                                             {"suichkStore", "非存库商品", "StoreFlag"}, {"suichkDiscount", "特价商品", "DiscountFlag"},
                                             {"suichkGift", "礼品", "IsGift"}};
        for (const auto &f : flagFields) {
            auto *c = new QCheckBox(u8(f[1]), this);
            c->setObjectName(QString::fromLatin1(f[0]));
            dsBaseInfo->bind(c, QString::fromLatin1(f[2]));
            flags->addWidget(c);
        }
        grid->addLayout(flags, 2, 0, 1, 2);
        pgcGoods->addTab(tsBase, u8("基本信息"));

        // 颜色尺码
        tsColorSize = new QWidget(pgcGoods);
        auto *cs = new QVBoxLayout(tsColorSize);
        auto *findColor = new QHBoxLayout;
        suiEdtColor = new QLineEdit(this);
        suiEdtColor->setObjectName(QStringLiteral("suiEdtColor"));
        SpeedButton3 = new QPushButton(u8("查找"), this);
        SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
        SpeedButton5 = new QPushButton(u8("新增颜色"), this);
        SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
        findColor->addWidget(suiEdtColor);
        findColor->addWidget(SpeedButton3);
        findColor->addWidget(SpeedButton5);
        cs->addLayout(findColor);
        colours = new MemberLists(true, {QStringLiteral("CBT1"), QStringLiteral("CBT2"), QStringLiteral("CBT3"), QStringLiteral("CBT4")}, tsColorSize);
        cs->addWidget(colours, 1);
        auto *findSize = new QHBoxLayout;
        suiEdtSize = new QLineEdit(this);
        suiEdtSize->setObjectName(QStringLiteral("suiEdtSize"));
        SpeedButton4 = new QPushButton(u8("查找"), this);
        SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
        SpeedButton6 = new QPushButton(u8("新增尺码"), this);
        SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
        findSize->addWidget(suiEdtSize);
        findSize->addWidget(SpeedButton4);
        findSize->addWidget(SpeedButton6);
        cs->addLayout(findSize);
        sizes = new MemberLists(false, {QStringLiteral("SBT1"), QStringLiteral("SBT2"), QStringLiteral("SBT3"), QStringLiteral("SBT4")}, tsColorSize);
        cs->addWidget(sizes, 1);
        // The lambdas read strKeyValue and intEdit when they are asked, not now, since neither is
        // settled while the editor is being built. A colour that IsColorSizeInUse() reports for
        // this goods may not be taken out; the line below does the same for sizes.
        colours->mayRemove = [this](const QString &no) { return !IsColorSizeInUse(strKeyValue, no, QString(), intEdit == 3); };
        sizes->mayRemove = [this](const QString &no) { return !IsColorSizeInUse(strKeyValue, QString(), no, intEdit == 3); };
        pgcGoods->addTab(tsColorSize, u8("颜色尺码"));

        // 其它价格
        auto *other = new QWidget(pgcGoods);
        auto *levels = new QFormLayout(other);
        const char *const buyNames[] = {"一", "二", "三", "四"};
        for (int i = 0; i < 4; ++i) {
            // Names and fields count from 1 while the loop counts from 0: i = 0 gives the input
            // suidbBPriceLevel1 on the field BPriceLevel1. The byte arrays are named variables so
            // that constData() stays valid during the call.
            const QByteArray name = "suidbBPriceLevel" + QByteArray::number(i + 1);
            const QByteArray field = "BPriceLevel" + QByteArray::number(i + 1);
            buyPrice(levels, name.constData(), u8("进价级别") + u8(buyNames[i]), field.constData());
        }
        for (int i = 0; i < 4; ++i) {
            const QByteArray name = "suidbSPriceLevel" + QByteArray::number(i + 1);
            const QByteArray field = "SPriceLevel" + QByteArray::number(i + 1);
            // The inputs are kept because IniForm() writes their captions again at each opening.
            sPriceEdits[i] = BoundEdit(this, levels, dsBaseInfo, name.constData(), salePriceLevelCaption(i), field.constData());
        }
        pgcGoods->addTab(other, u8("其它价格"));

        // 商品组成: shown only; components are written by the bill-of-materials editor.
        tsCombine = new QWidget(pgcGoods);
        auto *cb = new QVBoxLayout(tsCombine);
        dbgGoodsCombine = new DataGrid(tsCombine);
        dbgGoodsCombine->setObjectName(QStringLiteral("dbgGoodsCombine"));
        dbgGoodsCombine->setReadOnly(true);
        cb->addWidget(dbgGoodsCombine);
        pgcGoods->addTab(tsCombine, u8("商品组成"));

        auto *bottom = qobject_cast<QHBoxLayout *>(pnlBottom->layout());
        suiButton1 = new QPushButton(u8("打印条码"), pnlBottom);
        suiButton1->setObjectName(QStringLiteral("suiButton1"));
        // Stays off until IniForm() knows whether the goods has a key.
        suiButton1->setEnabled(false);
        // Position 1 places the button after the first item already in the bottom row. With
        // another kind of layout the cast gives null and the button is simply not placed.
        if (bottom)
            bottom->insertWidget(1, suiButton1);
        suichkContinue->setText(u8("保留数据继续录入"));

        // The change handlers are connected after the fixed items were added: the first item added
        // to an empty combo moves its index from -1 to 0 and would already have run them.
        connect(cmbColorSizeOption, &QComboBox::currentIndexChanged, this, [this] { cmbColorSizeOptionChange(); });
        connect(suicmbCGroup, &QComboBox::currentIndexChanged, this, [this] { writeKey(suicmbCGroup, "CGroupNo"); });
        connect(suicmbSGroup, &QComboBox::currentIndexChanged, this, [this] { writeKey(suicmbSGroup, "SGroupNo"); });
        connect(suicmbBrand, &QComboBox::currentIndexChanged, this, [this] { writeKey(suicmbBrand, "BrandNo"); });
        // The barcode order is saved on its own too: the SKU barcodes are rebuilt with it.
        connect(suicmbBarcodeType, &QComboBox::activated, this, [this] {
            // activated comes from a choice by the user, so the setCurrentIndex() in showRecord()
            // does not reach this handler. The index is stored plus one, giving 1 or 2.
            if (!m_loading && !dtsBaseInfo.isEmpty() && intEdit != 3)
                dtsBaseInfo.setValue(QStringLiteral("BarcodeType"), suicmbBarcodeType->currentIndex() + 1);
        });
        // textEdited is sent for typing but not for setText(), so showing the record again does
        // not rebuild the pinyin code.
        connect(suidbGoodsName, &QLineEdit::textEdited, this, [this] { suidbGoodsNameChange(); });
        connect(btGoodsType, &QPushButton::clicked, this, [this] { RunGuarded([this] { btGoodsTypeClick(); }); });
        connect(btStoreName, &QPushButton::clicked, this, [this] { RunGuarded([this] { btStoreNameClick(); }); });
        connect(suiButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { suiButton1Click(); }); });
        connect(SpeedButton3, &QPushButton::clicked, this, [this] { colours->find(suiEdtColor->text().trimmed()); });
        connect(SpeedButton4, &QPushButton::clicked, this, [this] { sizes->find(suiEdtSize->text().trimmed()); });
        PressOnEnter(suiEdtColor, SpeedButton3);
        PressOnEnter(suiEdtSize, SpeedButton4);
        connect(SpeedButton5, &QPushButton::clicked, this, [this] { RunGuarded([this] { addDimension(true); }); });
        connect(SpeedButton6, &QPushButton::clicked, this, [this] { RunGuarded([this] { addDimension(false); }); });
        resize(760, 560);
    }

    QTabWidget *pgcGoods = nullptr;
    QWidget *tsBase = nullptr, *tsColorSize = nullptr, *tsCombine = nullptr;
    QLineEdit *suidbGoodsCode = nullptr, *suidbGoodsName = nullptr, *suiGoodsType = nullptr, *suidbPinyin = nullptr, *suidbCostPrice = nullptr;
    QLineEdit *suidbBaseUnit = nullptr, *suidbSmallUnit = nullptr, *suidbSmallUnitQty = nullptr, *suidbBigUnit = nullptr, *suidbBigUnitQty = nullptr;
    // Indexed from 0: sPriceEdits[i] is the input of the field SPriceLevel(i+1).
    QLineEdit *sPriceEdits[4] = {};
    QLineEdit *suiEdtColor = nullptr, *suiEdtSize = nullptr;
    QPushButton *btGoodsType = nullptr, *btStoreName = nullptr, *suiButton1 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr;
    QComboBox *suidbSeason = nullptr, *cmbColorSizeOption = nullptr, *suicmbBarcodeType = nullptr;
    KeyCombo *suicmbCGroup = nullptr, *suicmbSGroup = nullptr, *suicmbBrand = nullptr;
    // In use when the shared groups are hidden; otherwise their tab is hidden and they are not
    // loaded.
    MemberLists *colours = nullptr, *sizes = nullptr;
    DataGrid *dbgGoodsCombine = nullptr;
    // A member and not a local of IniForm(), because the grid is given its address and shows it
    // after IniForm() has returned.
    Dataset dtsCombine;
    QFormLayout *prices = nullptr;
    // The six buy price inputs, collected by buyPrice(): reference price, highest price and the
    // four buy levels.
    QList<QLineEdit *> buyEdits;

    // Runs at each opening, in a fixed order: choose the text, let the base open the record, add a
    // row for a new goods, fill the combos, show the record in them, and last set what is visible
    // and editable for the rights and for intEdit.
    void IniForm() override
    {
        // The record comes through the editor's own text, with every column it shows or saves;
        // the list's text carries only what the list's grid shows.
        setBaseModule(QStringLiteral("SQLGoodsEdit"), QStringLiteral("1=1"));
        TfrmRootSet::IniForm();
        Connection &conn = sharedDb();
        // A row is added only where the base left none. The defaults agree with each other:
        // CSOptions 0 means neither colour nor size, and both groups are then the generic one.
        if (intEdit == 1 && dtsBaseInfo.isEmpty()) {
            dtsBaseInfo.append();
            dtsBaseInfo.setValue(QStringLiteral("CSOptions"), 0);
            dtsBaseInfo.setValue(QStringLiteral("CGroupNo"), kGeneric);
            dtsBaseInfo.setValue(QStringLiteral("SGroupNo"), kGeneric);
            dtsBaseInfo.setValue(QStringLiteral("BarcodeType"), 1);
            // With a type preset, number and name are both written: the number is what gets
            // stored, and showRecord() takes the visible text from the name.
            if (!strTypeNOValue.isEmpty()) {
                dtsBaseInfo.setValue(QStringLiteral("GoodsTypeNo"), strTypeNOValue);
                dtsBaseInfo.setValue(QStringLiteral("GoodsTypeName"), strTypeNameValue);
            }
        }
        // From here to the end the combos move by code. Without the flag, the clear() and blank
        // item in fill() would run writeKey() and replace the record's CGroupNo with the generic
        // group before showRecord() has read it.
        m_loading = true;
        // A group with a GoodsNo belongs to a single goods and is not offered here, nor is group
        // '001'. A record that points to one of these shows the blank item. The size query below
        // follows the same rule.
        suicmbCGroup->fill(conn.query(QStringLiteral("select * from JBCGroup where CGroupNo<>'001' and GoodsNo is null order by CGroupNo")),
                           QStringLiteral("CGroupNo"), QStringLiteral("CGroupName"));
        suicmbSGroup->fill(conn.query(QStringLiteral("select * from JBSGroup where SGroupNo<>'001' and GoodsNo is null order by SGroupNo")),
                           QStringLiteral("SGroupNo"), QStringLiteral("SGroupName"));
        // COALESCE counts a missing StopFlag as 0, so brands that never had the flag set stay in
        // the choice.
        suicmbBrand->fill(conn.query(QStringLiteral("Select * From JBBrand Where COALESCE(StopFlag,0)<>1 order by BrandCode")),
                          QStringLiteral("BrandNo"), QStringLiteral("BrandName"));
        showRecord();
        // The two ways of choosing colours and sizes exclude each other: either the option and
        // group rows are visible, or the colour and size tab is.
        const bool groups = !Login().AccHideColorSizeGroups;
        for (QWidget *w : std::initializer_list<QWidget *>{cmbColorSizeOption, suicmbCGroup, suicmbSGroup})
            setRowVisible(w, groups);
        pgcGoods->setTabVisible(pgcGoods->indexOf(tsColorSize), !groups);
        // The lists start from the groups the record points to. They are loaded after the row for
        // a new goods exists, so a new goods starts from the generic group on both sides.
        if (!groups) {
            colours->load(dtsBaseInfo.text(QStringLiteral("CGroupNo")));
            sizes->load(dtsBaseInfo.text(QStringLiteral("SGroupNo")));
        }
        colours->setEditable(intEdit != 3);
        sizes->setEditable(intEdit != 3);
        const bool combined = dtsBaseInfo.toInt(QStringLiteral("CombineFlag")) != 0;
        pgcGoods->setTabVisible(pgcGoods->indexOf(tsCombine), combined);
        if (combined) {
            // The left join keeps a component whose goods row is missing; it then appears with
            // empty code, name, unit and model.
            dtsCombine = conn.query(QStringLiteral("Select a.*, c.GoodsCode, c.GoodsName, c.BaseUnit, c.Model From JBGoodsCombine a "
                                                   "Left Join JBGoods c On a.CGoodsNo=c.GoodsNo Where a.GoodsNo=?"),
                                    Params{strKeyValue});
            dbgGoodsCombine->setDataset(&dtsCombine);
        }
        // The set's price source may have changed since the editor was built.
        for (int i = 0; i < 4; ++i) {
            // The inputs were added to the form layout of the price tab, which made that tab their
            // parent, so its layout is the form that knows their labels.
            auto *form = qobject_cast<QFormLayout *>(sPriceEdits[i]->parentWidget()->layout());
            if (auto *label = form ? qobject_cast<QLabel *>(form->labelForField(sPriceEdits[i])) : nullptr)
                label->setText(salePriceLevelCaption(i));
        }
        // With the flag at 0 no pinyin code is built while the name is typed, so the whole row
        // goes.
        setRowVisible(suidbPinyin, Login().OrganPinyinFlag != 0);
        applyPriceViews();
        // The cost price is not typed in this editor in any mode. It is not in buyEdits, so
        // applyPriceViews() does not unlock it.
        suidbCostPrice->setReadOnly(true);
        btGoodsType->setEnabled(intEdit != 3);
        btStoreName->setEnabled(intEdit != 3);
        // Labels print from the stored barcodes: a goods not saved yet has none.
        suiButton1->setEnabled(!strKeyValue.isEmpty());
        pgcGoods->setCurrentIndex(0);
        m_loading = false;
    }

protected:
    // Fills in what can be derived first, then checks. A failed check tells the operator, most of
    // them move the focus to the input concerned, and false is returned; the derived values stay
    // in the record even then.
    bool CheckInputs() override
    {
        // An empty code is replaced by the next number, so the check for an empty code further
        // down only stops the save when no number came back.
        if (suidbGoodsCode->text().trimmed().isEmpty()) {
            const QString next = NextNumericCode(QStringLiteral("JBGoods"), QStringLiteral("GoodsCode"), 5);
            dtsBaseInfo.setValue(QStringLiteral("GoodsCode"), next);
        }
        // A goods without a name takes the name of its type; with neither, the name check below
        // refuses it.
        if (suidbGoodsName->text().trimmed().isEmpty() && !suiGoodsType->text().trimmed().isEmpty())
            dtsBaseInfo.setValue(QStringLiteral("GoodsName"), suiGoodsType->text().trimmed());
        // The checks below read the inputs and not the record. The derived code and name must
        // therefore be shown first, or the inputs would still look empty.
        dsBaseInfo->refresh();
        if (suidbGoodsCode->text().trimmed().isEmpty()) {
            ShowHintBox(u8("商品编号不能为空"));
            suidbGoodsCode->setFocus();
            return false;
        }
        if (suidbGoodsName->text().trimmed().isEmpty()) {
            ShowHintBox(u8("商品名称不能为空"));
            suidbGoodsName->setFocus();
            return false;
        }
        // With the group rows hidden there is nothing to check: assignPrivateGroups() works out
        // the option from the two lists during the save.
        if (!Login().AccHideColorSizeGroups) {
            const int option = optionValue();
            // Besides taking the focus, this pointer marks the failure: null after the chain means
            // all is well. Option 3 with a colour group but no size group passes the first two
            // tests and ends at the size group combo.
            QWidget *focus = nullptr;
            QString message;
            if (option < 0) {
                message = u8("颜色尺码选项不能为空！");
                focus = cmbColorSizeOption;
            } else if ((option == 1 || option == 3) && suicmbCGroup->key().isEmpty()) {
                message = u8("颜色组不能为空！");
                focus = suicmbCGroup;
            } else if ((option == 2 || option == 3) && suicmbSGroup->key().isEmpty()) {
                message = u8("尺码组不能为空！");
                focus = suicmbSGroup;
            }
            if (focus) {
                ShowMessageBox(message, u8("提示"), QMessageBox::Information);
                focus->setFocus();
                return false;
            }
        }
        const bool base = !suidbBaseUnit->text().trimmed().isEmpty();
        const bool small = !suidbSmallUnit->text().trimmed().isEmpty(), smallQty = !suidbSmallUnitQty->text().trimmed().isEmpty();
        const bool big = !suidbBigUnit->text().trimmed().isEmpty(), bigQty = !suidbBigUnitQty->text().trimmed().isEmpty();
        // The pack sizes are counted against the basic unit, so a small or big unit has no meaning
        // without it.
        if ((small || big) && !base) {
            ShowHintBox(u8("大件或小件单位不为空时，请输入基本单位！"));
            suidbSmallUnit->setFocus();
            return false;
        }
        // A unit and its quantity come as a pair, both filled or both empty. A small unit without
        // a quantity gives true against false and is refused; with both empty the two sides are
        // equal and pass.
        if (small != smallQty || big != bigQty) {
            ShowHintBox(u8("大件或小件单位应与内装数结合使用，请检查是否有空！"));
            return false;
        }
        return true;
    }

    // One transaction: the defaults, the private groups, the row, its SKU barcodes.
    void IniSaveBase() override
    {
        Connection &conn = sharedDb();
        // commit() at the end is reached only if no step has thrown, so a failure in the barcodes
        // also keeps the row and the groups from being committed.
        Transaction t(conn);
        // Writes a default where the field is null or empty and leaves a given value alone: a
        // missing StopFlag becomes 0, a StopFlag of 1 stays 1.
        const auto nullTo = [this](const char *field, const QVariant &value) {
            if (dtsBaseInfo.text(QString::fromLatin1(field)).isEmpty() || dtsBaseInfo.isNull(QString::fromLatin1(field)))
                dtsBaseInfo.setValue(QString::fromLatin1(field), value);
        };
        // Without a barcode of its own the goods uses its code. CheckInputs() may have just
        // produced that code, so this belongs here and not at the opening.
        nullTo("BarCode", dtsBaseInfo.text(QStringLiteral("GoodsCode")));
        // 0 is not one of the two formats; it becomes 1, colour before size, which is also what
        // showRecord() displays for it.
        if (dtsBaseInfo.toInt(QStringLiteral("BarcodeType")) == 0)
            dtsBaseInfo.setValue(QStringLiteral("BarcodeType"), 1);
        // An empty text is turned into null, so a goods without a type is stored in one way only.
        if (dtsBaseInfo.text(QStringLiteral("GoodsTypeNo")).isEmpty())
            dtsBaseInfo.setValue(QStringLiteral("GoodsTypeNo"), QVariant());
        for (const char *flag : {"StopFlag", "NewFlag", "DiscountFlag", "StoreFlag"})
            nullTo(flag, 0);
        // The season combo is not bound, so what is typed or picked there enters the record here
        // and must do so before the base saves the row.
        dtsBaseInfo.setValue(QStringLiteral("Season"), suidbSeason->currentText());
        // An existing goods keeps its key. A new one gets it here, inside the transaction and
        // before the groups and barcodes, which both need it.
        QString key = dtsBaseInfo.text(strTableKey);
        if (key.isEmpty()) {
            key = NextCodeInTable(strTableName, strTableKey, 6);
            // An empty result means no number is left. Throwing here stops the save before the
            // groups, the row and the barcodes are written.
            if (key.isEmpty())
                throw DbError(u8("编号已用完，无法生成新编号"));
            dtsBaseInfo.setValue(strTableKey, key);
        }
        // Has to come before the row is saved: it sets CSOptions, CGroupNo and SGroupNo in the
        // record, and the base then writes them with the row.
        if (Login().AccHideColorSizeGroups)
            assignPrivateGroups(conn, key);
        TfrmRootSet::IniSaveBase();
        // Comes after the row is saved, so that the barcodes are built for the goods as it now
        // stands, with its new barcode, format and groups.
        GenerateClothBarcodes(conn, key);
        t.commit();
    }
    QWidget *SaveFailedFocus() const override { return suidbGoodsCode; }
    QWidget *FirstInput() const override { return suidbGoodsCode; }

    // The next goods keeps the previous values but its code, barcode and cost price.
    void AddData() override
    {
        TfrmRootSet::AddData();
        // Applies to a further new goods; a record that has a key is left as the base loaded it.
        if (strKeyValue.isEmpty() && intEdit == 1) {
            // Both are emptied so that the next save derives them again: CheckInputs() gives the
            // next code and IniSaveBase() copies it into the barcode. Keeping them would carry the
            // previous goods' numbers into the new one.
            dtsBaseInfo.setValue(QStringLiteral("GoodsCode"), QVariant());
            dtsBaseInfo.setValue(QStringLiteral("BarCode"), QVariant());
            dtsBaseInfo.setValue(QStringLiteral("CostPrice"), 0);
            dsBaseInfo->refresh();
        }
    }

private:
    // True while code, not the operator, moves the combos. writeKey(), the option handler and the
    // barcode format handler then leave the record alone. It is set around the filling in
    // IniForm() and around the brand refill in btStoreNameClick().
    bool m_loading = false;

    // Makes the input as BoundEdit() does and also remembers it in buyEdits. A new buy price input
    // made without this would not follow the price-view right.
    QLineEdit *buyPrice(QFormLayout *form, const char *name, const QString &label, const char *field)
    {
        QLineEdit *e = BoundEdit(this, form, dsBaseInfo, name, label, field);
        buyEdits << e;
        return e;
    }

    // Hides the widget together with its label. labelForField() gives null in the form that does
    // not hold the widget, so both forms can be asked. The widget must itself be the field of the
    // row: suicmbBrand sits in a nested layout, so its label would stay visible.
    void setRowVisible(QWidget *w, bool visible)
    {
        w->setVisible(visible);
        for (QFormLayout *form : m_forms)
            if (QWidget *label = form->labelForField(w))
                label->setVisible(visible);
    }
    QList<QFormLayout *> m_forms;

    // Cost and buy prices come withheld for operators without the price-view rights (the
    // module's flags): the inputs show the mask, read-only. With the right a buy price is typed.
    void applyPriceViews()
    {
        // Without the right nothing is touched and the inputs stay as they were set up. With it
        // they open for typing, except when viewing.
        if (HasModuleRight(QStringLiteral("BPriceView")))
            for (QLineEdit *e : buyEdits)
                e->setReadOnly(intEdit == 3);
    }

    // Brings the widgets that are not bound in line with the record, then refreshes the bound
    // ones. IniForm() calls it with m_loading set, as moving the combos must not write back.
    void showRecord()
    {
        // A null option must not be taken for 0, which is the real choice "都不需要". It becomes -1,
        // matches nothing in the loop and leaves the blank item selected.
        const int options = dtsBaseInfo.isEmpty() || dtsBaseInfo.isNull(QStringLiteral("CSOptions")) ? -1 : dtsBaseInfo.toInt(QStringLiteral("CSOptions"));
        int index = 0;
        // Turns the stored value into a combo index. CSOptions 2 is found at i = 1 and gives index
        // 2, "只需要尺码".
        for (int i = 0; i < 4; ++i)
            if (kOptionValue[i] == options)
                index = i + 1;
        cmbColorSizeOption->setCurrentIndex(index);
        suicmbCGroup->show(dtsBaseInfo.text(QStringLiteral("CGroupNo")));
        suicmbSGroup->show(dtsBaseInfo.text(QStringLiteral("SGroupNo")));
        suicmbBrand->show(dtsBaseInfo.text(QStringLiteral("BrandNo")));
        suicmbBarcodeType->setCurrentIndex(dtsBaseInfo.toInt(QStringLiteral("BarcodeType")) == 2 ? 1 : 0);
        suidbSeason->setCurrentText(dtsBaseInfo.text(QStringLiteral("Season")));
        suiGoodsType->setText(dtsBaseInfo.text(QStringLiteral("GoodsTypeName")));
        // Called directly because the option combo sends no signal when its index was already
        // right, while intEdit may differ from the last opening.
        applyOptionBoxes();
        dsBaseInfo->refresh();
    }

    // The reverse of the loop in showRecord(): index 2 gives kOptionValue[1], which is 2. The
    // blank item, or no item at all, gives -1.
    int optionValue() const
    {
        const int i = cmbColorSizeOption->currentIndex();
        return i <= 0 ? -1 : kOptionValue[i - 1];
    }

    // A group combo is open only where the option asks for that side: option 1 opens the colour
    // group, 2 the size group, 3 both, and 0 or -1 neither.
    void applyOptionBoxes()
    {
        const int option = optionValue();
        suicmbCGroup->setEnabled(intEdit != 3 && (option == 1 || option == 3));
        suicmbSGroup->setEnabled(intEdit != 3 && (option == 2 || option == 3));
    }

    // Carries a combo's key into the record after a choice by the operator; while loading, without
    // a row or when viewing it does nothing.
    void writeKey(KeyCombo *combo, const char *field)
    {
        if (m_loading || dtsBaseInfo.isEmpty() || intEdit == 3)
            return;
        // A blank colour or size group is written as the generic group, so the field is never left
        // empty by this path. A goods may have no brand, so a blank brand is written as it is.
        dtsBaseInfo.setValue(QString::fromLatin1(field), combo->key().isEmpty() && combo != suicmbBrand ? QVariant(kGeneric) : QVariant(combo->key()));
    }

    void cmbColorSizeOptionChange()
    {
        // Comes before the early return because the group combos must open or close even while the
        // record is being shown; the writes below are for a real change.
        applyOptionBoxes();
        if (m_loading || dtsBaseInfo.isEmpty() || intEdit == 3 || !cmbColorSizeOption->isEnabled())
            return;
        const int option = optionValue();
        // The blank item is stored as null, not 0, so that "not chosen" can still be told from
        // "neither" when the record is shown again.
        dtsBaseInfo.setValue(QStringLiteral("CSOptions"), option < 0 ? QVariant() : QVariant(option));
        dtsBaseInfo.setValue(QStringLiteral("BarcodeType"), suicmbBarcodeType->currentIndex() + 1);
        // A side the option no longer asks for goes back to the generic group. Changing from 3 to
        // 2 blanks the colour group and keeps the size group. The field is also set directly,
        // because setCurrentIndex(0) sends no signal when the combo was blank already.
        if (option != 1 && option != 3) {
            suicmbCGroup->setCurrentIndex(0);
            dtsBaseInfo.setValue(QStringLiteral("CGroupNo"), kGeneric);
        }
        if (option != 2 && option != 3) {
            suicmbSGroup->setCurrentIndex(0);
            dtsBaseInfo.setValue(QStringLiteral("SGroupNo"), kGeneric);
        }
    }

    // "打印条码": the label dialog over this goods' SKU barcodes.
    void suiButton1Click()
    {
        if (strKeyValue.isEmpty())
            return;
        TfrmPrintBarcode labels;
        labels.strGoodsNo = strKeyValue;
        ShowModalForm(&labels);
    }

    // Builds the pinyin code again at each edit of the name, so a code typed by hand lasts until
    // the name is edited next.
    void suidbGoodsNameChange()
    {
        if (dtsBaseInfo.isEmpty() || intEdit == 3 || Login().OrganPinyinFlag == 0)
            return;
        QString code;
        MakePinyinCode(suidbGoodsName->text(), Login().OrganPinyinFlag, code);
        // The name being typed goes into the record first: the code's change shows the record
        // again, which would otherwise put the name back as it was before the key.
        dtsBaseInfo.setValue(QStringLiteral("GoodsName"), suidbGoodsName->text());
        dtsBaseInfo.setValue(QStringLiteral("PinyinCode"), code);
    }

    void btGoodsTypeClick()
    {
        if (intEdit == 3)
            return;
        formRegistry().runModal(QStringLiteral("TfrmGoodsType"), this, {}, [this](QWidget *form, int) {
            auto *tree = qobject_cast<TfrmTypeBase *>(form);
            // Closing the type tree without a choice leaves an empty number, and the goods keeps
            // the type it had.
            if (!tree || tree->strReturnTypeNo.isEmpty())
                return;
            // The number goes into the record and the name only into the visible input;
            // CheckInputs() reads the name from there when it needs one for the goods.
            dtsBaseInfo.setValue(QStringLiteral("GoodsTypeNo"), tree->strReturnTypeNo);
            suiGoodsType->setText(tree->strReturnTypeName);
        });
    }

    void btStoreNameClick()
    {
        if (intEdit == 3)
            return;
        // The brand editor of the brand list, for a new brand; the last brand is chosen after it.
        std::unique_ptr<TfrmRootSet> editor(CreatePickerEditor(QStringLiteral("TfrmBrandEdit"), this));
        if (!editor)
            return;
        // The condition 1=2 matches no row, so the brand editor opens without an existing brand.
        // The table, the key field and intEdit = 1 must be set before it is shown, as it saves a
        // new row by them.
        editor->setBaseModule(QStringLiteral("SQLBrand"), QStringLiteral("1=2"));
        editor->strTableName = QStringLiteral("JBBrand");
        editor->strTableKey = QStringLiteral("BrandNo");
        editor->intEdit = 1;
        ShowModalForm(editor.get());
        // A cancelled add keeps the goods' brand; a saved one is chosen.
        const QString chosen = editor->strKeyValue.isEmpty() ? suicmbBrand->key() : editor->strKeyValue;
        const Dataset brands = sharedDb().query(QStringLiteral("Select * From JBBrand Where COALESCE(StopFlag,0)<>1 order by BrandCode"));
        // Refilling passes through the blank item, which would write an empty BrandNo. The flag
        // holds that back, and the single writeKey() after it stores the final choice.
        m_loading = true;
        suicmbBrand->fill(brands, QStringLiteral("BrandNo"), QStringLiteral("BrandName"));
        suicmbBrand->show(chosen);
        m_loading = false;
        writeKey(suicmbBrand, "BrandNo");
    }

    // Opens the colour or size editor for a new entry, then reloads the matching list so that the
    // new entry can be chosen. The choice made so far is not saved yet and has to be carried over
    // the reload.
    void addDimension(bool colour)
    {
        std::unique_ptr<TfrmRootSet> editor(CreateColorSizeEditor(colour, this));
        // As with the brand, 1=2 opens the editor without an existing row.
        editor->setBaseModule(colour ? QStringLiteral("SQLColor") : QStringLiteral("SQLSize"), QStringLiteral("1=2"));
        editor->strTableName = colour ? QStringLiteral("JBColor") : QStringLiteral("JBSize");
        editor->strTableKey = colour ? QStringLiteral("ColorNo") : QStringLiteral("SizeNo");
        editor->intEdit = 1;
        ShowModalForm(editor.get());
        // Reload the available side, keeping what is chosen so far.
        MemberLists *lists = colour ? colours : sizes;
        // Taken before load(), which fills the lists anew and would lose the unsaved choice.
        const Dataset chosen = lists->members;
        lists->load(QString());
        // Puts the choice back entry by entry: locate() makes the row current on the available
        // side and moveOne() moves it across. An entry that is not on the available side is passed
        // over.
        for (int r = 0; r < chosen.rowCount(); ++r) {
            if (lists->available.locate(QStringLiteral("No"), chosen.value(r, QStringLiteral("No"))))
                lists->moveOne();
        }
    }

    // Turns the two lists into the option and the groups of the record. It needs the final goods
    // key, because the private groups are stored under it, and runs inside the transaction of
    // IniSaveBase().
    void assignPrivateGroups(Connection &conn, const QString &goodsNo)
    {
        const QString code = dtsBaseInfo.text(QStringLiteral("GoodsCode"));
        const bool c = IsGenericOnly(colours->chosen());
        const bool s = IsGenericOnly(sizes->chosen());
        // c and s are true when that side holds nothing but the generic entry. Real colours with a
        // generic size give c false and s true, hence 1, colour only; real entries on both sides
        // give 3. These are the same values as in kOptionValue.
        const int option = c ? (s ? 0 : 2) : (s ? 1 : 3);
        dtsBaseInfo.setValue(QStringLiteral("CSOptions"), option);
        // A side that went back to generic no longer needs the group written for it by an earlier
        // save, so that group is dropped.
        if (c)
            DropPrivateGroup(conn, true, goodsNo);
        if (s)
            DropPrivateGroup(conn, false, goodsNo);
        // The record gets either the generic group or the number that WritePrivateGroup() returns
        // for this goods' own group; the base save then stores it with the row.
        dtsBaseInfo.setValue(QStringLiteral("CGroupNo"), c ? kGeneric : WritePrivateGroup(conn, true, goodsNo, code, colours->chosen()));
        dtsBaseInfo.setValue(QStringLiteral("SGroupNo"), s ? kGeneric : WritePrivateGroup(conn, false, goodsNo, code, sizes->chosen()));
    }
};

// ============================================================================ goods list

const QString kRebateGoods = QStringLiteral("ZS001");

// The goods list: a tree of types on the left, the base's grid on the right, with a search row
// above it that can be shown or hidden. A click in the tree and a search both replace the rows
// through OpenRows(), and neither narrows the other. Editing and deleting hold back goods the
// system made itself.
class TfrmGoodsInfo : public TfrmRootBaseInfo {
public:
    explicit TfrmGoodsInfo(const FormCreateArgs &args) : TfrmRootBaseInfo(args)
    {
        setWindowTitle(u8("商品资料"));
        setModuleCName(u8("商品资料"));
        auto *splitter = new QSplitter(this);
        suitreeGoodsType = new QTreeWidget(splitter);
        suitreeGoodsType->setObjectName(QStringLiteral("suitreeGoodsType"));
        suitreeGoodsType->setHeaderHidden(true);
        // The root carries a caption and no node data; suitreeGoodsTypeClick() recognises it by
        // that.
        TypeTreeRoot(suitreeGoodsType)->setText(0, u8("商品类别"));
        // The splitter takes the grid's place in the form's layout. This must happen while the
        // grid is still in that layout, before it is added to the box on the right.
        layout()->replaceWidget(dbgBaseInfo, splitter);
        auto *right = new QWidget(splitter);
        auto *rbox = new QVBoxLayout(right);
        rbox->setContentsMargins(0, 0, 0, 0);
        pnlQuery = new QWidget(right);
        pnlQuery->setObjectName(QStringLiteral("pnlQuery"));
        auto *q = new QHBoxLayout(pnlQuery);
        edtCode = new QLineEdit(pnlQuery);
        edtCode->setObjectName(QStringLiteral("edtCode"));
        edtName = new QLineEdit(pnlQuery);
        edtName->setObjectName(QStringLiteral("edtName"));
        SpeedButton1 = new QPushButton(u8("查询"), pnlQuery);
        SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
        q->addWidget(new QLabel(u8("商品编号："), pnlQuery));
        q->addWidget(edtCode);
        q->addWidget(new QLabel(u8("商品名称："), pnlQuery));
        q->addWidget(edtName);
        q->addWidget(SpeedButton1);
        q->addStretch();
        pnlQuery->hide();
        rbox->addWidget(pnlQuery);
        rbox->addWidget(dbgBaseInfo, 1);
        // The panel is already a child of the splitter; adding it again puts it last, so index 1
        // in the next line is the grid side, which takes the extra width.
        splitter->addWidget(right);
        splitter->setStretchFactor(1, 1);
        btBB = new QToolButton(suitbHead);
        btBB->setObjectName(QStringLiteral("btBB"));
        btBB->setText(u8("快速查询"));
        if (suitbHead->layout())
            suitbHead->layout()->addWidget(btBB);
        connect(btBB, &QToolButton::clicked, this, [this] { pnlQuery->setVisible(!pnlQuery->isVisible()); });
        connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
        connect(suitreeGoodsType, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { RunGuarded([&] { suitreeGoodsTypeClick(node); }); });
    }

    QTreeWidget *suitreeGoodsType = nullptr;
    QWidget *pnlQuery = nullptr;
    QLineEdit *edtCode = nullptr, *edtName = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QToolButton *btBB = nullptr;

    // Lists the goods of the clicked type. Without a list text in strBSQL there is nothing to
    // open, so the click is ignored.
    void suitreeGoodsTypeClick(QTreeWidgetItem *node)
    {
        if (!node || strBSQL.isEmpty())
            return;
        // The root lists every goods and leaves the preset type as it was.
        if (!HasNodeData(node)) {
            OpenRows(strWhere);
            return;
        }
        const TNodeData data = NodeData(node);
        // The clicked type becomes the preset type, number and name together, before the rows are
        // opened.
        strBTypeNoValue = data.SonID;
        strBTypeNameValue = data.Soncaption;
        // A prefix match on AutoCode: a node with the code 0102 finds 0102 itself and also 010203.
        // escapeLike() keeps a % or _ inside the code literal, which works only together with the
        // ESCAPE clause that follows.
        OpenRows(strWhere + QStringLiteral(" And t.AutoCode like ") + sql::quote(sql::escapeLike(data.AutoValue) + QLatin1Char('%'))
                 + QStringLiteral(" ESCAPE '\\'"));
    }

    // Searches by parts of the code and the name, both having to match when both are given. With
    // both inputs empty the condition is just 1=1 and the list shows all goods. The type selected
    // in the tree plays no part.
    void SpeedButton1Click()
    {
        if (strBSQL.isEmpty())
            return;
        // The neutral start lets each further condition begin with And, whichever inputs are
        // filled.
        QString condition = QStringLiteral(" 1=1 ");
        // Letter case is ignored, as in every other search ("sp001" finds "SP001").
        const auto contains = [](const char *column, const QString &text) {
            // For the code "sp" this yields And upper(a.GoodsCode) like upper('%sp%'), which
            // matches anywhere in the code. The outer % signs are added after escaping, so they
            // stay wildcards while those typed by the operator do not.
            return QStringLiteral(" And upper(") + QString::fromLatin1(column) + QStringLiteral(") like upper(")
                + sql::quote(QLatin1Char('%') + sql::escapeLike(text) + QLatin1Char('%')) + QStringLiteral(") ESCAPE '\\'");
        };
        if (!edtCode->text().trimmed().isEmpty())
            condition += contains("a.GoodsCode", edtCode->text().trimmed());
        if (!edtName->text().trimmed().isEmpty())
            condition += contains("a.GoodsName", edtName->text().trimmed());
        if (OpenRows(condition))
            dtsBaseData.first();
    }

    void bEditExecute() override
    {
        // The goods with the code in kRebateGoods is made by the system and must keep its data.
        // The test for an empty list comes first, so the code is read only when there is a row;
        // the base deals with the empty list.
        if (!dtsBaseData.isEmpty() && dtsBaseData.text(QStringLiteral("GoodsCode")) == kRebateGoods) {
            ShowHintBox(u8("系统自动生成，不可修改！"));
            return;
        }
        TfrmRootBaseInfo::bEditExecute();
    }

    // Deletes the current goods after the refusals for system goods and up to two questions. The
    // order matters: the operator is not asked about a goods that cannot be deleted anyway.
    void bDeleteOrderExecute() override
    {
        const QVariant key = CurrentKey();
        if (key.isNull())
            return;
        // The field is looked up first because the list's text need not carry it; without SysFlag
        // the goods counts as an ordinary one.
        if (dtsBaseData.hasField(QStringLiteral("SysFlag")) && dtsBaseData.toInt(QStringLiteral("SysFlag")) == 1) {
            ShowErrorBox(u8("系统默认，不能删除"));
            return;
        }
        if (dtsBaseData.text(QStringLiteral("GoodsCode")) == kRebateGoods) {
            ShowHintBox(u8("系统自动生成，不可删除！"));
            return;
        }
        // The extra question appears only for a goods linked to the online shop, since && skips it
        // when B2CGoodsId is empty. Agreeing here still leads to the general question below.
        if (!dtsBaseData.text(QStringLiteral("B2CGoodsId")).isEmpty()
            && !AskBeforeLosing(u8("该商品为网店B2C商品，删除可能导致下载订单错误，是否要删除？"), u8("询问"), QMessageBox::Information))
            return;
        if (!AskBeforeLosing(u8("确实要删除该资料吗？"), u8("询问"), QMessageBox::Information))
            return;
        // Written before the transaction begins, so the entry is made even when the delete then
        // fails.
        WriteModuleLog(Login().CurrentUserName, u8("删除") + ModuleCName() + key.toString());
        Connection &conn = sharedDb();
        try {
            Transaction t(conn);
            DeleteGoods(conn, key.toString());
            t.commit();
        } catch (const std::exception &e) {
            // A lost connection is left to PassConnectionLoss(). Any other failure is reported as
            // the goods being in use, and the return keeps the list from reloading.
            if (!PassConnectionLoss(e))
                ShowHintBox(u8("该记录可能已经发生业务关系！，不能删除"));
            return;
        }
        DataChangedMessage();
    }

protected:
    // The base runs first, so the names set here are the ones that stand. They tell the base which
    // text, table, key and type fields the list works on.
    void FormCreate() override
    {
        TfrmRootBaseInfo::FormCreate();
        strMDataSQL = QStringLiteral("SQLGoods");
        strWhere = QStringLiteral("1=1");
        strMTableName = QStringLiteral("JBGoods");
        strBTableKey = QStringLiteral("GoodsNo");
        strTypeTableName = QStringLiteral("JBGoodsType");
        strBTypeNo = QStringLiteral("GoodsTypeNo");
        strBTypeCode = QStringLiteral("GoodsTypeCode");
        strBTypeName = QStringLiteral("GoodsTypeName");
        strParentFieldName = QStringLiteral("ParentNo");
        // The list keeps one editor for its whole life and owns it as parent. That is why the
        // editor's IniForm() sets everything up again at each opening.
        frmSRootSet = new TfrmGoodsEdit(this);
    }

    void FormShow() override
    {
        TfrmRootBaseInfo::FormShow();
        if (OpNoViewRight)
            return;
        // Loaded here and not in the constructor, and only after the check of the view right: an
        // operator without it gets neither the tree nor the report entries.
        RunGuarded([this] { LoadTypeTreeAll(suitreeGoodsType); });
        static const char *const reports[] = {"商品采购汇总表", "商品采购明细表", "-", "商品销售汇总表", "商品销售明细表", "商品销售毛利汇总表", "-",
                                              "商品采购价格分析", "商品销售价格分析", "-", "滞销商品统计表", "新商品进销存统计"};
        // Finds the topmost window: the loop climbs the parents and keeps the last one, replacing
        // the value set here. A list without a parent leaves main null, and then only the
        // separators are added.
        QWidget *main = window() && window()->parentWidget() ? window() : nullptr;
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            main = w;
        for (const char *caption : reports) {
            if (QString::fromUtf8(caption) == QLatin1String("-")) {
                suipopReport->addSeparator();
                continue;
            }
            if (!main)
                continue;
            // The report entries are copies of main window actions found by caption. An action
            // that opens a submenu is skipped, the first match is taken, and a caption without a
            // match adds no entry.
            for (QAction *item : main->findChildren<QAction *>()) {
                if (item->text() == u8(caption) && !item->menu()) {
                    AddPopupItemCopy(suipopReport, item);
                    break;
                }
            }
        }
    }

    // The base has to set up the grid first, because the price views work on its columns. The
    // editor treats the same prices by right in its own way, so a new price column needs attention
    // in both places.
    void initDbGrid(DataGrid *grid, const QString &dataSql) override
    {
        TfrmRootBaseInfo::initDbGrid(grid, dataSql);
        ApplyCostPriceView(*grid, QStringLiteral("CostPrice"));
        ApplyBuyPriceView(*grid, QStringLiteral("BRefPrice"), QStringLiteral("MaxBPrice"));
    }
};

} // namespace

// The editor class is local to this source, so others get it through this function as a
// TfrmRootSet. The owner becomes its parent widget and deletes it with itself.
TfrmRootSet *CreateGoodsEditor(QWidget *owner)
{
    return new TfrmGoodsEdit(owner);
}

// Makes both forms available by name: the list through the form registry, and the editor as a
// picker editor, the way btStoreNameClick() obtains the brand editor. Until this has run, neither
// can be opened by its name.
void RegisterGoodsListForms(FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmGoodsInfo"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmGoodsInfo(args); });
    RegisterPickerEditor(QStringLiteral("TfrmGoodsEdit"), [](QWidget *owner) { return CreateGoodsEditor(owner); });
}

} // namespace tavro::masterdata
