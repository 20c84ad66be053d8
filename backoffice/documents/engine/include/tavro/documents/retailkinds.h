#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// The promotion scheme ("促销方案设置", QTCXOrder): goods lines without colour x size rows, approved
// for the tills; kinds 6 to 8 write their promotion into the goods, kinds 4 and 10 need the gift
// goods "ZS001". No red reversal.
const DocumentKind &promotionKind();

// The cost-price adjustment ("成本调价单", CKAdjustPc): goods lines with their new cost price;
// approval writes the new prices into the stock rows and the goods and re-costs every sales line,
// un-approval writes the old ones back and re-costs again. No red reversal.
const DocumentKind &costAdjustmentKind();

} // namespace tavro::documents
