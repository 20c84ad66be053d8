#pragma once

// Reports that run their own query: the stored text takes named parameters bound from the
// condition boxes instead of a condition in "%s". The ledgers among them compute the balance after
// each line on the client, as the text gives the opening balance and the movements only.

#include "standard/standardreport.h"
#include "tavro/platform/connection.h"

#include <optional>

namespace tavro::reports {

// Where a parameter's value comes from.
struct QueryParam {
    enum class Source {
        BeginDate,   // the first day of the period, midnight
        EndDate,     // the first moment after the period's last day
        Box,         // a box's text, surrounding blanks trimmed
        BoxAsTyped,  // a box's text as typed
        Empty,       // an empty text
        TypeCode,    // the goods type picked in the box (its path code); empty when the box is
        Number,      // a box's number; null when the box is empty, refused when it is no number
    };
    QString name;
    Source source = Source::Empty;
    QString box;
};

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
    QList<QueryParam> params;
    std::optional<LedgerRule> ledger;
    // Ledger lines: the document window of a line by its trimmed Type text (key), and the column
    // holding the document number.
    QList<TypeWindow> typeWindows;
    QString numberColumn = QStringLiteral("OrderNO");
    // Dates may be left empty (the text then reads every date).
    bool datesOptional = false;
    // Total rows: the ledger's code and name boxes receive the row's code and name columns.
    QString codeColumn, nameColumn, codeBox, nameBox;
};

// The shipped members: the payable and receivable ledgers and their totals.
const QList<OwnQuerySettings> &OwnQueryReports();

class TfrmOwnQueryReport : public TfrmStandardReport {
    Q_OBJECT
public:
    TfrmOwnQueryReport(const core::FormCreateArgs &args, const OwnQuerySettings &settings);

    // The date check, the explanation of the boxes, then the stored text with the parameters.
    void suiBtQueryClick() override;
    void OpenDrillDown(int viewType) override;
    // The parameters as the boxes give them now.
    NamedParams QueryParams() const;

protected:
    Dataset QueryReport(const QString &sql) override;
    void dtsReportAfterOpen() override;

private:
    void openLedger();
    void openLineDocument();

    const OwnQuerySettings &m_own;
    std::optional<NamedParams> m_pending;  // the parameters of the query being run
};

void registerOwnQueryReports(core::FormRegistry &registry);

} // namespace tavro::reports
