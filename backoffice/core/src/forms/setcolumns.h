#pragma once

#include "tavro/core/rootform.h"
#include "tavro/database/layouts.h"

#include <QString>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavro {
class Connection;
}

namespace tavro::core {

class FormRegistry;

// ---- the column settings users may change (XTSqlField)

// One column of a module as the column editor shows it: what users may change (caption, width,
// visibility) beside the designer's defaults.
struct ModuleColumnSetting : db::ClientColumn {
    QString defaultCaption;      // SqCFieldName
    int defaultWidth = 0;        // FieldWidth
    bool defaultVisible = true;  // VisibleFlag
};

// The columns of a module open to customisation (XTSqlData.ClientUseFlag 1) that are not fixed
// (FixFlag 0), in SerialNo order, with caption, width and visibility as the grids show them. A
// module that is not open to customisation has none. Errors reach the caller.
QVector<ModuleColumnSetting> LoadModuleColumns(Connection &conn, const QString &dataNo);

// Stores the columns' caption, width, visibility and order (db::saveClientColumns).
void SaveModuleColumns(Connection &conn, const QString &dataNo, const QVector<ModuleColumnSetting> &columns);

// ---- the column editor: modal dialog "设置列"
//
// A caller that edits one module's columns sets strIniDataNo before showing it; the dialog opens
// that module at once. Saving then stores the columns, clears strIniDataNo, sets blnSave and closes
// the dialog; the caller reads blnSave afterwards. Opened without a key (the main menu), the user
// finds a module by name or key, and the dialog stays open after saving. "取  消" closes without
// writing anything.
class TfrmSetColumns : public TfrmRootDialog {
    Q_OBJECT
    // The contract with the callers, also through QObject properties for callers that reach the
    // dialog through the form registry.
    Q_PROPERTY(QString strIniDataNo MEMBER strIniDataNo)
    Q_PROPERTY(bool blnSave MEMBER blnSave)
public:
    explicit TfrmSetColumns(const FormCreateArgs &args = {});

    QString strIniDataNo;  // key to open with; set before showing, cleared by a save
    bool blnSave = false;  // true after a save of a dialog opened with strIniDataNo

    // Grid columns, in order.
    enum Column { colDefaultCaption, colDefaultWidth, colDefaultVisible, colCaption, colWidth, colVisible, ColumnCount };

    QLabel *Label1 = nullptr;               // "模块名："
    QLineEdit *suiEdtModlueName = nullptr;  // name to find
    QLineEdit *suiEdtDataNo = nullptr;      // key to find (hidden)
    QPushButton *suiButton1 = nullptr;      // "查找"
    QLabel *lblModule = nullptr;            // the module shown
    QTableWidget *dbgColumns = nullptr;
    QPushButton *spbtUp = nullptr;          // "上移"
    QPushButton *spbtDown = nullptr;        // "下移"
    QPushButton *spbtDefault = nullptr;     // "恢复默认值"
    QPushButton *spbtSave = nullptr;        // "保   存"
    QPushButton *spbtCancel = nullptr;      // "取  消"

    // The module shown (empty before one is opened) and its columns as edited, in grid order.
    QString DataNo() const { return m_dataNo; }
    QVector<ModuleColumnSetting> columns() const;
    // Edits not saved yet.
    bool changed() const { return blnChange; }

    // Opens a module's columns. Pending edits of the module shown are offered for saving first
    // ("列设置已改变！要保存设置吗？"). False, with the module shown kept, when that save or the reading
    // failed (the error is shown).
    bool LoadModule(const QString &dataNo);
    // "查找": the first module open to customisation whose name contains the name box's text,
    // else (empty name box) whose key contains the key box's text; letter case counts. No match:
    // nothing happens.
    void suiButton1Click();
    // Moves the current column one place up (-1) or down (+1).
    void MoveColumn(int delta);
    void spbtDefaultClick();
    void spbtSaveClick();
    void spbtCancelClick();

protected:
    // Clears blnChange and blnSave, puts strIniDataNo into the key box and opens it.
    void IniForm() override;
    // Enter finds in the two boxes and stays with the grid's editor.
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void setUp();
    void fillGrid(const QVector<ModuleColumnSetting> &columns);
    void setRow(int row, const ModuleColumnSetting &column);
    ModuleColumnSetting rowSetting(int row) const;
    bool saveModule();

    QString m_dataNo;
    bool blnChange = false;
    bool m_filling = false;
};

// Registers TfrmSetColumns with the form registry (the main menu's "模块列设置" opens it).
void RegisterSetColumnsForm(FormRegistry &registry);

// The grid command "修改模块列" of the list, report, document and picker forms, for the module key
// of the grid: nothing without a key; an operator who is no administrator gets
// "对不起，只有系统管理才有该权限！"; an administrator gets the column editor modally on that key
// (the registered TfrmSetColumns, else this one), and after a save the hint
// "模块列已保存，重新打开此窗体可改变列设置！". True when the columns were saved.
bool EditModuleColumns(QWidget *owner, const QString &dataNo);

} // namespace tavro::core
