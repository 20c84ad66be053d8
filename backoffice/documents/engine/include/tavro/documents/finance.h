#pragma once

#include "tavro/documents/document.h"

namespace tavro::documents {

// The finance documents: money on the settlement accounts (JBAccountDetail) without stock or
// partners. One family, differing in tables, texts and which account moves which way.
// The other expense ("其他费用单", CWExpense): its Amount leaves the header's account.
const DocumentKind &otherExpenseKind();
// The other income ("其他收入单", CWInCome): its Amount enters the header's account; its lines
// pick among the income items.
const DocumentKind &otherIncomeKind();
// The bank deposit/withdrawal ("银行存取款", CWBank): each line moves its Amount from OutRePayType
// to InRePayType; lines sharing an account move it once per line.
const DocumentKind &bankTransferKind();

} // namespace tavro::documents
