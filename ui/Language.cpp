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
    bool loaded = LoadToolkitTranslation(language);
    if (language != ENGLISH)
        return loaded;
    // The toolkit's English translation is empty, its texts being English already: nothing
    // to install is no failure.
    loaded = true;
    const QLocale system = QLocale::system();
    ChosenLocale() = system.language() == QLocale::English
                         ? system
                         : QLocale(QLocale::English, QLocale::UnitedStates);
    auto* own = new QTranslator(QCoreApplication::instance());
    if (own->load(QStringLiteral(":/i18n/wendaly_en.qm")))
        QCoreApplication::installTranslator(own);
    else {
        delete own;
        loaded = false;
    }
    return loaded;
}

QLocale InterfaceLocale()
{
    return ChosenLocale();
}
