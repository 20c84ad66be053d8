#pragma once

#include <QtGlobal>

namespace tavro::sqlitepattern {

// Asked now and then during a long match: true stops it.
struct Budget {
    bool (*expired)(void *self) = nullptr;
    void *self = nullptr;
};

enum class Match { No, Yes, Stopped };

// One character as the engine reads it: a lead byte and every continuation byte after it (p moves
// past them); a malformed one reads as U+FFFD.
char32_t readChar(const unsigned char *&p, const unsigned char *end);

// LIKE as the embedded engine gives it with case_sensitive_like on ('%', '_', an optional escape
// character) and GLOB ('*', '?', '[...]'), over UTF-8 texts that end at their first NUL, each
// character read as the engine reads it. The segments between the wildcards that match any run
// are found leftmost in turn, so a match takes at most the text's length times the pattern's,
// and asks the budget as it goes.
Match like(const char *pattern, qsizetype patternBytes, const char *text, qsizetype textBytes, const char32_t *escape, const Budget &budget);
Match glob(const char *pattern, qsizetype patternBytes, const char *text, qsizetype textBytes, const Budget &budget);

} // namespace tavro::sqlitepattern
