#pragma once

#include "tavro/core/rootform.h"
#include "tavro/platform/dataset.h"

#include <QList>
#include <QPointer>

class QComboBox;
class QPushButton;
class QStackedWidget;

namespace tavro {
class DataGrid;
}

namespace tavro::retail {

// One short list of the customer relations: its table, key, grid columns and editor.
struct CrmListDesc {
    const char *name = nullptr;         // "客户来源"
    const char *table = nullptr, *key = nullptr;
    const char *codeField = nullptr;    // empty: the list has no code
    const char *codeTitle = nullptr;
    const char *nameField = nullptr, *nameTitle = nullptr;
    const char *editorClass = nullptr, *editorCaption = nullptr;
    const char *codeLabel = nullptr, *nameLabel = nullptr;   // the editor's captions
    bool codeOrNameText;      // failure text names code or name
};
const QList<CrmListDesc> &CrmLists();

// "客户基础数据": the ten short lists the customer records and the ownership wizards choose from;
// the drop-down "选择编辑的数据类型" picks the page. A page reads its list the first time it shows
// and after every save or deletion on it.
class TfrmKHBaseData : public core::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmKHBaseData(const core::FormCreateArgs &args = {});

    QComboBox *cmbDataType = nullptr;
    QStackedWidget *pgcLists = nullptr;
    QList<DataGrid *> grids;
    QList<Dataset> lists;
    QPushButton *btAdd = nullptr, *btEdit = nullptr, *btDelete = nullptr, *btQuit = nullptr;

    void showPage(int page);
    void btAddClick();
    void btEditClick(int mode = 2);
    void btDeleteClick();

protected:
    void IniForm() override;

private:
    void openList(int page);
    int m_lastCommandPage = -1;
};

} // namespace tavro::retail
