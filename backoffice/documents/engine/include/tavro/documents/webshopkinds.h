#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// The web-shop order ("商城订单", B2COrder): an order the shop's customer paid, taken over by the
// order download with its lines and colour x size rows. Approval only stamps it; its red copy
// negates it and moves nothing.
const DocumentKind &webShopOrderKind();

// The web-shop delivery ("商城发货单", B2CCKXSCheck): what the shop sent out, taken over by the
// download, which also took the goods out of the shop's store. Approval only stamps it; the red
// reversal of a delivery taken over brings the goods back into the document's store.
const DocumentKind &webShopDeliveryKind();

} // namespace tavro::documents
