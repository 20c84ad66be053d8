#include "tavro/platform/scrambler.h"

#include <QStringView>

namespace tavro {

namespace {

// The scrambler's alphabets: the second is a permutation of the first, so the substitution can be
// undone for every text.
constexpr char16_t kPlain[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%*+-.@_";
constexpr char16_t kScrambled[] = u"Ij%iyCOo*Z0JBs4Y-@kTEGWvNeFgKX7rLq6SPx$nz!12paumb8lf9_.+wAd3h#5MDcQVUtHR";
static_assert(sizeof(kPlain) == sizeof(kScrambled));

QString substitute(const QString &text, const char16_t *from, const char16_t *to)
{
    const QStringView source(from);
    QString out = text;
    for (QChar &c : out) {
        const qsizetype at = source.indexOf(c);
        if (at >= 0)
            c = QChar(to[at]);
    }
    return out;
}

} // namespace

QString ScrambleText(const QString &text)
{
    return substitute(text, kPlain, kScrambled);
}

QString UnscrambleText(const QString &text)
{
    return substitute(text, kScrambled, kPlain);
}

} // namespace tavro
