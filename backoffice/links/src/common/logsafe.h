#pragma once

// Failures of the outside services, described for the log. An engine's message can quote the
// values of the statement that failed (a password, a key), so only the kind of failure is logged.

#include "tavro/platform/dberror.h"

#include <QByteArray>

#include <exception>

namespace tavro::links {

inline QByteArray FailureForLog(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        switch (db->kind()) {
        case DbError::Kind::Connection:
            return "service not reached";
        case DbError::Kind::DuplicateKey:
            return "duplicate key";
        case DbError::Kind::Conflict:
            return "row changed meanwhile";
        case DbError::Kind::Refused:
            return "refused";
        case DbError::Kind::TimedOut:
            return "timed out";
        case DbError::Kind::Cancelled:
            return "cancelled";
        case DbError::Kind::Unavailable:
            return "reader not reached";
        case DbError::Kind::General:
        case DbError::Kind::Faulted:
            break;
        }
        return "statement failed";
    }
    if (dynamic_cast<const UserError *>(&e))
        return "refused";
    return "unexpected error";
}

} // namespace tavro::links
