#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace tavro::test {

// The ":Name" parameters of a text, each once, in order (a "::type" cast is not one).
inline QStringList namedParameters(const QString &sql)
{
    static const QRegularExpression pattern(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
    QStringList names;
    for (auto it = pattern.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// Every parameter of the text bound to NULL, as a parameterised report opens before its first query.
inline QVariantMap nullParameters(const QString &sql)
{
    QVariantMap nulls;
    for (const QString &name : namedParameters(sql))
        nulls.insert(name, QVariant());
    return nulls;
}

} // namespace tavro::test
