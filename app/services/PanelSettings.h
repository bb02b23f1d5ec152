// CPanelSettings: a small INI document (sections, key=value lines) read and written the way
// the profile functions do it, so wendal.ini keeps its shape, comments and foreign keys.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;
enum class FileOpen;

class CPanelSettings
{
public:
    // Reads the file; a missing file is an empty document, and so is what is no regular file
    // (a link, a FIFO: never read). False when a file is there but cannot be read (the
    // document is then empty too). `opened` tells which it was.
    bool Load(const QString& path, FileOpen* opened = nullptr);
    // Takes the lines of raw file bytes: UTF-8 (with or without BOM), UTF-16 with a BOM, or
    // the Korean ANSI code page (CP949) when the bytes are not valid UTF-8.
    void Parse(const QByteArray& bytes);
    static QString Decode(const QByteArray& bytes);

    // The value of the first matching key of the first matching section (names compare
    // case-insensitively), trimmed and with one pair of enclosing double quotes removed.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString GetString(const QString& section, const QString& key, const QString& fallback) const;
    // Missing or empty value: fallback. Otherwise the profile reading of an integer.
    int GetInt(const QString& section, const QString& key, int fallback) const;
    // Leading blanks, an optional sign, then decimal digits up to the first other character;
    // no digits gives 0, values beyond the int range are clamped.


    // Replaces the first matching key in place, else appends it to its section (a missing
    // section is appended at the end of the document).
    void SetString(const QString& section, const QString& key, const QString& value);
    void SetInt(const QString& section, const QString& key, int value);
    // Removes the first matching key; nothing when there is none.
    void Remove(const QString& section, const QString& key);

    // The document as UTF-8 text, one line per entry.
    QByteArray ToData() const;
    bool WriteTo(QIODevice& device) const;
    // Atomic: a staged file put in place of the old one (a link there is replaced, never
    // written through); false when nothing was replaced.
    bool Save(const QString& path, QString* why = nullptr) const;

private:
    // Index of the key's line, or -1; sectionEnd gets the line after the section's last entry
    // (-1 when the section is missing).
    int FindKey(const QString& section, const QString& key, int* sectionEnd = nullptr) const;

    QStringList lines;
};
