#pragma once

#include <QString>

namespace tavro {

// The password scrambler of the settings files: a character substitution over letters, digits and
// a few punctuation characters; every other character is kept.
// UnscrambleText(ScrambleText(x)) == x for every text.
QString ScrambleText(const QString &text);
QString UnscrambleText(const QString &text);
inline void ScrambleText(const QString &text, QString &out) { out = ScrambleText(text); }
inline void UnscrambleText(const QString &text, QString &out) { out = UnscrambleText(text); }

} // namespace tavro
