#pragma once

#include "tavro/platform/usererror.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tavro {

// A write to an ini file failed (folder not writable, disk full, a key or value that cannot be
// stored on one line). text() is the message for the user.
class IniFileError : public UserError {
public:
    explicit IniFileError(const QString &text) : UserError(text) {}
};

// An ini file in UTF-8 ("[section]" lines and "key=value" lines; section and key names are matched
// without regard to case and may be Chinese). Every read looks at the file as it is on disk and
// every write goes to disk at once, so two objects (or two programs) on the same path always see
// each other's values. A rewrite keeps comments, blank lines, unknown lines and the order of
// everything it does not change. A missing file reads as empty and is created by the first write.
// Writes are atomic (a reader sees the old or the new file, never half of it) and serialised
// between processes by a lock file beside the ini file.
class IniFile {
public:
    explicit IniFile(const QString &fileName);
    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Decimal, "$hex" or "0xhex"; the default when missing or not a number.
    int ReadInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    // A number (not 0 is true) or "true"/"false"; the default otherwise.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue = false) const;
    double ReadFloat(const QString &section, const QString &key, double defaultValue = 0) const;

    // Throw IniFileError when the file cannot be written, or when a name or value holds a line
    // break (it would otherwise end up as a line of its own, i.e. as another key).
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);   // "1" / "0"
    void WriteFloat(const QString &section, const QString &key, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;        // the keys, in file order
    QStringList ReadSectionValues(const QString &section) const;  // "key=value", in file order
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    // From the next write on, the file is readable and writable by its owner only (0600). Writing
    // a secret key (RegisterSecretIniKey) does this by itself. A file that is already owner-only
    // stays so on every rewrite.
    void setOwnerOnly(bool on) { m_ownerOnly = on; }

private:
    template <class Edit> void update(Edit &&edit, bool ownerOnly);

    QString m_fileName;
    bool m_ownerOnly = false;
};

// An integer as ini files write it: decimal, "$hex" or "0xhex", blanks around ignored.
bool ParseIniInteger(const QString &text, qint64 &value);

// Marks a key as secret in every ini file: a write of it makes the file owner-only. The part of
// the program that owns the key registers it once.
void RegisterSecretIniKey(const QString &section, const QString &key);

// The routine-library forms: value empty when the file, section or key is missing.
void IniReadString(const QString &file, const QString &section, const QString &key, QString &value);
QString IniReadString(const QString &file, const QString &section, const QString &key);
void IniWriteString(const QString &file, const QString &section, const QString &key, const QString &value);

} // namespace tavro
