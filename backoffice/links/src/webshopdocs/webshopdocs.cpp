// The web-shop order and delivery windows and their finders.

#include "webshopdocs/webshopdocs.h"

#include "common/linkforms.h"

#include "tavro/core/formregistry.h"
#include "tavro/documentforms/rootselectorder.h"
#include "tavro/documents/postings.h"
#include "tavro/documents/webshopkinds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavro::links {

using core::FormCreateArgs;

TfrmWebShopBill::TfrmWebShopBill(const FormCreateArgs &args, const documents::DocumentKind &kind)
    : TfrmClientCreditBill(args), m_kind(kind)
{
    setWindowTitle(kind.caption);
    PlaceClient(1, 0);
    findChild<QLabel *>(QStringLiteral("lblsuidbClient"))->setText(u("客  户"));
    // Base places shipping time in the right half of row 2. TfrmB2COrder and TfrmB2CXSCheck each
    // put their own value into column 0 of that row, and use column 1 of row 1 beside the client.
    dbDtDeleryDate = ShopValue("dbDtDeleryDate", QStringLiteral("Shipping_time"), u("发货时间"), 2, 1);
    PlaceCreditLabels(3);
    PlaceMemo(4, 2);
}

void TfrmWebShopBill::FormCreate()
{
    TfrmClientCreditBill::FormCreate();
    // m_kind is a reference, so the DocumentKind handed to the constructor must live as long as
    // the window.
    UseKind(m_kind);
}

QLineEdit *TfrmWebShopBill::ShopValue(const char *name, const QString &field, const QString &label, int row, int column)
{
    QLineEdit *e = HeaderEdit(name, field);
    // The read-only flag alone could be lifted by a later setReadOnly(false), so the box also
    // carries a property that marks it as read-only for good.
    e->setReadOnly(true);
    e->setProperty("tavroAlwaysReadOnly", true);
    PlaceHeaderControls(label, row, column, {e});
    return e;
}

void TfrmWebShopBill::bQueryExecute()
{
    // Every document, stopped ones too.
    const QString number = PickDocument(Kind()->pickerClass, QStringLiteral(" 1=1 "));
    // An empty number means nothing was picked: the window keeps the document it shows.
    if (number.isEmpty())
        return;
    strMTableIDValue = number;
    OpenDocument(number);
}

void TfrmWebShopBill::bCheckExecute()
{
    // The labels are read before the inherited approval runs and written back after it, so
    // whatever it puts there does not last. Reading them later would lose the values the document
    // was opened with.
    const QString days = lblMaxDay->text();
    const QString limit = lblMaxAmount->text();
    TfrmClientCreditBill::bCheckExecute();
    lblMaxDay->setText(days);
    lblMaxAmount->setText(limit);
    const QString client = HeaderText(QStringLiteral("ClientNo"));
    // Fifteen significant digits keep an amount whole: 1234567.89 stays so, where the default of
    // six would give 1.23457e+06. Without a client the label shows 0 and no credit is looked up.
    lblNeedRecive->setText(
        QString::number(client.isEmpty() ? 0 : documents::GetClientCreditValue(DocumentSession(), client, 0), 'g', 15));
}

TfrmB2COrder::TfrmB2COrder(const FormCreateArgs &args) : TfrmWebShopBill(args, documents::webShopOrderKind())
{
    DBOrderStatus = ShopValue("DBOrderStatus", QStringLiteral("OrderStatus"), u("订单状态"), 1, 1);
    dbPay_time = ShopValue("dbPay_time", QStringLiteral("Pay_time"), u("付款时间"), 2, 0);
}

TfrmB2CXSCheck::TfrmB2CXSCheck(const FormCreateArgs &args) : TfrmWebShopBill(args, documents::webShopDeliveryKind())
{
    suidbStoreName = LookupEdit("suidbStoreName", QStringLiteral("StoreName"), 3);
    btSelectStore = ChooserButton("btSelectStore", 3);
    PlaceHeaderControls(u("仓库"), 1, 1, {suidbStoreName, btSelectStore});
    suidbB2COrdeNo = ShopValue("suidbB2COrdeNo", QStringLiteral("B2COrdeNo"), u("订单号"), 2, 0);
}

void RegisterWebShopDocumentForms(core::FormRegistry &registry)
{
    registry.registerForm(QStringLiteral("TfrmB2COrder"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmB2COrder(a); });
    registry.registerForm(QStringLiteral("TfrmB2CXSCheck"), [](const FormCreateArgs &a) -> QWidget * { return new TfrmB2CXSCheck(a); });
    const std::pair<const documents::DocumentKind *, const char *> pickers[] = {
        {&documents::webShopOrderKind(), "选择商城订单"},
        {&documents::webShopDeliveryKind(), "选择商城发货单"},
    };
    // The picker is registered under the kind's pickerClass, the same name bQueryExecute hands to
    // PickDocument; the two must stay equal for the finder to open.
    for (const auto &[kind, caption] : pickers) {
        const QString title = u(caption);
        // The factory runs long after this loop and the pickers array are gone, so it holds its
        // own copies of the pointer and the title. The kind itself is not copied and must outlive
        // the registry.
        registry.registerForm(kind->pickerClass, [kind = kind, title](const FormCreateArgs &a) -> QWidget * {
            return new documentforms::TfrmSelectKindOrder(a.owner, *kind, title);
        });
    }
}

} // namespace tavro::links

#include "moc_webshopdocs.cpp"
