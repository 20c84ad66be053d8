#pragma once

#include <functional>

namespace tavro {

// Called after every successful outermost COMMIT of every connection of the process (the
// multi-process tests stop a child between the commits of two connections). Empty: nothing.
void setCommitHook(std::function<void()> hook);

} // namespace tavro
