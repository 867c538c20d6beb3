// Files that are not what a document expects, and files that change while they are open:
// each gets a clear message, the old data stay intact and the program keeps working.
#include "modalanswerer.h"
#include "testsupport.h"

#include "app/mainwindow.h"
#include "files/imageformats.h"
#include "programmer/chipsizes.h"
#include "qhexedit.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CHIPQUILL_INIT_APP_RESOURCES(); }
    void init();
    void cleanup();

    void unusableFilesChangeNothing_data();
    void unusableFilesChangeNothing();
    void sourceChangedUnderneath_data();
    void sourceChangedUnderneath();
    void ownSavesAreNoChange();
    void saveKeepsWhatMakesTheFileTheUsers_data();
    void saveKeepsWhatMakesTheFileTheUsers();
    void hostileImageFilesEveryReader_data();
    void hostileImageFilesEveryReader();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &fileName);
    void loadEdited(const QString &fileName);
    QString titleShown() const
    {
        return m_window->windowTitle().replace(QStringLiteral("[*]"),
                                               m_window->isWindowModified() ? "*" : "");
    }
    QDockWidget *bar() const
    {
        return TestSupport::child<QDockWidget>(m_window, "sourceChangedBar");
    }

    QTemporaryDir m_dir;
    QPointer<MainWindow> m_window;
    QByteArray m_original;
    QByteArray m_edited;
};

void TestHostileFiles::init()
{
    TestSupport::clearSettings();
    buf = QByteArray(0x10000, char(0xFF));
    chipname.clear();
    chipsize = 0;
    m_window = new MainWindow;
    m_original = TestSupport::randomBytes(4096, 7);
    m_edited = m_original;
    m_edited[10] = '!';
}

void TestHostileFiles::cleanup()
{
    delete m_window;
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

QString TestHostileFiles::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot prepare %s", qPrintable(name));
    return f.fileName();
}

QByteArray TestHostileFiles::readFile(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A loaded file with one unsaved edit.
void TestHostileFiles::loadEdited(const QString &fileName)
{
    ModalCloser closer;
    m_window->loadFile(fileName);
    m_window->editor()->replace(10, 1, QByteArray("!"));
}

void TestHostileFiles::unusableFilesChangeNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file";
    QTest::newRow("socket") << "socket"
                            << "Not a regular file";
    QTest::newRow("device") << "device"
                            << "Not a regular file";
    QTest::newRow("directory") << "directory"
                               << "Not a regular file";
    QTest::newRow("kernel file without size") << "kernel"
                                              << "The file does not report its size";
    QTest::newRow("unreadable") << "unreadable"
                                << "Permission denied";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
}

void TestHostileFiles::unusableFilesChangeNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    loadEdited(writeFile("good.bin", m_original));
    const QString title = titleShown();

    QString target = path(kind);
    int socketFd = -1;
    if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0666) == 0);
    } else if (kind == "socket") {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(target).constData(), sizeof(address.sun_path));
        QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    } else if (kind == "device") {
        target = "/dev/zero";
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(target));
    } else if (kind == "kernel") {
        target = "/proc/cpuinfo";
    } else if (kind == "unreadable") {
        writeFile(kind, QByteArray(256, 'u'));
        QVERIFY(QFile::setPermissions(target, QFile::WriteOwner));
        // Only the file's own mode may stand in the way.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) |
                                                        QFile::ExeOther | QFile::ReadOther));
    }

    auto check = [&] {
        ModalCloser closer;
        m_window->loadFile(target);
        QCOMPARE(closer.boxes.size(), 1);
        QCOMPARE(closer.boxes.at(0).title, QStringLiteral("QHexEdit"));
        QCOMPARE(closer.boxes.at(0).text,
                 QStringLiteral("Cannot read file %1:\n%2.").arg(target, reason));
        // Document, history, file name and title are as before.
        QHexEdit *editor = m_window->editor();
        QCOMPARE(editor->data(), m_edited);
        QCOMPARE(titleShown(), title);
        QVERIFY(m_window->isWindowModified());
        editor->undo();
        QCOMPARE(editor->data(), m_original);
        editor->redo();
    };
    if (kind == "unreadable")
        QVERIFY(TestSupport::runAsOrdinaryUser(check));
    else
        check();
    if (socketFd >= 0)
        ::close(socketFd);

    // Still working: Save writes the kept document back to the file it came from.
    if (kind != "unreadable") {
        QVERIFY(m_window->saveFile(path("good.bin")));
        QCOMPARE(readFile(path("good.bin")), m_edited);
    }
}

void TestHostileFiles::sourceChangedUnderneath_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("trusted"); // the loaded bytes are still readable
    QTest::newRow("truncated") << "truncate" << false;
    QTest::newRow("rewritten in place, same size") << "rewrite" << false;
    QTest::newRow("appended to") << "append" << false;
    QTest::newRow("replaced by a rename") << "rename" << true;
    QTest::newRow("removed") << "remove" << true;
}

void TestHostileFiles::sourceChangedUnderneath()
{
    QFETCH(QString, change);
    QFETCH(bool, trusted);
    const QString fileName = writeFile("image.bin", m_original);
    loadEdited(fileName);
    QVERIFY(!bar()->isVisible());
    m_window->show();

    QByteArray onDisk;
    if (change == "truncate") {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(100));
        onDisk = m_original.left(100);
    } else if (change == "rewrite") {
        onDisk = TestSupport::randomBytes(m_original.size(), 99);
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(onDisk), qint64(onDisk.size()));
    } else if (change == "append") {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::Append));
        f.write("more");
        onDisk = m_original + "more";
    } else if (change == "rename") {
        onDisk = QByteArray(4096, 'n');
        writeFile("other.bin", onDisk);
        QVERIFY(::rename(QFile::encodeName(path("other.bin")).constData(),
                         QFile::encodeName(fileName).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(fileName));
    }

    // Told at once, without a box.
    QTRY_VERIFY(bar()->isVisible());
    const QString barText = TestSupport::child<QLabel>(m_window, "lbSourceChanged")->text();
    QVERIFY2(barText.startsWith("image.bin was changed by another program."), qPrintable(barText));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    std::optional<ModalCloser> closer(std::in_place);
    const bool saved = m_window->saveFile(fileName);
    const bool exported = m_window->saveReadableFile(path("dump.txt"), false);
    QCOMPARE(saved, trusted);
    QCOMPARE(exported, trusted);
    if (trusted) {
        // The loaded bytes plus the edit: never zeros, never the other program's bytes.
        QCOMPARE(readFile(fileName), m_edited);
        QVERIFY(m_window->checkSourceForChipWrite());
        QVERIFY(closer->boxes.isEmpty());
        return;
    }
    QCOMPARE(closer->boxes.size(), 2);
    const QString refusal = QStringLiteral(
        "Cannot write file %1:\nThe document's file %2 was changed by another program, so its "
        "unchanged bytes are no longer known. Reload it first.");
    QCOMPARE(closer->boxes.at(0).text, refusal.arg(fileName, fileName));
    QCOMPARE(closer->boxes.at(1).text, refusal.arg(path("dump.txt"), fileName));
    QCOMPARE(readFile(fileName), onDisk); // the target is left alone
    QVERIFY(!m_window->checkSourceForChipWrite());
    QCOMPARE(closer->boxes.size(), 3);
    QCOMPARE(closer->boxes.at(2).text,
             QStringLiteral("Cannot write to the chip:\nThe document's file %1 was changed by "
                            "another program, so its unchanged bytes are no longer known. Reload "
                            "it first.")
                 .arg(fileName));
    // The window's Write refuses the same way before it opens the adapter.
    QCOMPARE(m_window->writeActBt(), -1);
    QCOMPARE(closer->boxes.size(), 4);
    QCOMPARE(closer->boxes.at(3).text, closer->boxes.at(2).text);
    QVERIFY(!QFile::exists(path("dump.txt")));
    QVERIFY(!QFile::exists(fileName + ".~tmp"));

    // Reload asks first, since the edits go with it; Cancel keeps them.
    closer.reset();
    ModalAnswerer ask(
        {ModalAnswerer::press(QMessageBox::Cancel), ModalAnswerer::press(QMessageBox::Discard)});
    m_window->findChild<QAction *>("reloadAct")->trigger();
    QCOMPARE(ask.boxes.size(), 1);
    QCOMPARE(ask.boxes.at(0).text,
             QStringLiteral("image.bin has unsaved changes.\nReloading the file loses them."));
    QVERIFY(m_window->editor()->isModified());
    QVERIFY(bar()->isVisible());
    // Reload takes the file as it is now and ends the warning.
    m_window->findChild<QAction *>("reloadAct")->trigger();
    // The question again, answered this time, then the box every load shows with the type.
    QCOMPARE(ask.boxes.size(), 3);
    QCOMPARE(ask.boxes.at(1).text, ask.boxes.at(0).text);
    QCOMPARE(m_window->editor()->data(), onDisk);
    QVERIFY(!bar()->isVisible());
    QVERIFY(m_window->editor()->isSourceTrusted());
    QVERIFY(m_window->saveFile(fileName));
    QCOMPARE(readFile(fileName), onDisk);
}

// Saving over the loaded file replaces it by a new one: that is the program's own doing.
void TestHostileFiles::ownSavesAreNoChange()
{
    const QString fileName = writeFile("image.bin", m_original);
    loadEdited(fileName);
    QSignalSpy changed(m_window->editor(), &QHexEdit::sourceFileChanged);
    QVERIFY(m_window->saveFile(fileName));
    m_window->editor()->replace(20, 1, QByteArray("?"));
    QVERIFY(m_window->saveFile(fileName));
    QVERIFY(!changed.wait(300));
    QVERIFY(!bar()->isVisible());
    QVERIFY(m_window->editor()->isSourceTrusted());
    QByteArray expected = m_edited;
    expected[20] = '?';
    QCOMPARE(readFile(fileName), expected);
}

void TestHostileFiles::saveKeepsWhatMakesTheFileTheUsers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("hard link") << "hardlink";
    QTest::newRow("owned by another user") << "owner";
    QTest::newRow("another user's file saved by an ordinary user") << "shared";
}

void TestHostileFiles::saveKeepsWhatMakesTheFileTheUsers()
{
    QFETCH(QString, kind);
    const QString real = writeFile("real.bin", m_original);
    QString target = real;
    struct stat before
    {};
    if (kind == "symlink") {
        target = path("link.bin");
        QVERIFY(QFile::link(real, target));
    } else if (kind == "hardlink") {
        target = path("second.bin");
        QVERIFY(::link(QFile::encodeName(real).constData(),
                       QFile::encodeName(target).constData()) == 0);
    } else if (kind == "owner") {
        if (!TestSupport::isRoot())
            QSKIP("giving a file to another user needs root");
        QVERIFY(::chown(QFile::encodeName(real).constData(), TestSupport::ordinaryUserId,
                        TestSupport::ordinaryUserId) == 0);
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    } else {
        if (!TestSupport::isRoot())
            QSKIP("a file of another user needs root to prepare");
        // root's file, writable by all, in a directory all may write: the ordinary user
        // cannot give a new file root's name as owner, so the old file is written in place.
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777) == 0);
    }
    QVERIFY(::stat(QFile::encodeName(real).constData(), &before) == 0);

    const auto save = [&] {
        loadEdited(target);
        QVERIFY(m_window->saveFile(target));
        QCOMPARE(readFile(real), m_edited);
        QVERIFY(!m_window->isWindowModified());
    };
    if (kind == "shared")
        QVERIFY(TestSupport::runAsOrdinaryUser(save));
    else
        save();
    if (QTest::currentTestFailed())
        return;

    struct stat after
    {};
    QVERIFY(::stat(QFile::encodeName(real).constData(), &after) == 0);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
    if (kind == "shared") {
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(!QFile::exists(real + ".~tmp"));
        return;
    }
    QCOMPARE(after.st_gid, before.st_gid);
    if (kind == "symlink")
        QVERIFY(QFileInfo(target).isSymLink());
    if (kind == "hardlink") {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(readFile(target), m_edited);
    }

    // The document reads from the saved content: a further edit saves correctly.
    QCOMPARE(m_window->editor()->data(), m_edited);
    m_window->editor()->insert(0, QByteArray("++"));
    QVERIFY(m_window->saveFile(target));
    QCOMPARE(readFile(real), QByteArray("++") + m_edited);
    QVERIFY(!QFile::exists(real + ".~tmp"));
}

// Image files built to cost memory or to slip through: Open, Compare Document with File and
// the chip's Compare with File (EEPROM and flash) refuse each the same way, naming the line,
// before anything is allocated for the far addresses; the document stays as it was.
void TestHostileFiles::hostileImageFilesEveryReader_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error"); // %1: the bytes the reader takes

    const QByteArray good = ImageFormats::writeIntelHex(TestSupport::randomBytes(32, 8));
    const QByteArray srec = ImageFormats::writeSRecord(TestSupport::randomBytes(32, 9));
    struct File
    {
        const char *what;
        const char *name;
        QByteArray content;
        QString error;
    };
    const File files[] = {
        {"04 record near 2 GiB", "far.hex",
         ":020000047FFF7C\n:10FFF000000102030405060708090A0B0C0D0E0F89\n:00000001FF\n",
         "Line 2: the bytes at 0x7FFFFFF0-0x7FFFFFFF lie beyond the %1 bytes the image can "
         "hold."},
        {"S3 at 256 MiB", "far.s37",
         "S31510000000000102030405060708090A0B0C0D0E0F62\nS70500000000FA\n",
         "Line 1: the bytes at 0x10000000-0x1000000F lie beyond the %1 bytes the image can "
         "hold."},
        {"overlap", "twice.hex", good.left(good.indexOf('\n') + 1) + good,
         "Line 2: the bytes at 0x0000-0x000F overlap an earlier record."},
        {"broken first line", "flash.hex", QByteArray(good).replace(":10000000", ":10000100"),
         "Line 1: the checksum is "},
        {"S9 with data", "end.srec", QByteArray(srec).replace("S9030000FC", "S9050000AABB95"),
         "Line 4: an S9 record must hold no data bytes, this one holds 2."},
        {"01 with data", "end.hex", QByteArray(good).replace(":00000001FF", ":02000001ABCD85"),
         "Line 3: a type 01 record must hold 0 data bytes, this one holds 2."},
    };
    const QString readers[] = {"open", "compare document", "compare EEPROM", "compare flash"};
    for (const QString &reader : readers) {
        for (const File &file : files) {
            QTest::addRow("%s: %s", qPrintable(reader), file.what)
                << reader << file.name << file.content << file.error;
        }
    }
}

void TestHostileFiles::hostileImageFilesEveryReader()
{
    QFETCH(QString, reader);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    loadEdited(writeFile("good.bin", m_original)); // 4096 bytes: a 24c32
    const QString hostile = writeFile(name, content);
    qint64 limit = largestChipSize(); // of any family
    ModalCloser closer(hostile);
    if (reader == "open") {
        m_window->loadFile(hostile);
    } else if (reader == "compare document") {
        m_window->findChild<QAction *>("compareDocumentAct")->trigger();
    } else if (reader == "compare EEPROM") {
        limit = 4096;
        QCOMPARE(m_window->compareActBt(), -1);
    } else {
        m_window->setChipType("W25Q32");
        limit = 4 << 20;
        QCOMPARE(m_window->compareActBt(), -1);
    }
    QCOMPARE(closer.boxes.size(), 1);
    const QString text = closer.boxes.at(0).text;
    const QString expected = QStringLiteral("Cannot read file %1:\n").arg(hostile) +
                             (error.contains("%1") ? error.arg(limit) : error);
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    QCOMPARE(m_window->editor()->data(), m_edited);
    QCOMPARE(m_window->editor()->differenceRangeCount(), 0);
}

CHIPQUILL_TEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
