#include <QtTest>
class TestX : public QObject { Q_OBJECT private slots: void nothing() { QVERIFY(true); } };
QTEST_GUILESS_MAIN(TestX)
#include "tst_lunartable.moc"
