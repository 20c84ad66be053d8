#pragma once

#include <QString>

namespace tavro {

// Puts Qt's own texts (message-box and dialog buttons, file dialogs, edit menus) into Chinese:
// installs Qt's qtbase_zh_CN translation from Qt's translations folder into the application.
// Every program calls it once at start-up; later calls do nothing. False when the translation
// is not installed (the texts stay English).
bool InstallQtTranslations();

// Where the translation is looked for: Qt's translations folder.
QString QtTranslationsFolder();

} // namespace tavro
