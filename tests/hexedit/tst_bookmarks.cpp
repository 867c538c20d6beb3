// Bookmarks of a document: setting and removing them, stepping through them around the ends,
// the limits, and their marks in the view.
#include "bookmarks.h"
#include "hexgeometry.h"
#include "qhexedit.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

class TestBookmarks : public QObject
{
    Q_OBJECT

private slots:
    void toggleSetsAndRemoves();
    void stepping_data();
    void stepping();
    void limits();
    void newDocumentHasNone();
    void marksPainted();
};

void TestBookmarks::toggleSetsAndRemoves()
{
    Bookmarks b;
    QSignalSpy changed(&b, &Bookmarks::changed);
    QVERIFY(b.toggle(0x1f0));
    QVERIFY(b.set(0x10, QStringLiteral("MAC")));
    QVERIFY(b.set(0x1f0, QStringLiteral("serial")));
    QCOMPARE(b.marks(), (QVector<Bookmarks::Mark>{{0x10, "MAC"}, {0x1f0, "serial"}}));
    QCOMPARE(changed.count(), 3);
    // Naming it the same again is no change.
    QVERIFY(b.set(0x1f0, QStringLiteral("serial")));
    QCOMPARE(changed.count(), 3);
    QVERIFY(!b.toggle(0x1f0));
    QVERIFY(!b.contains(0x1f0));
    QCOMPARE(b.name(0x10), QStringLiteral("MAC"));
    b.remove(0x999); // none there: no change
    QCOMPARE(changed.count(), 4);
    b.clear();
    QVERIFY(b.isEmpty());
    QCOMPARE(changed.count(), 5);
}

void TestBookmarks::stepping_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("next");
    QTest::addColumn<qint64>("previous");

    // Bookmarks at 0x10, 0x20 and 0x30 in every row.
    QTest::newRow("between") << qint64(0x18) << qint64(0x100) << qint64(0x20) << qint64(0x10);
    QTest::newRow("on one") << qint64(0x20) << qint64(0x100) << qint64(0x30) << qint64(0x10);
    QTest::newRow("before all wraps back")
        << qint64(0) << qint64(0x100) << qint64(0x10) << qint64(0x30);
    QTest::newRow("after all wraps on")
        << qint64(0x40) << qint64(0x100) << qint64(0x10) << qint64(0x30);
    QTest::newRow("past the end skipped")
        << qint64(0x18) << qint64(0x30) << qint64(0x20) << qint64(0x10);
    QTest::newRow("last below the end wraps to first")
        << qint64(0x20) << qint64(0x30) << qint64(0x10) << qint64(0x10);
    QTest::newRow("cursor at end, one shown")
        << qint64(0x11) << qint64(0x11) << qint64(0x10) << qint64(0x10);
    QTest::newRow("all past the end") << qint64(0) << qint64(0x10) << qint64(-1) << qint64(-1);
}

void TestBookmarks::stepping()
{
    QFETCH(qint64, from);
    QFETCH(qint64, size);
    QFETCH(qint64, next);
    QFETCH(qint64, previous);
    Bookmarks b;
    for (const qint64 at : {0x10, 0x20, 0x30})
        b.set(at);
    QCOMPARE(b.next(from, size), next);
    QCOMPARE(b.previous(from, size), previous);
}

void TestBookmarks::limits()
{
    Bookmarks b;
    for (int i = 0; i < Bookmarks::MaxCount; ++i)
        QVERIFY(b.set(qint64(i) * 3));
    QVERIFY(!b.set(1));
    QVERIFY(!b.toggle(1));
    QCOMPARE(b.count(), Bookmarks::MaxCount);
    // An existing one can still be renamed and removed.
    QVERIFY(b.set(0, QString(500, QLatin1Char('n'))));
    QCOMPARE(b.name(0).size(), Bookmarks::MaxNameLength);
    QVERIFY(!b.toggle(0));
    QVERIFY(b.toggle(1));

    // A restored list keeps only what may be set.
    QVector<Bookmarks::Mark> stored{{-5, "negative"}};
    for (int i = 0; i < Bookmarks::MaxCount + 10; ++i)
        stored.append({qint64(i), QString()});
    QSignalSpy changed(&b, &Bookmarks::changed);
    b.setMarks(stored);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(b.count(), Bookmarks::MaxCount);
    QVERIFY(!b.contains(-5));
    QVERIFY(b.contains(0) && b.contains(Bookmarks::MaxCount - 1));
    b.setMarks(b.marks());
    QCOMPARE(changed.count(), 1);
}

void TestBookmarks::newDocumentHasNone()
{
    QHexEdit e;
    e.setData(QByteArray(64, 'a'));
    e.bookmarks()->set(3);
    // The listeners learn of the new document while the old bookmarks are still there.
    int seenAtReplace = -1;
    connect(&e, &QHexEdit::documentReplaced, this, [&] { seenAtReplace = e.bookmarks()->count(); });
    e.setData(QByteArray(64, 'b'));
    QCOMPARE(seenAtReplace, 1);
    QVERIFY(e.bookmarks()->isEmpty());
}

// A frame round the byte and a tab at the left of its row, in view only; none past the end.
void TestBookmarks::marksPainted()
{
    QHexEdit e;
    e.resize(800, 200);
    e.setData(QByteArray(0x1000, 'x'));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    const QFontMetrics metrics(e.font());
    HexGeometry g;
    g.setMetrics(metrics.horizontalAdvance(QLatin1Char('0')), metrics.height());
    g.setAddressDigits(4);
    const QColor mark = QColor::fromRgba(Bookmarks::Color);
    auto at = [&](int x, int row) {
        const QImage image = e.viewport()->grab().toImage();
        return image.pixelColor(x, row * g.lineHeight() + g.lineHeight() / 2);
    };
    const int tab = 1;
    const int frameLeft = g.hexX(4) - 1;
    const int frameRight = g.hexX(4) + 2 * g.charWidth();
    QVERIFY(at(tab, 1) != mark);
    QVERIFY(at(frameLeft, 1) != mark);

    e.bookmarks()->set(0x14); // row 1, column 4
    QCOMPARE(at(tab, 1), mark);
    QCOMPARE(at(frameLeft, 1), mark);
    QCOMPARE(at(frameRight, 1), mark);
    QCOMPARE(at(g.asciiX(4), 1), mark);
    QVERIFY(at(tab, 0) != mark);
    QVERIFY(at(tab, 2) != mark);
    QVERIFY(at(g.hexX(5) - 1, 1) != mark);

    // Scrolled away: row 1 now shows line 3, which has none.
    e.verticalScrollBar()->setValue(2);
    QVERIFY(at(tab, 1) != mark);
    e.verticalScrollBar()->setValue(0);
    QCOMPARE(at(tab, 1), mark);

    // The document shrinks below it: kept, but not drawn.
    e.setReadOnly(false);
    e.setOverwriteMode(false);
    e.remove(0x10, 0x1000 - 0x10);
    QVERIFY(e.bookmarks()->contains(0x14));
    QVERIFY(at(tab, 1) != mark);
}

QTEST_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
