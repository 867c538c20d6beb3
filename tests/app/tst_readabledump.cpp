// Readable dumps written by the main window: whole document or selection, and the reports
// when the file cannot be written.
#include "modalanswerer.h"
#include "testsupport.h"

#include "app/mainwindow.h"
#include "qhexedit.h"

#include <QAction>
#include <QPointer>
#include <QStatusBar>

class TestReadableDump : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CHIPQUILL_INIT_APP_RESOURCES(); }
    void init();
    void cleanup();

    void wholeDocumentIncludesEdits();
    void erasedImagesFollowAddressWidth_data();
    void erasedImagesFollowAddressWidth();
    void selectionStartsAtAddressZero_data();
    void selectionStartsAtAddressZero();
    void exportLeavesDocumentState();
    void writeFailuresAreReported_data();
    void writeFailuresAreReported();
    void menuActionAsksForName();

private:
    QByteArray exportDump(bool selectionOnly, QList<SeenBox> *boxes = nullptr);

    QTemporaryDir m_dir;
    QPointer<MainWindow> m_window;
};

void TestReadableDump::init()
{
    TestSupport::clearSettings();
    buf = QByteArray(0x10000, char(0xFF));
    m_window = new MainWindow;
}

void TestReadableDump::cleanup()
{
    delete m_window;
}

QByteArray TestReadableDump::exportDump(bool selectionOnly, QList<SeenBox> *boxes)
{
    const QString fileName = m_dir.filePath("dump.txt");
    ModalCloser closer;
    if (!m_window->saveReadableFile(fileName, selectionOnly))
        return "<failed>";
    if (boxes)
        *boxes = closer.boxes;
    QFile f(fileName);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void TestReadableDump::wholeDocumentIncludesEdits()
{
    m_window->editor()->setData(QByteArray(20, 'A'));
    m_window->editor()->replace(17, 1, QByteArray("\xe9"));

    QList<SeenBox> boxes;
    const QByteArray dump = exportDump(false, &boxes);
    const QByteArray row0 =
        "0000  41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41  AAAAAAAAAAAAAAAA \n";
    const QByteArray row1 =
        "0010  41 e9 41 41" + QByteArray(36, ' ') + "  A.AA" + QByteArray(13, ' ') + "\n";
    QCOMPARE(dump, row0 + row1);
    QCOMPARE(row1.size(), 73);
    QVERIFY(boxes.isEmpty());
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("File saved"));
}

void TestReadableDump::erasedImagesFollowAddressWidth_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("configuredWidth");
    QTest::addColumn<QByteArray>("lastAddress");
    QTest::newRow("fresh start, 24c512") << 0x10000 << 4 << QByteArray("fff0");
    QTest::newRow("24c1024 needs five digits") << 0x20000 << 4 << QByteArray("1fff0");
    QTest::newRow("configured six digits") << 0x100 << 6 << QByteArray("0000f0");
}

// The configured address width travels from the settings through the editor into the dump.
void TestReadableDump::erasedImagesFollowAddressWidth()
{
    QFETCH(int, size);
    QFETCH(int, configuredWidth);
    QFETCH(QByteArray, lastAddress);
    QSettings().setValue("AddressAreaWidth", configuredWidth);
    QVERIFY(QMetaObject::invokeMethod(m_window, "optionsAccepted"));
    if (size != 0x10000)
        m_window->editor()->setData(QByteArray(size, char(0xFF)));

    const QByteArray dump = exportDump(false);
    const int lineLength = lastAddress.size() + 69;
    QCOMPARE(dump.size(), size / 16 * lineLength);
    QCOMPARE(dump.right(lineLength), lastAddress + "  " + QByteArray("ff ").repeated(15) + "ff  " +
                                         QByteArray(16, '.') + " \n");
}

void TestReadableDump::selectionStartsAtAddressZero_data()
{
    QTest::addColumn<qint64>("begin");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("three bytes at 0x25") << qint64(0x25) << qint64(0x28)
                                         << QByteArray("0000  25 26 27" + QByteArray(39, ' ') +
                                                       "  %&'" + QByteArray(14, ' ') + "\n");
    QTest::newRow("no selection") << qint64(0) << qint64(0) << QByteArray();
}

void TestReadableDump::selectionStartsAtAddressZero()
{
    QFETCH(qint64, begin);
    QFETCH(qint64, end);
    QFETCH(QByteArray, expected);
    QByteArray bytes(0x40, 0);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    QHexEdit *editor = m_window->editor();
    editor->setData(bytes);
    if (end > begin) {
        // Select as a user would: cursor to the first byte, Shift+Right over the others.
        editor->setCursorPosition(begin * 2);
        for (qint64 i = begin; i < end; ++i)
            QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(editor->selectionBegin(), begin);
        QCOMPARE(editor->selectionEnd(), end);
    }
    QList<SeenBox> boxes;
    QCOMPARE(exportDump(true, &boxes), expected);
    QVERIFY(boxes.isEmpty());
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("File saved"));
}

void TestReadableDump::exportLeavesDocumentState()
{
    m_window->editor()->replace(0, 1, QByteArray("m"));
    const QString title = m_window->windowTitle();
    QVERIFY(m_window->isWindowModified());
    exportDump(false);
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(m_window->windowTitle(), title);
}

void TestReadableDump::writeFailuresAreReported_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("cannot open") << m_dir.filePath("no/such/dir/dump.txt")
                                 << "No such file or directory" << false;
    // A device is never replaced by a regular file.
    QTest::newRow("device") << "/dev/full"
                            << "Not a regular file" << false;
    QTest::newRow("disk full") << m_dir.filePath("old-dump.txt") << "File too large" << true;
}

void TestReadableDump::writeFailuresAreReported()
{
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    QFETCH(bool, fullDisk);
    m_window->statusBar()->clearMessage();
    const QByteArray oldDump = "an old dump that must survive\n";
    if (fullDisk) {
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldDump);
    }

    ModalCloser closer;
    bool saved = false;
    {
        // Writes beyond this size fail with EFBIG, as on a full disk.
        TestSupport::FileSizeLimit limit(fullDisk ? 10000 : -1);
        saved = m_window->saveReadableFile(fileName, false);
    }
    QVERIFY(!saved);
    if (fullDisk) {
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), oldDump);
        QVERIFY(!QFile::exists(fileName + ".~tmp"));
    }
    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes.at(0).title, QStringLiteral("QHexEdit"));
    QCOMPARE(closer.boxes.at(0).icon, QMessageBox::Warning);
    QCOMPARE(closer.boxes.at(0).text,
             QStringLiteral("Cannot write file %1:\n%2.").arg(fileName, reason));
    QVERIFY(m_window->statusBar()->currentMessage() != QStringLiteral("File saved"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestReadableDump::menuActionAsksForName()
{
    const QString fileName = m_dir.filePath("from-menu.txt");
    {
        ModalCloser closer(fileName);
        m_window->findChild<QAction *>("saveReadable")->trigger();
        QCOMPARE(closer.fileDialogCaption, QStringLiteral("Save To Readable File"));
        QCOMPARE(QFileInfo(fileName).size(), 4096 * 73);
    }

    ModalCloser cancel;
    m_window->findChild<QAction *>("saveSelectionReadable")->trigger();
    QCOMPARE(cancel.fileDialogs, 1);
    QVERIFY(cancel.boxes.isEmpty());
}

CHIPQUILL_TEST_MAIN(TestReadableDump)
#include "tst_readabledump.moc"
