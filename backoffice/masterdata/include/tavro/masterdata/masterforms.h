#pragma once

namespace tavro::masterdata {

// Registers the lists, editors, type trees and pick dialogs of the base lists (suppliers,
// clients, cards, shops, cashiers, finance base data, employees, departments, stores, brands,
// goods types) and binds the condition dialog's value pickers to them. The program calls it once
// at start-up.
void RegisterMasterDataForms();

} // namespace tavro::masterdata
