// Opening, dropping and saving image files: the chip type picked from the size, the title,
// the messages, and saves that never lose the old file.
#include "modalanswerer.h"
#include "testsupport.h"

#include "app/mainwindow.h"
#include "qhexedit.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QUrl>

class TestDocumentFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CHIPQUILL_INIT_APP_RESOURCES(); }
    void init();
    void cleanup();

    void loadPicksChipFromSize_data();
    void loadPicksChipFromSize();
    void loadKeepsPreviousChipForOtherSizes();
    void loadFailureWarnsAndKeepsTitle();
    void openingReplacesEditsWithoutAsking();
    void dropLoadsFirstUrlOnly();
    void dropOfNonLocalUrlWarns();
    void dragEnterNeedsUrls();

    void saveToNewNameLeavesNoTemporary();
    void modifiedMarkerFollowsTheSavedState();
    void saveOverLoadedFileAfterInsertAndDelete();
    void saveKeepsPermissionsOfTarget();
    void saveReplacesStaleTemporarySymlinkNotItsTarget();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveUntitledAsksForName();
    void cancelledSaveAsChangesNothing();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &fileName);
    QString label(const char *name) const
    {
        return m_window->findChild<QLabel *>(QLatin1String(name))->text();
    }
    QString titleShown() const
    {
        return m_window->windowTitle().replace(QStringLiteral("[*]"),
                                               m_window->isWindowModified() ? "*" : "");
    }

    QTemporaryDir m_dir;
    QPointer<MainWindow> m_window;
};

void TestDocumentFiles::init()
{
    TestSupport::clearSettings();
    buf = QByteArray(0x10000, char(0xFF));
    chipname.clear();
    chipsize = 0;
    m_window = new MainWindow;
}

void TestDocumentFiles::cleanup()
{
    delete m_window;
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

QString TestDocumentFiles::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot prepare %s", qPrintable(name));
    return f.fileName();
}

QByteArray TestDocumentFiles::readFile(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

static QByteArray pattern(int size)
{
    QByteArray bytes(size, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

void TestDocumentFiles::loadPicksChipFromSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("chip");
    QTest::newRow("24c01") << 128 << "24c01";
    QTest::newRow("24c02") << 256 << "24c02";
    QTest::newRow("24c16") << 2048 << "24c16";
    QTest::newRow("24c512") << 65536 << "24c512";
}

void TestDocumentFiles::loadPicksChipFromSize()
{
    QFETCH(int, size);
    QFETCH(QString, chip);
    const QByteArray bytes = pattern(size);
    const QString fileName = writeFile("dump.bin", bytes);

    ModalCloser closer;
    m_window->loadFile(fileName);

    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes.at(0).title, QStringLiteral("Title"));
    QCOMPARE(closer.boxes.at(0).text, chip);
    QCOMPARE(chipname, chip);
    QCOMPARE(chipsize, uint32_t(size));
    QCOMPARE(label("lbChipType"), chip);
    QCOMPARE(label("lbSize"), QString::number(size));
    QCOMPARE(buf.size(), size);
    QCOMPARE(m_window->editor()->data(), bytes); // the file, not an erased chip
    QCOMPARE(titleShown(), QStringLiteral("dump.bin - QHexEdit"));
    QCOMPARE(m_window->windowFilePath(),
             QFileInfo(fileName).canonicalFilePath() + QStringLiteral(" - QHexEdit"));
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("File loaded"));
}

void TestDocumentFiles::loadKeepsPreviousChipForOtherSizes()
{
    struct Case
    {
        const char *name;
        int size;
    };
    // Fresh start: no chip taken yet, so the box and the chip label are empty.
    {
        ModalCloser closer;
        m_window->loadFile(writeFile("odd.bin", pattern(1000)));
        QCOMPARE(closer.texts(), QStringList({""}));
        QCOMPARE(label("lbChipType"), QString());
        QCOMPARE(m_window->editor()->size(), 1000);
    }
    // After a 24c02 image, sizes of no selectable chip keep 24c02.
    {
        ModalCloser closer;
        m_window->loadFile(writeFile("two.bin", pattern(256)));
    }
    for (const Case &c :
         {Case{"1000 bytes", 1000}, Case{"24c1024 size", 131072}, Case{"empty", 0}}) {
        ModalCloser closer;
        const QByteArray bytes = pattern(c.size);
        m_window->loadFile(writeFile(QString::fromLatin1(c.name), bytes));
        QCOMPARE(closer.texts(), QStringList({"24c02"}));
        QCOMPARE(chipname, QStringLiteral("24c02"));
        QCOMPARE(chipsize, 256u);
        QCOMPARE(label("lbChipType"), QStringLiteral("24c02"));
        QCOMPARE(m_window->editor()->data(), bytes);
        QCOMPARE(titleShown(), QString::fromLatin1(c.name) + QStringLiteral(" - QHexEdit"));
    }
}

void TestDocumentFiles::loadFailureWarnsAndKeepsTitle()
{
    {
        ModalCloser closer;
        m_window->loadFile(writeFile("good.bin", pattern(256)));
    }
    const QString missing = path("missing %2.bin"); // a %2 in the name must stay as it is
    ModalCloser closer;
    m_window->loadFile(missing);

    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes.at(0).title, QStringLiteral("QHexEdit"));
    QCOMPARE(closer.boxes.at(0).icon, QMessageBox::Warning);
    QCOMPARE(closer.boxes.at(0).text,
             QStringLiteral("Cannot read file %1:\nNo such file or directory.").arg(missing));
    QCOMPARE(titleShown(), QStringLiteral("good.bin - QHexEdit"));
    QCOMPARE(m_window->editor()->data(), pattern(256)); // a failed load changes nothing
    QCOMPARE(label("lbChipType"), QStringLiteral("24c02"));
}

void TestDocumentFiles::openingReplacesEditsWithoutAsking()
{
    ModalCloser closer;
    m_window->loadFile(writeFile("a.bin", pattern(128)));
    m_window->editor()->replace(0, 1, QByteArray("Z"));
    QVERIFY(m_window->isWindowModified());

    m_window->loadFile(writeFile("b.bin", QByteArray(256, 'b')));
    QCOMPARE(closer.texts(), QStringList({"24c01", "24c02"})); // only the two "Title" boxes
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(m_window->editor()->data(), QByteArray(256, 'b'));
    QCOMPARE(titleShown(), QStringLiteral("b.bin - QHexEdit"));
}

// A drop reaches only the widget that accepted the drag's entry, as in a real drag.
static bool sendDrop(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void TestDocumentFiles::dropLoadsFirstUrlOnly()
{
    const QString first = writeFile("first.bin", pattern(512));
    const QString second = writeFile("second.bin", pattern(256));
    ModalCloser closer;
    QVERIFY(sendDrop(m_window, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QCOMPARE(closer.texts(), QStringList({"24c04"}));
    QCOMPARE(m_window->editor()->data(), pattern(512));
    QCOMPARE(titleShown(), QStringLiteral("first.bin - QHexEdit"));
}

void TestDocumentFiles::dropOfNonLocalUrlWarns()
{
    ModalCloser closer;
    sendDrop(m_window, {QUrl("https://example.com/image.bin")});
    QCOMPARE(closer.boxes.size(), 1);
    QVERIFY(closer.boxes.at(0).text.startsWith(QStringLiteral("Cannot read file :\n")));
    QCOMPARE(titleShown(), QStringLiteral("QHexEdit"));
}

void TestDocumentFiles::dragEnterNeedsUrls()
{
    QMimeData withUrl;
    withUrl.setUrls({QUrl("https://example.com/x")});
    QMimeData textOnly;
    textOnly.setText("hello");
    for (QMimeData *mime : {&withUrl, &textOnly}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(m_window, &enter);
        QCOMPARE(enter.isAccepted(), mime->hasUrls());
    }
}

void TestDocumentFiles::saveToNewNameLeavesNoTemporary()
{
    m_window->editor()->replace(0, 2, QByteArray("AB"));
    const QString target = path("new.bin");
    ModalCloser closer;
    QVERIFY(m_window->saveFile(target));

    QVERIFY(closer.boxes.isEmpty());
    QCOMPARE(readFile(target), QByteArray("AB") + QByteArray(0x10000 - 2, char(0xFF)));
    QVERIFY(!QFile::exists(target + ".~tmp"));
    QCOMPARE(titleShown(), QStringLiteral("new.bin - QHexEdit"));
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("File saved"));
}

// After a save the marker tells whether the document differs from the file: undoing the
// saved edit is a change, redoing it is not.
void TestDocumentFiles::modifiedMarkerFollowsTheSavedState()
{
    QHexEdit *editor = m_window->editor();
    editor->replace(0, 1, QByteArray("A"));
    QVERIFY(m_window->saveFile(path("saved.bin")));
    QVERIFY(!m_window->isWindowModified());

    editor->undo();
    QVERIFY(m_window->isWindowModified());
    editor->redo();
    QVERIFY(!m_window->isWindowModified());
}

// The editor reads unchanged bytes from the file being replaced; after inserts and deletes
// those bytes sit at other offsets, so a second save from a wrongly re-read source would
// come out shifted.
void TestDocumentFiles::saveOverLoadedFileAfterInsertAndDelete()
{
    const QByteArray original = pattern(4096);
    const QString fileName = writeFile("image.bin", original);
    {
        ModalCloser closer;
        m_window->loadFile(fileName);
    }
    QHexEdit *editor = m_window->editor();
    editor->insert(0, QByteArray("HEAD"));
    editor->remove(2000, 10);
    QByteArray expected = QByteArray("HEAD") + original;
    expected.remove(2000, 10);
    QCOMPARE(editor->data(), expected);

    QVERIFY(m_window->saveFile(fileName));
    QCOMPARE(readFile(fileName), expected);
    QCOMPARE(editor->data(), expected);

    editor->insert(10, QByteArray("mid"));
    expected.insert(10, QByteArray("mid"));
    QVERIFY(m_window->saveFile(fileName));
    QCOMPARE(readFile(fileName), expected);

    ModalCloser closer;
    m_window->loadFile(fileName);
    QCOMPARE(m_window->editor()->data(), expected);
}

void TestDocumentFiles::saveKeepsPermissionsOfTarget()
{
    const QString target = writeFile("private.bin", pattern(128));
    const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(QFile::setPermissions(target, perms));
    QVERIFY(m_window->saveFile(target));
    constexpr QFile::Permissions ownerGroupOther(0x7077); // the user bits repeat the owner's
    QCOMPARE(QFile::permissions(target) & ownerGroupOther, perms);
}

void TestDocumentFiles::saveReplacesStaleTemporarySymlinkNotItsTarget()
{
    const QString victim = writeFile("victim.bin", QByteArray("keep me"));
    const QString target = path("out.bin");
    QVERIFY(QFile::link(victim, target + ".~tmp"));
    QVERIFY(m_window->saveFile(target));
    QCOMPARE(readFile(victim), QByteArray("keep me"));
    QCOMPARE(readFile(target), QByteArray(0x10000, char(0xFF)));
    QVERIFY(!QFileInfo(target).isSymLink());
}

void TestDocumentFiles::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("temporary name taken by a directory") << "tmpdir";
    QTest::newRow("target is a directory") << "targetdir";
    QTest::newRow("directory does not exist") << "nodir";
    QTest::newRow("disk full while writing") << "full";
}

void TestDocumentFiles::failedSaveKeepsOldFile()
{
    QFETCH(QString, how);
    const QByteArray old = pattern(256);
    QString target = writeFile("old.bin", old);
    {
        ModalCloser closer;
        m_window->loadFile(target);
    }
    m_window->editor()->replace(0, 1, QByteArray("!"));
    const QString titleBefore = titleShown();

    qint64 sizeLimit = -1;
    if (how == "tmpdir") {
        QVERIFY(QDir().mkdir(target + ".~tmp"));
    } else if (how == "targetdir") {
        target = path("folder");
        QVERIFY(QDir().mkpath(target + "/inside"));
    } else if (how == "nodir") {
        target = path("no/such/dir/x.bin");
    } else {
        sizeLimit = 1000; // writes beyond fail with EFBIG, as on a full disk
        m_window->editor()->insert(0, QByteArray(4000, 'x'));
    }

    ModalCloser closer;
    bool saved = false;
    {
        TestSupport::FileSizeLimit limit(sizeLimit);
        saved = m_window->saveFile(target);
    }

    QVERIFY(!saved);
    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes.at(0).title, QStringLiteral("QHexEdit"));
    QCOMPARE(closer.boxes.at(0).text, QStringLiteral("Cannot write file %1.").arg(target));
    QCOMPARE(readFile(path("old.bin")), old);
    if (how == "targetdir")
        QVERIFY(QFileInfo(target + "/inside").isDir());
    if (how == "tmpdir")
        QVERIFY(QFileInfo(target + ".~tmp").isDir()); // not ours to remove
    else
        QVERIFY(!QFileInfo::exists(target + ".~tmp"));
    QCOMPARE(titleShown(), titleBefore);
    QVERIFY(m_window->isWindowModified());
}

void TestDocumentFiles::saveUntitledAsksForName()
{
    const QString target = path("chosen.bin");
    ModalCloser closer(target);
    bool saved = false;
    QVERIFY(QMetaObject::invokeMethod(m_window, "save", Q_RETURN_ARG(bool, saved)));
    QVERIFY(saved);
    QCOMPARE(closer.fileDialogs, 1);
    QCOMPARE(closer.fileDialogCaption, QStringLiteral("Save As"));
    QCOMPARE(readFile(target), QByteArray(0x10000, char(0xFF)));

    // Now tied to the file: Save writes back without asking.
    m_window->editor()->replace(1, 1, QByteArray("S"));
    QVERIFY(QMetaObject::invokeMethod(m_window, "save", Q_RETURN_ARG(bool, saved)));
    QVERIFY(saved);
    QCOMPARE(closer.fileDialogs, 1);
    QCOMPARE(readFile(target).mid(0, 3), QByteArray("\xff"
                                                    "S"
                                                    "\xff"));
}

void TestDocumentFiles::cancelledSaveAsChangesNothing()
{
    m_window->editor()->replace(0, 1, QByteArray("q"));
    ModalCloser closer; // cancels the file dialog
    bool saved = true;
    QVERIFY(QMetaObject::invokeMethod(m_window, "saveAs", Q_RETURN_ARG(bool, saved)));
    QVERIFY(!saved);
    QCOMPARE(closer.fileDialogs, 1);
    QVERIFY(closer.boxes.isEmpty());
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(titleShown(), QStringLiteral("QHexEdit*"));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

CHIPQUILL_TEST_MAIN(TestDocumentFiles)
#include "tst_documentfiles.moc"
