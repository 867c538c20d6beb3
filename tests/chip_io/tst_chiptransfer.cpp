// The Read and Write actions driven through the real libusb against the virtual CH341A:
// images round-trip through every chip type, the traffic has the shape the adapter
// expects, and every failure ends closed, reported and harmless to the editor.
#include "app/counter.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "files/chipbackup.h"
#include "files/imageformats.h"
#include "modalanswerer.h"
#include "programmer/eeprom.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <qhexedit.h>

#include <memory>

namespace {

const QString closeLines = QStringLiteral("\nReleased device interface 0\nClosed USB device\n");

struct Shape
{
    int readBlocks = 0; // 101-byte read command blocks, several to an OUT transfer
    int inPackets = 0;  // 32-byte IN packets of completed IN transfers
    int pages = 0;      // page messages, each followed by a wait
    int waits = 0;
    int probes = 0; // acknowledge polls of address 0x50, before any chip data moves
    int checks = 0; // the chip check's block polls and one-packet reads, before chip data too
    QString fault;  // first deviation from the expected order
};

// Sorts the bulk traffic of one action. Before the first chip command comes the bus-speed
// set-up of the connection and the presence probe; after it only read blocks and IN packets
// (read) or page messages and waits, then the read-back (write) may appear. Read blocks go
// out several to a transfer, each starting a packet of its own, and the IN transfer after
// them carries exactly their four packets each.
Shape shapeOf(const TrafficLog &log)
{
    Shape s;
    const QByteArray wait = QByteArray::fromHex("aa5a00");
    const QByteArray probe = QByteArray::fromHex("aa7480a07500");
    int inAwaited = 0; // bytes the last read blocks' IN transfer must carry
    bool pageOpen = false;
    bool glanceAnswer = false;
    for (const TrafficEntry &e : log) {
        if (e.kind == TrafficEntry::Control)
            continue;
        if (e.kind == TrafficEntry::BulkIn) {
            if (glanceAnswer) { // the 32 bytes of a chip check's read
                glanceAnswer = false;
                continue;
            }
            if (e.status == 0 && e.data.size() % 32 == 0)
                s.inPackets += e.data.size() / 32;
            if (inAwaited != 0 && e.data.size() != inAwaited && s.fault.isEmpty())
                s.fault = QStringLiteral("IN of %1 bytes for read blocks of %2")
                              .arg(e.data.size())
                              .arg(inAwaited);
            inAwaited = 0;
            continue;
        }
        if (e.data.size() == 3 && (uint8_t(e.data[1]) & 0xF0) == 0x60) // speed set-up
            continue;
        if (e.data == probe) {
            if ((s.pages != 0 || s.readBlocks != 0) && s.fault.isEmpty())
                s.fault = QStringLiteral("probe after chip data");
            ++s.probes;
            continue;
        }
        // The check of the chip against the chosen type: polls of the other block addresses
        // and reads of 32 bytes in one packet (select, address, repeated START, read).
        const bool blockPoll =
            e.data.size() == probe.size() && e.data.startsWith(QByteArray::fromHex("aa7480")) &&
            e.data.endsWith(QByteArray::fromHex("7500")) && (uint8_t(e.data[3]) & 0xF1) == 0xA0;
        const bool glance = e.data.size() <= 13 &&
                            (e.data.startsWith(QByteArray::fromHex("aa7482")) ||
                             e.data.startsWith(QByteArray::fromHex("aa7483"))) &&
                            e.data.endsWith(QByteArray::fromHex("dfc07500"));
        if (blockPoll || glance) {
            if ((s.pages != 0 || s.readBlocks != 0 || s.probes == 0) && s.fault.isEmpty())
                s.fault = QStringLiteral("chip check outside probe and chip data");
            ++s.checks;
            glanceAnswer = glance;
            continue;
        }
        if (e.data.size() % 128 == 101 && e.data.startsWith(QByteArray::fromHex("aa74"))) {
            const int blocks = e.data.size() / 128 + 1;
            if (pageOpen && s.fault.isEmpty())
                s.fault = QStringLiteral("read-back before the last page's wait");
            if (inAwaited != 0 && s.fault.isEmpty())
                s.fault = QStringLiteral("read blocks before the last ones' IN");
            for (int i = 0; i < blocks; ++i) {
                if (!e.data.mid(i * 128).startsWith(QByteArray::fromHex("aa74")) &&
                    s.fault.isEmpty())
                    s.fault = QStringLiteral("read block %1 of a transfer off its packet").arg(i);
            }
            inAwaited = blocks * 128;
            s.readBlocks += blocks;
        } else if (e.data == wait) {
            if (!pageOpen && s.fault.isEmpty())
                s.fault = QStringLiteral("wait without a page before it");
            pageOpen = false;
            ++s.waits;
        } else if (e.data.startsWith(QByteArray::fromHex("aa74"))) {
            if (pageOpen && s.fault.isEmpty())
                s.fault = QStringLiteral("page without a wait after the previous one");
            pageOpen = true;
            ++s.pages;
        } else if (s.fault.isEmpty()) {
            s.fault = QStringLiteral("unexpected OUT %1").arg(QString::fromLatin1(e.data.toHex()));
        }
    }
    return s;
}

QString statusText(MainWindow &w)
{
    auto *label = w.findChild<Programmer *>()->findChild<QLabel *>(QStringLiteral("label_3"));
    return label ? label->text() : QString();
}

QProgressBar *bar(MainWindow &w)
{
    return w.findChild<Programmer *>()->findChild<QProgressBar *>();
}

// A name the chip choice hands over that names no chip: the label shows it, and the chosen
// chip is none.
void setChipLabel(MainWindow &w, const QString &text)
{
    w.setChipType(text);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbChipType"))->text(), text);
    QVERIFY(!w.chosenChip().isValid());
}

// Clicks the status window's Cancel from umockdev's thread: queued to the window's thread, as
// a user's click would arrive while the operation runs.
std::function<void()> clickCancel(MainWindow &w)
{
    QPushButton *cancel = w.findChild<Programmer *>()->findChild<QDialogButtonBox *>()->button(
        QDialogButtonBox::Cancel);
    return [cancel] { QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection); };
}

const EEPROM *row(const QString &name)
{
    for (int i = 0; eepromlist[i].size != 0; ++i)
        if (name == QLatin1String(eepromlist[i].name))
            return &eepromlist[i];
    return nullptr;
}

} // namespace

class TestChipTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writeKeepsOldContents();
    void roundTripEveryChip_data();
    void roundTripEveryChip();
    void shortEditorWritesZerosPast();
    void emptyChipLabel();
    void unknownChipLabel();
    void readFailures_data();
    void readFailures();
    void writeFailures_data();
    void writeFailures();
    void wrongChipAsksFirst_data();
    void wrongChipAsksFirst();
    void cancelStopsOperation_data();
    void cancelStopsOperation();
    void verifyFindsWrongChip();
    void chipMenuActions();
    void compareShowsChipDifferences_data();
    void compareShowsChipDifferences();
    void chipOptionsReachTheWrite();
    void closingStopsTheOperationFirst();

private:
    std::unique_ptr<MainWindow> freshWindow(const QString &chip);
    QTemporaryDir m_settings;
};

void TestChipTransfer::initTestCase()
{
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
    QApplication::setOrganizationName(QStringLiteral("Chipquill"));
    QApplication::setApplicationName(QStringLiteral("Chipquill"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

// Keeping the chip's old contents adds a read before each write and erase: the traffic counted
// here is without it, and writeKeepsOldContents turns it on.
void TestChipTransfer::init()
{
    QSettings().setValue(QStringLiteral("KeepBackups"), false);
}

// With the option on, a write first keeps what the chip held, names the file in the status
// window, and writes nothing when the file cannot be kept.
void TestChipTransfer::writeKeepsOldContents()
{
    VirtualAdapter adapter(QStringLiteral("24c64"));
    const QByteArray old = TestSupport::randomBytes(8192, 41);
    const QByteArray image = TestSupport::randomBytes(8192, 42);
    adapter.chip().setBytes(old);
    QSettings().setValue(QStringLiteral("KeepBackups"), true);
    QDir(ChipBackup::defaultFolder()).removeRecursively();

    auto w = freshWindow(QStringLiteral("24c64"));
    w->editor()->setData(image);
    QCOMPARE(w->writeActBt(), 0);
    QCOMPARE(adapter.chip().bytes(), image);
    const QStringList kept = ChipBackup::list(ChipBackup::defaultFolder());
    QCOMPARE(kept.size(), 1);
    QFile backup(kept.first());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QVERIFY(backup.readAll() == old);
    const QFileInfo file(kept.first());
    QVERIFY2(
        statusText(*w).contains(
            QStringLiteral("Old contents kept in\n%1/\n%2\n").arg(file.path(), file.fileName())),
        qPrintable(statusText(*w)));

    // A file where the backup folder should be: the chip keeps the image written above.
    QDir(ChipBackup::defaultFolder()).removeRecursively();
    QFile blocker(ChipBackup::defaultFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w->editor()->setData(old);
    QVERIFY(w->writeActBt() != 0);
    blocker.remove();
    QCOMPARE(adapter.chip().bytes(), image);
    QVERIFY2(statusText(*w).contains(QStringLiteral("Options")), qPrintable(statusText(*w)));
}

std::unique_ptr<MainWindow> TestChipTransfer::freshWindow(const QString &chip)
{
    auto w = std::make_unique<MainWindow>();
    w->setChipType(chip);
    return w;
}

void TestChipTransfer::roundTripEveryChip_data()
{
    QTest::addColumn<QString>("chip");
    for (int i = 0; i < selectableChipCount; ++i)
        QTest::newRow(eepromlist[i].name) << QString::fromLatin1(eepromlist[i].name);
}

void TestChipTransfer::roundTripEveryChip()
{
    QFETCH(QString, chip);
    const EEPROM *type = row(chip);
    const int size = int(type->size);
    const QByteArray image = TestSupport::randomBytes(size, type->size + type->page_size);
    VirtualAdapter adapter(chip);
    // A used chip: on a blank one the check cannot tell the type and the write's first page
    // adds reads of its own (tst_chipdetect).
    adapter.chip().setBytes(TestSupport::randomBytes(size, 99));

    {
        auto writer = freshWindow(chip);
        writer->editor()->setData(image);
        adapter.clearRecords();
        QCOMPARE(writer->writeActBt(), 0);
        QCOMPARE(adapter.chip().bytes(), image);
        QCOMPARE(adapter.protocolFaults(), QStringList());
        QVERIFY(adapter.lostWrites().isEmpty());
        const Shape s = shapeOf(adapter.traffic());
        QVERIFY2(s.fault.isEmpty(), qPrintable(s.fault));
        QCOMPARE(s.pages, size / type->page_size);
        QCOMPARE(s.waits, s.pages);
        QCOMPARE(s.probes, 1);
        QCOMPARE(s.readBlocks, (size + 127) / 128); // the read-back of the verify
        QVERIFY2(
            statusText(*writer).endsWith(
                QStringLiteral("\nWritting to EEPROM\nVerifying after write\nVerified %1 bytes\n")
                    .arg(size) +
                closeLines),
            qPrintable(statusText(*writer)));
        QCOMPARE(bar(*writer)->value(), 100);
    }
    QCOMPARE(adapter.openHandles(), 0);

    auto reader = freshWindow(chip);
    adapter.clearRecords();
    QCOMPARE(reader->readActBt(), 0);
    QCOMPARE(reader->editor()->data(), image);
    QCOMPARE(buf, image);
    QCOMPARE(adapter.protocolFaults(), QStringList());
    const Shape s = shapeOf(adapter.traffic());
    QVERIFY2(s.fault.isEmpty(), qPrintable(s.fault));
    QCOMPARE(s.readBlocks, size / 128);
    QCOMPARE(s.inPackets, size / 32);
    QCOMPARE(s.pages, 0);
    QCOMPARE(s.probes, 1);
    QVERIFY(statusText(*reader).endsWith(
        QStringLiteral("\nReading from EEPROM.\nAllocated USB transfer structures\n"
                       "Filled USB transfer structures\nSubmitted BULK IN start packet\n"
                       "Submitted BULK OUT setup packet\n") +
        closeLines));
    QCOMPARE(bar(*reader)->value(), 100);
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.claimedInterfaces(), 0);
}

// The 24c02 takes 8-byte pages: progress 8 x 100 / 256 = 3 after the first one.
void TestChipTransfer::shortEditorWritesZerosPast()
{
    VirtualAdapter adapter(QStringLiteral("24c02"));
    adapter.chip().setBytes(TestSupport::randomBytes(256, 3)); // used: the check tells it
    auto w = freshWindow(QStringLiteral("24c02"));
    const QByteArray head = TestSupport::randomBytes(100, 2);
    w->editor()->setData(head);
    a.setValue(50);
    QSignalSpy progress(&a, &Counter::valueChanged);
    ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Ok)}); // the 0x00 fill is asked

    QCOMPARE(w->writeActBt(), 0);
    QCOMPARE(adapter.chip().bytes(), head + QByteArray(156, '\0'));
    QCOMPARE(shapeOf(adapter.traffic()).pages, 32);
    QVERIFY2(statusText(*w).contains(QStringLiteral(
                 "The editor holds 100 bytes, the 24c02 256: the last 156 bytes are written as "
                 "0x00\n")),
             qPrintable(statusText(*w)));
    QCOMPARE(w->editor()->data(), head);
    QVERIFY(progress.size() >= 3);
    QCOMPARE(progress.at(0).at(0).toInt(), 0);
    QCOMPARE(progress.at(1).at(0).toInt(), 3);
    QCOMPARE(progress.last().at(0).toInt(), 100);
}

// No chip chosen: the write sends no page; the read takes 128 bytes as from a 24c01.
void TestChipTransfer::emptyChipLabel()
{
    VirtualAdapter adapter(QStringLiteral("24c02"));
    const QByteArray image = TestSupport::randomBytes(256, 3);
    adapter.chip().setBytes(image);
    auto w = freshWindow(QStringLiteral("24c02"));
    setChipLabel(*w, QString());
    w->editor()->setData(QByteArray(256, '\x11'));

    adapter.clearRecords();
    QCOMPARE(w->writeActBt(), -1);
    QCOMPARE(adapter.chip().bytes(), image);
    QVERIFY(adapter.traffic().isEmpty());
    QCOMPARE(statusText(*w), QStringLiteral("No EEPROM type chosen - nothing written; choose the "
                                            "chip with Select\n"));

    QCOMPARE(w->readActBt(), 0);
    QCOMPARE(w->editor()->data(), image.left(128));
    QCOMPARE(buf, image.left(128));
    QCOMPARE(adapter.protocolFaults(), QStringList());
}

// A label the table does not know gives no size: nothing may be sent or copied.
void TestChipTransfer::unknownChipLabel()
{
    VirtualAdapter adapter(QStringLiteral("24c02"));
    const QByteArray image = TestSupport::randomBytes(256, 6);
    adapter.chip().setBytes(image);
    auto w = freshWindow(QStringLiteral("24c02"));
    setChipLabel(*w, QStringLiteral("24C02"));
    const QByteArray before(256, '\x22');
    w->editor()->setData(before);

    adapter.clearRecords();
    QCOMPARE(w->readActBt(), -1);
    QCOMPARE(w->writeActBt(), -1);
    QVERIFY(adapter.traffic().isEmpty());
    QCOMPARE(adapter.chip().bytes(), image);
    QCOMPARE(w->editor()->data(), before);
    QCOMPARE(statusText(*w), QStringLiteral("Unknown EEPROM type\n"));
}

// URBs are counted from setFaults: the connection's descriptor request and bus-speed
// command come first, the chip traffic from number 3 on.
void TestChipTransfer::readFailures_data()
{
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<int>("unplugAfter");
    QTest::addColumn<int>("inTimeoutAfter");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("line");

    const QString failed = QStringLiteral("Failed to read from EEPROM\n");
    QTest::newRow("no adapter") << false << -1 << -1 << 0
                                << QStringLiteral("Not found CH341A Programmer \n");
    // The probe's OUT and IN come first: URB counts are the read's own plus 2. Each 1 KiB of
    // the read is one IN and one OUT transfer.
    QTest::newRow("unplugged at first IN") << true << 4 << -1 << -1 << failed;
    QTest::newRow("unplugged at first command") << true << 5 << -1 << -1 << failed;
    QTest::newRow("unplugged at second command") << true << 7 << -1 << -1 << failed;
    QTest::newRow("unplugged mid-read") << true << 6 << -1 << -1 << failed;
    QTest::newRow("first IN times out") << true << -1 << 4 << -1 << failed;
    QTest::newRow("IN times out mid-read") << true << -1 << 6 << -1 << failed;
    QTest::newRow("unplugged at probe")
        << true << 2 << -1 << -1 << QStringLiteral("Failed to probe EEPROM at 0x50\n");
}

void TestChipTransfer::readFailures()
{
    QFETCH(bool, plugged);
    QFETCH(int, unplugAfter);
    QFETCH(int, inTimeoutAfter);
    QFETCH(int, result);
    QFETCH(QString, line);

    VirtualAdapter adapter(QStringLiteral("24c16"), 0x0304, plugged);
    const QByteArray image = TestSupport::randomBytes(2048, 4);
    adapter.chip().setBytes(image);
    auto w = freshWindow(QStringLiteral("24c16"));
    const QByteArray before(2048, '\x5A');
    w->editor()->setData(before);

    AdapterFaults faults;
    faults.unplugAfterTransfers = unplugAfter;
    faults.inTimeoutAfterTransfers = inTimeoutAfter;
    adapter.setFaults(faults);

    const int got = w->readActBt();
    QVERIFY2(got == result, qPrintable(statusText(*w)));
    QCOMPARE(w->editor()->data(), before);
    QCOMPARE(buf.size(), 2048);
    const QString text = statusText(*w);
    QVERIFY2(text.contains(line), qPrintable(text));
    if (plugged)
        QVERIFY2(text.endsWith(closeLines), qPrintable(text));
    else
        QVERIFY(!bar(*w)->isVisible());

    // Back in order, the next read works.
    adapter.setFaults(AdapterFaults());
    if (!adapter.plugged())
        adapter.plug();
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(w->readActBt(), 0);
    QCOMPARE(w->editor()->data(), image);
    QCOMPARE(adapter.openHandles(), 0);
    // The adapter answered: its picture again, not the question mark of the failure.
    const QLabel *picture =
        w->findChild<Programmer *>()->findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/images/ch341_to_form_150_150.png")).toImage());
}

void TestChipTransfer::writeFailures_data()
{
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<int>("unplugAfter");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("line");

    const QString failed = QStringLiteral("Failed to write to EEPROM\n");
    QTest::newRow("no adapter") << false << -1 << 0
                                << QStringLiteral("Not found CH341A Programmer \n");
    // The probe's OUT and IN come first: URB counts are the write's own plus 2.
    // The check of the 24c64 against its type comes first: three reads of one packet each.
    const int check = 3 * 2;
    QTest::newRow("unplugged in the chip check")
        << true << 4 << -1 << QStringLiteral("Failed to read from EEPROM\n");
    QTest::newRow("unplugged at first page") << true << check + 4 << -1 << failed;
    QTest::newRow("unplugged at first wait") << true << check + 5 << -1 << failed;
    QTest::newRow("unplugged mid-write") << true << check + 43 << -1 << failed;
    QTest::newRow("unplugged at the read-back")
        << true << check + 2 + 2 + 2 * 256 << -1 << QStringLiteral("Failed to read from EEPROM\n");
}

void TestChipTransfer::writeFailures()
{
    QFETCH(bool, plugged);
    QFETCH(int, unplugAfter);
    QFETCH(int, result);
    QFETCH(QString, line);

    VirtualAdapter adapter(QStringLiteral("24c64"), 0x0304, plugged);
    adapter.chip().setBytes(TestSupport::randomBytes(8192, 6)); // used: the check tells it
    auto w = freshWindow(QStringLiteral("24c64"));
    const QByteArray image = TestSupport::randomBytes(8192, 5);
    w->editor()->setData(image);

    AdapterFaults faults;
    faults.unplugAfterTransfers = unplugAfter;
    adapter.setFaults(faults);

    QCOMPARE(w->writeActBt(), result);
    const QString text = statusText(*w);
    QVERIFY2(text.contains(line), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Writting")) || plugged, qPrintable(text));
    if (plugged)
        QVERIFY2(text.endsWith(closeLines), qPrintable(text));
    QCOMPARE(w->editor()->data(), image);

    adapter.setFaults(AdapterFaults());
    if (!adapter.plugged())
        adapter.plug();
    QCOMPARE(adapter.openHandles(), 0);
    adapter.clearRecords();
    QCOMPARE(w->writeActBt(), 0);
    QCOMPARE(adapter.chip().bytes(), image);
    QCOMPARE(adapter.protocolFaults(), QStringList());
}

// Cancel in the status window stops the operation after its block or page: the adapter is
// closed, the status window stays and says how far it got, the editor keeps its bytes after
// a read, and the window took no input meanwhile.
void TestChipTransfer::cancelStopsOperation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("atTransfer");
    QTest::newRow("read") << "read" << 10;
    QTest::newRow("write") << "write" << 200;
    QTest::newRow("verify") << "verify" << 10;
    QTest::newRow("erase") << "erase" << 200;
}

void TestChipTransfer::cancelStopsOperation()
{
    QFETCH(QString, operation);
    QFETCH(int, atTransfer);
    VirtualAdapter adapter(QStringLiteral("24c64"));
    const QByteArray old = TestSupport::randomBytes(8192, 21);
    adapter.chip().setBytes(old);
    auto w = freshWindow(QStringLiteral("24c64"));
    const QByteArray image = TestSupport::randomBytes(8192, 22);
    w->editor()->setData(image);
    w->show();
    QHexEdit *editor = w->editor();
    const auto cancel = clickCancel(*w);
    // A key typed at the editor while the chip is busy must not reach it.
    adapter.afterTransfers(atTransfer / 2, [editor] {
        QCoreApplication::postEvent(
            editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    });
    adapter.afterTransfers(atTransfer, cancel);

    ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Yes)});
    int result = 0;
    if (operation == QLatin1String("read"))
        result = w->readActBt();
    else if (operation == QLatin1String("write"))
        result = w->writeActBt();
    else if (operation == QLatin1String("verify"))
        result = w->verifyActBt();
    else
        result = w->eraseActBt();

    QCOMPARE(result, -1);
    const QString text = statusText(*w);
    QVERIFY2(text.contains(QStringLiteral("\nCancelled after\n")), qPrintable(text));
    QVERIFY2(text.endsWith(closeLines), qPrintable(text));
    QVERIFY(w->findChild<Programmer *>()->isVisible());
    QCOMPARE(editor->data(), image);
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.protocolFaults(), QStringList());
    QVERIFY(adapter.lostWrites().isEmpty());
    const QByteArray chip = adapter.chip().bytes();
    if (operation == QLatin1String("write") || operation == QLatin1String("erase")) {
        const QByteArray wanted =
            operation == QLatin1String("write") ? image : QByteArray(8192, char(0xFF));
        int done = 0;
        while (done < 8192 && chip.at(done) == wanted.at(done))
            ++done;
        done -= done % 32;
        QVERIFY(done > 0 && done < 8192);
        QCOMPARE(chip.mid(done), old.mid(done)); // every page before is whole, none after
    } else {
        QCOMPARE(chip, old);
    }
    // The window takes input again.
    QTest::keyClick(editor, Qt::Key_Home);
    QVERIFY(!editor->isModified());
}

// A 24c64 image written into a 24c02 chosen as such, with a 24c64 in the socket: the read-back
// tells, and the cursor goes to the first difference.
void TestChipTransfer::verifyFindsWrongChip()
{
    VirtualAdapter adapter(QStringLiteral("24c64"));
    adapter.chip().setBytes(TestSupport::randomBytes(8192, 22));
    auto w = freshWindow(QStringLiteral("24c02"));
    const QByteArray image = TestSupport::randomBytes(256, 23);
    w->editor()->setData(image);
    // The check sees the wrong chip; going on anyway leaves it to the verify.
    ModalAnswerer answerer({[](QDialog *dialog) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Go on anyway"))
                QTest::mouseClick(b, Qt::LeftButton);
        }
    }});

    QCOMPARE(w->writeActBt(), -1);
    const QString text = statusText(*w);
    QVERIFY2(text.contains(QStringLiteral("\nWritting to EEPROM\nVerifying after write\n"
                                          "Verify after write failed:\n")),
             qPrintable(text));
    QVERIFY2(text.endsWith(closeLines), qPrintable(text));
    QVERIFY(w->editor()->cursorPosition() > 0 || image.at(0) != adapter.chip().bytes().at(0));
    // The bytes the read-back found different are marked, the cursor on the first of them.
    QVERIFY(w->editor()->differenceCount() > 0);
    QCOMPARE(w->editor()->previousDifference(), 0);
}

// A 24c64 chosen with a 24c02 in the socket: the question comes before the first page and takes
// a click while the chip is busy; Stop leaves the chip as it was, going on writes.
void TestChipTransfer::wrongChipAsksFirst_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("written");
    QTest::newRow("stop") << "Stop" << false;
    QTest::newRow("go on anyway") << "Go on anyway" << true;
}

void TestChipTransfer::wrongChipAsksFirst()
{
    QFETCH(QString, button);
    QFETCH(bool, written);
    VirtualAdapter adapter(QStringLiteral("24c02"));
    const QByteArray before = TestSupport::randomBytes(256, 31);
    adapter.chip().setBytes(before);
    auto w = freshWindow(QStringLiteral("24c64"));
    w->editor()->setData(TestSupport::randomBytes(8192, 32));
    adapter.clearRecords();

    ModalAnswerer answerer({[&button](QDialog *dialog) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
        }
    }});
    w->writeActBt();
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes.first().text.contains(QStringLiteral("one address byte")),
             qPrintable(answerer.boxes.first().text));
    const Shape s = shapeOf(adapter.traffic());
    QCOMPARE(s.pages != 0, written);
    QCOMPARE(adapter.chip().bytes() != before, written);
    QCOMPARE(adapter.openHandles(), 0);
}

// The Chip menu's actions on a 24c02: erase (confirmed), blank check, verify, compare with
// a file shorter than the chip.
void TestChipTransfer::chipMenuActions()
{
    VirtualAdapter adapter(QStringLiteral("24c02"));
    adapter.chip().setBytes(TestSupport::randomBytes(256, 24));
    auto w = freshWindow(QStringLiteral("24c02"));

    {
        ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::No)});
        QCOMPARE(w->eraseActBt(), -1);
        QVERIFY(adapter.chip().bytes() != QByteArray(256, char(0xFF)));
    }
    QCOMPARE(w->blankActBt(), -1);
    QVERIFY2(statusText(*w).contains(QStringLiteral("\nNot blank:\n")), qPrintable(statusText(*w)));
    {
        ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Yes)});
        QCOMPARE(w->eraseActBt(), 0);
        QCOMPARE(answerer.seen.size(), 1);
    }
    QCOMPARE(adapter.chip().bytes(), QByteArray(256, char(0xFF)));
    QCOMPARE(w->blankActBt(), 0);
    QVERIFY2(statusText(*w).contains(QStringLiteral("\nBlank: all 256 bytes are 0xFF\n")),
             qPrintable(statusText(*w)));

    QByteArray edited(256, char(0xFF));
    edited[0x42] = 0;
    w->editor()->setData(edited);
    QCOMPARE(w->verifyActBt(), -1);
    QCOMPARE(w->editor()->cursorPosition(), qint64(0x42 * 2));
    // The differing byte is marked in the editor.
    QCOMPARE(w->editor()->differenceCount(), qint64(1));
    QCOMPARE(w->editor()->nextDifference(), 0); // the cursor is on the only one
    QVERIFY2(statusText(*w).contains(QStringLiteral("\nDifferences found:\n1 of 256 bytes "
                                                    "differ\nfirst at 0x0042\n")),
             qPrintable(statusText(*w)));

    // A file shorter than the chip: only the overlap can be compared, and the status says so.
    QTemporaryDir dir;
    const QString shortFile = dir.filePath(QStringLiteral("short.bin"));
    {
        QFile file(shortFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200, char(0xFF)));
    }
    {
        ModalCloser closer(shortFile);
        QCOMPARE(w->compareActBt(), 0);
    }
    QVERIFY2(statusText(*w).contains(QStringLiteral("The file holds 200 bytes, 56 fewer than the "
                                                    "chip's 256: only its 200 bytes were "
                                                    "compared\n")),
             qPrintable(statusText(*w)));
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.protocolFaults(), QStringList());
}

// Compare with File with a file that differs from the chip in three bytes: the chip's bytes come
// into the editor with exactly those three marked, and F8 steps through them. A document with
// edits stays when the save question is cancelled; one that holds the chip already is only marked.
void TestChipTransfer::compareShowsChipDifferences_data()
{
    QTest::addColumn<QString>("document"); // "edited", "read" (from the chip) or "saved"
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<bool>("intelHex");

    const int yes = QMessageBox::Yes, no = QMessageBox::No;
    QTest::newRow("edits discarded")
        << "edited" << QList<int>{yes, QMessageBox::Discard} << 2 << true << 256 << false;
    QTest::newRow("save question cancelled")
        << "edited" << QList<int>{yes, QMessageBox::Cancel} << 2 << false << 256 << false;
    QTest::newRow("offer declined") << "edited" << QList<int>{no} << 1 << false << 256 << false;
    QTest::newRow("nothing to lose") << "saved" << QList<int>{yes} << 1 << true << 256 << false;
    QTest::newRow("file shorter: the whole chip shown")
        << "saved" << QList<int>{yes} << 1 << true << 240 << false;
    QTest::newRow("just read: marked as it is")
        << "read" << QList<int>{} << 0 << true << 256 << false;
    QTest::newRow("Intel HEX file: by its image")
        << "saved" << QList<int>{yes} << 1 << true << 256 << true;
}

void TestChipTransfer::compareShowsChipDifferences()
{
    QFETCH(QString, document);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, shown);
    QFETCH(int, fileSize);
    QFETCH(bool, intelHex);
    VirtualAdapter adapter(QStringLiteral("24c02"));
    const QByteArray chip = TestSupport::randomBytes(256, 26);
    adapter.chip().setBytes(chip);
    auto w = freshWindow(QStringLiteral("24c02"));
    QHexEdit *editor = w->editor();
    QByteArray before = TestSupport::randomBytes(256, 27);
    if (document == QLatin1String("read")) {
        QCOMPARE(w->readActBt(), 0);
        before = chip;
        editor->setCursorPosition(0x90 * 2); // past two of the differences
    } else {
        editor->setData(before);
        if (document == QLatin1String("edited"))
            editor->replace(0x20, 1, "!");
        before = editor->data();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.bin"));
    QByteArray fileImage = chip.left(fileSize);
    const QList<qint64> changed{0x05, 0x80, 0xE0};
    for (const qint64 at : changed)
        fileImage[int(at)] = char(~fileImage[int(at)]);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(intelHex ? ImageFormats::writeIntelHex(fileImage) : fileImage);
    }
    QList<ModalAnswerer::Answer> script{ModalAnswerer::confirm(path)};
    for (const int answer : answers)
        script << ModalAnswerer::press(QMessageBox::StandardButton(answer));
    {
        ModalAnswerer answerer(script);
        QCOMPARE(w->compareActBt(), -1);
        QCOMPARE(answerer.boxes.size(), questions);
        if (questions > 0)
            QVERIFY2(answerer.boxes.first().text.startsWith(
                         QStringLiteral("3 bytes of the chip differ from the file.")),
                     qPrintable(answerer.boxes.first().text));
    }
    // The status window's lines stay those of the comparison.
    QVERIFY2(statusText(*w).contains(
                 QStringLiteral("\nDifferences found:\n3 of %1 bytes differ\nfirst at 0x0005")
                     .arg(fileSize)),
             qPrintable(statusText(*w)));
    QCOMPARE(adapter.openHandles(), 0);
    if (!shown) {
        QCOMPARE(editor->data(), before);
        QCOMPARE(editor->isModified(), document == QLatin1String("edited"));
        QCOMPARE(editor->differenceCount(), qint64(0));
        return;
    }

    QCOMPARE(editor->data(), chip);
    QCOMPARE(editor->differenceCount(), qint64(3));
    QCOMPARE(editor->differenceRangeCount(), 3);
    QString report = QStringLiteral("3 bytes differ in 3 places");
    if (fileSize < chip.size())
        report += QStringLiteral("; the file is 16 bytes shorter than the document, whose last 16 "
                                 "bytes were not compared");
    QCOMPARE(w->statusBar()->currentMessage(), report);
    // The cursor on the first; F8 on to the others, Shift+F8 back.
    QCOMPARE(editor->cursorPosition(), changed.first() * 2);
    auto *next = w->findChild<QAction *>(QStringLiteral("nextDifferenceAct"));
    auto *previous = w->findChild<QAction *>(QStringLiteral("previousDifferenceAct"));
    QVERIFY(next && previous);
    QCOMPARE(next->shortcut(), QKeySequence(Qt::Key_F8));
    for (int i = 1; i < changed.size(); ++i) {
        next->trigger();
        QCOMPARE(editor->cursorPosition(), changed.at(i) * 2);
        QCOMPARE(editor->selectedData().size(), 1);
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Difference %1 of 3").arg(i + 1));
    }
    next->trigger();
    QCOMPARE(editor->cursorPosition(), changed.last() * 2);
    previous->trigger();
    QCOMPARE(editor->cursorPosition(), changed.at(1) * 2);
}

// The Options dialog's chip settings: fast write at 400 kHz without the read-back.
void TestChipTransfer::chipOptionsReachTheWrite()
{
    VirtualAdapter adapter(QStringLiteral("24c256"));
    adapter.chip().setBytes(TestSupport::randomBytes(32768, 27)); // used: the check tells it
    auto w = freshWindow(QStringLiteral("24c256"));
    const QByteArray image = TestSupport::randomBytes(32768, 25);
    w->editor()->setData(image);
    {
        QSettings settings;
        settings.setValue(QStringLiteral("FastWrite"), true);
        settings.setValue(QStringLiteral("FastBus"), true);
        settings.setValue(QStringLiteral("VerifyAfterWrite"), false);
    }
    adapter.clearRecords();
    const int result = w->writeActBt();
    QSettings().clear();

    QCOMPARE(result, 0);
    QCOMPARE(adapter.chip().bytes(), image);
    QCOMPARE(adapter.speedKHz(), 400);
    QVERIFY(adapter.lostWrites().isEmpty());
    const Shape s = shapeOf(adapter.traffic());
    QCOMPARE(s.waits, 0);
    QCOMPARE(s.readBlocks, 0);
    QVERIFY2(statusText(*w).contains(QStringLiteral("Set i2c bus speed to 100KHz\nSet i2c bus "
                                                    "speed to 400KHz\n")),
             qPrintable(statusText(*w)));
}

// Closing the window during a write: the write stops after its page, the adapter is closed,
// then the window closes.
void TestChipTransfer::closingStopsTheOperationFirst()
{
    VirtualAdapter adapter(QStringLiteral("24c64"));
    auto w = freshWindow(QStringLiteral("24c64"));
    w->editor()->setData(TestSupport::randomBytes(8192, 26));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    MainWindow *window = w.get();
    adapter.afterTransfers(
        100, [window] { QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection); });
    ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Abort)}); // stop and close

    QCOMPARE(w->writeActBt(), -1);
    QVERIFY(statusText(*w).contains(QStringLiteral("\nCancelled after\n")));
    QVERIFY2(statusText(*w).endsWith(closeLines), qPrintable(statusText(*w)));
    QCOMPARE(adapter.openHandles(), 0);
    // The window deletes itself on close.
    QPointer<MainWindow> alive(w.release());
    QTRY_VERIFY(alive.isNull());
}

CHIPQUILL_TEST_MAIN(TestChipTransfer)
#include "tst_chiptransfer.moc"
