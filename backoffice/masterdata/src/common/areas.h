#pragma once

// Registration of each area's forms (lists, editors, trees) with the form registry and the
// pickers' editor registry.
namespace tavro::core {
class FormRegistry;
}

namespace tavro::masterdata {

void RegisterPartnerForms(core::FormRegistry &registry);
void RegisterCompanyForms(core::FormRegistry &registry);
void RegisterFinanceForms(core::FormRegistry &registry);
void RegisterRetailForms(core::FormRegistry &registry);
void RegisterLabelForms(core::FormRegistry &registry);
// The condition dialog's value pickers bound to the lookups and type trees.
void RegisterConditionPickers();
// The pickers of the report panels (by picker code).
void RegisterReportPickers();

} // namespace tavro::masterdata
