// The interface's language: what the setting and the system's languages choose, and what
// choosing it changes.
#include "DDayEditWnd.h"
#include "Language.h"

#include <QCheckBox>
#include <QProcess>
#include <QtTest>

namespace {

// Run as a child with this variable set to a setting, the test prints what that setting
// chooses on the child's system languages (its LANG and LANGUAGE).
const char* const PROBE = "WENDALY_LANGUAGE_PROBE";

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void englishInterface();
};

void TestLanguage::choice_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language"); // LANGUAGE; empty: unset
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("chosen");

    const auto row = [](const char* name, const char* lang, const char* language,
                        const char* setting, const char* chosen) {
        QTest::newRow(name) << lang << language << setting << chosen;
    };
    row("English system", "en_US.UTF-8", "", "auto", "en");
    row("British English", "en_GB.UTF-8", "", "auto", "en");
    row("Korean system", "ko_KR.UTF-8", "", "auto", "ko");
    row("C locale: Korean", "C.UTF-8", "", "auto", "ko");
    row("neither: Korean", "de_DE.UTF-8", "", "auto", "ko");
    row("LANGUAGE before LANG", "en_US.UTF-8", "ko", "auto", "ko");
    row("LANGUAGE's first of the two", "de_DE.UTF-8", "fr:en:ko", "auto", "en");
    row("no key reads as auto", "en_US.UTF-8", "", "", "en");
    row("an unknown value reads as auto", "en_US.UTF-8", "", "fr", "en");
    row("ko whatever the system", "en_US.UTF-8", "en", "ko", "ko");
    row("en whatever the system", "ko_KR.UTF-8", "ko", "en", "en");
}

void TestLanguage::choice()
{
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(QString, setting);
    QFETCH(QString, chosen);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    if (!language.isEmpty())
        env.insert(QStringLiteral("LANGUAGE"), language);
    env.insert(QString::fromLatin1(PROBE), setting);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), chosen);
}

void TestLanguage::englishInterface()
{
    // The last step: the translators stay installed for the rest of the run.
    CDDayEditWnd before;
    before.Create();
    auto* repeat = before.findChild<QCheckBox*>(QString::number(CDDayEditWnd::REPEAT_CHECK_ID));
    QVERIFY(repeat);
    QCOMPARE(repeat->text(), QStringLiteral("반복"));

    QVERIFY(LoadTranslations(QStringLiteral("en")));
    CDDayEditWnd after;
    after.Create();
    repeat = after.findChild<QCheckBox*>(QString::number(CDDayEditWnd::REPEAT_CHECK_ID));
    QVERIFY(repeat);
    QCOMPARE(repeat->text(), QStringLiteral("Yearly"));
    // The date line's longer English texts are shown whole, side by side in the form.
    after.resize(300, 340);
    QWidget* previous = nullptr;
    for (const int id : {CDDayEditWnd::SOLAR_RADIO_ID, CDDayEditWnd::LUNAR_RADIO_ID,
                         CDDayEditWnd::LEAP_CHECK_ID, CDDayEditWnd::REPEAT_CHECK_ID}) {
        auto* choice = after.findChild<QWidget*>(QString::number(id));
        QVERIFY(choice);
        QVERIFY2(choice->sizeHint().width() <= choice->width(), qPrintable(QString::number(id)));
        QVERIFY(choice->geometry().right() < after.width());
        if (previous)
            QVERIFY(previous->geometry().right() < choice->geometry().left());
        previous = choice;
    }
    // The form's dates are English ones, and the texts of the program around it English too.
    QCOMPARE(after.locale().language(), QLocale::English);
    QCOMPARE(QCoreApplication::translate("CTrayIcon", "종료"), QStringLiteral("Quit"));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(PROBE)) {
        QCoreApplication app(argc, argv);
        const QString chosen =
            ChooseLanguage(qEnvironmentVariable(PROBE), QLocale::system().uiLanguages());
        return std::fputs(qPrintable(chosen + u'\n'), stdout) < 0;
    }
    QApplication app(argc, argv);
    TestLanguage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
