#pragma once

#include <QString>

class QWidget;

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// The simple-query list (className "TfrmJDQueryInfo") or the advanced-query list
// ("TfrmXTFConditionInfo") of the user-defined reports: the open one restored and brought forward,
// else a new one owned by owner.
void OpenQueryFieldList(QWidget *owner, const QString &className);
void registerQueryFieldForms(core::FormRegistry &registry);
void registerUserReportRunners(core::FormRegistry &registry);

} // namespace tavro::reports
