// The interface's language: Korean, the language the texts are written in, or English.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The language a setting ("auto", "ko" or "en"; anything else reads as "auto") asks for:
// "ko" or "en". "auto" takes the first of the system's interface languages (as
// QLocale::system().uiLanguages() lists them) that is Korean or English, else Korean.
QString ChooseLanguage(const QString& setting, const QStringList& uiLanguages);

// Installs the texts of `language` ("ko" or "en"): the toolkit's own and, for English, the
// program's translation. False when one of them could not be loaded (the texts then stay
// as written, or the toolkit's in its own English).
bool LoadTranslations(const QString& language);

// The locale the forms show dates and calendars in: Korean until LoadTranslations chose
// English, then the system's own where it is an English one.
QLocale InterfaceLocale();
