#include "PanelSettings.h"

#include "SafeFile.h"
#include "TextRules.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

// Far more than any settings file holds; a larger one is not one.
constexpr qint64 MAX_FILE_SIZE = 4 << 20;

// The section a line opens, or nullopt when it is no section header.
std::optional<QString> SectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool IsEntry(const QString& line)
{
    const QString t = line.trimmed();
    return !t.isEmpty() && !t.startsWith(u';') && !t.startsWith(u'#') && !t.startsWith(u'[');
}

QString KeyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value is one line; blanks at its ends survive only inside quotes.
QString EncodeValue(QString value)
{
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const bool padded = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    return padded || quoted ? u'"' + value + u'"' : value;
}

} // namespace

bool CPanelSettings::Load(const QString& path, FileOpen* opened)
{
    lines.clear();
    // A settings file is a few hundred bytes; a link, a FIFO or a device in its place is never
    // read, and holds no settings to keep: it is as no file.
    QFile file;
    const FileOpen result = SafeFile::OpenForReading(file, path, MAX_FILE_SIZE);
    if (opened)
        *opened = result;
    switch (result) {
    case FileOpen::Opened:
        break;
    case FileOpen::Missing:
    case FileOpen::Refused:
        return true;
    case FileOpen::TooLarge:
    case FileOpen::Failed:
        return false;
    }
    Parse(file.readAll());
    return file.error() == QFileDevice::NoError;
}

void CPanelSettings::Parse(const QByteArray& bytes)
{
    lines = Decode(bytes).split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
}

QString CPanelSettings::Decode(const QByteArray& bytes)
{
    // A byte-order mark names the encoding outright (the profile functions keep UTF-16 files).
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: a file written by the Windows build in the Korean ANSI code page.
    QStringDecoder korean("CP949", QStringConverter::Flag::Stateless);
    if (korean.isValid())
        return korean.decode(bytes);
    QStringDecoder system(QStringConverter::System);
    return system.decode(bytes);
}

int CPanelSettings::FindKey(const QString& section, const QString& key, int* sectionEnd) const
{
    if (sectionEnd)
        *sectionEnd = -1;
    bool inSection = false;
    bool seen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (const auto name = SectionName(line)) {
            // Only the first section of a name counts, as with the profile functions.
            if (inSection)
                return -1;
            inSection = !seen && SameName(*name, section);
            if (inSection) {
                seen = true;
                if (sectionEnd)
                    *sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection || !IsEntry(line))
            continue;
        if (sectionEnd)
            *sectionEnd = i + 1;
        if (line.contains(u'=') && SameName(KeyOf(line), key))
            return i;
    }
    return -1;
}

std::optional<QString> CPanelSettings::Value(const QString& section, const QString& key) const
{
    const int i = FindKey(section, key);
    if (i < 0)
        return std::nullopt;
    const QString& line = lines[i];
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.mid(1, value.size() - 2);
    return value;
}

QString CPanelSettings::GetString(const QString& section, const QString& key,
                                  const QString& fallback) const
{
    return Value(section, key).value_or(fallback);
}

int CPanelSettings::GetInt(const QString& section, const QString& key, int fallback) const
{
    const auto value = Value(section, key);
    if (!value || value->isEmpty())
        return fallback;
    // The profile functions read a number the way _wtoi does.
    return LeadingInt(*value, LeadingBlanks::Unicode);
}

void CPanelSettings::SetString(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + u'=' + EncodeValue(value);
    int sectionEnd = -1;
    const int i = FindKey(section, key, &sectionEnd);
    if (i >= 0) {
        lines[i] = line;
    } else if (sectionEnd >= 0) {
        lines.insert(sectionEnd, line);
    } else {
        lines << u'[' + section + u']' << line;
    }
}

void CPanelSettings::SetInt(const QString& section, const QString& key, int value)
{
    SetString(section, key, QString::number(value));
}

void CPanelSettings::Remove(const QString& section, const QString& key)
{
    const int i = FindKey(section, key);
    if (i >= 0)
        lines.removeAt(i);
}

QByteArray CPanelSettings::ToData() const
{
#ifdef Q_OS_WIN
    const QString eol = QStringLiteral("\r\n");
#else
    const QString eol = QStringLiteral("\n");
#endif
    QString text;
    for (const QString& line : lines)
        text += line + eol;
    return text.toUtf8();
}

bool CPanelSettings::WriteTo(QIODevice& device) const
{
    const QByteArray data = ToData();
    return device.write(data) == data.size();
}

bool CPanelSettings::Save(const QString& path, QString* why) const
{
    SafeFile file(path);
    if (file.Open() && WriteTo(file.Device()) && file.Commit())
        return true;
    if (why)
        *why = file.ErrorString().isEmpty() ? file.Device().errorString() : file.ErrorString();
    return false;
}
