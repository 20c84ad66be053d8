#pragma once

#include "tavro/core/rootreport.h"

class QToolButton;

namespace tavro::retail {

// "设置商品价格": the goods with their sale prices in a writable grid; "保 存" writes the changed
// rows in one batch, each with a new change number for the tills. Operators without the edit right
// of the window see the prices read-only and no save.
class TfrmSetGoodsPrice : public core::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSetGoodsPrice(const core::FormCreateArgs &args = {});

    QToolButton *suitbSave = nullptr;
    void suitbSaveClick();

protected:
    void IniForm() override;
    void dbgReportDblClick() override {}
};

} // namespace tavro::retail
