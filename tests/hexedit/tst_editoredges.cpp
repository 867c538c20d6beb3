// The editor's public operations at their edges: any search start, bounded settings, the
// modified flag after new data, documents too large for one array, streamed dumps, and the
// source file watched for changes by other programs.
#include "qhexedit.h"
#include "testsupport.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <limits>
#include <sys/stat.h>

// Each slot runs on a fresh editor made by init(); every data-driven slot reads its rows from the
// _data function of the same stem.
class TestEditorEdges : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void searchFromAnyStart_data();
    void searchFromAnyStart();
    void addressWidthIsBounded_data();
    void addressWidthIsBounded();
    void newDataIsUnmodified();
    void dataOfOversizeDocumentFailsVisibly();
    void streamedDumpEqualsTheText_data();
    void streamedDumpEqualsTheText();
    void fifoIsRefusedWithoutBlocking();
    void changedSourceIsReportedAndNotWritten();
    void ownSaveInPlaceReadsTheSavedContent();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);

    // Holds every file these tests create; the files go when the directory object is destroyed
    // with the test object.
    QTemporaryDir m_dir;
    // Replaced by init() before each test function, so no document, flag or signal connection
    // carries over from one test to the next.
    QScopedPointer<QHexEdit> m_editor;
};

void TestEditorEdges::init()
{
    m_editor.reset(new QHexEdit);
}

// Stops the whole run with qFatal if the bytes cannot be written in full, since every caller
// depends on exactly those bytes; returns the path inside the temporary directory.
QString TestEditorEdges::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot prepare %s", qPrintable(name));
    return f.fileName();
}

void TestEditorEdges::searchFromAnyStart_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("forward");
    QTest::addColumn<qint64>("backward");
    // "ab" lies at 2 and 6 in "..ab..ab..".
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << qint64(2) << qint64(-1);
    // A negative start behaves like 0 going forward. Going backward, nothing can end at or before
    // it, so the result is -1.
    QTest::newRow("-1") << qint64(-1) << qint64(2) << qint64(-1);
    // Going backward, a match may end exactly at the start: the one at 2 ends at 4 and counts,
    // while the one at 6 does not.
    QTest::newRow("middle") << qint64(4) << qint64(6) << qint64(2);
    // From the size onwards, forward finds nothing and backward finds the last match at 6. The
    // extremes of qint64 must give the same answers as their nearest ordinary starts.
    QTest::newRow("size") << qint64(10) << qint64(-1) << qint64(6);
    QTest::newRow("past the end") << qint64(11) << qint64(-1) << qint64(6);
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << qint64(-1) << qint64(6);
}

void TestEditorEdges::searchFromAnyStart()
{
    QFETCH(qint64, from);
    QFETCH(qint64, forward);
    QFETCH(qint64, backward);
    m_editor->setData(QByteArray("..ab..ab.."));
    QCOMPARE(m_editor->indexOf("ab", from), forward);
    QCOMPARE(m_editor->lastIndexOf("ab", from), backward);
}

void TestEditorEdges::addressWidthIsBounded_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("applied");
    // Requests below 1 become 1. Both 16 and INT_MAX come back as MaxAddressWidth.
    QTest::newRow("INT_MIN") << INT_MIN << 1;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("6") << 6 << 6;
    QTest::newRow("16") << 16 << QHexEdit::MaxAddressWidth;
    QTest::newRow("INT_MAX") << INT_MAX << QHexEdit::MaxAddressWidth;
}

void TestEditorEdges::addressWidthIsBounded()
{
    QFETCH(int, requested);
    QFETCH(int, applied);
    m_editor->setData(QByteArray(20, 'a'));
    m_editor->setAddressWidth(requested);
    QCOMPARE(m_editor->addressWidth(), applied);
    // The first space ends the first row's address, so its index is the width in use: the applied
    // width, but at least the two digits that the row starting at 0x10 of 20 bytes needs.
    const QString dump = m_editor->toReadableString();
    QCOMPARE(dump.indexOf(QLatin1Char(' ')), std::max(applied, 2)); // 20 bytes need two digits
}

void TestEditorEdges::newDataIsUnmodified()
{
    const QString file = writeFile("a.bin", "abc");
    QFile missing(m_dir.filePath("missing"));
    QFile existing(file);
    // The three ways of loading are bytes, a readable file and a file that cannot be opened. Even
    // the failed load must leave the document unmodified.
    const std::function<void()> loads[] = {
        [&] { m_editor->setData(QByteArray("xyz")); },
        [&] { QVERIFY(m_editor->setData(existing)); },
        [&] { QVERIFY(!m_editor->setData(missing)); },
    };
    for (const auto &load : loads) {
        // Fresh data followed by an explicit flag makes each round start modified, whatever the
        // previous load left behind.
        m_editor->setData(QByteArray("old"));
        m_editor->setModified(true);
        QVERIFY(m_editor->isModified());
        load();
        QVERIFY(!m_editor->isModified());
    }
}

void TestEditorEdges::dataOfOversizeDocumentFailsVisibly()
{
    const QString path = m_dir.filePath("big.bin");
    // One thousand bytes more than a single array may hold. resize extends the file past the four
    // written bytes; where that fails, the test is skipped.
    const qint64 size = QHexEdit::MaxDataSize + 1000;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("head");
        if (!file.resize(size))
            QSKIP("no sparse files here");
    }
    QFile file(path);
    // Loading succeeds and reports the full size, even though no single array could hold the
    // content.
    QVERIFY(m_editor->setData(file));
    QCOMPARE(m_editor->size(), size);
    QVERIFY(m_editor->data().isEmpty()); // documented: no silently truncated copy
    // Length -1 asks for everything from 0, which is too much as well, so it also comes back
    // empty; a bounded read of four bytes still works.
    QVERIFY(m_editor->dataAt(0, -1).isEmpty());
    QCOMPARE(m_editor->dataAt(0, 4), QByteArray("head"));
}

void TestEditorEdges::streamedDumpEqualsTheText_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<qint64>("count");
    // With nothing to dump, writeReadable must still succeed and write the empty text.
    QTest::newRow("empty") << 0 << qint64(0) << qint64(0);
    QTest::newRow("one short row") << 5 << qint64(0) << qint64(5);
    QTest::newRow("across blocks") << 200000 << qint64(0) << qint64(200000);
    // Neither 37 nor 37 + 70001 is a multiple of 16, so the part starts and ends in the middle of
    // a row.
    QTest::newRow("part, not row aligned") << 200000 << qint64(37) << qint64(70001);
}

void TestEditorEdges::streamedDumpEqualsTheText()
{
    QFETCH(int, size);
    QFETCH(qint64, pos);
    QFETCH(qint64, count);
    const QByteArray bytes = TestSupport::randomBytes(size, 3);
    m_editor->setData(bytes);
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(m_editor->writeReadable(out, pos, count));
    // The expected text numbers the part's rows from 0 but is given the whole document's size, so
    // its address width follows the document.
    QCOMPARE(out.data(),
             QHexEdit::toReadable(bytes.mid(int(pos), int(count)), size, m_editor->addressWidth())
                 .toLatin1());
}

void TestEditorEdges::fifoIsRefusedWithoutBlocking()
{
    const QString path = m_dir.filePath("fifo");
    // Opening a FIFO for reading waits until some writer opens it, so this passes only if setData
    // returns without waiting for one.
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    m_editor->setData(QByteArray("kept"));
    QFile fifo(path);
    QVERIFY(!m_editor->setData(fifo)); // returns at once: nobody writes into the FIFO
    // The failed load empties the document, dropping "kept", and records no source file.
    QCOMPARE(m_editor->size(), qint64(0));
    QVERIFY(m_editor->sourceFileName().isEmpty());
}

void TestEditorEdges::changedSourceIsReportedAndNotWritten()
{
    const QByteArray original = TestSupport::randomBytes(10000, 5);
    const QString path = writeFile("source.bin", original);
    QFile file(path);
    QVERIFY(m_editor->setData(file));
    QCOMPARE(m_editor->sourceFileName(), path);
    QVERIFY(m_editor->isSourceTrusted());
    // The spy is attached only after loading, so it sees only changes made from here on.
    QSignalSpy changed(m_editor.data(), &QHexEdit::sourceFileChanged);

    QVERIFY(file.open(QIODevice::ReadWrite));
    // Reopening the same QFile and cutting it from 10000 bytes to 10 changes the source behind the
    // editor's back.
    QVERIFY(file.resize(10));
    file.close();
    // The change is reported by signal, so the test waits up to 5000 ms for it.
    QVERIFY(changed.wait(5000));
    QVERIFY(!m_editor->isSourceTrusted());

    QFile target(m_dir.filePath("target.bin"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("untouched");
    target.close();
    // With an untrusted source the write fails before touching the target: the file still reads
    // "untouched", so it was not even emptied.
    QVERIFY(!m_editor->write(target));
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("untouched"));
    target.close();
    QBuffer dump;
    QVERIFY(dump.open(QIODevice::WriteOnly));
    // The readable dump is refused as well and leaves the buffer empty.
    QVERIFY(!m_editor->writeReadable(dump, 0, 100));
    QVERIFY(dump.data().isEmpty());

    // Loading again trusts the file as it is now.
    QVERIFY(m_editor->setData(file));
    QVERIFY(m_editor->isSourceTrusted());
    // Only the first 10 bytes survived the cut, so the reloaded document holds just those.
    QCOMPARE(m_editor->data(), original.left(10));
}

void TestEditorEdges::ownSaveInPlaceReadsTheSavedContent()
{
    const QByteArray original = TestSupport::randomBytes(5000, 9);
    const QString path = writeFile("inplace.bin", original);
    QFile file(path);
    QVERIFY(m_editor->setData(file));
    // The insertion makes the document 5003 bytes long, different from the file on disk.
    m_editor->insert(0, QByteArray("new"));
    const QByteArray document = m_editor->data();

    // What a save in place does: the content goes elsewhere first, then over the old bytes.
    QFile copy(m_dir.filePath("copy.bin"));
    QVERIFY(m_editor->write(copy));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QByteArray saved = copy.readAll();
    QCOMPARE(saved, document);
    QFile over(path);
    // Opening with ReadWrite does not truncate; the 5003 saved bytes cover all 5000 old ones, so
    // the file ends up equal to the document.
    QVERIFY(over.open(QIODevice::ReadWrite));
    QCOMPARE(over.write(saved), qint64(saved.size()));
    over.close();
    // Tells the editor that the write to path was its own, so it takes the file's new content as
    // its trusted source instead of reporting a change.
    m_editor->sourceSaved(path);

    QVERIFY(m_editor->isSourceTrusted());
    QVERIFY(!m_editor->isModified());
    QCOMPARE(m_editor->data(), document);
    // Attached after sourceSaved; the check is that no signal arrives within a 300 ms wait.
    QSignalSpy changed(m_editor.data(), &QHexEdit::sourceFileChanged);
    QVERIFY(!changed.wait(300)); // our own write is no change
}

CHIPQUILL_TEST_MAIN(TestEditorEdges)
#include "tst_editoredges.moc"
