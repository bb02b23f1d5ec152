// How texts from files and forms turn into numbers and shorter texts, the way the C library
// and the Windows version read them. One place, so every reader follows the same rules.
#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

// Which characters may stand before the number.
enum class LeadingBlanks {
    C,       // space and \t \n \v \f \r, as wcstol, _wtoi and atoi skip them (files)
    Unicode, // any Unicode space (QChar::isSpace): what a person may type or paste
};

// The decimal integer at the start of `text`: blanks, an optional sign, then digits up to the
// first other character; 0 without digits. A number beyond the int range is clamped to it, as
// wcstol does with a 32-bit long, instead of wrapping into another value.
int LeadingInt(QStringView text, LeadingBlanks blanks = LeadingBlanks::C);
// The same over bytes (atoi over a fixed-width field of a text file).
int LeadingInt(std::string_view bytes);

// At most the first `max` UTF-16 code units of `text`, one fewer when the cut would split a
// surrogate pair (never half a character).
QString LeftWhole(const QString& text, qsizetype max);
