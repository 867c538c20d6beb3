// The document without a view, in a program without widgets: a file loaded, edited through
// its history, written over itself and read back.
#include "hexdocument.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

class TestHexDocument : public QObject
{
    Q_OBJECT

private slots:
    void loadEditSaveInPlace();
};

void TestHexDocument::loadEditSaveInPlace()
{
    QVERIFY(qobject_cast<QCoreApplication *>(QCoreApplication::instance()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.bin"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    HexDocument doc;
    QFile file(path);
    QVERIFY(doc.setData(file));
    QCOMPARE(doc.sourceFileName(), path);
    QVERIFY(!doc.isModified());

    doc.history().apply(2, 3, "abc", 0, 0);
    doc.history().apply(0, 0, "<", 0, 0);
    QCOMPARE(doc.data(), QByteArray("<01abc56789"));
    QCOMPARE(doc.dataAt(3, 3), QByteArray("abc"));
    QVERIFY(doc.isModified());

    // Written over its own source: the unchanged bytes are taken into memory first.
    QVERIFY(doc.isSourceTrusted());
    QVERIFY(doc.write(file));
    doc.setModified(false);
    QVERIFY(!doc.isModified());
    QCOMPARE(doc.data(), QByteArray("<01abc56789"));
    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("<01abc56789"));
    // Undoing away from the saved state is a change again.
    doc.history().undo();
    QVERIFY(doc.isModified());
    QCOMPARE(doc.data(), QByteArray("01abc56789"));
    // Another file saved is no change of the source.
    QVERIFY(!doc.sourceSaved(dir.filePath(QStringLiteral("other.bin"))));
}

QTEST_GUILESS_MAIN(TestHexDocument)
#include "tst_hexdocument.moc"
