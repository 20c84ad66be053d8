/*
 * Manages the print templates that XTReport holds for one module: it lists, creates, edits,
 * renames, deletes, exports and imports them. TfrmReportDesign is the main window, and the small
 * dialogs before it ask for a name or a model and hand back a string that is empty after a cancel.
 * Adding and editing both load frReport1, set m_designReportNo and call openDesigner, whose save
 * handler writes to the database. The changes made here end in requery, which reloads the list
 * from the table. Changing a template needs the design right, and default templates cannot be
 * edited, renamed or deleted.
 */
#include "tavro/core/reportdesign.h"

#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/datagrid.h"
#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/widgets/messages.h"
#include "tavro/core/printing.h"
#include "tavro/widgets/gridexport.h"
#include "tavro/database/layouts.h"
#include "tavro/platform/connection.h"
#include "tavro/report/designer.h"

#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro::core {

using formbuild::button;
using formbuild::buttonRow;
using formbuild::named;

namespace {

// Export and import share this file filter.
const QString kFrfFilter = QStringLiteral("打印报表(*.frf)");

// The templates of a module, each with its "是"/"否" default mark.
Dataset moduleTemplates(const QString &module)
{
    // A null IsDefault counts as 0 and shows 否, while a non-zero value shows 是. The order by
    // ReportNo matters to suitbQueryClick, which goes to the last row after an import.
    return DMFM().PADOConnetion1.query(
        QStringLiteral("SELECT ReportNo, ModuleNo, ReportName, Report, IsDefault, "
                       "CASE COALESCE(IsDefault, 0) WHEN 0 THEN '否' ELSE '是' END AS SysDefault "
                       "FROM XTReport WHERE ModuleNo=? ORDER BY ReportNo"),
        Params{module});
}

// Builds the read-only list used by both the model chooser and the manager. Each passes the
// address of a member dataset and sets it on the grid again after loading.
DataGrid *templateGrid(QWidget *parent, const char *name, Dataset *data)
{
    auto *grid = named<DataGrid>(parent, name);
    grid->setDataset(data);
    grid->setColumns({GridColumn{QStringLiteral("ReportNo"), QStringLiteral("编号"), 60},
                      GridColumn{QStringLiteral("ReportName"), QStringLiteral("报表名称"), 220},
                      GridColumn{QStringLiteral("SysDefault"), QStringLiteral("系统默认"), 70}});
    grid->setReadOnly(true);
    return grid;
}

void notice(const QString &text)
{
    ShowMessageBox(text, QStringLiteral("提示"), QMessageBox::Information);
}

// A function-local static is created on first use and shared by all manager windows. While it is
// empty, openDesigner shows the designer as a modal form.
TfrmReportDesign::DesignerRunner &designerRunner()
{
    static TfrmReportDesign::DesignerRunner runner;
    return runner;
}

} // namespace

// ---------------------------------------------------------------- name input

TfrmRepNameInPut::TfrmRepNameInPut(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmRepNameInPut"));
    setWindowTitle(QStringLiteral("报表名称输入"));
    suiEdtName = named<QLineEdit>(this, "suiEdtName");
    suiBtOK = button(this, "suiBtOK", QStringLiteral("确  定"), this, &TfrmRepNameInPut::suiBtOKClick);
    suiBtCancel = button(this, "suiBtCancel", QStringLiteral("取  消"), this, &TfrmRepNameInPut::suiBtCancelClick);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("报表名称"), suiEdtName);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({suiBtOK, suiBtCancel}));
}

// The name is trimmed first, so one made only of spaces counts as empty and keeps the dialog open.
// Otherwise the trimmed name is stored for the caller.
void TfrmRepNameInPut::suiBtOKClick()
{
    const QString name = suiEdtName->text().trimmed();
    if (name.isEmpty()) {
        ShowHintBox(QStringLiteral("名称不能为空！"));
        suiEdtName->setFocus();
        return;
    }
    strReptName = name;
    accept();
}

void TfrmRepNameInPut::suiBtCancelClick()
{
    // Clearing the name is how suitbAddClick learns of the cancel, since it looks at the name and
    // not at the dialog result.
    strReptName.clear();
    reject();
}

// ---------------------------------------------------------------- model choice

TfrmReptModel::TfrmReptModel(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmReptModel"));
    setWindowTitle(QStringLiteral("选择模板"));
    dbgReptModel = templateGrid(this, "dbgReptModel", &dtsReptModel);
    // A double click on a row does the same as selecting it and pressing OK.
    connect(dbgReptModel, &DataGrid::cellDoubleClicked, this, [this] { suiBtOKClick(); });
    suiBtOK = button(this, "suiBtOK", QStringLiteral("确  定"), this, &TfrmReptModel::suiBtOKClick);
    suiBtCancel = button(this, "suiBtCancel", QStringLiteral("取  消"), this, &TfrmReptModel::suiBtCancelClick);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dbgReptModel, 1);
    layout->addLayout(buttonRow({suiBtOK, suiBtCancel}));
    resize(420, 320);
}

// strModuleModel has to be set before this runs, because it selects the templates to load.
// suitbAddClick sets it right after creating the dialog.
void TfrmReptModel::IniForm()
{
    TfrmRootDialog::IniForm();
    dtsReptModel = moduleTemplates(strModuleModel);
    dbgReptModel->setDataset(&dtsReptModel);
}

void TfrmReptModel::suiBtOKClick()
{
    // With no templates there is no row to read, so the number stays empty. The caller tests for
    // that before it tries to load a model.
    strReptNo = dtsReptModel.isEmpty() ? QString() : dtsReptModel.text(QStringLiteral("ReportNo"));
    accept();
}

void TfrmReptModel::suiBtCancelClick()
{
    strReptNo.clear();
    reject();
}

// ---------------------------------------------------------------- new name

TfrmUpdateRptName::TfrmUpdateRptName(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdateRptName"));
    setWindowTitle(QStringLiteral("报表改名"));
    suiEdit1 = named<QLineEdit>(this, "suiEdit1");
    suiBtOK = button(this, "suiBtOK", QStringLiteral("确 定"), this, &TfrmUpdateRptName::suiBtOKClick);
    suiBtCancel = button(this, "suiBtCancel", QStringLiteral("取 消"), this, &TfrmUpdateRptName::suiBtCancelClick);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("报表名称："), suiEdit1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({suiBtOK, suiBtCancel}));
}

// Closes with whatever was entered. An empty text has the same effect as Cancel, because
// suitbPrintClick renames only when strNewName is not empty.
void TfrmUpdateRptName::suiBtOKClick()
{
    strNewName = suiEdit1->text();
    accept();
}

void TfrmUpdateRptName::suiBtCancelClick()
{
    strNewName.clear();
    reject();
}

// ---------------------------------------------------------------- the manager

TfrmReportDesign::TfrmReportDesign(QWidget *parent) : TfrmRootDialog(parent)
{
    setObjectName(QStringLiteral("frmReportDesign"));
    setWindowTitle(QStringLiteral("报表设计"));
    build();
}

TfrmReportDesign::~TfrmReportDesign() = default;

// Some button names differ from their function: suitbPrint renames, suitbSave exports to a file
// and suitbQuery imports from one. The captions and handlers show what each does.
void TfrmReportDesign::build()
{
    suitbAdd = button(this, "suitbAdd", QStringLiteral("新 增"), this, &TfrmReportDesign::suitbAddClick);
    suitbEdit = button(this, "suitbEdit", QStringLiteral("修 改"), this, &TfrmReportDesign::suitbEditClick);
    suitbPrint = button(this, "suitbPrint", QStringLiteral("改名"), this, &TfrmReportDesign::suitbPrintClick);
    suitbDeleteOrder = button(this, "suitbDeleteOrder", QStringLiteral("删 除"), this, &TfrmReportDesign::suitbDeleteOrderClick);
    suitbSave = button(this, "suitbSave", QStringLiteral("导 出"), this, &TfrmReportDesign::suitbSaveClick);
    suitbQuery = button(this, "suitbQuery", QStringLiteral("导 入"), this, &TfrmReportDesign::suitbQueryClick);
    suitbQuit = button(this, "suitbQuit", QStringLiteral("退 出"), this, &TfrmReportDesign::bQuitExecute);
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {suitbAdd, suitbEdit, suitbPrint, suitbDeleteOrder, suitbSave, suitbQuery, suitbQuit})
        bar->addWidget(b);
    bar->addStretch();
    dbgRpt = templateGrid(this, "dbgRpt", &dtsRept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(dbgRpt, 1);
    resize(560, 380);
}

// Installs a function that receives the prepared designer in place of the modal display. The
// previous one is returned, so the caller can put it back afterwards.
TfrmReportDesign::DesignerRunner TfrmReportDesign::setDesignerRunner(DesignerRunner runner)
{
    return std::exchange(designerRunner(), std::move(runner));
}

// The module in strPrintModule must be known by now, as requery filters the list by it.
void TfrmReportDesign::IniForm()
{
    TfrmRootDialog::IniForm();
    InstallReportServices();
    requery();
    // Operators without the design right see and export the templates but change nothing.
    const bool design = CanDesignReports();
    // The handlers of these five buttons also call refuseWithoutRight themselves, so the right is
    // enforced there as well and not only by the disabled state.
    for (QPushButton *b : {suitbAdd, suitbEdit, suitbPrint, suitbDeleteOrder, suitbQuery})
        b->setEnabled(design);
}

// Reloads the whole list, which replaces the dataset and loses its current row. A non-zero
// reportNo moves back to that template; 0 skips this step.
void TfrmReportDesign::requery(int reportNo)
{
    dtsRept = moduleTemplates(strPrintModule);
    dbgRpt->setDataset(&dtsRept);
    if (reportNo)
        dtsRept.locate(QStringLiteral("ReportNo"), reportNo);
}

// An empty list gives false, so callers have to test for rows separately before they act on the
// current one.
bool TfrmReportDesign::currentIsDefault() const
{
    return !dtsRept.isEmpty() && dtsRept.toInt(QStringLiteral("IsDefault")) == 1;
}

// True means the action was refused and the hint has been shown, so the caller must return.
bool TfrmReportDesign::refuseWithoutRight()
{
    if (CanDesignReports())
        return false;
    ShowHintBox(NoDesignRightMessage);
    return true;
}

// Expects frReport1 and m_designReportNo to be set: the first is what gets designed, the second
// decides where a save goes.
void TfrmReportDesign::openDesigner()
{
    report::ReportDesigner designer(frReport1, printSources, printVariables, this);
    // The designer is a local object and the handler captures this window, so the handler is meant
    // to run only while this method is still waiting for the designer.
    designer.setSaveHandler([this](const report::ReportTemplate &t) { frDesigner1SaveReport(t); });
    if (designerRunner())
        designerRunner()(designer);
    else
        ShowModalForm(&designer);
}

// Asks for a name, then for a model to copy from, and opens the designer. Cancelling the name
// stops here, before anything is loaded.
void TfrmReportDesign::suitbAddClick()
{
    if (refuseWithoutRight())
        return;
    TfrmRepNameInPut nameInput(this);
    ShowModalForm(&nameInput);
    const QString name = nameInput.ReptName();
    if (name.isEmpty())
        return;
    TfrmReptModel model(this);
    model.strModuleModel = strPrintModule;
    ShowModalForm(&model);
    if (!model.strReptNo.isEmpty()) {
        // The model is read again by its number, since the chooser hands back only that. If the
        // row has gone in the meantime, the action ends.
        const Dataset source = DMFM().PADOConnetion1.query(QStringLiteral("SELECT ReportName, Report FROM XTReport WHERE ReportNo=?"),
                                                           Params{model.strReptNo.toInt()});
        if (source.isEmpty())
            return;
        try {
            // If the XML cannot be parsed, the exception comes before the assignment and frReport1
            // keeps its earlier content.
            frReport1 = report::ReportTemplate::fromXml(source.value(QStringLiteral("Report")).toByteArray());
        } catch (const report::ReportError &e) {
            ShowErrorBox(QStringLiteral("打印模板“%1”无法打开：%2").arg(source.text(QStringLiteral("ReportName")), e.text()));
            return;
        }
    }
    // The copy becomes a row of its own at its first save, so a design abandoned unsaved leaves
    // nothing behind, and the model itself is never written.
    m_designReportNo = 0;
    // The entered name replaces the one that came with the model. Saving takes the name from the
    // template, so the copy would otherwise be stored under the model's name.
    frReport1.name = name;
    openDesigner();
}

// Called by the designer on each save. The first save of a new design inserts a row and keeps its
// number; later ones update that row. If the insert returns 12, the second save updates 12 and
// adds no duplicate.
void TfrmReportDesign::frDesigner1SaveReport(const report::ReportTemplate &tmpl)
{
    // The right is checked again at the moment of writing. A refusal is thrown as a ReportError,
    // so the designer's save call does not end as if it had succeeded.
    if (!CanDesignReports())
        throw report::ReportError(NoDesignRightMessage);
    Connection &conn = DMFM().PADOConnetion1;
    const QByteArray xml = tmpl.toXml();
    if (m_designReportNo == 0)
        m_designReportNo = db::addUserTemplate(conn, strPrintModule, tmpl.name, xml);
    else
        db::updateUserTemplate(conn, m_designReportNo, strPrintModule, tmpl.name, xml);
    // The saved version becomes the current template, and the reload puts the list on its row.
    frReport1 = tmpl;
    requery(m_designReportNo);
}

// Opens the selected template for changes. The default mark is tested before the right, so a
// default template gives the advice to create a new one whoever asks.
void TfrmReportDesign::suitbEditClick()
{
    if (dtsRept.isEmpty() || dtsRept.text(QStringLiteral("ReportName")).isEmpty())
        return;
    if (currentIsDefault()) {
        notice(QStringLiteral("系统默认样式不能修改，如需修改请新增一个样式再修改！ "));
        return;
    }
    if (refuseWithoutRight())
        return;
    const QString name = dtsRept.text(QStringLiteral("ReportName"));
    try {
        frReport1 = report::ReportTemplate::fromXml(dtsRept.value(QStringLiteral("Report")).toByteArray());
    } catch (const report::ReportError &e) {
        ShowErrorBox(QStringLiteral("打印模板“%1”无法打开：%2").arg(name, e.text()));
        return;
    }
    // The name in the table row takes precedence over the one inside the XML, and saving writes it
    // back.
    frReport1.name = name;
    // A number other than 0 makes the save handler update this row and not insert a new one.
    m_designReportNo = dtsRept.toInt(QStringLiteral("ReportNo"));
    PrintTemplate hook;
    hook.reportNo = m_designReportNo;
    hook.reportName = name;
    // The hook gets the template's number and name, and it has to run before the designer is
    // opened.
    BeforeReportRun(hook);
    openDesigner();
}

void TfrmReportDesign::suitbPrintClick()
{
    if (dtsRept.isEmpty())
        return;
    if (currentIsDefault()) {
        notice(QStringLiteral("系统默认样式不能改名！ "));
        return;
    }
    if (refuseWithoutRight())
        return;
    TfrmUpdateRptName rename(this);
    ShowModalForm(&rename);
    if (rename.strNewName.isEmpty())
        return;
    // The number is read before the rename and reload, because requery replaces the dataset. It
    // then brings the list back to the same template.
    const int no = dtsRept.toInt(QStringLiteral("ReportNo"));
    db::renameUserTemplate(DMFM().PADOConnetion1, no, rename.strNewName);
    requery(no);
}

// Deletes the selected template after a confirmation, which is asked last, so that nobody has to
// confirm something that would be refused anyway.
void TfrmReportDesign::suitbDeleteOrderClick()
{
    if (dtsRept.isEmpty())
        return;
    if (currentIsDefault()) {
        notice(QStringLiteral("系统默认样式不能删除！ "));
        return;
    }
    if (refuseWithoutRight())
        return;
    if (!AskBeforeLosing(QStringLiteral("您确实要删除该报表吗？ "), QStringLiteral("提示")))
        return;
    db::deleteUserTemplate(DMFM().PADOConnetion1, dtsRept.toInt(QStringLiteral("ReportNo")));
    // The deleted row cannot be located any more, so no number is passed.
    requery();
}

// Writes the Report column to a file byte for byte, without parsing it. Exporting changes nothing
// in the table and therefore asks for no design right.
void TfrmReportDesign::suitbSaveClick()
{
    if (dtsRept.isEmpty())
        return;
    const QString name = dtsRept.text(QStringLiteral("ReportName"));
    QString file = AskSaveFileName(this, QStringLiteral("导出"), kFrfFilter, name + QStringLiteral(".frf"));
    if (file.isEmpty())
        return;
    // One ending, whether or not it was typed.
    if (!file.endsWith(QLatin1String(".frf"), Qt::CaseInsensitive))
        file += QStringLiteral(".frf");
    QFile out(file);
    // The steps run from left to right and stop at the first failure. QFile buffers its output, so
    // the flush is needed to notice an error, such as a full disk, that the write itself did not
    // report.
    if (!out.open(QIODevice::WriteOnly) || out.write(dtsRept.value(QStringLiteral("Report")).toByteArray()) < 0 || !out.flush()) {
        ShowErrorBox(QStringLiteral("无法写入文件：%1").arg(file));
        return;
    }
    ShowHintBox(QStringLiteral("导出成功！"));
}

// Adds the chosen file as a new template of this module. Existing rows are not replaced, as the
// import goes through addUserTemplate.
void TfrmReportDesign::suitbQueryClick()
{
    if (refuseWithoutRight())
        return;
    const QString file = AskOpenFileName(this, QStringLiteral("导入"), kFrfFilter);
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ShowErrorBox(QStringLiteral("无法读取文件：%1").arg(file));
        return;
    }
    const QByteArray bytes = in.readAll();
    try {
        // Parsing serves only as a test and its result is dropped. What gets stored is the file's
        // original bytes, so the template is not rewritten on the way in.
        report::ReportTemplate::fromXml(bytes);
    } catch (const report::ReportError &e) {
        ShowErrorBox(QStringLiteral("文件“%1”不是打印模板：%2").arg(QFileInfo(file).fileName(), e.text()));
        return;
    }
    QString name = QFileInfo(file).fileName();
    const int ending = int(name.indexOf(QLatin1String(".frf"), 0, Qt::CaseInsensitive));
    // The template is named after the file without its ending, in either case: in Invoice.FRF the
    // ending is found at 7, and removing 4 characters leaves Invoice.
    if (ending >= 0)
        name.remove(ending, 4);
    db::addUserTemplate(DMFM().PADOConnetion1, strPrintModule, name, bytes);
    requery();
    // The list is sorted by ReportNo, so this selects the template with the highest number.
    dtsRept.last();
}

void TfrmReportDesign::bQuitExecute()
{
    close();
}

} // namespace tavro::core

#include "tavro/core/moc_reportdesign.cpp"
