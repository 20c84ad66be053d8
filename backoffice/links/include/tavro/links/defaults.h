#pragma once

// The workstation's document defaults (store, client, supplier, settlement account).

#include <QString>
#include <QStringList>

namespace tavro::links {

// The entry of a choice list whose stored key is key: 0 (the blank entry) for an empty key or
// one no entry holds; otherwise the first entry with exactly that key.
int IndexOfKey(const QStringList &keys, const QString &key);

} // namespace tavro::links
