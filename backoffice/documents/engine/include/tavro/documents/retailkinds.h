#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// The promotion scheme ("促销方案设置", QTCXOrder): goods lines without colour x size rows, approved
// for the tills; kinds 6 to 8 write their promotion into the goods, kinds 4 and 10 need the gift
// goods "ZS001". No red reversal.
const DocumentKind &promotionKind();

} // namespace tavro::documents
