// Opening, dropping and saving image files: the chip type picked from the size, the title,
// the messages, and saves that never lose the old file.
#include "modalanswerer.h"
#include "testsupport.h"

#include "app/bookmarkactions.h"
#include "app/mainwindow.h"
#include "app/recentfiles.h"
#include "app/settingsvalues.h"
#include "app/startup.h"
#include "bookmarks.h"
#include "qhexedit.h"

#include <QAction>
#include <QMenu>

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

    void bookmarksComeBackWithTheirFile();
    void chipReadKeepsNoBookmarksUntilSaved();
    void recentFilesFollowOpenAndSave();
    void openFileAsksAndRefusesLikeOpen();
    void startArgumentsNameTheFile_data();
    void startArgumentsNameTheFile();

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

static QString canonical(const QString &fileName)
{
    return QFileInfo(fileName).canonicalFilePath();
}

void TestDocumentFiles::bookmarksComeBackWithTheirFile()
{
    const QString fileA = writeFile("a.bin", pattern(256));
    const QString fileB = writeFile("b.bin", pattern(256));
    ModalCloser closer;
    Bookmarks *bookmarks = m_window->editor()->bookmarks();
    m_window->loadFile(fileA);
    bookmarks->set(0x10, QStringLiteral("MAC, port 1"));
    bookmarks->set(0xf0);

    m_window->loadFile(fileB);
    QVERIFY(bookmarks->isEmpty());
    bookmarks->set(0x20, QStringLiteral("serial"));

    // Another start of the program, from the settings file.
    delete m_window;
    m_window = new MainWindow;
    bookmarks = m_window->editor()->bookmarks();
    m_window->loadFile(fileA);
    QCOMPARE(bookmarks->marks(),
             (QVector<Bookmarks::Mark>{{0x10, "MAC, port 1"}, {0xf0, QString()}}));
    // Removing the last one forgets the file.
    bookmarks->clear();
    QSettings settings;
    QVERIFY(readBookmarks(settings, canonical(fileA)).isEmpty());
    QCOMPARE(readBookmarks(settings, canonical(fileB)),
             (QVector<Bookmarks::Mark>{{0x20, "serial"}}));

    // Reloading the changed file brings its bookmarks back too.
    m_window->loadFile(fileB);
    QCOMPARE(bookmarks->count(), 1);
}

void TestDocumentFiles::chipReadKeepsNoBookmarksUntilSaved()
{
    const QString fileA = writeFile("a.bin", pattern(256));
    ModalCloser closer;
    m_window->loadFile(fileA);
    Bookmarks *bookmarks = m_window->editor()->bookmarks();
    bookmarks->set(0x10);

    // A chip read is a new document: the file's bookmarks stay stored, none are shown.
    m_window->editor()->setData(pattern(512));
    QVERIFY(bookmarks->isEmpty());
    bookmarks->set(0x1f0, QStringLiteral("MAC"));
    QSettings settings;
    QCOMPARE(readBookmarks(settings, canonical(fileA)), (QVector<Bookmarks::Mark>{{0x10, ""}}));
    QCOMPARE(settings.beginReadArray("Bookmarks"), 1);
    settings.endArray();

    const QString read = path("read.bin");
    QVERIFY(m_window->saveFile(read));
    QCOMPARE(readBookmarks(settings, canonical(read)), (QVector<Bookmarks::Mark>{{0x1f0, "MAC"}}));
    m_window->loadFile(fileA);
    m_window->loadFile(read);
    QCOMPARE(bookmarks->name(0x1f0), QStringLiteral("MAC"));
}

void TestDocumentFiles::recentFilesFollowOpenAndSave()
{
    const QString fileA = writeFile("a.bin", pattern(256));
    const QString fileB = writeFile("b.bin", pattern(128));
    auto *menu = TestSupport::child<QMenu>(m_window, "recentFilesMenu");
    auto shown = [menu] {
        emit menu->aboutToShow();
        QStringList entries;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text() + (action->isEnabled() ? "" : " (grey)");
        }
        return entries;
    };
    QVERIFY(!menu->menuAction()->isEnabled());

    ModalCloser closer;
    m_window->loadFile(fileA);
    m_window->loadFile(fileB);
    m_window->loadFile(fileA);
    QVERIFY(m_window->saveFile(path("c.bin")));
    QVERIFY(menu->menuAction()->isEnabled());
    QCOMPARE(shown(), QStringList({"&1 c.bin", "&2 a.bin", "&3 b.bin", "&Clear List"}));
    QCOMPARE(readRecentFiles(QSettings()),
             QStringList({canonical(path("c.bin")), canonical(fileA), canonical(fileB)}));

    // A file that is gone is greyed; a failed load adds nothing.
    QFile::remove(fileB);
    m_window->loadFile(fileB);
    QCOMPARE(shown(), QStringList({"&1 c.bin", "&2 a.bin", "&3 b.bin (grey)", "&Clear List"}));

    // An entry opens its file.
    menu->actions().at(1)->trigger();
    QCOMPARE(titleShown(), QStringLiteral("a.bin - QHexEdit"));
    QCOMPARE(shown().first(), QStringLiteral("&1 a.bin"));

    // Ten at most, the oldest dropping out.
    for (int i = 0; i < 12; ++i)
        m_window->loadFile(writeFile(QStringLiteral("n%1.bin").arg(i), pattern(128)));
    QStringList entries = shown();
    QCOMPARE(entries.size(), maxRecentFiles + 1);
    QCOMPARE(entries.first(), QStringLiteral("&1 n11.bin"));
    QCOMPARE(entries.at(9), QStringLiteral("&0 n2.bin"));

    menu->findChild<QAction *>("clearRecentFilesAct")->trigger();
    QVERIFY(!menu->menuAction()->isEnabled());
    QVERIFY(!QSettings().contains("RecentFiles"));
}

void TestDocumentFiles::openFileAsksAndRefusesLikeOpen()
{
    const QString fileA = writeFile("a.bin", pattern(256));
    {
        ModalCloser closer;
        m_window->loadFile(fileA);
    }
    m_window->editor()->replace(0, 1, "Z");
    // Unsaved edits: Cancel keeps them and opens nothing.
    {
        ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Cancel)});
        m_window->openFile(writeFile("b.bin", pattern(128)));
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.at(0).text,
                 QStringLiteral("a.bin has unsaved changes.\nDo you want to save them?"));
        QVERIFY(m_window->isWindowModified());
        QCOMPARE(m_window->editor()->data().left(1), QByteArray("Z"));
    }
    // Discarded, a file that cannot be read is refused with Open's warning.
    const QString missing = path("missing.bin");
    ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Discard)}, ModalAnswerer::confirm());
    m_window->openFile(missing);
    QCOMPARE(
        answerer.texts(),
        QStringList(
            {"a.bin has unsaved changes.\nDo you want to save them?",
             QStringLiteral("Cannot read file %1:\nNo such file or directory.").arg(missing)}));
    QCOMPARE(answerer.boxes.at(1).title, QStringLiteral("QHexEdit"));
}

void TestDocumentFiles::startArgumentsNameTheFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("ignored");

    QTest::newRow("none") << QStringList() << QString() << QStringList();
    QTest::newRow("one file") << QStringList{"image.bin"} << "image.bin" << QStringList();
    QTest::newRow("two files") << QStringList{"a.bin", "b.bin"} << "a.bin" << QStringList{"b.bin"};
    QTest::newRow("unknown option first")
        << QStringList{"--bogus", "a.bin"} << "a.bin" << QStringList{"--bogus"};
    QTest::newRow("file named like an option")
        << QStringList{"--", "-x.bin"} << "-x.bin" << QStringList();
    QTest::newRow("a second --") << QStringList{"--", "--"} << "--" << QStringList();
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << "-" << QStringList();
    QTest::newRow("empty argument") << QStringList{"", "a.bin"} << "a.bin" << QStringList{""};
}

void TestDocumentFiles::startArgumentsNameTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QStringList, ignored);
    const StartArguments parsed = startArguments(arguments);
    QCOMPARE(parsed.file, file);
    QCOMPARE(parsed.ignored, ignored);
}

#include "tst_documentfiles.moc"
