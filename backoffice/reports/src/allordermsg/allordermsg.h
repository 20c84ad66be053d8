#pragma once

#include "tavro/core/rootreport.h"

class QComboBox;

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// "单据汇总信息": every document of every type, opening on the server's month; a row opens its
// document window by the row's type name.
class TfrmQryAllOrderMsg : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmQryAllOrderMsg(const core::FormCreateArgs &args);

    QComboBox *suicmbOrderType = nullptr;   // "单据类型", the document-type names

    void OpenDrillDown(int viewType) override;

protected:
    void FormCreate() override;
};

void registerAllOrderMsg(core::FormRegistry &registry);

} // namespace tavro::reports
