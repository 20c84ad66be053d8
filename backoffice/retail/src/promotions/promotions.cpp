// Promotion schemes: the scheme window, its finder and the store chooser.

#include "promotions.h"

#include "../retailforms.h"

#include "tavro/core/dmfm.h"
#include "tavro/documents/retailkinds.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/widgets/dateinput.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/guard.h"
#include "tavro/widgets/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace tavro::retail {

using namespace tavro::core;
using formbuild::button;
using formbuild::named;

// Edits promotion schemes: a header with period, kind and stores, over lines of goods. The kind
// chosen in suidbCXFlag decides, through showKindFields, which parameters and grid columns are
// visible, and the open, edit and record handlers call it to keep the window in step. Goods arrive
// one at a time through AddGoodsLine or all at once through suiButton1Click, and both fill the
// line with fillLine. Stores come from a tick list whose answer SetStores writes to the header as
// two parallel lists.
const QStringList &PromotionKinds()
{
    static const QStringList kinds{QStringLiteral("特价销售"),           QStringLiteral("固定折扣 "),          QStringLiteral("买多少件送多少件 "),
                                   QStringLiteral("买满多少元送多少元 "), QStringLiteral("买满多少元打多少折"), QStringLiteral("限时价格促销"),
                                   QStringLiteral("限量价格促销 "),       QStringLiteral("限时限量价格促销 "),  QStringLiteral("买多少件打多少折"),
                                   QStringLiteral("买满多少元加多少元送礼品 ")};
    return kinds;
}

// The result follows the order of codes, not of list, and leaves out items that codes does not
// have. For the list "10,2" and the codes 1, 2, 10 it gives 2, 10; code 1 is not matched by the
// 10.
QStringList TickedCodes(const QString &list, const QStringList &codes)
{
    const QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &code : codes)
        if (items.contains(code))
            out << code;
    return out;
}

// The uniform discount's question; tests answer it.
std::function<std::optional<QString>(QWidget *)> &DiscountQuestion()
{
    // The function object is static and handed out by reference, so assigning to the result
    // replaces the question for later calls. nullopt means cancelled, as opposed to an empty text
    // that was confirmed.
    static std::function<std::optional<QString>(QWidget *)> ask = [](QWidget *owner) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(owner, QStringLiteral("统一折扣"), QStringLiteral("请输入折扣(%)"), QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return text;
    };
    return ask;
}

TfrmQTCXOrder::TfrmQTCXOrder(const FormCreateArgs &args) : TfrmRootOrderBill(args)
{
    setWindowTitle(QStringLiteral("促销方案设置"));
    suidbMemo = HeaderEdit("suidbMemo", QStringLiteral("Memo"));
    PlaceHeaderControl(QStringLiteral("方案名称"), suidbMemo, 1, 0, 2);
    suidbBeginDate = named<TDateInput>(pnlMain, "suidbBeginDate");
    binder->bindDateTime(suidbBeginDate, nullptr, QStringLiteral("BeginDate"));
    PlaceHeaderControl(QStringLiteral("开始日期"), suidbBeginDate, 2, 0);
    suidbEndDate = named<TDateInput>(pnlMain, "suidbEndDate");
    binder->bindDateTime(suidbEndDate, nullptr, QStringLiteral("EndDate"));
    PlaceHeaderControl(QStringLiteral("结束日期"), suidbEndDate, 2, 1);
    suidbCXFlag = named<QComboBox>(pnlMain, "suidbCXFlag");
    suidbCXFlag->addItems(PromotionKinds());
    // Index -1 means no kind chosen, which showKindFields turns into kind 0.
    suidbCXFlag->setCurrentIndex(-1);
    // Stored values start at 1 while combo rows start at 0: row 0 is CXFlag 1 and row 9 is CXFlag
    // 10. showKindFields and ShowRecord count on the same offset, so the order of PromotionKinds
    // must not change.
    QVariantList kinds;
    for (int k = 1; k <= suidbCXFlag->count(); ++k)
        kinds << k;
    binder->bind(suidbCXFlag, QStringLiteral("CXFlag"), kinds);
    PlaceHeaderControl(QStringLiteral("促销方式"), suidbCXFlag, 3, 0);
    suidbStoreCodeList = HeaderEdit("suidbStoreCodeList", QStringLiteral("StoreCodeList"));
    // Read-only because StoreNoList has to change along with the codes; SetStores writes both.
    suidbStoreCodeList->setReadOnly(true);
    suiButton3 = button(pnlMain, "suiButton3", QStringLiteral("......."), this, &TfrmQTCXOrder::suiButton3Click);
    PlaceHeaderControls(QStringLiteral(" 零售 店"), 3, 1, {suidbStoreCodeList, suiButton3});

    grpKind = named<QGroupBox>(pnlMain, "grpKind");
    auto *row = new QHBoxLayout(grpKind);
    const auto label = [&](const char *name) {
        auto *l = named<QLabel>(grpKind, name);
        row->addWidget(l);
        return l;
    };
    const auto edit = [&](const char *name, const char *field) {
        QLineEdit *e = HeaderEdit(name, QString::fromLatin1(field));
        // The edit moves into the group box, so hiding grpKind hides it along with its labels.
        e->setParent(grpKind);
        row->addWidget(e);
        return e;
    };
    // The order of these calls is the order on screen: first label, CXQty, unit, gift label,
    // GiftQty, unit, cash label, AddMoney, unit. The texts set in showKindFields read as one
    // sentence across this row.
    lblFirst = label("lblFirst");
    suidbCXQty = edit("suidbCXQty", "CXQty");
    lblUnit1 = label("lblUnit1");
    lblGift = label("lblGift");
    suidbGiftQty = edit("suidbGiftQty", "GiftQty");
    lblUnit2 = label("lblUnit2");
    lblCash = label("lblCash");
    suidbAddMoney = edit("suidbAddMoney", "AddMoney");
    lblUnit3 = label("lblUnit3");
    PlaceHeaderControl(QString(), grpKind, 4, 0, 2);
    suiButton1 = button(pnlMain, "suiButton1", QStringLiteral("加载所有商品"), this, &TfrmQTCXOrder::suiButton1Click);
    suiBtDiscount = button(pnlMain, "suiBtDiscount", QStringLiteral("统一打折"), this, &TfrmQTCXOrder::suiBtDiscountClick);
    PlaceHeaderControls(QString(), 5, 0, {suiButton1, suiBtDiscount});
}

void TfrmQTCXOrder::FormCreate()
{
    TfrmRootOrderBill::FormCreate();
    UseKind(documents::promotionKind());
}

// An enabled save action stands for a scheme that may be changed. The buttons for loading goods,
// uniform discount and stores all ask this before they do anything.
bool TfrmQTCXOrder::canEnter() const
{
    return bSave && bSave->isEnabled();
}

void TfrmQTCXOrder::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    showKindFields();
}

void TfrmQTCXOrder::ShowRecord()
{
    TfrmRootOrderBill::ShowRecord();
    // The kind's parameters and columns follow the kind the record holds.
    if (suidbCXFlag && suidbCXFlag->currentIndex() + 1 != m_kindShown) {
        // Remembering the kind avoids setting up the fields again each time a record with the same
        // kind is shown.
        m_kindShown = suidbCXFlag->currentIndex() + 1;
        showKindFields();
    }
}

void TfrmQTCXOrder::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    // A scheme's discount is a plain percentage: no amount follows it.
    DetachLineHandlers({QStringLiteral("Discount")});
    // showKindFields skips columns the grid does not have, so it runs again once the detail is
    // open.
    showKindFields();
}

void TfrmQTCXOrder::bEditExecute()
{
    TfrmRootOrderBill::bEditExecute();
    // Runs after the base, so that the column rules of the kind are the last ones applied when
    // editing begins.
    showKindFields();
}

// Everything optional is hidden first and each case then shows what it needs, so nothing remains
// from the kind shown before. Kind 0 shows no parameters, hides the three promotion columns and
// locks SPrice.
void TfrmQTCXOrder::showKindFields()
{
    const int kind = suidbCXFlag->currentIndex() + 1;
    for (QWidget *w : {static_cast<QWidget *>(grpKind), static_cast<QWidget *>(lblCash), static_cast<QWidget *>(suidbAddMoney),
                       static_cast<QWidget *>(suiBtDiscount), static_cast<QWidget *>(lblUnit3)})
        w->hide();
    // Kind 9 replaces these two texts, so they are put back on each call.
    lblFirst->setText(QStringLiteral("买满"));
    lblCash->setText(QStringLiteral("需补加现金"));
    const auto column = [this](const char *field) { return dbgDetail->columnIndex(QLatin1String(field)); };
    const auto showColumn = [&](const char *field, bool on) {
        const int c = column(field);
        if (c >= 0)
            dbgDetail->setColumnVisible(c, on);
    };
    // Kind 6 shows the promotion price alone, kinds 7 and 8 the price with a quantity, and kind 2
    // the discount.
    showColumn("SalesPrice", kind == 6 || kind == 7 || kind == 8);
    showColumn("SalesQty", kind == 7 || kind == 8);
    showColumn("Discount", kind == 2);
    // SPrice can be typed only for kind 1; for the other kinds it just shows the price.
    if (column("SPrice") >= 0)
        dbgDetail->setColumnReadOnly(QStringLiteral("SPrice"), kind != 1);
    const auto params = [&](const char *unit1, const char *gift, const char *unit2) {
        grpKind->show();
        lblUnit1->setText(QString::fromUtf8(unit1));
        lblGift->setText(QString::fromUtf8(gift));
        lblUnit2->setText(QString::fromUtf8(unit2));
    };
    switch (kind) {
    case 2:
        suiBtDiscount->show();
        break;
    case 3:
        // Reads as 买满 CXQty 件 送 GiftQty 件 需补加现金 AddMoney.
        params("件", "送", "件");
        lblCash->show();
        suidbAddMoney->show();
        break;
    case 4:
        params("元", "送", "元");
        break;
    case 5:
        params("元", "打", "折(%)");
        break;
    case 9:
        // Here the three edits all hold percentages: CXQty for one piece, GiftQty for two and
        // AddMoney for three. The labels are changed to match, and this is the only kind that
        // shows lblUnit3.
        params("折(%)", "买2件", "折(%)");
        lblFirst->setText(QStringLiteral("买1件"));
        lblCash->setText(QStringLiteral("买3件"));
        lblCash->show();
        suidbAddMoney->show();
        lblUnit3->setText(QStringLiteral("折(%)"));
        lblUnit3->show();
        break;
    case 10:
        params("元", "加", "元赠送礼品");
        break;
    // Kinds 1, 6, 7 and 8 end here: they have no header parameters and work through the grid
    // columns alone.
    default:
        break;
    }
}

// Puts the goods into the current line and returns its SerialNo, or 0 when the goods are already
// in the scheme or none were given.
int TfrmQTCXOrder::AddGoodsLine(const Dataset &goods, const QString &)
{
    const QString goodsNo = goods.isEmpty() ? QString() : goods.value(0, QStringLiteral("GoodsNo")).toString();
    const int current = dtsDetail.recNo();
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        // The current line is left out of the comparison, so entering the same goods again on
        // their own line is no duplicate.
        if (r != current && !goodsNo.isEmpty() && dtsDetail.value(r, QStringLiteral("GoodsNo")).toString() == goodsNo) {
            ShowHintBox(QStringLiteral("该商品已存在！"));
            return 0;
        }
    }
    // The code below sets GoodsCode and GoodsName itself; with their handlers attached, each of
    // those writes would count as typed input and start a lookup.
    DetachLineHandlers({QStringLiteral("GoodsCode"), QStringLiteral("GoodsName")});
    struct Reattach {
        TfrmQTCXOrder *self = nullptr;
        // The destructor attaches the lookups again on every way out, including the early return
        // for empty goods and an exception.
        ~Reattach() { self->AttachLineLookups(); }
    } reattach{this};
    // Only an empty grid gets a new line; otherwise the current line is overwritten.
    if (dtsDetail.isEmpty()) {
        dtsDetail.append();
        dtsDetailAfterInsert();
    }
    if (dtsDetail.state() == Dataset::State::Browse)
        dtsDetail.edit();
    if (goods.isEmpty()) {
        dtsDetail.setValue(QStringLiteral("GoodsCode"), QVariant());
        for (const char *f : {"GoodsName", "Model", "BaseUnit"})
            dtsDetail.setValue(QLatin1String(f), QString());
        return 0;
    }
    fillLine(goods, 0);
    return dtsDetail.toInt(QStringLiteral("SerialNo"));
}

// Writes to the current line of dtsDetail and posts it. Callers must have detached the GoodsCode
// and GoodsName handlers and moved to the right line. A line just appended is not in Browse state,
// so edit() is skipped for it.
void TfrmQTCXOrder::fillLine(const Dataset &goods, int row)
{
    if (dtsDetail.state() == Dataset::State::Browse)
        dtsDetail.edit();
    const auto g = [&](const char *f) { return goods.value(row, QLatin1String(f)); };
    for (const char *f : {"GoodsNo", "GoodsCode", "GoodsName", "Model", "BaseUnit", "SRefPrice", "BRefPrice"})
        dtsDetail.setValue(QLatin1String(f), g(f));
    dtsDetail.setValue(QStringLiteral("SPrice"), g("SRefPrice"));
    dtsDetail.setValue(QStringLiteral("SalesPrice"), g("SalesPrice"));
    dtsDetail.setValue(QStringLiteral("SalesQty"), g("SalesQty"));
    // The goods' fixed discount is kept in its ProduceArea column.
    const QVariant discount = g("ProduceArea").toString().trimmed().isEmpty() ? QVariant() : QVariant(g("ProduceArea").toDouble());
    // A blank source gives a null discount rather than 0, so goods without a discount differ from
    // goods with a discount of zero.
    dtsDetail.setValue(QStringLiteral("Discount"), discount);
    // The Old fields start equal to the values above and keep what the goods had. If the goods'
    // discount is 90 and the scheme's is then set to 80, Discount becomes 80 and OldDiscount stays
    // 90.
    dtsDetail.setValue(QStringLiteral("OldSPrice"), g("SRefPrice"));
    dtsDetail.setValue(QStringLiteral("OldSalesPrice"), g("SalesPrice"));
    dtsDetail.setValue(QStringLiteral("OldSalesQty"), g("SalesQty"));
    dtsDetail.setValue(QStringLiteral("OldDiscount"), discount);
    dtsDetail.post();
}

void TfrmQTCXOrder::suiButton1Click()
{
    if (!canEnter())
        return;
    RunGuarded([this] {
        // The goods are read before the old lines are deleted, so a failing query leaves the
        // scheme as it was. A null StopFlag counts as not stopped.
        const Dataset all = DMFM().PADOConnetion1.query(QStringLiteral("Select * From JBGoods Where COALESCE(StopFlag,0)=0 ORDER BY GoodsCode"));
        while (!dtsDetail.isEmpty()) {
            dtsDetail.moveTo(dtsDetail.rowCount() - 1);
            dtsDetail.deleteRow();
        }
        // Reset after the old lines are gone and before dtsDetailAfterInsert runs for the first
        // new one.
        intSeria = 0;
        // Detached once around the whole loop instead of once for each line, since fillLine sets
        // both fields on every pass.
        DetachLineHandlers({QStringLiteral("GoodsCode"), QStringLiteral("GoodsName")});
        for (int r = 0; r < all.rowCount(); ++r) {
            dtsDetail.append();
            dtsDetailAfterInsert();
            fillLine(all, r);
        }
        AttachLineLookups();
    });
}

void TfrmQTCXOrder::suiBtDiscountClick()
{
    if (!canEnter())
        return;
    const std::optional<QString> answer = DiscountQuestion()(this);
    // Cancelling and confirming a blank text both leave the lines alone.
    if (!answer || answer->trimmed().isEmpty())
        return;
    bool ok = false;
    // The number is parsed once, before any line is touched: " 85 " gives 85, while "8x" is
    // refused with no line changed.
    const double discount = answer->trimmed().toDouble(&ok);
    if (!ok) {
        ShowHintBox(QStringLiteral("请输入整数！"));
        return;
    }
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        // Lines without goods, such as one still waiting for a code, are passed over.
        if (dtsDetail.value(r, QStringLiteral("GoodsNo")).toString().isEmpty())
            continue;
        // edit, setValue and post work on the current row, so the cursor has to move along with
        // the loop.
        dtsDetail.moveTo(r);
        dtsDetail.edit();
        dtsDetail.setValue(QStringLiteral("Discount"), discount);
        dtsDetail.post();
    }
    if (!dtsDetail.isEmpty())
        dtsDetail.moveTo(0);
}

void TfrmQTCXOrder::suiButton3Click()
{
    if (!canEnter())
        return;
    RunGuarded([this] {
        auto chooser = std::make_unique<TfrmSelectStoreNClient>(this, dtsMain.isEmpty() ? QString() : dtsMain.text(QStringLiteral("StoreCodeList")));
        // The unique_ptr owns the chooser, and its result is read after it has closed. Deleting
        // itself on close would leave chosen dangling and free the object twice.
        chooser->setAttribute(Qt::WA_DeleteOnClose, false);
        ShowModalForm(chooser.get());
        if (chooser->chosen)
            SetStores(chooser->codeList, chooser->noList);
    });
}

// The two lists must have the same order, so that the first code belongs to the first number.
// Empty lists are valid and clear the stores.
void TfrmQTCXOrder::SetStores(const QString &codes, const QString &numbers)
{
    if (dtsMain.isEmpty())
        return;
    if (dtsMain.state() == Dataset::State::Browse)
        dtsMain.edit();
    dtsMain.setValue(QStringLiteral("StoreCodeList"), codes);
    dtsMain.setValue(QStringLiteral("StoreNoList"), numbers);
    suidbStoreCodeList->setText(codes);
}

void TfrmQTCXOrder::bQueryExecute()
{
    const QString number = PickDocument(documents::promotionKind().pickerClass, QStringLiteral(" 1=1 "));
    // An empty number means nothing was picked, and the scheme on screen stays open.
    if (number.isEmpty())
        return;
    strMTableIDValue = number;
    OpenDocument(number);
}

// ============================================================== TfrmSelectCXOrder

TfrmSelectCXOrder::TfrmSelectCXOrder(QWidget *parent) : TfrmRootSelectOrder(parent)
{
    setObjectName(QStringLiteral("frmSelectCXOrder"));
    setWindowTitle(QStringLiteral("选择促销方式"));
}

void TfrmSelectCXOrder::FormCreate()
{
    TfrmRootSelectOrder::FormCreate();
    strOrderNo.clear();
    // Set after the base FormCreate, from the same promotion kind that bQueryExecute takes the
    // picker class from.
    strMDataSQL = documents::promotionKind().pickerSql;
    strDDataSQL = documents::promotionKind().pickerDetailSql;
}

// ============================================================== TfrmSelectStoreNClient

TfrmSelectStoreNClient::TfrmSelectStoreNClient(QWidget *owner, const QString &codes) : TfrmRootDialog(FormCreateArgs{owner})
{
    setObjectName(QStringLiteral("frmSelectStoreNClient"));
    setWindowTitle(QStringLiteral("选择仓库"));
    auto *layout = new QVBoxLayout(this);
    dbgSelect = named<QListWidget>(this, "dbgSelect");
    layout->addWidget(dbgSelect);
    btOK = button(this, "btOK", QStringLiteral("确定"), this, &TfrmSelectStoreNClient::btOKClick);
    btQuit = button(this, "btQuit", QStringLiteral("退出"), this, &TfrmSelectStoreNClient::close);
    layout->addLayout(formbuild::buttonRow({btOK, btQuit}));
    const Dataset stores = DMFM().PADOConnetion1.query(
        QStringLiteral("SELECT StoreNo AS SelectNo, StoreCode AS Code, StoreName AS Name FROM JBStore WHERE StoreNo IN (SELECT StoreNo FROM QTShop) "
                       "ORDER BY StoreCode"));
    QStringList all;
    for (int r = 0; r < stores.rowCount(); ++r)
        all << stores.value(r, QStringLiteral("Code")).toString();
    // TickedCodes needs the complete code list, hence two passes over the stores. A code saved
    // earlier whose store is not in this list gets no item, so it drops out when the choice is
    // confirmed.
    const QStringList ticked = TickedCodes(codes, all);
    for (int r = 0; r < stores.rowCount(); ++r) {
        const QString code = stores.value(r, QStringLiteral("Code")).toString();
        auto *item = new QListWidgetItem(code + QStringLiteral("  ") + stores.value(r, QStringLiteral("Name")).toString(), dbgSelect);
        // The visible text joins code and name, so the bare code and the store number are kept
        // under two data roles, where btOKClick reads them.
        item->setData(Qt::UserRole, code);
        item->setData(Qt::UserRole + 1, stores.value(r, QStringLiteral("SelectNo")).toString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(code) ? Qt::Checked : Qt::Unchecked);
    }
}

// Each ticked item adds to both lists in the same pass, which keeps codeList and noList parallel.
// Ticking A01 and A03 gives "A01,A03" with their numbers in the same order.
void TfrmSelectStoreNClient::btOKClick()
{
    QStringList codes, numbers;
    for (int r = 0; r < dbgSelect->count(); ++r) {
        QListWidgetItem *item = dbgSelect->item(r);
        if (item->checkState() != Qt::Checked)
            continue;
        codes << item->data(Qt::UserRole).toString();
        numbers << item->data(Qt::UserRole + 1).toString();
    }
    codeList = codes.join(QLatin1Char(','));
    noList = numbers.join(QLatin1Char(','));
    // Set only here, so closing the window any other way leaves it false and suiButton3Click keeps
    // the old stores.
    chosen = true;
    close();
}

// The store chooser is not registered: it needs the current codes, so suiButton3Click builds it
// directly.
void RegisterPromotionForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmQTCXOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmQTCXOrder(args); });
    registry.registerForm(QStringLiteral("TfrmSelectCXOrder"), [](const FormCreateArgs &args) -> QWidget * { return new TfrmSelectCXOrder(args.owner); });
}

} // namespace tavro::retail

#include "moc_promotions.cpp"
