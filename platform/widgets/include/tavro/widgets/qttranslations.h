#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tavro {

// Puts Qt's own texts (message-box and dialog buttons, file dialogs, edit menus) into Chinese:
// installs Qt's qtbase_zh_CN translation from Qt's translations folder into the application, and
// after it our own Chinese for the few texts it lacks (a folder's type in the file dialogs).
// Every program calls it once at start-up; later calls do nothing. False when the translation
// is not installed (the texts stay English).
bool InstallQtTranslations();

// The session's locale settings that put Qt's own formatting into Chinese: the file dialogs'
// sizes and dates (LC_NUMERIC, LC_TIME) and file-type names (LC_MESSAGES). A session-wide LC_ALL,
// which would override them, becomes LANG, so the character set stays the session's. Returns the
// variables to set (name, value) and whether LC_ALL is to be cleared.
struct LocaleSettings {
    QList<QPair<QByteArray, QByteArray>> set;
    bool clearAll = false;
};
LocaleSettings ChineseLocaleSettings(const QByteArray &lcAll);
// Applies ChineseLocaleSettings to the process and makes Qt show its own (translated) file dialogs
// rather than the desktop's, which speak the session's language. Called by every program before
// its application object is made.
void UseChineseLocale();

// Where the translation is looked for: Qt's translations folder.
QString QtTranslationsFolder();

} // namespace tavro
