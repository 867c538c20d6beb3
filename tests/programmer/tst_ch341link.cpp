// The CH341A connection against the virtual adapter: the report of a good connection, each
// step of init_ch341 failing with its own line, the close that follows, and the Programmer
// action. After every path the adapter must hold no claimed interface and no open handle.
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "programmer/ch341a.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

namespace {
const QString foundLine = QStringLiteral("Found CH341A Programmer \n");
const QString notFoundText = QStringLiteral("Not found CH341A Programmer \n");
// The window gives the command line's advice after the failed connection.
const QString notFoundAdvice = QStringLiteral(
    "No CH341A adapter found; plug it in (chipquill-cli info lists the adapters on the bus)\n");
const QString deviceLine = QStringLiteral("Device = 2  Bus = 1\n");
const QString closeText = QStringLiteral("Released device interface 0\nClosed USB device\n");
const QString speedLine = QStringLiteral("Set i2c bus speed to 100KHz\n");

// The 18 descriptor bytes the adapter sent, as the report must print them.
QString descriptorLine(const TrafficLog &traffic)
{
    for (const TrafficEntry &entry : traffic) {
        if (entry.kind == TrafficEntry::Control && entry.data.size() >= 8 + 18)
            return QString::fromLatin1(entry.data.mid(8, 18).toHex(' ')) + QStringLiteral(" \n");
    }
    return QStringLiteral("<no descriptor transfer>");
}

bool sentSpeedCommand(const TrafficLog &traffic)
{
    for (const TrafficEntry &entry : traffic) {
        if (entry.kind == TrafficEntry::BulkOut && entry.endpoint == 0x02 &&
            entry.data == QByteArray::fromHex("aa6100") && entry.status == 0)
            return true;
    }
    return false;
}

bool showsPicture(const Programmer *dialog, const QString &path)
{
    const auto *label = dialog->findChild<QLabel *>(QStringLiteral("label"));
    const QImage expected = QPixmap(path).toImage();
    return !expected.isNull() && label->pixmap(Qt::ReturnByValue).toImage() == expected;
}

void verifyNothingLeftOpen(const VirtualAdapter &adapter)
{
    QCOMPARE(adapter.claimedInterfaces(), 0);
    QCOMPARE(adapter.openHandles(), 0);
    QVERIFY(usbContext == nullptr);
}

// Declared after the adapter, so a test that fails half-way still closes its connection
// before the adapter goes away.
struct ConnectionGuard
{
    ~ConnectionGuard() { close_ch341a(devHandle); }
};

enum class Setup
{
    Unplugged,
    OpenRefused,
    DetachFails,
    DetachWorks,
    ConfigurationUnsettable,
    ConfigurationSettable,
    ConfigurationAlreadyOne,
    ClaimBusy,
    DescriptorStalls,
    SpeedFails,
};
} // namespace

Q_DECLARE_METATYPE(Setup)

class TestCh341Link : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void goodConnectionReportsFiveLines();
    void eachStep_data();
    void eachStep();
    void doubleCloseIsHarmless();

    void programmerActionWithAdapter();
    void programmerActionWithoutAdapter();
    void programmerActionNamesAccessProblem_data();
    void programmerActionNamesAccessProblem();
};

void TestCh341Link::initTestCase()
{
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
    CHIPQUILL_INIT_APP_RESOURCES();
}

void TestCh341Link::goodConnectionReportsFiveLines()
{
    VirtualAdapter adapter(QStringLiteral("24c02"), 0x0304);
    ConnectionGuard guard;

    const answer opened = init_ch341();

    const QString descriptor = descriptorLine(adapter.traffic());
    // Length 18, type 1; then the ids 1a86:5512 and release 0x0304, low bytes first.
    QVERIFY2(descriptor.startsWith(QStringLiteral("12 01 ")), qPrintable(descriptor));
    QVERIFY2(descriptor.contains(QStringLiteral(" 86 1a 12 55 04 03 ")), qPrintable(descriptor));
    QCOMPARE(opened.ans_txt, foundLine + deviceLine +
                                 QStringLiteral("Device reported its revision 4.3\n") + descriptor +
                                 speedLine);
    QCOMPARE(opened.ans_byte, 1);
    QVERIFY(devHandle != nullptr);
    QVERIFY(sentSpeedCommand(adapter.traffic()));
    QCOMPARE(adapter.claimedInterfaces(), 1);

    const answer closed = close_ch341a(devHandle);
    QCOMPARE(closed.ans_txt, closeText);
    QCOMPARE(closed.ans_byte, -1);
    verifyNothingLeftOpen(adapter);
    QCOMPARE(adapter.protocolFaults(), QStringList());
}

void TestCh341Link::eachStep_data()
{
    QTest::addColumn<Setup>("setup");
    // Lines of the good report that come before the outcome (or all five when it succeeds).
    QTest::addColumn<int>("goodLines");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<int>("code");

    const QString ok;
    QTest::newRow("no adapter") << Setup::Unplugged << 0 << notFoundText << 0;
    QTest::newRow("node not accessible") << Setup::OpenRefused << 0 << notFoundText << 0;
    QTest::newRow("kernel driver will not let go")
        << Setup::DetachFails << 2 << QStringLiteral("Failed to detach kernel driver.\n") << 0;
    QTest::newRow("kernel driver detached") << Setup::DetachWorks << 5 << ok << 1;
    QTest::newRow("configuration 0, cannot select 1")
        << Setup::ConfigurationUnsettable << 2
        << QStringLiteral("Failed to set device configuration to 1\n") << 0;
    QTest::newRow("configuration 0, selects 1") << Setup::ConfigurationSettable << 5 << ok << 1;
    // Already in configuration 1: nothing is selected, so a refusing device does not matter.
    QTest::newRow("configuration 1 kept") << Setup::ConfigurationAlreadyOne << 5 << ok << 1;
    QTest::newRow("interface held elsewhere")
        << Setup::ClaimBusy << 2 << QStringLiteral("Failed to claim interface0\n") << 0;
    QTest::newRow("descriptor stalls") << Setup::DescriptorStalls << 2
                                       << QStringLiteral("Failed to get device descriptor.\n") << 0;
    QTest::newRow("speed command fails")
        << Setup::SpeedFails << 4 << QStringLiteral("Couldnt set i2c bus speed\n") << 0;
}

void TestCh341Link::eachStep()
{
    QFETCH(Setup, setup);
    QFETCH(int, goodLines);
    QFETCH(QString, lastLine);
    QFETCH(int, code);

    VirtualAdapter adapter(QStringLiteral("24c02"), 0x0304, setup != Setup::Unplugged);
    AdapterFaults faults;
    switch (setup) {
    case Setup::Unplugged:
        break;
    case Setup::OpenRefused:
        faults.openRefused = true;
        break;
    case Setup::DetachFails:
        faults.kernelDriverBound = true;
        faults.detachFails = true;
        break;
    case Setup::DetachWorks:
        faults.kernelDriverBound = true;
        break;
    case Setup::ConfigurationUnsettable:
        faults.configuration = 0;
        faults.setConfigurationFails = true;
        break;
    case Setup::ConfigurationSettable:
        faults.configuration = 0;
        break;
    case Setup::ConfigurationAlreadyOne:
        faults.setConfigurationFails = true;
        break;
    case Setup::ClaimBusy:
        faults.claimBusy = true;
        break;
    case Setup::DescriptorStalls:
        faults.descriptorStalls = true;
        break;
    case Setup::SpeedFails:
        faults.speedCommandFails = true;
        break;
    }
    adapter.setFaults(faults);
    ConnectionGuard guard;

    const answer opened = init_ch341();

    const QStringList good = {foundLine, deviceLine,
                              QStringLiteral("Device reported its revision 4.3\n"),
                              descriptorLine(adapter.traffic()), speedLine};
    QCOMPARE(opened.ans_txt, QStringList(good.mid(0, goodLines)).join(QString()) + lastLine);
    QCOMPARE(opened.ans_byte, code);

    const bool adapterOpened = goodLines > 0;
    QCOMPARE(devHandle != nullptr, adapterOpened);
    if (setup == Setup::DetachWorks)
        QVERIFY(!adapter.kernelDriverBound());
    if (code == 1)
        QCOMPARE(adapter.activeConfiguration(), 1);

    // The caller always closes, whatever init gave.
    const answer closed = close_ch341a(devHandle);
    QCOMPARE(closed.ans_txt, adapterOpened ? closeText : QString());
    if (adapterOpened)
        QCOMPARE(closed.ans_byte, -1);
    verifyNothingLeftOpen(adapter);
}

void TestCh341Link::doubleCloseIsHarmless()
{
    VirtualAdapter adapter;
    ConnectionGuard guard;
    QVERIFY(init_ch341().ans_byte == 1);
    libusb_device_handle *stale = devHandle;
    close_ch341a(stale);

    // A second close of the same, already closed handle must not touch it again.
    const answer again = close_ch341a(stale);
    QCOMPARE(again.ans_txt, QString());
    const answer none = close_ch341a(nullptr);
    QCOMPARE(none.ans_txt, QString());
    verifyNothingLeftOpen(adapter);
}

void TestCh341Link::programmerActionWithAdapter()
{
    VirtualAdapter adapter;
    MainWindow window;
    auto *dialog = window.findChild<Programmer *>();
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("label_3"));
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    const QByteArray image = adapter.chip().bytes();

    window.programmerActBt();

    QVERIFY(dialog->isVisible());
    QVERIFY(showsPicture(dialog, QStringLiteral(":/images/ch341_to_form_150_150.png")));
    const QString report = foundLine + deviceLine +
                           QStringLiteral("Device reported its revision 4.3\n") +
                           descriptorLine(adapter.traffic()) + speedLine;
    QCOMPARE(text->text(), report + QStringLiteral("\n") + closeText);
    QCOMPARE(pr_error, text->text());
    QVERIFY(!bar->isVisibleTo(dialog));
    verifyNothingLeftOpen(adapter);
    // A connection test only: the chip saw no I2C traffic.
    QCOMPARE(adapter.chip().bytes(), image);
    QCOMPARE(adapter.protocolFaults(), QStringList());

    // Run again with the dialog open and the adapter gone: updated in place.
    adapter.unplug();
    window.programmerActBt();
    QVERIFY(dialog->isVisible());
    QCOMPARE(text->text(), notFoundText + notFoundAdvice + QStringLiteral("\n"));
    QVERIFY(showsPicture(dialog, QStringLiteral(":/images/not_found.png")));
}

void TestCh341Link::programmerActionWithoutAdapter()
{
    VirtualAdapter adapter(QStringLiteral("24c02"), 0x0304, false);
    MainWindow window;
    auto *dialog = window.findChild<Programmer *>();
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("label_3"));
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    const int barValue = bar->value();

    window.programmerActBt();

    QVERIFY(dialog->isVisible());
    QVERIFY(showsPicture(dialog, QStringLiteral(":/images/not_found.png")));
    QCOMPARE(text->text(), notFoundText + notFoundAdvice + QStringLiteral("\n"));
    QVERIFY(!bar->isVisibleTo(dialog));
    QCOMPARE(bar->value(), barValue);
    verifyNothingLeftOpen(adapter);

    // Closed by the user, the dialog comes back with the next result.
    dialog->reject();
    QVERIFY(!dialog->isVisible());
    adapter.plug();
    window.programmerActBt();
    QVERIFY(dialog->isVisible());
    QVERIFY(showsPicture(dialog, QStringLiteral(":/images/ch341_to_form_150_150.png")));
    QVERIFY(text->text().endsWith(speedLine + QStringLiteral("\n") + closeText));
}

void TestCh341Link::programmerActionNamesAccessProblem_data()
{
    QTest::addColumn<bool>("ordinaryUser");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("advice");

    QTest::newRow("node only root may open")
        << true << notFoundText
        << QStringLiteral("No permission to open the adapter: install the udev rule "
                          "70-chipquill-ch341a.rules (the chipquill package does) and plug the "
                          "adapter in again\n");
    QTest::newRow("interface held elsewhere")
        << false << foundLine + deviceLine + QStringLiteral("Failed to claim interface0\n")
        << QStringLiteral("Another program holds the adapter: close it and try again\n");
}

void TestCh341Link::programmerActionNamesAccessProblem()
{
    QFETCH(bool, ordinaryUser);
    QFETCH(QString, report);
    QFETCH(QString, advice);
    if (ordinaryUser && !TestSupport::isRoot())
        QSKIP("needs root to make a node that this user may not open");

    VirtualAdapter adapter;
    if (ordinaryUser) {
        // The kernel refuses the ordinary user the node: a system without the rule.
        QVERIFY(adapter.restrictNodeToRoot());
    } else {
        AdapterFaults faults;
        faults.claimBusy = true;
        adapter.setFaults(faults);
    }
    MainWindow window;
    auto *dialog = window.findChild<Programmer *>();
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("label_3"));

    const auto act = [&] {
        window.programmerActBt();
        QVERIFY(showsPicture(dialog, QStringLiteral(":/images/not_found.png")));
        QVERIFY2(text->text().startsWith(report + advice), qPrintable(text->text()));
        QCOMPARE(text->text().count(advice), 1);
    };
    if (ordinaryUser)
        QVERIFY(TestSupport::runAsOrdinaryUser(act));
    else
        act();
    verifyNothingLeftOpen(adapter);
}

CHIPQUILL_TEST_MAIN(TestCh341Link)
#include "tst_ch341link.moc"
