#pragma once

#include "tavro/core/commandregistry.h"

namespace tavro::core {

// RunShell, and when nothing could take the target the operator is told what to open by hand
// (what names it: "帮助页面", "公司网站"): a web page or page file in a browser, another file with
// its program. Returns RunShell's answer.
bool RunShellOrSay(const ShellRequest &request, const QString &what);

} // namespace tavro::core
