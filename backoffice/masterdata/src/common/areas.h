#pragma once

// Registration of each area's forms (lists, editors, trees) with the form registry and the
// pickers' editor registry.
namespace tavro::masterdata {

void RegisterPartnerForms();
void RegisterCompanyForms();
void RegisterFinanceForms();
void RegisterRetailForms();
// The condition dialog's value pickers bound to the lookups and type trees.
void RegisterConditionPickers();

} // namespace tavro::masterdata
