#pragma once

// Reports that run their own query (the standard report's named parameters bound from the
// condition boxes) and open on no period. The ledgers among them compute the balance after each
// line on the client, as the text gives the opening balance and the movements only; their lines
// open the document of their Type, their totals the ledger of a row.

#include "standard/standardreport.h"

#include <optional>

namespace tavro::reports {

// The running balance of a ledger: rows come grouped by groupColumn, each group opening with a line
// of openingType whose balanceColumn holds the opening balance.
struct LedgerRule {
    QString groupColumn;
    QString openingType;
    QString balanceColumn;
    QStringList added;
    QStringList subtracted;
};

// Writes the balance after each line into the rows (nothing reaches the database): a line that
// starts a group or is an opening line keeps its value and restarts the balance from it; any other
// line gets balance + added - subtracted. The first line, when it is no opening line, counts from 0.
void ApplyRunningBalance(Dataset &rows, const LedgerRule &rule);

// The document window of a line by its Type text; where numberMark is set, a number without it
// opens otherClass instead.
struct TypeWindow {
    QString type;
    QString className;
    QString numberMark;
    QString otherClass;
};

struct OwnQuerySettings {
    StandardReportSettings report;
    std::optional<LedgerRule> ledger;
    // Ledger lines: the document window of a line by its trimmed Type text (key), and the column
    // holding the document number.
    QList<TypeWindow> typeWindows;
    QString numberColumn = QStringLiteral("OrderNO");
    // Total rows: the ledger's code and name boxes receive the row's code and name columns (the
    // report's carried boxes and the dates come along).
    QString codeColumn, nameColumn, codeBox, nameBox;
    // Opens on the current month (as the document reports do) rather than with empty dates.
    bool currentMonth = false;
    // A title click leaves the lines in their order (the running balance follows them).
    bool keepLineOrder = false;
};

// The shipped members: the stock ledger and total, the payable, receivable and cash ledgers and
// their totals, the price analyses, slow-selling goods and the monthly sales.
const QList<OwnQuerySettings> &OwnQueryReports();

class TfrmOwnQueryReport : public TfrmStandardReport {
    Q_OBJECT
public:
    TfrmOwnQueryReport(const core::FormCreateArgs &args, const OwnQuerySettings &settings);

    void OpenDrillDown(int viewType) override;

protected:
    void dtsReportAfterOpen() override;
    void dbgReportSortMarkingChanged() override;

private:
    void openLedger();
    void openLineDocument();

    const OwnQuerySettings &m_own;
};

void registerOwnQueryReports(core::FormRegistry &registry);

} // namespace tavro::reports
