// Compare Document with File: what the status bar says, and the marks it leaves.
#include "app/differenceactions.h"
#include "qhexedit.h"

#include <QtTest>

class TestDifferences : public QObject
{
    Q_OBJECT

private slots:
    void report_data();
    void report();
};

void TestDifferences::report_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("runs");

    const QByteArray document(256, 'a');
    QByteArray three = document;
    three[0x10] = 'b';
    three[0x11] = 'b';
    three[0x80] = 'b';
    QTest::newRow("same") << document << "No byte differs" << 0;
    QTest::newRow("one run") << three.left(0x80) + document.mid(0x80)
                             << "2 bytes differ in one place" << 1;
    QTest::newRow("last byte") << document.left(255) + "z"
                               << "1 byte differs" << 1;
    QTest::newRow("three bytes") << three << "3 bytes differ in 2 places" << 2;
    QTest::newRow("file shorter")
        << three.left(100)
        << "2 bytes differ in one place; the file is 156 bytes shorter than the document, whose "
           "last 156 bytes were not compared"
        << 1;
    QTest::newRow("file longer") << document + "xyz"
                                 << "No byte differs; the file is 3 bytes longer than the "
                                    "document, its last 3 bytes were not compared"
                                 << 0;
}

void TestDifferences::report()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QFETCH(int, runs);
    QHexEdit editor;
    editor.setData(QByteArray(256, 'a'));
    QCOMPARE(DifferenceActions::compare(&editor, file), expected);
    QCOMPARE(editor.differenceRangeCount(), runs);
}

QTEST_MAIN(TestDifferences)
#include "tst_differences.moc"
