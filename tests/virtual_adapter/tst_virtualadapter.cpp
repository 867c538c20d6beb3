// The virtual adapter through the real libusb-1.0 under umockdev: the calls a CH341A
// program makes, repeated across connections, and each injected fault where libusb shows it.
#include "virtualadapter.h"

#include <QtTest>
#include <libusb.h>

Q_DECLARE_METATYPE(AdapterFaults)

namespace {

constexpr uint8_t epOut = 0x02;
constexpr uint8_t epIn = 0x82;
constexpr unsigned timeoutMs = 300;

struct Async
{
    bool done = false;
    int status = -1;
    int actual = 0;
    static void LIBUSB_CALL callback(libusb_transfer *t)
    {
        auto *a = static_cast<Async *>(t->user_data);
        a->done = true;
        a->status = t->status;
        a->actual = t->actual_length;
    }
};

// One connection as the program makes it: own context, open by ids, detach, configuration 1,
// claim interface 0. Closing releases, closes and ends the context.
class Connection
{
public:
    Connection()
    {
        libusb_init(&ctx);
        handle = libusb_open_device_with_vid_pid(ctx, VirtualAdapter::vendorId,
                                                 VirtualAdapter::productId);
    }
    ~Connection() { close(); }

    // The set-up steps; returns the first failing libusb code, 0 when all passed.
    int prepare()
    {
        if (libusb_kernel_driver_active(handle, 0) != 0) {
            if (const int r = libusb_detach_kernel_driver(handle, 0))
                return r;
        }
        int config = -1;
        if (const int r = libusb_get_configuration(handle, &config))
            return r;
        if (config != 1) {
            if (const int r = libusb_set_configuration(handle, 1))
                return r;
        }
        return libusb_claim_interface(handle, 0);
    }
    void close()
    {
        if (handle) {
            libusb_release_interface(handle, 0);
            libusb_close(handle);
            handle = nullptr;
        }
        if (ctx) {
            libusb_exit(ctx);
            ctx = nullptr;
        }
    }
    int bulkOut(const QByteArray &data)
    {
        int sent = 0;
        QByteArray copy = data;
        return libusb_bulk_transfer(handle, epOut, reinterpret_cast<unsigned char *>(copy.data()),
                                    copy.size(), &sent, timeoutMs);
    }
    // Submits an IN transfer, then the OUT carrying its command, and polls at 100 µs as the
    // program does, until the IN completes.
    Async command(const QByteArray &out, QByteArray &in, int inLength = 32)
    {
        Async a, o;
        in = QByteArray(inLength, 0);
        QByteArray outCopy = out;
        libusb_transfer *tin = libusb_alloc_transfer(0);
        libusb_transfer *tout = libusb_alloc_transfer(0);
        libusb_fill_bulk_transfer(tin, handle, epIn, reinterpret_cast<unsigned char *>(in.data()),
                                  inLength, Async::callback, &a, timeoutMs);
        libusb_fill_bulk_transfer(tout, handle, epOut,
                                  reinterpret_cast<unsigned char *>(outCopy.data()), outCopy.size(),
                                  Async::callback, &o, timeoutMs);
        if (libusb_submit_transfer(tin) != 0)
            a.done = true;
        if (libusb_submit_transfer(tout) != 0)
            o.done = true;
        while (!a.done || !o.done) {
            timeval tv{0, 100};
            libusb_handle_events_timeout(ctx, &tv);
        }
        libusb_free_transfer(tin);
        libusb_free_transfer(tout);
        in.truncate(a.actual);
        return a;
    }

    libusb_context *ctx = nullptr;
    libusb_device_handle *handle = nullptr;
};

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

const QByteArray setSpeed100k = bytes({0xAA, 0x61, 0x00});

// Random read of 32 bytes from a 24c02 at `address`, ended by a NACKed byte and STOP.
QByteArray read32(uint8_t address)
{
    return bytes({0xAA, 0x74, 0x82, 0xA0, address, 0x74, 0x81, 0xA1, 0xDF, 0xC0, 0x75, 0x00});
}

} // namespace

class TestVirtualAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionsThroughLibusb();
    void faultsSeenByLibusb_data();
    void faultsSeenByLibusb();
    void unplugDuringPendingInAndReplug();
    void inTransferTimesOut();
    void inTransferTooSmallOverflows();
    void bulkWithoutClaimIsAFault();
    void presenceProbes_data();
    void presenceProbes();
};

void TestVirtualAdapter::initTestCase()
{
    if (!VirtualAdapter::available())
        QSKIP("needs the umockdev preload library (run under umockdev-wrapper)");
}

void TestVirtualAdapter::sessionsThroughLibusb()
{
    VirtualAdapter adapter(QStringLiteral("24c02"), 0x0304);
    AdapterFaults f;
    f.kernelDriverBound = true; // detached by the first session, gone for the later ones
    adapter.setFaults(f);
    QByteArray image(256, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    adapter.chip().setBytes(image);

    for (int round = 0; round < 5; ++round) {
        Connection c;
        QVERIFY(c.handle);
        libusb_device *dev = libusb_get_device(c.handle);
        QCOMPARE(int(libusb_get_bus_number(dev)), VirtualAdapter::busNumber);
        QCOMPARE(int(libusb_get_device_address(dev)), VirtualAdapter::deviceAddress);
        QCOMPARE(libusb_kernel_driver_active(c.handle, 0), round == 0 ? 1 : 0);
        QCOMPARE(c.prepare(), 0);
        QCOMPARE(adapter.claimedInterfaces(), 1);
        QVERIFY(!adapter.kernelDriverBound());

        unsigned char desc[18] = {};
        QCOMPARE(libusb_control_transfer(c.handle, 0x80, 6, 0x0100, 0, desc, 18, 1000), 18);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(desc), 18).toHex(),
                 QByteArray("12011001ff000008861a1255040300000001"));
        QCOMPARE(c.bulkOut(setSpeed100k), 0);
        QCOMPARE(adapter.speedKHz(), 100);

        // Write one 8-byte page, wait 10 ms, read 32 bytes back asynchronously.
        const uint8_t at = uint8_t(round * 40);
        QCOMPARE(c.bulkOut(bytes({0xAA, 0x74, 0x8A, 0xA0, at}) + QByteArray(8, char(round)) +
                           bytes({0x75, 0x00})),
                 0);
        QCOMPARE(c.bulkOut(bytes({0xAA, 0x5A, 0x00})), 0);
        image.replace(at, 8, QByteArray(8, char(round)));
        QByteArray in;
        const Async a = c.command(read32(at), in);
        QCOMPARE(a.status, int(LIBUSB_TRANSFER_COMPLETED));
        QCOMPARE(in, image.mid(at, 32));

        c.close();
        QCOMPARE(adapter.openHandles(), 0);
        QCOMPARE(adapter.claimedInterfaces(), 0);
    }
    QCOMPARE(adapter.chip().bytes(), image);
    QCOMPARE(adapter.protocolFaults(), QStringList());
    QVERIFY(adapter.lostWrites().isEmpty());
    // Bus time alone: 5 x (page 13 + read 35 bytes) x 9 clocks + 10 ms waits.
    QVERIFY(adapter.simulatedSeconds() > 5 * 0.010);

    const TrafficLog log = adapter.traffic();
    QCOMPARE(log.first().kind, TrafficEntry::Control);
    QCOMPARE(log.last().kind, TrafficEntry::BulkIn);
    QCOMPARE(log.last().data, image.mid(160, 32));
}

void TestVirtualAdapter::faultsSeenByLibusb_data()
{
    QTest::addColumn<AdapterFaults>("faults");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("prepare");    // result of the set-up steps
    QTest::addColumn<int>("descriptor"); // result of GET_DESCRIPTOR (18 = fine)
    QTest::addColumn<int>("speed");      // result of the speed command

    AdapterFaults f;
    QTest::newRow("none") << f << true << 0 << 18 << 0;
    f = {};
    f.openRefused = true;
    QTest::newRow("open refused") << f << false << 0 << 0 << 0;
    f = {};
    f.kernelDriverBound = true;
    QTest::newRow("kernel driver bound") << f << true << 0 << 18 << 0;
    f.detachFails = true;
    QTest::newRow("detach fails") << f << true << int(LIBUSB_ERROR_OTHER) << 18 << 0;
    f = {};
    f.configuration = 0;
    QTest::newRow("unconfigured") << f << true << 0 << 18 << 0;
    f.setConfigurationFails = true;
    QTest::newRow("set configuration fails") << f << true << int(LIBUSB_ERROR_OTHER) << 18 << 0;
    f = {};
    f.setConfigurationFails = true;
    QTest::newRow("configuration 1 is kept") << f << true << 0 << 18 << 0;
    f = {};
    f.claimBusy = true;
    QTest::newRow("claim busy") << f << true << int(LIBUSB_ERROR_BUSY) << 18 << 0;
    f = {};
    f.descriptorStalls = true;
    QTest::newRow("descriptor stalls") << f << true << 0 << int(LIBUSB_ERROR_PIPE) << 0;
    f = {};
    f.speedCommandFails = true;
    QTest::newRow("speed command fails") << f << true << 0 << 18 << int(LIBUSB_ERROR_PIPE);
}

void TestVirtualAdapter::faultsSeenByLibusb()
{
    QFETCH(AdapterFaults, faults);
    QFETCH(bool, opens);
    QFETCH(int, prepare);
    QFETCH(int, descriptor);
    QFETCH(int, speed);
    VirtualAdapter adapter;
    adapter.setFaults(faults);

    {
        Connection c;
        QCOMPARE(c.handle != nullptr, opens);
        if (c.handle) {
            QCOMPARE(c.prepare(), prepare);
            if (prepare == 0) {
                QCOMPARE(adapter.activeConfiguration(), 1);
                unsigned char desc[18];
                QCOMPARE(libusb_control_transfer(c.handle, 0x80, 6, 0x0100, 0, desc, 18, 1000),
                         descriptor);
                QCOMPARE(c.bulkOut(setSpeed100k), speed);
            }
        }
    }
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.claimedInterfaces(), 0);

    // Without the fault the same adapter serves a whole session again.
    adapter.setFaults(AdapterFaults());
    Connection c;
    QVERIFY(c.handle);
    QCOMPARE(c.prepare(), 0);
    QByteArray in;
    QCOMPARE(c.command(read32(0), in).status, int(LIBUSB_TRANSFER_COMPLETED));
    QCOMPARE(in, QByteArray(32, char(0xFF)));
}

void TestVirtualAdapter::unplugDuringPendingInAndReplug()
{
    VirtualAdapter adapter;
    AdapterFaults f;
    f.unplugAfterTransfers = 1; // the IN is served; the adapter is gone at the OUT
    adapter.setFaults(f);
    {
        Connection c;
        QCOMPARE(c.prepare(), 0);
        QByteArray in;
        QCOMPARE(c.command(read32(0), in).status, int(LIBUSB_TRANSFER_NO_DEVICE));
        QCOMPARE(c.bulkOut(setSpeed100k), int(LIBUSB_ERROR_NO_DEVICE));
    }
    QVERIFY(!adapter.plugged());
    QCOMPARE(adapter.openHandles(), 0);
    QVERIFY(!Connection().handle);

    adapter.setFaults(AdapterFaults());
    adapter.plug();
    Connection c;
    QVERIFY(c.handle);
    QCOMPARE(c.prepare(), 0);
    QByteArray in;
    QCOMPARE(c.command(read32(0), in).status, int(LIBUSB_TRANSFER_COMPLETED));
    QCOMPARE(adapter.protocolFaults(), QStringList());

    // An explicit unplug between sessions: the adapter is not found.
    c.close();
    adapter.unplug();
    QVERIFY(!Connection().handle);
}

void TestVirtualAdapter::inTransferTimesOut()
{
    VirtualAdapter adapter;
    Connection c;
    QCOMPARE(c.prepare(), 0);
    AdapterFaults f;
    f.inTimeoutAfterTransfers = 0;
    adapter.setFaults(f);

    QByteArray in;
    QCOMPARE(c.command(read32(0), in).status, int(LIBUSB_TRANSFER_TIMED_OUT));
    QVERIFY(in.isEmpty());
    // The OUT still reached the chip, so the bus is in order.
    QCOMPARE(adapter.protocolFaults(), QStringList());
}

void TestVirtualAdapter::inTransferTooSmallOverflows()
{
    VirtualAdapter adapter;
    Connection c;
    QCOMPARE(c.prepare(), 0);
    QByteArray in;
    QCOMPARE(c.command(read32(0), in, 16).status, int(LIBUSB_TRANSFER_OVERFLOW));
    QCOMPARE(adapter.protocolFaults().size(), 1);
    QVERIFY(adapter.protocolFaults().first().contains(QLatin1String("overflow")));
}

void TestVirtualAdapter::bulkWithoutClaimIsAFault()
{
    // usbfs claims on first use, so the transfer works, but the program skipped a step.
    VirtualAdapter adapter;
    Connection c;
    QCOMPARE(c.bulkOut(setSpeed100k), 0);
    QCOMPARE(adapter.claimedInterfaces(), 1);
    QCOMPARE(adapter.protocolFaults(),
             QStringList{QStringLiteral("bulk transfer on interface 0 without claiming it")});
}

// A presence probe (START, select with its acknowledge status, STOP) is how a program looks
// for chips: a NACK is its answer, not a fault. A flash's socket holds no EEPROM.
void TestVirtualAdapter::presenceProbes_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("select");
    QTest::addColumn<int>("status"); // bit 7 set: not acknowledged

    QTest::newRow("24c02 at 0x50") << "24c02" << 0xA0 << 0x00;
    QTest::newRow("24c02 not at 0x51") << "24c02" << 0xA2 << 0x80;
    QTest::newRow("24c02 has no ID page") << "24c02" << 0xB0 << 0x80;
    QTest::newRow("24c16 block 7") << "24c16" << 0xAE << 0x00;
    QTest::newRow("flash: no EEPROM at 0x50") << "w25q64" << 0xA0 << 0x80;
    QTest::newRow("flash: nor a read select") << "w25q64" << 0xA1 << 0x80;
}

void TestVirtualAdapter::presenceProbes()
{
    QFETCH(QString, chip);
    QFETCH(int, select);
    QFETCH(int, status);
    VirtualAdapter adapter(chip);
    Connection c;
    QCOMPARE(c.prepare(), 0);
    QByteArray in;
    const Async a = c.command(bytes({0xAA, 0x74, 0x80, select, 0x75, 0x00}), in);
    QCOMPARE(a.status, int(LIBUSB_TRANSFER_COMPLETED));
    QCOMPARE(in, bytes({status}));
    QCOMPARE(adapter.protocolFaults(), QStringList());
}

QTEST_GUILESS_MAIN(TestVirtualAdapter)
#include "tst_virtualadapter.moc"
