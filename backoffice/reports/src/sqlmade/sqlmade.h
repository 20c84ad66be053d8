#pragma once

namespace tavro::core {
class FormRegistry;
}

namespace tavro::reports {

// The developer's editor of the module SQL store, "SQL语句编辑器".
void registerSqlMade(core::FormRegistry &registry);

} // namespace tavro::reports
