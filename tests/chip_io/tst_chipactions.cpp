// The window's chip actions as a user meets them, through the real libusb against the virtual
// CH341A: keys that must not stop a running write and those that do, a status window whose
// every line can be read, progress reaching it without a global in between, and the choice
// among several adapters.
#include "app/chipactions.h"
#include "app/counter.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "modalanswerer.h"
#include "programmer/chipoperation.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <qhexedit.h>

#include <algorithm>
#include <memory>

namespace {

// findChild returns the main window's first Programmer child, or null when there is none; callers
// here dereference the result without a check.
Programmer *statusWindow(MainWindow &w)
{
    return w.findChild<Programmer *>();
}

// The status label is looked up by its object name; the tests read every line an action reported
// from its text.
QLabel *statusLabel(MainWindow &w)
{
    return statusWindow(w)->findChild<QLabel *>(QStringLiteral("label_3"));
}

// Every wrapped line of the status text fits its label, nothing of it lies left or right of
// what the scroll area can show, and the label's last line is inside the visible area.
QString unreadable(QLabel *label)
{
    // The label's grandparent must be a QScrollArea; with any other nesting the text is reported
    // as not scrolling.
    auto *area = qobject_cast<QScrollArea *>(label->parentWidget()->parentWidget());
    if (!area)
        return QStringLiteral("the text does not scroll");
    const QWidget *viewport = area->viewport();
    // heightForWidth gives the height the wrapped text needs at the label's present width; a lower
    // label clips its bottom lines.
    if (label->height() < label->heightForWidth(label->width()))
        return QStringLiteral("wrapped text is %1 high in a label of %2")
            .arg(label->heightForWidth(label->width()))
            .arg(label->height());
    // A label narrower than its minimum size hint cannot show all of its text, which is reported
    // as a cut word.
    if (label->width() < label->minimumSizeHint().width())
        return QStringLiteral("the longest word is cut");
    // A label wider than the viewport is accepted only while the horizontal scroll bar lets the
    // rest be reached.
    if (label->width() > viewport->width() && !area->horizontalScrollBar()->isVisible())
        return QStringLiteral("wider than the window without a scroll bar");
    // bottom is the label's lower edge in viewport coordinates, so it moves with the scroll
    // position.
    const int bottom = label->mapTo(viewport, QPoint(0, label->height())).y();
    const int lastLineTop = bottom - label->fontMetrics().lineSpacing();
    // The last line begins one line spacing above that edge and must begin at or below the view's
    // top, and the edge may pass the view's bottom by at most the font's descent, the room below
    // the baseline, so a last line whose glyphs show whole still passes.
    if (lastLineTop < 0 || bottom > viewport->height() + label->fontMetrics().descent())
        return QStringLiteral("last line at %1..%2, the view shows 0..%3")
            .arg(lastLineTop)
            .arg(bottom)
            .arg(viewport->height());
    // An empty result means readable; callers print any other result as the failure.
    return QString();
}

} // namespace

// Drives MainWindow's chip actions against virtual CH341A adapters; each test builds its own
// adapter and window, while the settings folder made with the object serves the whole run.
class TestChipActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // init runs before and cleanup after every test function, cleanup also after a failed check.
    void init();
    void cleanup();

    void keysDuringAWrite_data();
    void keysDuringAWrite();
    void closeDuringAWriteAsks_data();
    void closeDuringAWriteAsks();
    void shortImageAsksBeforePadding_data();
    void shortImageAsksBeforePadding();
    void failedVerifyReadsOnce();
    void longLinesStayReadable();
    void progressReachesTheStatusWindowDirectly();
    void progressText_data();
    void progressText();
    void logIsSaved();
    void statusLinesInGerman_data();
    void statusLinesInGerman();
    void lowestPortPathIsUsedAndNamed();
    void portPathsSortByNumber();

private:
    // Returns a shown, exposed window set to the given chip type with the image in its editor, or
    // null if the window never gets exposed; callers QVERIFY the result.
    std::unique_ptr<MainWindow> windowWith(const QString &chip, const QByteArray &image);
    // initTestCase points the user-scope QSettings paths of both formats at this folder.
    QTemporaryDir m_settings;
};

void TestChipActions::initTestCase()
{
    // Without umockdev-wrapper there is no virtual adapter, so every test of the class is skipped
    // rather than failed.
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
    CHIPQUILL_INIT_APP_RESOURCES();
    // The C locale fixes the number formats in the status and progress texts that the tests
    // compare against.
    QLocale::setDefault(QLocale::c());
    // Registering uint32_t under that name lets signals with uint32_t arguments be queued and
    // recorded by QSignalSpy.
    qRegisterMetaType<uint32_t>("uint32_t");
    // The organization and application names select the settings file that QSettings() opens, here
    // inside m_settings.
    QApplication::setOrganizationName(QStringLiteral("Chipquill"));
    QApplication::setApplicationName(QStringLiteral("Chipquill"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

// The traffic and the borders looked at here are those of the write itself, without the read
// that keeps the chip's old contents first.
void TestChipActions::init()
{
    // Set before every test, so each starts with backups off even if an earlier window changed the
    // setting.
    QSettings().setValue(QStringLiteral("KeepBackups"), false);
}

void TestChipActions::cleanup()
{
    // Undoes the signal blocking that progressReachesTheStatusWindowDirectly sets, so a check
    // failing there cannot leave it in place for later tests.
    a.blockSignals(false);
}

std::unique_ptr<MainWindow> TestChipActions::windowWith(const QString &chip,
                                                        const QByteArray &image)
{
    auto w = std::make_unique<MainWindow>();
    w->setChipType(chip);
    w->editor()->setData(image);
    w->show();
    // Waiting for exposure gives the window its real size before any action runs, which the layout
    // checks in unreadable measure.
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

void TestChipActions::keysDuringAWrite_data()
{
    // 0 is not a Qt key code here; for it the test clicks Cancel instead of sending a key.
    QTest::addColumn<int>("key"); // 0: a mouse click on Cancel
    QTest::addColumn<bool>("stops");
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
    QTest::newRow("click on Cancel") << 0 << true;
}

// Keys reach whatever has the status window's focus, as they would from a keyboard; only
// Escape and a click on Cancel may stop the write.
void TestChipActions::keysDuringAWrite()
{
    QFETCH(int, key);
    QFETCH(bool, stops);
    VirtualAdapter adapter(QStringLiteral("24c64"));
    const QByteArray image = TestSupport::randomBytes(8192, 11);
    auto w = windowWith(QStringLiteral("24c64"), image);
    QVERIFY(w);
    Programmer *status = statusWindow(*w);
    // As after an earlier action: the status window open, active, its OK with the focus.
    status->show();
    status->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(status));
    // OK holds the focus, so Return, Enter and Space go to a button that must not stop the write.
    status->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->setFocus();
    // Set mid-write if any push button of the status window is the default then, since a default
    // button would take Return or Enter.
    bool defaultButtonWhileBusy = false;
    // After 60 transfers the adapter runs this lambda; the key or click is queued to the status
    // window, and the test relies on writeActBt processing events while it runs so that the queued
    // call arrives in the middle of the write.
    adapter.afterTransfers(60, [status, key, &defaultButtonWhileBusy] {
        QMetaObject::invokeMethod(
            status,
            [status, key, &defaultButtonWhileBusy] {
                for (QPushButton *button : status->findChildren<QPushButton *>())
                    defaultButtonWhileBusy = defaultButtonWhileBusy || button->isDefault();
                // A click goes straight to Cancel; a key goes to whichever widget has the focus,
                // or to the status window when none has it.
                if (key == 0) {
                    QTest::mouseClick(
                        status->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                        Qt::LeftButton);
                    return;
                }
                QWidget *target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : status;
                QTest::keyClick(target, Qt::Key(key));
            },
            Qt::QueuedConnection);
    });

    // writeActBt returns 0 for a write that finished and -1 for one that stopped, as the
    // comparisons below expect.
    const int result = w->writeActBt();

    // The status label holds every line the write reported; the cancel line is matched with its
    // newlines so only a whole line counts.
    const QString text = statusLabel(*w)->text();
    QCOMPARE(text.contains(QStringLiteral("\nCancelled after\n")), stops);
    QCOMPARE(result, stops ? -1 : 0);
    // A stopped bar counts no time down.
    const QString bar = status->findChild<QProgressBar *>(QStringLiteral("progressBar"))->text();
    // Only checked when the write stopped: the bar then ends with " - cancelled" and shows no time
    // left.
    QVERIFY2(!stops || (bar.endsWith(QStringLiteral(" - cancelled")) &&
                        !bar.contains(QStringLiteral("left"))),
             qPrintable(bar));
    // A stopped write leaves the chip unlike the image; a finished one matches it byte for byte.
    QCOMPARE(adapter.chip().bytes() == image, !stops);
    QVERIFY(!defaultButtonWhileBusy);
    // Every handle opened for the write is closed again, whether it stopped or finished.
    QCOMPARE(adapter.openHandles(), 0);
    QVERIFY(status->isVisible());
    // Done, the window's default button is OK again.
    auto *ok = status->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isEnabled() && ok->isDefault());
}

// Closing the window or Quit while a write runs asks: stopping ends at a page border and then
// closes the window, going on finishes the write with the window open.
void TestChipActions::closeDuringAWriteAsks_data()
{
    QTest::addColumn<bool>("quit"); // File > Exit, else the window's close
    QTest::addColumn<bool>("stop");
    QTest::newRow("close, go on") << false << false;
    QTest::newRow("close, stop") << false << true;
    QTest::newRow("quit, go on") << true << false;
    QTest::newRow("quit, stop") << true << true;
}

void TestChipActions::closeDuringAWriteAsks()
{
    QFETCH(bool, quit);
    QFETCH(bool, stop);
    VirtualAdapter adapter(QStringLiteral("24c64"));
    const QByteArray before = adapter.chip().bytes();
    const QByteArray image = TestSupport::randomBytes(8192, 13);
    // The window goes to a QPointer because stopping deletes it; the pointer then turns null
    // instead of dangling, and the go-on rows delete the window themselves.
    QPointer<MainWindow> w = windowWith(QStringLiteral("24c64"), image).release();
    QVERIFY(w);
    // After 200 transfers the close or Quit is queued to the window so it arrives while writeActBt
    // runs; the lambdas capture the test's locals by reference, which live until writeActBt
    // returns.
    adapter.afterTransfers(200, [&] {
        QMetaObject::invokeMethod(
            w,
            [&] {
                if (quit)
                    w->findChild<QAction *>(QStringLiteral("exitAct"))->trigger();
                else
                    w->close();
            },
            Qt::QueuedConnection);
    });
    // The single expected question is answered Abort to stop or Cancel to go on; the answerer's
    // boxes hold the texts of the boxes shown.
    ModalAnswerer answerer({ModalAnswerer::press(stop ? QMessageBox::Abort : QMessageBox::Cancel)});

    const int result = w->writeActBt();

    // Exactly one question, whether the window's close or Quit raised it.
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes.at(0).text.contains(QStringLiteral("still running")),
             qPrintable(answerer.boxes.at(0).text));
    QCOMPARE(adapter.openHandles(), 0);
    const QByteArray chip = adapter.chip().bytes();
    if (!stop) {
        QCOMPARE(result, 0);
        QCOMPARE(chip, image);
        // Pending events run, so a close that the answer turned down would have taken effect
        // before the window is checked.
        QApplication::processEvents();
        QVERIFY(w && w->isVisible());
        delete w;
        return;
    }
    QCOMPARE(result, -1);
    // Whole pages of the image, then the old contents: nothing half written.
    int written = 0;
    while (written < chip.size() && chip.at(written) == image.at(written))
        ++written;
    const int page = 32;
    // written rounded up to a whole 32-byte page: 1000 gives (1000 + 31) / 32 * 32 = 1024, and
    // 1024 stays 1024.
    int border = (written + page - 1) / page * page;
    // A border of 0 would mean no page was written and one at 8192 that the write ran to its end;
    // a stop must fall between.
    QVERIFY2(border > 0 && border < image.size(), qPrintable(QString::number(written)));
    QCOMPARE(chip.mid(border), before.mid(border));
    QCOMPARE(chip.left(border), image.left(border));
    // QTRY_VERIFY keeps processing events until the stopped window's deletion has turned the
    // pointer null.
    QTRY_VERIFY(w.isNull());
}

// A write of fewer bytes than the chip holds names the bytes it would fill with 0x00 before
// anything is written; Cancel writes nothing.
void TestChipActions::shortImageAsksBeforePadding_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("write with 0x00") << true;
    QTest::newRow("cancel") << false;
}

void TestChipActions::shortImageAsksBeforePadding()
{
    QFETCH(bool, confirm);
    VirtualAdapter adapter(QStringLiteral("24c64"));
    // The chip starts with random contents, and the 5000-byte image leaves 8192 - 5000 = 3192
    // bytes, 0x1388 to 0x1fff, to pad.
    const QByteArray before = TestSupport::randomBytes(8192, 14);
    adapter.chip().setBytes(before);
    const QByteArray image = TestSupport::randomBytes(5000, 15);
    auto w = windowWith(QStringLiteral("24c64"), image);
    QVERIFY(w);
    // The traffic recorded so far is dropped, so the cancel row can show that nothing at all was
    // sent.
    adapter.clearRecords();
    ModalAnswerer answerer({ModalAnswerer::press(confirm ? QMessageBox::Ok : QMessageBox::Cancel)});

    QCOMPARE(w->writeActBt(), confirm ? 0 : -1);

    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes.at(0).text.contains(QStringLiteral("0x1388-0x1fff (3192 bytes)")),
             qPrintable(answerer.boxes.at(0).text));
    // Confirming writes the image followed by 3192 zero bytes; cancelling leaves the chip's
    // earlier contents.
    QCOMPARE(adapter.chip().bytes(), confirm ? image + QByteArray(3192, '\0') : before);
    if (!confirm)
        QCOMPARE(adapter.openHandles() + adapter.traffic().size(), 0);
}

// A failed Verify reads the chip once, reports the difference once and marks it.
void TestChipActions::failedVerifyReadsOnce()
{
    VirtualAdapter adapter(QStringLiteral("24c64"));
    QByteArray image = TestSupport::randomBytes(8192, 16);
    QByteArray chip = image;
    // Inverting a byte makes it surely differ, so exactly two bytes differ, at 100 and 5000.
    chip[100] = char(~chip.at(100));
    chip[5000] = char(~chip.at(5000));
    adapter.chip().setBytes(chip);
    auto w = windowWith(QStringLiteral("24c64"), image);
    QVERIFY(w);
    adapter.clearRecords();

    QCOMPARE(w->verifyActBt(), -1);

    const QString text = statusLabel(*w)->text();
    QCOMPARE(text.count(QStringLiteral("\n2 of 8192 bytes differ\n")), 1);
    QCOMPARE(text.count(QStringLiteral("Reading from EEPROM")), 0);
    int readCommands = 0; // one 101-byte command per 128-byte block, each in packets of its own
    for (const TrafficEntry &e : adapter.traffic()) {
        // A bulk OUT of n whole 128-byte packets plus a 101-byte remainder carries n + 1 commands:
        // 229 bytes are 128 + 101, two commands.
        if (e.kind == TrafficEntry::BulkOut && e.data.size() % 128 == 101)
            readCommands += e.data.size() / 128 + 1;
    }
    // 8192 bytes in 128-byte blocks make 64 read commands, so the chip was read exactly once.
    QCOMPARE(readCommands, 8192 / 128);
    // The editor marks both differing bytes.
    QCOMPARE(w->editor()->differenceCount(), 2);
}

// A failure's advice is long and a cancel ends with its lines: all of it can be read in the
// status window at its first size, the last line in view.
void TestChipActions::longLinesStayReadable()
{
    VirtualAdapter adapter(QStringLiteral("24c64"));
    // Write protection makes the write fail, which brings the long advice line into the status
    // text.
    adapter.setWriteProtected(true);
    auto w = windowWith(QStringLiteral("24c64"), TestSupport::randomBytes(8192, 12));
    QVERIFY(w);

    QCOMPARE(w->writeActBt(), -1);
    QLabel *label = statusLabel(*w);
    QVERIFY(QTest::qWaitForWindowExposed(statusWindow(*w)));
    QApplication::processEvents();
    QString advice;
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("check the chip type, the write protection")))
            advice = line;
    QVERIFY2(!advice.isEmpty(), qPrintable(label->text()));
    // The check would prove nothing if the advice fit on one line, so it must be wider than the
    // label.
    QVERIFY2(label->fontMetrics().horizontalAdvance(advice) > label->width(),
             "the advice should be longer than the window is wide");
    const QString problem = unreadable(label);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // A cancelled write: its last lines are the ones in view.
    adapter.setWriteProtected(false);
    Programmer *status = statusWindow(*w);
    // After 40 transfers reject is queued to the status window, which the test expects to end the
    // write as cancelled.
    adapter.afterTransfers(
        40, [status] { QMetaObject::invokeMethod(status, "reject", Qt::QueuedConnection); });
    QCOMPARE(w->writeActBt(), -1);
    QApplication::processEvents();
    QVERIFY(label->text().contains(QStringLiteral("\nCancelled after\n")));
    const QString afterCancel = unreadable(label);
    QVERIFY2(afterCancel.isEmpty(), qPrintable(afterCancel));
}

// The bar hears of the progress from ChipActions even with the counter a silenced.
void TestChipActions::progressReachesTheStatusWindowDirectly()
{
    VirtualAdapter adapter(QStringLiteral("24c64"));
    auto w = windowWith(QStringLiteral("24c64"), QByteArray(8192, '\0'));
    QVERIFY(w);
    auto *actions = w->findChild<ChipActions *>();
    QVERIFY(actions);
    auto *bar = statusWindow(*w)->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    // With a's signals blocked, any movement of the bar must come through ChipActions::progress;
    // cleanup unblocks it again.
    a.setValue(0);
    a.blockSignals(true);
    QSignalSpy progress(actions, &ChipActions::progress);
    QList<int> barValues;
    // Each value the bar takes is recorded, in the order it takes them.
    connect(bar, &QProgressBar::valueChanged, this, [&barValues](int v) { barValues << v; });

    QCOMPARE(w->readActBt(), 0);

    // Progress must run from 0 to 8192 of 8192 bytes, and the bar must only rise and end at 100
    // percent.
    QVERIFY(progress.size() > 2);
    QCOMPARE(progress.first().at(0).toUInt(), 0u);
    QCOMPARE(progress.last().at(0).toUInt(), 8192u);
    QCOMPARE(progress.last().at(1).toUInt(), 8192u);
    QVERIFY(barValues.size() > 2);
    QCOMPARE(barValues.last(), 100);
    QVERIFY(std::is_sorted(barValues.begin(), barValues.end()));
}

// startedAt is the byte count when the step began; the rows show the rate using only the bytes
// counted since then over elapsedMs.
void TestChipActions::progressText_data()
{
    QTest::addColumn<qulonglong>("done");
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<qulonglong>("startedAt");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << 0ull << 8192ull << qint64(500) << 0ull << "0%";
    // 1024 of 8192 is 12.5 percent, shown as 12; at 100 ms the text gives no rate, and none
    // without bytes counted either.
    QTest::newRow("too early for a rate") << 1024ull << 8192ull << qint64(100) << 0ull << "12%";
    // 4096 bytes in 2000 ms are 2048 bytes/s, 2.00 KiB/s, and the 4096 bytes left take 2 s at that
    // rate.
    QTest::newRow("half") << 4096ull << 8192ull << qint64(2000) << 0ull
                          << "50% - 2.00 KiB/s - 0:02 left";
    // 1024 bytes in 1 s are 1.00 KiB/s; 131072 - 1024 = 130048 bytes left take 127 s, shown as
    // 2:07.
    QTest::newRow("minutes left") << 1024ull << 131072ull << qint64(1000) << 0ull
                                  << "0% - 1.00 KiB/s - 2:07 left";
    QTest::newRow("done") << 8192ull << 8192ull << qint64(4000) << 0ull
                          << "100% - 2.00 KiB/s - 0:00 left";
    QTest::newRow("no total") << 0ull << 0ull << qint64(4000) << 0ull << "0%";
    // A step that began with half the bytes counted: only the other half took the time.
    QTest::newRow("step started midway")
        << 8192ull << 8192ull << qint64(2000) << 4096ull << "100% - 2.00 KiB/s - 0:00 left";
    // No byte counted since the step began, so only the percentage shows.
    QTest::newRow("nothing since the step began")
        << 4096ull << 8192ull << qint64(2000) << 4096ull << "50%";
}

void TestChipActions::progressText()
{
    QFETCH(qulonglong, done);
    QFETCH(qulonglong, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(qulonglong, startedAt);
    QFETCH(QString, text);
    QCOMPARE(Programmer::progressText(done, total, elapsedMs, startedAt), text);
}

void TestChipActions::logIsSaved()
{
    Programmer status;
    // The text holds a non-ASCII character, so reading the file back with fromUtf8 shows the log
    // was saved as UTF-8.
    const QString text = QStringLiteral("Found CH341A Programmer \nä long line\n");
    status.setTxt(text);
    QTemporaryDir dir;
    QString error;
    QVERIFY(status.saveLog(dir.filePath(QStringLiteral("log.txt")), &error));
    QFile saved(dir.filePath(QStringLiteral("log.txt")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), text);

    // A path inside a folder that does not exist must fail and fill the error text.
    QVERIFY(!status.saveLog(dir.filePath(QStringLiteral("missing/log.txt")), &error));
    QVERIFY(!error.isEmpty());
}

void TestChipActions::statusLinesInGerman_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("lines"); // German lines the status text must hold
    const QString closing = QString::fromUtf8("Geräteschnittstelle 0 freigegeben");
    // The found line keeps a trailing space, as its English form in logIsSaved has.
    const QString found = QString::fromUtf8("CH341A-Programmiergerät gefunden ");
    QTest::newRow("read") << "read"
                          << QStringList{found, QStringLiteral("Lese aus dem EEPROM."), closing};
    QTest::newRow("write") << "write"
                           << QStringList{QStringLiteral("Schreibe in das EEPROM"),
                                          QStringLiteral("Verifiziere nach dem Schreiben"),
                                          QStringLiteral("8192 Bytes verifiziert"), closing};
    QTest::newRow("verify") << "verify"
                            << QStringList{QStringLiteral("Verifiziere EEPROM"),
                                           QStringLiteral("8192 Bytes verifiziert"), closing};
    QTest::newRow("erase") << "erase"
                           << QStringList{QString::fromUtf8("Lösche EEPROM"),
                                          QStringLiteral("8192 Bytes verifiziert"), closing};
    QTest::newRow("blank") << "blank"
                           << QStringList{QString::fromUtf8("Leerprüfung"),
                                          QStringLiteral("Leer: alle 8192 Bytes sind 0xFF")};
    QTest::newRow("cancel") << "cancel"
                            << QStringList{QStringLiteral("Abgebrochen nach"),
                                           QStringLiteral("von 8192 Bytes"), closing};
    QTest::newRow("no chip") << "no chip"
                             << QStringList{QStringLiteral("Kein EEPROM antwortet an"),
                                            QString::fromUtf8("Kein EEPROM antwortet an Adresse "
                                                              "0x50; prüfen Sie den Chip")};
    // A 24c02 in the socket, a 24c64 chosen, the question answered Stop.
    QTest::newRow("mismatch") << "mismatch"
                              << QStringList{QString::fromUtf8("Der Chip passt nicht zum gewählten "
                                                               "Typ:"),
                                             QStringLiteral("der Sockel scheint einen Chip mit "
                                                            "einem Adressbyte"),
                                             QStringLiteral("vor dem Lesen oder Schreiben "
                                                            "angehalten")};
    // The findings' keys stay English for scripts of the command line, not in the window.
    QTest::newRow("detect") << "detect"
                            << QStringList{QStringLiteral("Kein SPI-Flash hat geantwortet"),
                                           QStringLiteral("\nTyp: 24c64\n"),
                                           QStringLiteral("\nAdressbytes: 2\n"),
                                           QString::fromUtf8("\nGröße: 8192\n"),
                                           QStringLiteral("\nantwortet an: 0x50"),
                                           QString::fromUtf8("Grund: zwei Adressbytes: der Chip "
                                                             "überging eine Ein-Byte-Adresse"),
                                           QString::fromUtf8("Grund: Größe 8192: Lesevorgänge ab "
                                                             "0x2000 wiederholen")};
    // A flash write's counts, in the window's own words.
    QTest::newRow("flash counts") << "counts"
                                  << QStringList{QString::fromUtf8("1 Sektor gelöscht, 1 Seite "
                                                                   "programmiert"),
                                                 QString::fromUtf8("2 Sektoren gelöscht, 16 "
                                                                   "Seiten programmiert"),
                                                 QString::fromUtf8("1 Sektor gelöscht\n"),
                                                 QStringLiteral("\n1 Seite programmiert\n")};
}

// Under a German translation no line of chip work stays English; the command line, which
// installs no translation, keeps the English words of the same engine.
void TestChipActions::statusLinesInGerman()
{
    QFETCH(QString, action);
    QFETCH(QStringList, lines);
    QTranslator german;
    // The built German file is installed for this test alone; Uninstall removes it on every
    // return, a failed QVERIFY included.
    QVERIFY(german.load(QStringLiteral("qhexedit_de"), QStringLiteral(CHIPQUILL_TRANSLATIONS)));
    QApplication::installTranslator(&german);
    struct Uninstall
    {
        QTranslator *t;
        ~Uninstall() { QApplication::removeTranslator(t); }
    } uninstall{&german};

    if (action == QLatin1String("counts")) {
        // Formatted without a window: writeCounts(1, 1) and (2, 16) check singular and plural,
        // eraseCount(1) a count alone, and writeCounts(0, 1) that no sector count appears for zero
        // sectors.
        const QString text = ChipActions::writeCounts(1, 1) + QLatin1Char('\n') +
                             ChipActions::writeCounts(2, 16) + QLatin1Char('\n') +
                             ChipActions::eraseCount(1) + QLatin1Char('\n') +
                             ChipActions::writeCounts(0, 1) + QLatin1Char('\n');
        for (const QString &line : lines)
            QVERIFY2(text.contains(line), qPrintable(text));
        return;
    }
    const bool mismatch = action == QLatin1String("mismatch");
    // For the mismatch row a 256-byte 24c02 sits in the socket while the window is set to 24c64.
    VirtualAdapter adapter(mismatch ? QStringLiteral("24c02") : QStringLiteral("24c64"));
    adapter.chip().setBytes(TestSupport::randomBytes(mismatch ? 256 : 8192, 14));
    // The no-chip row empties the socket, so no EEPROM answers.
    adapter.setSocketEmpty(action == QLatin1String("no chip"));
    auto w = windowWith(QStringLiteral("24c64"), TestSupport::randomBytes(8192, 14));
    QVERIFY(w);
    ModalAnswerer yes({}, ModalAnswerer::press(QMessageBox::Yes)); // the erase question
    if (action == QLatin1String("read") || action == QLatin1String("no chip") || mismatch) {
        w->readActBt();
    } else if (action == QLatin1String("detect")) {
        w->detectActBt();
    } else if (action == QLatin1String("write")) {
        w->writeActBt();
    } else if (action == QLatin1String("verify")) {
        w->verifyActBt();
    } else if (action == QLatin1String("erase")) {
        w->eraseActBt();
    } else if (action == QLatin1String("blank")) {
        // An all-0xFF chip is blank, so the check reports all 8192 bytes as 0xFF.
        adapter.chip().setBytes(QByteArray(8192, char(0xFF)));
        w->blankActBt();
    } else {
        // The remaining row, cancel, rejects the status window after 40 transfers of a write.
        Programmer *status = statusWindow(*w);
        adapter.afterTransfers(
            40, [status] { QMetaObject::invokeMethod(status, "reject", Qt::QueuedConnection); });
        w->writeActBt();
    }

    const QString text = statusLabel(*w)->text();
    for (const QString &line : lines)
        QVERIFY2(text.contains(line),
                 qPrintable(QStringLiteral("no '%1' in:\n%2").arg(line, text)));
    // Everything must be German, the findings' keys too.
    const QString &joined = text;
    // Fragments of the English status lines; any one left in the text shows a line that was not
    // translated.
    for (const char *english :
         {"Found",     "Device =", "Reading",   "Allocated", "Submitted",      "Writting",
          "Verifying", "Verified", "Erasing",   "Blank",     "Cancelled",      " bytes",
          "Released",  "Closed",   "No EEPROM", "check the", "does not match", "socket",
          "stopped",   "No SPI",   "answered",  "reads of",  "address byte",   "Detecting",
          "how: ",     "type: ",   "size: ",    "answers at"}) {
        QVERIFY2(
            !joined.contains(QLatin1String(english)),
            qPrintable(QStringLiteral("English '%1' in:\n%2").arg(QLatin1String(english), joined)));
    }
}

// Two adapters and no choice: the one with the lowest port path, named in the status text.
void TestChipActions::lowestPortPathIsUsedAndNamed()
{
    // The adapter at the higher port path is created first, so the choice cannot follow the order
    // in which adapters appear.
    VirtualAdapter second(QStringLiteral("24c02"), 0x0304, true, 2);
    VirtualAdapter first(QStringLiteral("24c02"), 0x0304, true, 1);
    const QByteArray image = TestSupport::randomBytes(256, 13);
    auto w = windowWith(QStringLiteral("24c02"), image);
    QVERIFY(w);

    QCOMPARE(w->writeActBt(), 0);

    QVERIFY2(statusLabel(*w)->text().startsWith(
                 QStringLiteral("2 CH341A adapters found; using the one at 1-1\n")),
             qPrintable(statusLabel(*w)->text()));
    // Only the adapter at port path 1-1 received the image.
    QCOMPARE(first.chip().bytes(), image);
    QVERIFY(second.chip().bytes() != image);
}

void TestChipActions::portPathsSortByNumber()
{
    // Each part of a path compares as a number: 1-1.2 comes before 1-1.10 and 2-1 before 10-1,
    // which a plain string sort would put the other way round.
    const QStringList sorted =
        sortedPortPaths({QStringLiteral("2-1"), QStringLiteral("1-1.10"), QStringLiteral("1-1.2"),
                         QStringLiteral("1-1"), QStringLiteral("10-1")});
    QCOMPARE(sorted,
             (QStringList{QStringLiteral("1-1"), QStringLiteral("1-1.2"), QStringLiteral("1-1.10"),
                          QStringLiteral("2-1"), QStringLiteral("10-1")}));
}

CHIPQUILL_TEST_MAIN(TestChipActions)
#include "tst_chipactions.moc"
