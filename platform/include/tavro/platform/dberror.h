#pragma once

#include "tavro/platform/usererror.h"

#include <QString>

namespace tavro {

// The one exception type of data access. text() is what the user is shown; detail() carries the
// engine's own message for logs and tests.
class DbError : public UserError {
public:
    enum class Kind {
        General,      // any statement failure
        Connection,   // server unreachable, file missing or corrupt, connection lost
        DuplicateKey, // unique or primary key violated
        Conflict,     // optimistic write found no row matching the values it read
        Refused,      // a procedure refused; text() is the user message
        TimedOut,     // stopped by the time limit of a guarded read
        Faulted,      // a guarded read's text failed while it ran; text() is the user message
    };

    explicit DbError(const QString &text, Kind kind = Kind::General, const QString &detail = {});

    const QString &detail() const { return m_detail; }
    Kind kind() const { return m_kind; }
    bool isDuplicateKey() const { return m_kind == Kind::DuplicateKey; }
    bool isConflict() const { return m_kind == Kind::Conflict; }

private:
    QString m_detail;
    Kind m_kind;
};

} // namespace tavro
