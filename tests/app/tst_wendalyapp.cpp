/*
 * Checks the program's own icon as CWendalyApp::ProgramIcon() returns it: that it paints at the
 * sizes asked for, that drawing it loads no image format plugin, and that it bears a theme name
 * only when the theme has such an icon. The plugin check looks at the whole process, so a plugin
 * loaded by an earlier test would fail it too. The theme test changes settings of the whole
 * process and stands last.
 */
#include "OwnFolders.h"
#include "WendalyApp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestWendalyApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void programIconDrawsItsPicture_data();
    void programIconDrawsItsPicture();
    void programIconLoadsNoImagePlugin();
    void programIconIsNamedAsTheThemeHasIt_data();
    void programIconIsNamedAsTheThemeHasIt();

private:
    QTemporaryDir folders;
};

void TestWendalyApp::initTestCase()
{
    QVERIFY(folders.isValid());
    QVERIFY(UseOwnFolders(folders.path()));
    QStandardPaths::setTestModeEnabled(true);
}

// The icon brings pictures of 48 and 128; sides such as 16 and 64 have to be made from them. The
// last row paints 24 units at double scale, which is 48 real pixels.
void TestWendalyApp::programIconDrawsItsPicture_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<qreal>("scale");

    QTest::newRow("tray, 16") << 16 << 1.0;
    QTest::newRow("small picture, 48") << 48 << 1.0;
    QTest::newRow("large picture, 64") << 64 << 1.0;
    QTest::newRow("window, 128") << 128 << 1.0;
    QTest::newRow("tray, 24 at 200 %") << 24 << 2.0;
}

void TestWendalyApp::programIconDrawsItsPicture()
{
    QFETCH(int, side);
    QFETCH(qreal, scale);
    const QIcon icon = CWendalyApp::ProgramIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QCOMPARE(sizes, (QList<QSize>{QSize(48, 48), QSize(128, 128)}));
    // At other scales the pixmap's size in pixels need not equal the side asked for, so it is
    // compared only at 1.0.
    if (scale == 1.0)
        QCOMPARE(icon.pixmap(side, side).size(), QSize(side, side));

    // Painted as a tray draws it: the picture, not a blank square; its middle is drawn, its
    // corners are clear.
    QImage painted(QSize(side, side) * scale, QImage::Format_ARGB32_Premultiplied);
    // Lets the painter work in units of `side` while the image holds side times scale pixels. The
    // pixel checks below count real pixels, hence width() and height() rather than `side`.
    painted.setDevicePixelRatio(scale);
    painted.fill(Qt::transparent);
    {
        // The painter ends with this block, so the drawing is finished before the pixels are read.
        QPainter painter(&painted);
        icon.paint(&painter, QRect(0, 0, side, side));
    }
    QVERIFY(painted.pixelColor(painted.width() / 2, painted.height() / 2).alpha() > 0);
    QCOMPARE(painted.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(painted.pixelColor(painted.width() - 1, painted.height() - 1).alpha(), 0);
}

void TestWendalyApp::programIconLoadsNoImagePlugin()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the process's mappings");
#endif
    // Asked and drawn as the window system and the tray do.
    const QIcon icon = CWendalyApp::ProgramIcon();
    QVERIFY(!icon.isNull());
    // Every size on offer is drawn, and then 16, which is none of them, so scaling is covered as
    // well.
    for (const QSize& size : icon.availableSizes())
        QVERIFY(!icon.pixmap(size).isNull());
    QVERIFY(!icon.pixmap(16, 16).isNull());

    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // A loaded plugin is mapped from its file, so the folder name would appear in the list of
    // mappings.
    QVERIFY2(!mapped.contains("/imageformats/"), "an image format plugin was loaded");
}

void TestWendalyApp::programIconIsNamedAsTheThemeHasIt_data()
{
    QTest::addColumn<bool>("installed");

    QTest::newRow("installed in the theme") << true;
    QTest::newRow("not in the theme") << false;
}

void TestWendalyApp::programIconIsNamedAsTheThemeHasIt()
{
    QFETCH(bool, installed);
    // A small theme is built for each row under its own name; the only difference is whether it
    // holds a picture for "wendaly".
    QTemporaryDir icons;
    QVERIFY(icons.isValid());
    const QString theme = installed ? QStringLiteral("with") : QStringLiteral("without");
    QDir root(icons.path());
    QVERIFY(root.mkpath(theme + QStringLiteral("/48x48/apps")));
    QFile index(root.filePath(theme + QStringLiteral("/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=" + theme.toUtf8()
                + "\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    // Closed here so the whole index is on disk before the theme is looked up.
    index.close();
    if (installed) {
        QVERIFY(QFile::copy(QStringLiteral(":/icons/wendaly-48.png"),
                            root.filePath(theme + QStringLiteral("/48x48/apps/wendaly.png"))));
    }
    // Restricts the theme search to the temporary folder, so themes installed on the machine play
    // no part.
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(theme);

    const QIcon icon = CWendalyApp::ProgramIcon();
    QCOMPARE(icon.name(), installed ? QStringLiteral("wendaly") : QString());
    // Drawn from its own pictures either way.
    QVERIFY(icon.pixmap(48, 48).toImage().pixelColor(24, 24).alpha() > 0);
}

QTEST_MAIN(TestWendalyApp)
#include "tst_wendalyapp.moc"
