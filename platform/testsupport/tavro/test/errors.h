#pragma once

// What a routine raised for the user, for tests of routines that raise instead of showing.

#include "tavro/platform/usererror.h"

#include <QString>

namespace tavro::test {

// The text of the UserError fn raised, or empty when it ran through. Other exceptions pass.
template <class Fn> QString raisedText(Fn &&fn)
{
    try {
        fn();
    } catch (const UserError &error) {
        return error.text();
    }
    return QString();
}

} // namespace tavro::test
