#include "tavro/links/registerforms.h"

namespace tavro::links {

void registerForms(core::FormRegistry &registry)
{
    (void)registry;
}

} // namespace tavro::links
