#pragma once

#include "saletotal/gridlistreport.h"
#include "standard/standardreport.h"

#include <QHash>

class QLabel;
class QToolButton;

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// A colour x size cross-tab: one row per goods and colour (and store for the stock), one column
// per size (quantity, or quantity and amount) built from the size list when the report runs; or
// one row per goods and a quantity column per store.
struct SizeMatrixSettings {
    QString className;
    QString caption;
    QString printTitle;
    QString moduleKey;          // grid-layout commands only
    bool stock = false;         // the current stock; otherwise document lines of `source`
    bool byStore = false;       // a quantity column per store instead of per size
    QString source;             // the view of document lines per colour and size
    bool totals = true;         // the "合计" quantity and amount columns
    bool nonZero = true;        // only goods and colours whose quantity is not zero
    bool datePair = true;
    QList<ReportBox> boxes;
};

class TfrmQrySizeMatrix : public TfrmGridListReport {
    Q_OBJECT
public:
    TfrmQrySizeMatrix(const core::FormCreateArgs &args, const SizeMatrixSettings &settings);

    // The stock matrix's photo of the current goods and colour, on the right, hidden at first;
    // "显示图片" or a double click on the grid shows or hides it.
    QWidget *pnlPhoto = nullptr;
    QLabel *imgPhoto = nullptr;
    QToolButton *tbPhoto = nullptr;
    bool blnShow = false;   // a query is running: no photo is read meanwhile

    void dbgReportDblClick() override;
    void LoadPhoto();

    // The sizes of the goods whose code and name contain the boxes' texts, in size order; all
    // sizes when both boxes are empty or no goods matches.
    Dataset dtsSize;

    void suiBtQueryClick() override;
    void dtsReportAfterOpen() override;
    // The statement over the current size list, "%s" for the condition.
    QString BuildStatement();

protected:
    void IniForm() override;

private:
    SizeMatrixSettings m_settings;
    int m_labelColumns = 0;
    QHash<QString, QString> m_titles;  // field -> title, where they differ
};

const QList<SizeMatrixSettings> &SizeMatrices();
void registerSizeMatrices(core::FormRegistry &registry);

} // namespace tavro::reports
