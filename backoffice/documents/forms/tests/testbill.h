#pragma once

// A document kind and window that exist only for the tests of the window bases: the smallest
// header layout over the purchase order's tables and shipped module SQL, with no steps of its
// own, so that what the bases do is tested once and not through one real document. The real
// kinds are covered by their own libraries' tests.
#include "documentwindowfixture.h"

#include "tavro/documentforms/rootorderbill.h"

class QLineEdit;
class QPushButton;

namespace tavro::documentformstest {

// Module "frmTestBill", class "TfrmTestBill": purchase side, lines with colours and sizes.
const documents::DocumentKind &testBillKind();

class TfrmTestBill : public documentforms::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmTestBill(const core::FormCreateArgs &args);

    QLineEdit *suidbSupplierName = nullptr;
    QPushButton *btSelectSupplier = nullptr;
    QLineEdit *suidbStoreName = nullptr;
    QPushButton *btSelectStore = nullptr;

protected:
    void FormCreate() override;
};

// The bill window of the test kind, opened by its form class as a plain operator holding every
// right of its module (a test module row: the kind ships nowhere).
class BillWindowFixture : public doctest::DocumentWindowFixture {
protected:
    void SetUp() override;
    void registerForms() override;

    documentforms::TfrmRootOrderBill *openWindow();
    // A new bill of supplier GYS01 into store CK01.
    documentforms::TfrmRootOrderBill *newBill();
    // A bill of two lines saved through the window: SP002 10 x 5 and SP001 (red, M) 3 x 20.
    documentforms::TfrmRootOrderBill *savedTwoLineBill();
    // The colour x size rows of a line.
    static int csRows(const documentforms::TfrmRootOrderBill &w, int serial);
};

} // namespace tavro::documentformstest
