#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavro {
class DataGrid;
}

namespace tavro::admin {

// The rights editor of one operator: the module-group tree, the modules of the clicked group and
// the right types of its top-level group. It opens in view mode; in grant mode the marked right
// set is saved for every marked module. Administrators only.
class TfrmUserRightEdit : public core::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmUserRightEdit(const core::FormCreateArgs &args = {});
    ~TfrmUserRightEdit() override;

    int intViewFlag = 1;       // 1 view, 2 grant
    bool blnChange = false;    // marks changed since the last save or reload
    QString strOPN0, strOPCode, strOPName;

    QLabel *lblUser = nullptr;
    QLabel *lblState = nullptr;
    QTreeWidget *suiTreeGroup = nullptr;
    QLineEdit *suiEdtModlueName = nullptr;
    QPushButton *suiButton1 = nullptr;     // 查找
    DataGrid *dbgModule = nullptr;
    DataGrid *dbgGroupRight = nullptr;
    QPushButton *spbtView = nullptr;       // 授 权 / 查 看
    QPushButton *spbtSelectAll = nullptr;  // 全  选
    QPushButton *spbtClear = nullptr;      // 全 清
    QPushButton *spbtSave = nullptr;       // 保  存
    QPushButton *spbtQuit = nullptr;       // 取  消
    Dataset dtsModule;
    Dataset dtsGroupRight;

    void suiTreeGroupClick(QTreeWidgetItem *node);
    void dtsModuleAfterScroll();
    void spbtViewClick();
    void dbgGroupRightCellClick(int row, const QString &field);
    void dbgModuleCellClick(int row, const QString &field);
    void spbtSelectAllClick();
    void spbtClearClick();
    void spbtSaveClick();
    void spbtQuitClick();
    void suiButton1Click();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    // Opened by the operator list: the administrator check of its own replaces the module gate.
    void ApplyUserRights() override {}

private:
    void loadTree();
    void setMarksEditable(bool on);
    void askPendingChange();
    void clearModuleChecks();
    bool m_scrollAttached = true;
    int m_lastModuleRow = -1;
};

} // namespace tavro::admin
