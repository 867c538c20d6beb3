// The main window as assembled at start: actions, menus, tool bars, status labels, title,
// closing, and the application's names and translation.
#include "modalanswerer.h"
#include "testsupport.h"

#include "app/counter.h"
#include "app/differenceactions.h"
#include "app/eepromsize.h"
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "app/programmer.h"
#include "app/searchdialog.h"
#include "app/startup.h"
#include "app/statusmessage.h"
#include "qhexedit.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>
#include <algorithm>

Q_DECLARE_METATYPE(QKeySequence::StandardKey)

namespace {
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CHIPQUILL_INIT_APP_RESOURCES(); }
    void init();
    void cleanup();

    void startsUntitledWithErasedImage();
    void actionsCarryTheirTexts_data();
    void actionsCarryTheirTexts();
    void menusAndToolBarsInOrder();
    void statusLabelsInOrder();
    void addressLabelShowsCursorInHex_data();
    void addressLabelShowsCursorInHex();
    void editsMarkTitleAndLeaveBufAlone();
    void closeAsksNothingAndStoresGeometry_data();
    void closeAsksNothingAndStoresGeometry();
    void editsAreNotLostWithoutAQuestion_data();
    void editsAreNotLostWithoutAQuestion();
    void shortcutsWorkWhileEditing_data();
    void shortcutsWorkWhileEditing();
    void chipDialogsAreWired();
    void statusMessagesAreReadWhole_data();
    void statusMessagesAreReadWhole();
    void aboutBox();
    void dialogsOpenWithoutBlocking_data();
    void dialogsOpenWithoutBlocking();
    void translationFromWorkingDirectory();

private:
    template <typename T> T *child(const char *name) const
    {
        return TestSupport::child<T>(m_window, name);
    }

    QPointer<MainWindow> m_window;
};

void TestMainWindow::init()
{
    TestSupport::clearSettings();
    buf = QByteArray(0x10000, char(0xFF));
    chipname.clear();
    chipsize = 0;
    m_window = new MainWindow;
}

void TestMainWindow::cleanup()
{
    delete m_window;
}

void TestMainWindow::startsUntitledWithErasedImage()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    QCOMPARE(m_window->windowFilePath(), QStringLiteral("QHexEdit"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("QHexEdit[*]"));
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(m_window->editor()->data(), QByteArray(0x10000, char(0xFF)));
    QCOMPARE(m_window->editor()->cursorPosition(), 0);

    QCOMPARE(child<QLabel>("lbChipType")->text(), QStringLiteral("24c01"));
    QCOMPARE(child<QLabel>("lbAddress")->text(), QStringLiteral("0"));
    QCOMPARE(child<QLabel>("lbOverwriteMode")->text(), QStringLiteral("Overwrite"));
    QTRY_COMPARE(child<QLabel>("lbSize")->text(), QStringLiteral("65536"));
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Ready"));
    QVERIFY(chipname.isEmpty());
    QCOMPARE(chipsize, 0u);
    QVERIFY(m_window->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(m_window->acceptDrops());
}

void TestMainWindow::actionsCarryTheirTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shortcut"); // a QKeySequence::StandardKey, or -1 for none
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<bool>("hasIcon");

    QTest::newRow("openAct") << "&Open..." << int(QKeySequence::Open) << "Open an existing file"
                             << true;
    QTest::newRow("readAct") << "&Read..." << -1 << "Read from EEPROM" << true;
    QTest::newRow("writeAct") << "&Write..." << -1 << "Write to EEPROM" << true;
    QTest::newRow("selectAct") << "&Select..." << -1 << "Select EEPROM type" << true;
    QTest::newRow("saveAct") << "&Save" << int(QKeySequence::Save) << "Save the document to disk"
                             << true;
    QTest::newRow("saveAsAct") << "Save &As..." << int(QKeySequence::SaveAs)
                               << "Save the document under a new name" << false;
    QTest::newRow("saveReadable") << "Save &Readable..." << -1 << "Save document in readable form"
                                  << false;
    QTest::newRow("exitAct") << "E&xit" << int(QKeySequence::Quit) << "Exit the application"
                             << false;
    QTest::newRow("undoAct") << "&Undo" << int(QKeySequence::Undo) << "" << true;
    QTest::newRow("redoAct") << "&Redo" << int(QKeySequence::Redo) << "" << true;
    QTest::newRow("saveSelectionReadable")
        << "&Save Selection Readable..." << -1 << "Save selection in readable form" << false;
    QTest::newRow("aboutAct") << "&About" << -1 << "Show the application's About box" << false;
    QTest::newRow("aboutQtAct") << "About &Qt" << -1 << "Show the Qt library's About box" << false;
    QTest::newRow("findAct") << "&Find/Replace" << int(QKeySequence::Find)
                             << "Show the Dialog for finding and replacing" << true;
    QTest::newRow("findNextAct") << "Find &next" << int(QKeySequence::FindNext)
                                 << "Find next occurrence of the searched pattern" << false;
    QTest::newRow("optionsAct") << "&Options" << -1
                                << "Show the Dialog to select applications options" << false;
    QTest::newRow("programmerAct") << "&Programmer" << -1 << "Progmammer connecting info" << false;
}

void TestMainWindow::actionsCarryTheirTexts()
{
    QFETCH(QString, text);
    QFETCH(int, shortcut);
    QFETCH(QString, statusTip);
    QFETCH(bool, hasIcon);

    auto *action = child<QAction>(QTest::currentDataTag());
    QCOMPARE(action->text(), text);
    QCOMPARE(action->statusTip(), statusTip);
    QList<QKeySequence> keys = shortcut < 0
                                   ? QList<QKeySequence>()
                                   : QKeySequence::keyBindings(QKeySequence::StandardKey(shortcut));
    keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_G)); // Go to Address has it
    QCOMPARE(action->shortcuts(), keys);
    QCOMPARE(!action->icon().isNull(), hasIcon);
    if (hasIcon) // the picture is really in the resources, not only named
        QVERIFY(!action->icon().pixmap(16, 16).isNull());
    QVERIFY(action->isEnabled());
    QVERIFY(!action->isCheckable());
}

static QStringList entries(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions)
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

void TestMainWindow::menusAndToolBarsInOrder()
{
    QStringList menuTitles;
    QList<QStringList> menuEntries;
    for (QAction *menuAction : m_window->menuBar()->actions()) {
        menuTitles << menuAction->text();
        menuEntries << entries(menuAction->menu()->actions());
    }
    QCOMPARE(menuTitles, QStringList({"&File", "&Edit", "&View", "&Chip", "&Help"}));
    QCOMPARE(menuEntries.at(0),
             QStringList({"openAct", "recentFilesMenuAct", "saveAct", "saveAsAct", "saveReadable",
                          "|", "selectAct", "readAct", "writeAct", "|", "exitAct"}));
    QCOMPARE(menuEntries.at(1),
             QStringList({"undoAct", "redoAct", "saveSelectionReadable", "|", "findAct",
                          "findNextAct", "goToAct", "bookmarksMenuAct", "checksumAct", "|",
                          "compareDocumentAct", "nextDifferenceAct", "previousDifferenceAct", "|",
                          "optionsAct", "programmerAct"}));
    QCOMPARE(menuEntries.at(2), QStringList({"regionsPaneAct"}));
    QCOMPARE(menuEntries.at(3), QStringList({"verifyAct", "compareAct", "|", "eraseAct", "blankAct",
                                             "detectAct", "|", "statusRegistersAct"}));
    QCOMPARE(menuEntries.at(4), QStringList({"aboutAct", "aboutQtAct"}));

    const QList<QToolBar *> bars = m_window->findChildren<QToolBar *>();
    QCOMPARE(bars.size(), 3);
    QCOMPARE(bars.at(0)->windowTitle(), QStringLiteral("File"));
    QCOMPARE(entries(bars.at(0)->actions()), QStringList({"openAct", "saveAct"}));
    QCOMPARE(bars.at(1)->windowTitle(), QStringLiteral("Edit"));
    QCOMPARE(entries(bars.at(1)->actions()), QStringList({"undoAct", "redoAct", "findAct"}));
    QCOMPARE(bars.at(2)->windowTitle(), QStringLiteral("Chip"));
    QCOMPARE(entries(bars.at(2)->actions()), QStringList({"selectAct", "readAct", "writeAct"}));
}

void TestMainWindow::statusLabelsInOrder()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const char *order[] = {"lbChipTypeName",      "lbChipType",     "lbAddressName",
                           "lbAddress",           "lbSizeName",     "lbSize",
                           "lbOverwriteModeName", "lbOverwriteMode"};
    int lastX = -1;
    for (const char *name : order) {
        auto *label = child<QLabel>(name);
        QVERIFY2(label->isVisible(), name);
        QVERIFY2(label->mapTo(m_window, QPoint()).x() > lastX, name);
        lastX = label->mapTo(m_window, QPoint()).x();
        const bool isValue = !QByteArray(name).endsWith("Name");
        QCOMPARE(label->frameShape(), isValue ? QFrame::Panel : QFrame::NoFrame);
        if (isValue) {
            QCOMPARE(label->frameShadow(), QFrame::Sunken);
            QCOMPARE(label->minimumWidth(), 50);
        }
    }
    QCOMPARE(child<QLabel>("lbChipTypeName")->text(), QStringLiteral("Chip:"));
    QCOMPARE(child<QLabel>("lbAddressName")->text(), QStringLiteral("Address:"));
    QCOMPARE(child<QLabel>("lbSizeName")->text(), QStringLiteral("Size:"));
    QCOMPARE(child<QLabel>("lbOverwriteModeName")->text(), QStringLiteral("Mode:"));
}

void TestMainWindow::addressLabelShowsCursorInHex_data()
{
    QTest::addColumn<qint64>("byte");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first") << qint64(0) << "0";
    QTest::newRow("255") << qint64(255) << "ff";
    QTest::newRow("496") << qint64(496) << "1f0";
    QTest::newRow("last") << qint64(65535) << "ffff";
}

void TestMainWindow::addressLabelShowsCursorInHex()
{
    QFETCH(qint64, byte);
    QFETCH(QString, shown);
    m_window->editor()->setCursorPosition(1); // away from the target, so a move is reported
    m_window->editor()->setCursorPosition(byte * 2);
    QTRY_COMPARE(child<QLabel>("lbAddress")->text(), shown);
}

void TestMainWindow::editsMarkTitleAndLeaveBufAlone()
{
    QHexEdit *editor = m_window->editor();
    editor->replace(3, 1, QByteArray(1, '\x12'));
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(buf, QByteArray(0x10000, char(0xFF)));

    child<QAction>("undoAct")->trigger();
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(editor->dataAt(3, 1), QByteArray(1, char(0xFF)));

    child<QAction>("redoAct")->trigger();
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(editor->dataAt(3, 1), QByteArray(1, '\x12'));
}

void TestMainWindow::closeAsksNothingAndStoresGeometry_data()
{
    QTest::addColumn<bool>("viaExit");
    QTest::newRow("close button") << false;
    QTest::newRow("Exit action") << true;
}

void TestMainWindow::closeAsksNothingAndStoresGeometry()
{
    QFETCH(bool, viaExit);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Unmodified: nothing to lose, so nothing to ask.
    m_window->move(120, 90);
    m_window->resize(700, 500);
    const QPoint pos = m_window->pos();

    ModalCloser closer;
    if (viaExit)
        child<QAction>("exitAct")->trigger();
    else
        m_window->close();
    QTRY_VERIFY(m_window.isNull()); // deleted on close
    QVERIFY(closer.boxes.isEmpty());

    QSettings settings;
    QCOMPARE(settings.value("pos").toPoint(), pos);
    QCOMPARE(settings.value("size").toSize(), QSize(700, 500));
}

void TestMainWindow::editsAreNotLostWithoutAQuestion_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // the button pressed in the question, if one comes
    for (const char *trigger : {"close", "exit", "open", "drop", "chip type"}) {
        QTest::addRow("%s, unmodified", trigger) << trigger << false << int(QMessageBox::NoButton);
        QTest::addRow("%s, modified, save", trigger) << trigger << true << int(QMessageBox::Save);
        QTest::addRow("%s, modified, discard", trigger)
            << trigger << true << int(QMessageBox::Discard);
        QTest::addRow("%s, modified, cancel", trigger)
            << trigger << true << int(QMessageBox::Cancel);
    }
}

// Everything that replaces the document or ends the window asks first when there are edits;
// Save keeps them in a file, Discard goes on, Cancel leaves everything as it was.
void TestMainWindow::editsAreNotLostWithoutAQuestion()
{
    QFETCH(QString, trigger);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.bin"));
    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    const QByteArray otherBytes(512, 'o');
    QVERIFY(writeBytes(other, otherBytes));

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QHexEdit *editor = m_window->editor();
    if (modified)
        editor->replace(0, 1, QByteArray("x"));
    const QByteArray before = editor->data();

    QList<ModalAnswerer::Answer> script;
    if (modified)
        script << ModalAnswerer::press(QMessageBox::StandardButton(answer));
    if (answer == QMessageBox::Save)
        script << ModalAnswerer::confirm(saved); // untitled: Save As asks for the name
    // The open dialog gets the other file; the box naming the loaded chip type is confirmed.
    ModalAnswerer answerer(script, ModalAnswerer::confirm(other));

    if (trigger == QLatin1String("close")) {
        m_window->close();
    } else if (trigger == QLatin1String("exit")) {
        child<QAction>("exitAct")->trigger();
    } else if (trigger == QLatin1String("open")) {
        child<QAction>("openAct")->trigger();
    } else if (trigger == QLatin1String("drop")) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(m_window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window, &drop);
    } else {
        child<QAction>("selectAct")->trigger();
        auto *chooser = m_window->findChild<EepromSize *>();
        QVERIFY(QMetaObject::invokeMethod(chooser, "chipTypeChosen", Q_ARG(QString, "24c04")));
    }

    QCOMPARE(answerer.boxes.isEmpty() || answerer.boxes.first().title == QLatin1String("Title"),
             !modified);
    if (answer == QMessageBox::Save)
        QCOMPARE(readBytes(saved), before);
    if (answer == QMessageBox::Cancel) {
        QVERIFY(!m_window.isNull());
        QCOMPARE(editor->data(), before);
        QVERIFY(m_window->isWindowModified());
        QCOMPARE(child<QLabel>("lbChipType")->text(), QStringLiteral("24c01"));
        QCOMPARE(answerer.fileDialogs, 0);
        return;
    }
    if (trigger == QLatin1String("close") || trigger == QLatin1String("exit"))
        QTRY_VERIFY(m_window.isNull());
    else if (trigger == QLatin1String("chip type"))
        QCOMPARE(editor->data(), QByteArray(512, char(0xFF)));
    else
        QCOMPARE(editor->data(), otherBytes);
}

void TestMainWindow::shortcutsWorkWhileEditing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("caption");
    QTest::newRow("open") << int(QKeySequence::Open) << "";
    QTest::newRow("save untitled") << int(QKeySequence::Save) << "Save As";
}

// The editor has the keyboard focus; the window's shortcuts must still reach their actions.
void TestMainWindow::shortcutsWorkWhileEditing()
{
    QFETCH(int, key);
    QFETCH(QString, caption);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_window->editor()->setFocus();
    QTRY_VERIFY(m_window->editor()->hasFocus());

    ModalCloser closer; // cancels the file dialog
    const QKeySequence sequence = QKeySequence::keyBindings(QKeySequence::StandardKey(key)).first();
    QTest::keySequence(m_window->editor(), sequence);
    QCOMPARE(closer.fileDialogs, 1);
    if (!caption.isEmpty())
        QCOMPARE(closer.fileDialogCaption, caption);
    QCOMPARE(m_window->editor()->data(), QByteArray(0x10000, char(0xFF)));
}

// The chip dialog's choice reaches the chip label, the progress counter reaches the bar.
void TestMainWindow::chipDialogsAreWired()
{
    child<QAction>("selectAct")->trigger();
    auto *chooser = m_window->findChild<EepromSize *>();
    QVERIFY(chooser);
    QVERIFY(QMetaObject::invokeMethod(chooser, "chipTypeChosen", Q_ARG(QString, "24c04")));
    QCOMPARE(child<QLabel>("lbChipType")->text(), QStringLiteral("24c04"));
    QCOMPARE(m_window->editor()->size(), 512);

    // The bar hears of progress from the chip actions alone; the counter is a copy.
    auto *bar = m_window->findChild<Programmer *>()->findChild<QProgressBar *>();
    QVERIFY(bar);
    const int before = bar->value();
    a.setValue(a.value() == 42 ? 43 : 42);
    QCOMPARE(bar->value(), before);
}

void TestMainWindow::statusMessagesAreReadWhole_data()
{
    QTest::addColumn<bool>("differences"); // 6 bytes in 2 places
    QTest::addColumn<int>("extra");        // bytes the compared file holds past the document
    QTest::addColumn<bool>("cut");         // too long even for the whole bar
    QTest::newRow("no difference") << false << 0 << false;
    QTest::newRow("differences in places") << true << 0 << false;
    QTest::newRow("sizes differ too") << true << 3 << true;
    // extra -1: a status tip of that length instead of the comparison.
    QTest::newRow("status tip") << false << -1 << true;
}

// In the window's default size a status-bar message is read whole: beside the chip, address
// and size labels where it fits, else in the whole bar while it shows, else cut with its whole
// text in the bar's tooltip.
void TestMainWindow::statusMessagesAreReadWhole()
{
    QFETCH(bool, differences);
    QFETCH(int, extra);
    QFETCH(bool, cut);
    m_window->resize(610, 460);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QStatusBar *bar = m_window->statusBar();
    const int besideLabels = statusMessageRoom(bar);
    const QByteArray document(256, '\0');
    QByteArray file = document;
    if (differences) {
        file[10] = file[11] = file[12] = 1;
        file[100] = file[101] = file[102] = 1;
    }
    file.append(QByteArray(std::max(0, extra), '\0'));
    m_window->editor()->setData(document);
    QString expected;
    if (extra < 0) {
        expected = QStringLiteral("Compare the flash with the editor, ").repeated(4);
        QStatusTipEvent tip(expected);
        QCoreApplication::sendEvent(m_window, &tip);
    } else {
        DifferenceActions::markDifferences(m_window, m_window->editor(), file);
        expected = DifferenceActions::compare(m_window->editor(), file);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QString shown = bar->currentMessage();
    const QFontMetrics metrics = bar->fontMetrics();
    QCOMPARE(child<QLabel>("lbAddress")->isVisible(),
             metrics.horizontalAdvance(expected) <= besideLabels);
    QVERIFY2(metrics.horizontalAdvance(shown) <= statusMessageRoom(bar), qPrintable(shown));
    QCOMPARE(shown != expected, cut);
    if (cut) {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QCOMPARE(bar->toolTip(), expected);
    }
    // Once the message goes, the labels are back.
    bar->clearMessage();
    QVERIFY(child<QLabel>("lbAddress")->isVisible());
    QVERIFY(bar->toolTip().isEmpty());
}

void TestMainWindow::aboutBox()
{
    ModalCloser closer;
    child<QAction>("aboutAct")->trigger();
    QCOMPARE(closer.boxes.size(), 1);
    QCOMPARE(closer.boxes.at(0).title, QStringLiteral("About QHexEdit"));
    QCOMPARE(closer.boxes.at(0).text,
             QStringLiteral("The QHexEdit example is a short Demo of the QHexEdit Widget."));
}

void TestMainWindow::dialogsOpenWithoutBlocking_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("dialogClass");
    QTest::newRow("find") << "findAct" << QByteArray("SearchDialog");
    QTest::newRow("find next") << "findNextAct" << QByteArray("SearchDialog");
    QTest::newRow("options") << "optionsAct" << QByteArray("OptionsDialog");
    QTest::newRow("chip choice") << "selectAct" << QByteArray("EepromSize");
}

// Each dialog opens without blocking the window, as the same dialog each time. The dialogs
// are built when first asked for, so the start does not pay for them.
void TestMainWindow::dialogsOpenWithoutBlocking()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, dialogClass);
    const auto dialogs = [this, &dialogClass] {
        QList<QDialog *> found;
        for (QDialog *dialog : m_window->findChildren<QDialog *>()) {
            if (dialog->inherits(dialogClass.constData()))
                found << dialog;
        }
        return found;
    };
    QVERIFY(dialogs().isEmpty());

    // Find next searches without showing the dialog it takes the pattern from.
    const bool shown = action != QLatin1String("findNextAct");
    auto *trigger = child<QAction>(action.toLatin1().constData());
    trigger->trigger();
    QCOMPARE(dialogs().size(), 1);
    QDialog *dialog = dialogs().first();
    QCOMPARE(dialog->isVisible(), shown);
    QVERIFY(!dialog->isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    dialog->hide();
    trigger->trigger();
    QCOMPARE(dialogs(), QList<QDialog *>{dialog});
    QCOMPARE(dialog->isVisible(), shown);
}

void TestMainWindow::translationFromWorkingDirectory()
{
    delete m_window;
    const QString previousDir = QDir::currentPath();
    QTemporaryDir dir;
    QVERIFY(QFile::copy(QStringLiteral(CHIPQUILL_TRANSLATIONS "/qhexedit_de.qm"),
                        dir.filePath("qhexedit_de.qm")));
    QVERIFY(QDir::setCurrent(dir.path()));

    struct Case
    {
        QString locale;
        QString openText;
    };
    // de_DE falls back to the shorter name; fr_FR finds nothing and stays English.
    for (const Case &c :
         {Case{"de_DE", QString::fromUtf8("Ö&ffnen...")}, Case{"fr_FR", "&Open..."}}) {
        QTranslator translator;
        prepareApplication(*qApp, translator, c.locale);
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Chipquill"));
        QCOMPARE(QApplication::organizationName(), QStringLiteral("Chipquill"));
        QVERIFY(!QApplication::windowIcon().isNull());
        MainWindow window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(window.findChild<QAction *>("openAct")->text(), c.openText);
        QApplication::removeTranslator(&translator);
    }
    QDir::setCurrent(previousDir);
}

CHIPQUILL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
