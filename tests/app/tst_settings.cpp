// The window's settings: first start, geometry kept between runs, options applied on
// acceptance, the editing mode stored at once, and damaged values that must not get through.
#include "modalanswerer.h"
#include "testsupport.h"

#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "qhexedit.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <cstring>
#include <sys/stat.h>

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
    void damagedEditorValuesAreTamed_data();
    void damagedEditorValuesAreTamed();
    void hostileValuesKeepProgramWorking_data();
    void hostileValuesKeepProgramWorking();
    void insertKeyStoresModeAtOnce();
    void editorStartsInOverwriteMode();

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
    auto *options = m_window->findChild<OptionsDialog *>();
    options->show();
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

CHIPQUILL_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
