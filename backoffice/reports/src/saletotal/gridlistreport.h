#pragma once

#include "tavro/core/rootreport.h"

namespace tavro::reports {

// A report whose columns are built when it runs (cross-tables): no template can know them, so
// "打   印" prints the grid's rows as a plain list under a fixed title, after the explanation.
class TfrmGridListReport : public core::TfrmRootReport {
    Q_OBJECT
public:
    TfrmGridListReport(const core::FormCreateArgs &args, const QString &printTitle);

    void bPrintExecute();

private:
    QString m_printTitle;
};

} // namespace tavro::reports
