// The window's settings: first start, geometry kept between runs, options applied on
// acceptance, the editing mode stored at once, and damaged values that must not get through.
#include "modalanswerer.h"
#include "testsupport.h"

#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "app/settingsvalues.h"
#include "app/startup.h"
#include "qhexedit.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CHIPQUILL_INIT_APP_RESOURCES(); }
    void init() { TestSupport::clearSettings(); }
    void cleanup() { delete m_window; }

    void firstStartWithEmptyStore();
    void secondStartLeavesStoreAlone();
    void geometryKeptBetweenRuns();
    void damagedGeometryFallsBack_data();
    void damagedGeometryFallsBack();
    void acceptedOptionsApplyAtOnce();
    void startSeedsStoreAsOptionsDialogDoes_data();
    void startSeedsStoreAsOptionsDialogDoes();
    void damagedEditorValuesAreTamed_data();
    void damagedEditorValuesAreTamed();
    void hostileValuesKeepProgramWorking_data();
    void hostileValuesKeepProgramWorking();
    void insertKeyStoresModeAtOnce();
    void editorStartsInOverwriteMode();
    void extremeGeometryFits_data();
    void extremeGeometryFits();
    void strangeStoreIsLeftAlone_data();
    void strangeStoreIsLeftAlone();
    void damagedRecentFilesAreTamed_data();
    void damagedRecentFilesAreTamed();
    void editedBookmarksAreCheckedWhenRead();
    void bookmarkStoreKeepsNewestFiles();

private:
    QPointer<MainWindow> m_window;
};

void TestSettings::firstStartWithEmptyStore()
{
    m_window = new MainWindow;
    QCOMPARE(m_window->pos(), QPoint(200, 200));
    QCOMPARE(m_window->size(), QSize(610, 460));

    QHexEdit *editor = m_window->editor();
    QVERIFY(editor->addressArea());
    QVERIFY(editor->asciiArea());
    QVERIFY(editor->highlighting());
    QVERIFY(!editor->isReadOnly());
    QVERIFY(editor->overwriteMode());
    QCOMPARE(editor->bytesPerLine(), 16);
    QCOMPARE(editor->addressWidth(), 4);
    QCOMPARE(editor->highlightingColor(), QColor(255, 255, 153));

    QSettings settings;
    QCOMPARE(settings.value("OverwriteMode").toBool(), true);
    QVERIFY(!settings.contains("pos")); // written on close, not at start
}

void TestSettings::secondStartLeavesStoreAlone()
{
    // The first start seeds the store; later ones find it complete and must not rewrite it
    // (each write replaces the file and syncs it to disk).
    delete new MainWindow;
    const QString path = QSettings().fileName();
    const QFileInfo before(path);
    QVERIFY(before.exists());
    const QDateTime written = before.fileTime(QFileDevice::FileModificationTime);
    const auto inodeOf = [](const QString &file) {
        struct stat st = {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t inode = inodeOf(path);

    m_window = new MainWindow;
    const QFileInfo after(path);
    QCOMPARE(after.fileTime(QFileDevice::FileModificationTime), written);
    QCOMPARE(inodeOf(path), inode);
    QVERIFY(m_window->editor()->overwriteMode());
}

void TestSettings::geometryKeptBetweenRuns()
{
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->move(150, 120);
    m_window->resize(640, 480);
    const QPoint pos = m_window->pos();
    m_window->close();
    QTRY_VERIFY(m_window.isNull());

    m_window = new MainWindow;
    QCOMPARE(m_window->pos(), pos);
    QCOMPARE(m_window->size(), QSize(640, 480));
}

void TestSettings::damagedGeometryFallsBack_data()
{
    QTest::addColumn<QVariant>("pos");
    QTest::addColumn<QVariant>("size");
    QTest::newRow("text") << QVariant("abc") << QVariant("abc");
    QTest::newRow("numbers") << QVariant(7) << QVariant(12);
    QTest::newRow("empty size") << QVariant(QPoint(200, 200)) << QVariant(QSize(0, 300));
    QTest::newRow("negative size") << QVariant(QPoint(200, 200)) << QVariant(QSize(-20, -30));
}

void TestSettings::damagedGeometryFallsBack()
{
    QFETCH(QVariant, pos);
    QFETCH(QVariant, size);
    {
        QSettings settings;
        settings.setValue("pos", pos);
        settings.setValue("size", size);
    }
    m_window = new MainWindow;
    QCOMPARE(m_window->pos(), QPoint(200, 200));
    QCOMPARE(m_window->size(), QSize(610, 460));
}

void TestSettings::acceptedOptionsApplyAtOnce()
{
    m_window = new MainWindow;
    m_window->move(260, 210);
    const QPoint pos = m_window->pos();
    {
        QSettings settings;
        settings.setValue("AddressArea", false);
        settings.setValue("AsciiArea", false);
        settings.setValue("Highlighting", false);
        settings.setValue("ReadOnly", true);
        settings.setValue("HighlightingColor", QColor(Qt::cyan));
        settings.setValue("AddressAreaColor", QColor(Qt::yellow));
        settings.setValue("SelectionColor", QColor(Qt::magenta));
        settings.setValue("WidgetFont", QFont("Monospace", 14));
        settings.setValue("AddressAreaWidth", 6);
        settings.setValue("BytesPerLine", 8);
    }
    // The dialog loads the stored values into its controls, then OK stores and announces them.
    TestSupport::child<QAction>(m_window, "optionsAct")->trigger();
    auto *options = m_window->findChild<OptionsDialog *>();
    QVERIFY(options && options->isVisible());
    options->accept();

    QHexEdit *editor = m_window->editor();
    QVERIFY(!editor->addressArea());
    QVERIFY(!editor->asciiArea());
    QVERIFY(!editor->highlighting());
    QVERIFY(editor->isReadOnly());
    QCOMPARE(editor->highlightingColor(), QColor(Qt::cyan));
    QCOMPARE(editor->addressAreaColor(), QColor(Qt::yellow));
    QCOMPARE(editor->selectionColor(), QColor(Qt::magenta));
    QCOMPARE(editor->font().pointSize(), 14);
    QCOMPARE(editor->addressWidth(), 6);
    QCOMPARE(editor->bytesPerLine(), 8);
    QCOMPARE(m_window->pos(), pos);
    QCOMPARE(QSettings().value("pos").toPoint(), pos);
}

void TestSettings::startSeedsStoreAsOptionsDialogDoes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("empty store") << QString() << QVariant();
    QTest::newRow("bytes per line as text") << "BytesPerLine" << QVariant("abc");
    QTest::newRow("address width too wide") << "AddressAreaWidth" << QVariant(99);
    QTest::newRow("colour as text") << "SelectionColor" << QVariant("no colour");
    QTest::newRow("chosen colour") << "AddressAreaColor" << QVariant(QColor(Qt::yellow));
    QTest::newRow("1 MB font family")
        << "WidgetFont" << QVariant(QFont(QString(1 << 20, QLatin1Char('F')), 10));
    QTest::newRow("chosen font") << "WidgetFont" << QVariant(QFont("Monospace", 14));
    QTest::newRow("flag as text") << "VerifyAfterWrite" << QVariant("maybe");
}

// The window seeds the store at start without building the options dialog; the dialog, built
// later, must find nothing to change: the store holds every key, and the same file results.
void TestSettings::startSeedsStoreAsOptionsDialogDoes()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    if (!key.isEmpty())
        QSettings().setValue(key, stored);

    m_window = new MainWindow;
    QVERIFY(!m_window->findChild<OptionsDialog *>());
    QSettings settings;
    for (const EditorSetting &setting : editorSettings())
        QVERIFY2(settings.contains(QLatin1String(setting.key)), setting.key);
    settings.sync();
    const auto contents = [&settings] {
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray seeded = contents();
    QVERIFY(!seeded.isEmpty());

    TestSupport::child<QAction>(m_window, "optionsAct")->trigger();
    QVERIFY(m_window->findChild<OptionsDialog *>());
    settings.sync();
    QCOMPARE(contents(), seeded);
}

void TestSettings::damagedEditorValuesAreTamed_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("addressWidth");

    QTest::newRow("bytes per line as text") << "BytesPerLine" << QVariant("abc") << 16 << 4;
    QTest::newRow("bytes per line zero") << "BytesPerLine" << QVariant(0) << 1 << 4;
    QTest::newRow("bytes per line huge") << "BytesPerLine" << QVariant(100000) << 32 << 4;
    QTest::newRow("address width as text") << "AddressAreaWidth" << QVariant("x") << 16 << 4;
    QTest::newRow("address width negative") << "AddressAreaWidth" << QVariant(-3) << 16 << 1;
    QTest::newRow("colour as text") << "SelectionColor" << QVariant("no colour") << 16 << 4;
    QTest::newRow("colour as number") << "HighlightingColor" << QVariant(5) << 16 << 4;
}

void TestSettings::damagedEditorValuesAreTamed()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, bytesPerLine);
    QFETCH(int, addressWidth);

    m_window = new MainWindow;
    m_window->show();
    QHexEdit *editor = m_window->editor();
    const QColor highlighting = editor->highlightingColor();
    const QColor selection = editor->selectionColor();

    QSettings().setValue(key, stored);
    QVERIFY(QMetaObject::invokeMethod(m_window, "optionsAccepted"));

    QCOMPARE(editor->bytesPerLine(), bytesPerLine);
    QCOMPARE(editor->addressWidth(), addressWidth);
    QCOMPARE(editor->highlightingColor(), highlighting);
    QCOMPARE(editor->selectionColor(), selection);
    editor->repaint(); // painting with the tamed values must not trip anything
}

// A colour whose stored model names no model at all, as a damaged file gives.
static QColor junkColour()
{
    QColor colour(Qt::red);
    const int junkSpec = 0x7f;
    static_assert(sizeof(QColor) >= sizeof(int), "the model leads the colour");
    std::memcpy(static_cast<void *>(&colour), &junkSpec, sizeof junkSpec);
    return colour;
}

void TestSettings::hostileValuesKeepProgramWorking_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("window 40000 by 40000") << "size" << QVariant(QSize(40000, 40000));
    QTest::newRow("window off every screen") << "pos" << QVariant(QPoint(-50000, 90000));
    QTest::newRow("1 MB font family")
        << "WidgetFont" << QVariant(QFont(QString(1 << 20, QLatin1Char('F')), 10));
    QTest::newRow("font of 5000 points") << "WidgetFont" << QVariant("Monospace,5000,-1,5,50,0,0");
    QTest::newRow("junk colour") << "HighlightingColor" << QVariant(junkColour());
    QTest::newRow("bytes per line not a number") << "BytesPerLine" << QVariant("sixteen");
    QTest::newRow("address width not a number") << "AddressAreaWidth" << QVariant("four");
    QTest::newRow("address width huge") << "AddressAreaWidth" << QVariant("99999999999");
}

// Each damaged value gives its default at the next start, which the store then holds, and
// the window still shows and paints.
void TestSettings::hostileValuesKeepProgramWorking()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QSettings().setValue(key, stored);

    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QHexEdit *editor = m_window->editor();
    QVERIFY(!m_window->grab().isNull());

    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    QRect screenArea;
    for (const QRect &screen : screens)
        screenArea = screenArea.united(screen);
    QVERIFY(m_window->width() <= screenArea.width());
    QVERIFY(m_window->height() <= screenArea.height());
    if (key == "pos")
        QCOMPARE(m_window->pos(), QPoint(200, 200));
    QCOMPARE(editor->font().family(), QStringLiteral("Monospace"));
    QCOMPARE(editor->font().pointSize(), 10);
    QCOMPARE(editor->highlightingColor(), QColor(0xff, 0xff, 0x99));
    QCOMPARE(editor->bytesPerLine(), 16);
    QCOMPARE(editor->addressWidth(),
             key == "AddressAreaWidth" && stored.toString().size() > 4 ? 6 : 4);

    // The options dialog stored the defaults back: the store stays small.
    QSettings settings;
    settings.sync();
    QVERIFY(QFileInfo(settings.fileName()).size() < 4096);

    // Still working: an edit shows in the title.
    editor->replace(0, 1, QByteArray("x"));
    QVERIFY(m_window->isWindowModified());
}

void TestSettings::insertKeyStoresModeAtOnce()
{
    m_window = new MainWindow;
    auto *label = m_window->findChild<QLabel *>("lbOverwriteMode");
    for (const bool overwrite : {false, true, false}) {
        QTest::keyClick(m_window->editor(), Qt::Key_Insert);
        QCOMPARE(m_window->editor()->overwriteMode(), overwrite);
        QCOMPARE(label->text(), overwrite ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
        QCOMPARE(QSettings().value("OverwriteMode").toBool(), overwrite);
    }
}

// The status bar stores the new editor's mode before the settings are read, so a mode left
// at Insert by the last run does not come back.
void TestSettings::editorStartsInOverwriteMode()
{
    QSettings().setValue("OverwriteMode", false);
    m_window = new MainWindow;
    QVERIFY(m_window->editor()->overwriteMode());
    QCOMPARE(m_window->findChild<QLabel *>("lbOverwriteMode")->text(), QStringLiteral("Overwrite"));
    QCOMPARE(QSettings().value("OverwriteMode").toBool(), true);
}

void TestSettings::extremeGeometryFits_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::newRow("largest int") << QPoint(INT_MAX, INT_MAX) << QSize(INT_MAX, INT_MAX);
    QTest::newRow("smallest int") << QPoint(INT_MIN, INT_MIN) << QSize(INT_MAX, 1);
    QTest::newRow("just inside the range")
        << QPoint(INT_MAX - 30, INT_MIN + 10) << QSize(INT_MAX - 1, INT_MAX - 1);
}

// Geometry at the ends of the int range: clamped before any sum, so the window starts on a
// screen and no larger than the largest one.
void TestSettings::extremeGeometryFits()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    {
        QSettings settings;
        settings.setValue("pos", pos);
        settings.setValue("size", size);
    }
    m_window = new MainWindow;
    QSize largest;
    bool onScreen = false;
    for (const QScreen *screen : QGuiApplication::screens()) {
        largest = largest.expandedTo(screen->availableGeometry().size());
        onScreen = onScreen || screen->availableGeometry().contains(m_window->pos());
    }
    QVERIFY2(onScreen, qPrintable(QStringLiteral("%1,%2").arg(m_window->x()).arg(m_window->y())));
    QVERIFY(m_window->width() <= largest.width());
    QVERIFY(m_window->height() <= largest.height());
}

void TestSettings::strangeStoreIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a device node") << "devicelink";
    QTest::newRow("directory") << "dir";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("read-only folder") << "readonly";
}

// A settings path that is no regular file: the window starts (a FIFO would block it), says
// once that the settings cannot be kept, and neither the start nor the close writes there.
void TestSettings::strangeStoreIsLeftAlone()
{
    QFETCH(QString, kind);
    const QString folder = TestSupport::configurationDirectory() + QStringLiteral("/Chipquill");
    const QString store = folder + QStringLiteral("/Chipquill.conf");
    const QString node = TestSupport::configurationDirectory() + QStringLiteral("/node");
    QVERIFY(QFile::remove(store));
    const auto path = [](const QString &name) { return QFile::encodeName(name); };
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path(store).constData(), 0600), 0);
    } else if (kind == QLatin1String("devicelink")) {
        // A private node of the zero device: at stake if the store replaced or wrote it.
        if (::mknod(path(node).constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
            QSKIP("cannot make a device node here (needs root)");
        QVERIFY(QFile::link(node, store));
    } else if (kind == QLatin1String("dir")) {
        QVERIFY(QDir().mkdir(store));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(node, store));
    } else if (kind == QLatin1String("readonly")) {
        QCOMPARE(::chmod(path(folder).constData(), 0555), 0);
    }
    struct stat before = {};
    ::lstat(path(store).constData(), &before);
    const bool checked = kind != QLatin1String("readonly") || !TestSupport::isRoot();

    m_window = new MainWindow;
    const QString message = m_window->statusBar()->currentMessage();
    m_window->close(); // stores the geometry
    QTRY_VERIFY(m_window.isNull());

    struct stat after = {};
    const bool exists = ::lstat(path(store).constData(), &after) == 0;
    if (kind == QLatin1String("readonly"))
        ::chmod(path(folder).constData(), 0755);
    if (checked) {
        QVERIFY2(message.startsWith(QStringLiteral("The settings cannot be kept: ")),
                 qPrintable(message));
        QVERIFY(message.contains(store) || message.contains(folder));
        QCOMPARE(exists, kind != QLatin1String("readonly"));
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
    }
    if (kind == QLatin1String("devicelink")) {
        struct stat device = {};
        QCOMPARE(::lstat(path(node).constData(), &device), 0);
        QVERIFY(S_ISCHR(device.st_mode));
        QCOMPARE(device.st_rdev, makedev(1, 5));
    }
    QVERIFY(!QFile::exists(node) || QFile::remove(node));
    if (QFileInfo(store).isDir())
        QVERIFY(QDir().rmdir(store));
    else
        QFile::remove(store);
    // The store is usable again: the next window uses it.
    QVERIFY(guardSettingsStore().isEmpty());
    QSettings().setValue("probe", 1);
    QSettings settings;
    settings.sync();
    QCOMPARE(settings.fileName(), store);
}

void TestSettings::damagedRecentFilesAreTamed_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("read");

    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("/f%1.bin").arg(i);
    QTest::newRow("fine") << QVariant(QStringList{"/a.bin", "/b.bin"})
                          << QStringList{"/a.bin", "/b.bin"};
    QTest::newRow("one, read as a string") << QVariant("/a.bin") << QStringList{"/a.bin"};
    QTest::newRow("eleven") << QVariant(eleven) << QStringList(eleven.mid(0, 10));
    QTest::newRow("twice") << QVariant(QStringList{"/a.bin", "/a.bin", "/b.bin"})
                           << QStringList{"/a.bin", "/b.bin"};
    QTest::newRow("relative, empty, too long")
        << QVariant(QStringList{"a.bin", "", "/" + QString(5000, 'x'), "/b.bin"})
        << QStringList{"/b.bin"};
    QTest::newRow("a number") << QVariant(42) << QStringList();
    QTest::newRow("a point") << QVariant(QPoint(1, 2)) << QStringList();
}

void TestSettings::damagedRecentFilesAreTamed()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, read);
    {
        QSettings settings;
        settings.setValue("RecentFiles", stored);
    }
    QSettings settings;
    settings.sync();
    QCOMPARE(readRecentFiles(settings), read);
    // The menu shows what was read.
    m_window = new MainWindow;
    auto *menu = TestSupport::child<QMenu>(m_window, "recentFilesMenu");
    QCOMPARE(menu->menuAction()->isEnabled(), !read.isEmpty());
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), read.size() + 2); // the files, a separator, Clear List
}

// The store is a text file anyone may edit: what does not make a bookmark is left out.
void TestSettings::editedBookmarksAreCheckedWhenRead()
{
    const QString fileName = QSettings().fileName();
    QSettings().sync();
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Bookmarks]\n"
               "1\\file=/x/a.bin\n"
               "1\\marks=1f0 MAC, zz bad, -5, +7 plus, 200, 10 two words, "
               "7fffffffffffffff huge, \"  spaced, with comma\"\n"
               "2\\file=relative.bin\n"
               "2\\marks=10\n"
               "3\\file=/x/b.bin\n"
               "3\\marks=40\n"
               "size=99999999\n");
    file.close();
    QSettings settings;
    settings.sync();
    using Mark = Bookmarks::Mark;
    QCOMPARE(readBookmarks(settings, "/x/a.bin"),
             (QVector<Mark>{{0x1f0, "MAC"}, {0x200, ""}, {0x10, "two words"}}));
    QVERIFY(readBookmarks(settings, "relative.bin").isEmpty());
    QCOMPARE(readBookmarks(settings, "/x/b.bin"), (QVector<Mark>{{0x40, ""}}));
}

void TestSettings::bookmarkStoreKeepsNewestFiles()
{
    using Mark = Bookmarks::Mark;
    const QVector<Mark> named{{0x10, "MAC, port \"1\""}, {0x20, " spaced  "}, {0x30, "&x=1;"}};
    {
        QSettings settings;
        for (int i = 0; i < maxBookmarkedFiles + 10; ++i)
            writeBookmarks(settings, QStringLiteral("/f%1.bin").arg(i), {{qint64(i), ""}});
        writeBookmarks(settings, "/f15.bin", named); // an older one becomes the newest
        writeBookmarks(settings, "/f59.bin", {});    // none: forgotten
    }
    // Read back from the file, as the next start does.
    QSettings settings(QSettings().fileName(), QSettings::IniFormat);
    QCOMPARE(readBookmarks(settings, "/f15.bin"), named);
    QCOMPARE(settings.beginReadArray("Bookmarks"), maxBookmarkedFiles - 1);
    settings.setArrayIndex(0);
    QCOMPARE(settings.value("file").toString(), QStringLiteral("/f15.bin"));
    settings.endArray();
    QVERIFY(readBookmarks(settings, "/f59.bin").isEmpty());
    QCOMPARE(readBookmarks(settings, "/f58.bin"), (QVector<Mark>{{58, ""}}));
    QCOMPARE(readBookmarks(settings, "/f10.bin"), (QVector<Mark>{{10, ""}}));
    QVERIFY(readBookmarks(settings, "/f9.bin").isEmpty()); // the oldest went
}

CHIPQUILL_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
