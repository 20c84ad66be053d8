#pragma once

// The purchase order window, opened through its menu command by a plain operator.
#include "documentwindowfixture.h"

#include "tavro/trade/registerforms.h"

namespace tavro::tradetest {

using coretest::pumpEvents;

class BuyOrderFixture : public doctest::DocumentWindowFixture {
protected:
    void registerForms() override { trade::registerForms(core::formRegistry()); }

    // The window, opened by its menu command.
    documentforms::TfrmRootOrderBill *openWindow() { return openDocumentWindow(QStringLiteral("NJHORder"), documents::purchaseOrderKind()); }
};

} // namespace tavro::tradetest
