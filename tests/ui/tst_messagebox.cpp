// The message helper and the toolkit's Korean texts: buttons and the editor's calendar stay
// Korean whatever language the system runs in.
#include "DDayEditWnd.h"
#include "MessageBox.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QPushButton>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsAreKorean_data();
    void buttonsAreKorean();
    void editorCalendarIsKorean();
    void userTextIsNeverMarkup();
    void boxesStayAboveATopmostOwner_data();
    void boxesStayAboveATopmostOwner();
    void boxesAreCentredOverTheOwnerOnItsScreen_data();
    void boxesAreCentredOverTheOwnerOnItsScreen();
};

void TestMessageBox::initTestCase()
{
    // As on a system set to English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(LoadToolkitTranslation(), "the toolkit's Korean translation is not installed");
}

void TestMessageBox::buttonsAreKorean_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("english");
    QTest::newRow("OK") << int(QMessageBox::Ok) << "OK";
    QTest::newRow("Yes") << int(QMessageBox::Yes) << "&Yes";
    QTest::newRow("No") << int(QMessageBox::No) << "&No";
}

void TestMessageBox::buttonsAreKorean()
{
    QFETCH(int, button);
    QFETCH(QString, english);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Wendaly"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
    const QString text = box.button(QMessageBox::StandardButton(button))->text();
    QVERIFY2(text != english, qPrintable(text));
    const bool hangul = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3;
    });
    QVERIFY2(hangul, qPrintable(text));
}

void TestMessageBox::editorCalendarIsKorean()
{
    CDDayEditWnd editor;
    editor.Create();
    auto* picker = editor.findChild<QDateEdit*>(QString::number(CDDayEditWnd::ALARM_DATE_PICKER_ID));
    QVERIFY(picker);
    QCalendarWidget* calendar = picker->calendarWidget();
    QVERIFY(calendar);
    QCOMPARE(calendar->locale().language(), QLocale::Korean);
    // What the pop-up's header shows for March.
    QCOMPARE(calendar->locale().monthName(3), QStringLiteral("3월"));
}

// A report and a question carry the user's titles and file names (a conflict copy's name comes
// from another machine): shown as typed, a link in them never opens anything.
void TestMessageBox::userTextIsNeverMarkup()
{
    const QString text = QStringLiteral("<b>x</b> <a href=\"file:///etc/passwd\">열기</a>");
    QWidget parent;
    ShowReport(&parent, text, QStringLiteral("Wendaly"));
    auto* report = parent.findChild<QMessageBox*>();
    QVERIFY(report);
    QCOMPARE(report->textFormat(), Qt::PlainText);
    QCOMPARE(report->text(), text);

    std::optional<Qt::TextFormat> asked;
    QTimer::singleShot(0, &parent, [&parent, &asked] {
        const QList<QMessageBox*> boxes = parent.findChildren<QMessageBox*>();
        for (QMessageBox* box : boxes) {
            if (box->isModal()) {
                asked = box->textFormat();
                box->done(QMessageBox::Ok);
            }
        }
    });
    QCOMPARE(ShowMessageBox(&parent, text, QStringLiteral("Wendaly"), QMessageBox::Ok),
             QMessageBox::Ok);
    QCOMPARE(asked, std::optional(Qt::PlainText));
}

void TestMessageBox::boxesStayAboveATopmostOwner_data()
{
    QTest::addColumn<bool>("ownerOnTop");
    QTest::newRow("owner on top") << true;
    QTest::newRow("owner not on top") << false;
}

// A box opened from a control of the panel belongs to the panel's window (its transient
// parent), and stays on top with a panel that does: never hidden under it.
void TestMessageBox::boxesStayAboveATopmostOwner()
{
    QFETCH(bool, ownerOnTop);
    QWidget owner(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    owner.setWindowFlag(Qt::WindowStaysOnTopHint, ownerOnTop);
    QWidget control(&owner);
    ShowReport(&control, QStringLiteral("x"), QStringLiteral("Wendaly"));
    auto* report = control.findChild<QMessageBox*>();
    QVERIFY(report);
    QCOMPARE(report->parentWidget()->window(), &owner);
    QCOMPARE(report->windowFlags().testFlag(Qt::WindowStaysOnTopHint), ownerOnTop);

    std::optional<bool> onTop;
    QTimer::singleShot(0, &owner, [&control, &onTop] {
        for (QMessageBox* box : control.findChildren<QMessageBox*>()) {
            if (box->isModal()) {
                onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                box->done(QMessageBox::Ok);
            }
        }
    });
    ShowMessageBox(&control, QStringLiteral("x"), QStringLiteral("Wendaly"));
    QCOMPARE(onTop, std::optional(ownerOnTop));
}

void TestMessageBox::boxesAreCentredOverTheOwnerOnItsScreen_data()
{
    // The owner's place as a share of the screen's room: its centre, or hanging off an edge.
    QTest::addColumn<QPointF>("at");
    QTest::newRow("middle") << QPointF(0.5, 0.5);
    QTest::newRow("off the bottom right") << QPointF(0.95, 0.95);
    QTest::newRow("off the top left") << QPointF(-0.1, -0.1);
}

// A report opened from a control of a panel is centred over the panel, never beside it, and
// kept whole on the panel's screen however far the panel hangs off it.
void TestMessageBox::boxesAreCentredOverTheOwnerOnItsScreen()
{
    QFETCH(QPointF, at);
    QWidget owner(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    const QRect room = owner.screen()->availableGeometry();
    owner.resize(300, 340);
    owner.move(room.topLeft() + QPoint(int(room.width() * at.x()), int(room.height() * at.y()))
               - QPoint(150, 170));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QWidget control(&owner);
    ShowReport(&control, QStringLiteral("저장하지 못했습니다"), QStringLiteral("Wendaly"));
    auto* report = control.findChild<QMessageBox*>();
    QVERIFY(report);
    QVERIFY(QTest::qWaitForWindowExposed(report));
    const QRect box = report->frameGeometry();
    QVERIFY2(room.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                .arg(box.x()).arg(box.y())
                                                .arg(box.width()).arg(box.height())));
    // Where the screen leaves room, the centres meet; at an edge it is as near as it can be.
    QRect wanted = box;
    wanted.moveCenter(owner.frameGeometry().center());
    wanted.moveLeft(std::clamp(wanted.left(), room.left(), room.right() - box.width() + 1));
    wanted.moveTop(std::clamp(wanted.top(), room.top(), room.bottom() - box.height() + 1));
    QCOMPARE(box.topLeft(), wanted.topLeft());
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
