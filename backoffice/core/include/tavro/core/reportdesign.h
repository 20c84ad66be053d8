#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"
#include "tavro/report/engine.h"

#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;

namespace tavro::report {
class ReportDesigner;
}

namespace tavro {
class DataGrid;
}

namespace tavro::core {

// ---- "报表名称输入": the name of a new template.
class TfrmRepNameInPut : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmRepNameInPut(QWidget *parent = nullptr);
    QLineEdit *suiEdtName = nullptr;
    QPushButton *suiBtOK = nullptr, *suiBtCancel = nullptr;
    QString strReptName;   // the accepted name, trimmed; empty when cancelled
    QString ReptName() const { return strReptName; }

public slots:
    void suiBtOKClick();     // an empty name: "名称不能为空！" and the dialog stays
    void suiBtCancelClick();
};

// ---- "选择模板": the model a new template starts from.
class TfrmReptModel : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmReptModel(QWidget *parent = nullptr);
    QString strModuleModel;   // the module whose templates are offered
    QString strReptNo;        // the chosen ReportNo; empty when none
    DataGrid *dbgReptModel = nullptr;
    Dataset dtsReptModel;
    QPushButton *suiBtOK = nullptr, *suiBtCancel = nullptr;
    void IniForm() override;

public slots:
    void suiBtOKClick();      // also a double click on the list
    void suiBtCancelClick();
};

// ---- a template's new name.
class TfrmUpdateRptName : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmUpdateRptName(QWidget *parent = nullptr);
    QLineEdit *suiEdit1 = nullptr;
    QPushButton *suiBtOK = nullptr, *suiBtCancel = nullptr;
    QString strNewName;       // as typed; empty when cancelled

public slots:
    void suiBtOKClick();
    void suiBtCancelClick();
};

// ---- "报表设计": the print templates (XTReport) of one module: new (empty or from a model),
// edit in the designer, rename, delete, export to and import from template files. Defaults
// (IsDefault=1) can be exported and copied but not changed, renamed or deleted; only an
// operator with the design right changes anything.
class TfrmReportDesign : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmReportDesign(QWidget *parent = nullptr);
    ~TfrmReportDesign() override;

    QString strPrintModule;
    QString PrintModule() const { return strPrintModule; }
    void setPrintModule(const QString &m) { strPrintModule = m; }
    // The printing form's data and variables, for the designer's field list and preview.
    std::vector<report::DataSource> printSources;
    QHash<QString, QString> printVariables;

    DataGrid *dbgRpt = nullptr;
    Dataset dtsRept;
    QPushButton *suitbAdd = nullptr, *suitbEdit = nullptr, *suitbPrint = nullptr, *suitbDeleteOrder = nullptr,
                *suitbSave = nullptr, *suitbQuery = nullptr, *suitbQuit = nullptr;
    report::ReportTemplate frReport1;   // the template under design

    void IniForm() override;

    // The designer window is shown through this; tests replace it to design and save.
    using DesignerRunner = std::function<void(report::ReportDesigner &designer)>;
    static DesignerRunner setDesignerRunner(DesignerRunner runner);

public slots:
    void suitbAddClick();
    void suitbEditClick();
    void suitbPrintClick();
    void suitbDeleteOrderClick();
    void suitbSaveClick();
    void suitbQueryClick();
    void bQuitExecute();
    // The designer's save: writes the template into the row under design (a new row at the
    // first save of a new template). Throws report::ReportError when refused.
    void frDesigner1SaveReport(const report::ReportTemplate &tmpl);

private:
    void build();
    void requery(int reportNo = 0);
    bool currentIsDefault() const;
    bool refuseWithoutRight();
    void openDesigner();

    int m_designReportNo = 0;   // the row under design; 0 = not written yet
};

} // namespace tavro::core
