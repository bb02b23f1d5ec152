/*
 * Settles the interface language, installs the translators for it and keeps the locale for dates.
 * The "ko" or "en" from ChooseLanguage is what LoadTranslations expects, and that call is what
 * changes the locale InterfaceLocale returns.
 */
#include "Language.h"

#include "MessageBox.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

const QString KOREAN = QStringLiteral("ko");
const QString ENGLISH = QStringLiteral("en");

QLocale& ChosenLocale()
{
    static QLocale locale(QLocale::Korean, QLocale::SouthKorea);
    return locale;
}

} // namespace

QString ChooseLanguage(const QString& setting, const QStringList& uiLanguages)
{
    if (setting == KOREAN || setting == ENGLISH)
        return setting;
    for (const QString& name : uiLanguages) {
        // Only the language part counts: the list "ja-JP", "en-GB", "ko-KR" gives "en", since
        // Japanese is passed over and English comes before Korean.
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::Korean)
            return KOREAN;
        if (language == QLocale::English)
            return ENGLISH;
    }
    return KOREAN;
}

bool LoadTranslations(const QString& language)
{
    const bool toolkit = LoadToolkitTranslation(language);
    if (language != ENGLISH)
        return toolkit;
    // The toolkit's English translation is empty (its own texts are English): that it installs
    // nothing is no failure.
    const QLocale system = QLocale::system();
    // Set before the program's own texts are loaded, so dates turn English even when that load
    // fails.
    ChosenLocale() = system.language() == QLocale::English
                         ? system
                         : QLocale(QLocale::English, QLocale::UnitedStates);
    auto* own = new QTranslator(QCoreApplication::instance());
    if (!own->load(QStringLiteral(":/i18n/wendaly_en.qm"))) {
        delete own;
        return false;
    }
    return QCoreApplication::installTranslator(own);
}

QLocale InterfaceLocale()
{
    return ChosenLocale();
}
