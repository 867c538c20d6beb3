// The IN completion callback on its own: only a whole reply that completed may reach the
// staging buffer; anything else must stop the read.
#include "programmer/chipread.h"

#include <QtTest>
#include <libusb.h>

#include <cstring>

// Feeds cbBulkIn a hand-built libusb transfer for each row and checks what reaches the staging
// buffer. Each row sets the transfer's status, the length asked for and the length that arrived.
// Only a completed transfer whose actual length equals the requested length, whether one 32-byte
// packet or a 1024-byte round, must give packet flag 1 and copy the reply. Short, timed-out,
// cancelled or device-gone replies must give -1 and leave the 0xFF fill untouched. getnextpkt and
// readbuf must mirror the buffer's flag and data pointer.
class TestCbBulkIn : public QObject
{
    Q_OBJECT

private slots:
    void completion_data();
    void completion();
};

void TestCbBulkIn::completion_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requested"); // the IN transfer's length: a round of packets
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("flag");

    QTest::newRow("whole packet") << int(LIBUSB_TRANSFER_COMPLETED) << 32 << 32 << 1;
    QTest::newRow("short packet") << int(LIBUSB_TRANSFER_COMPLETED) << 32 << 31 << -1;
    QTest::newRow("timed out") << int(LIBUSB_TRANSFER_TIMED_OUT) << 32 << 0 << -1;
    QTest::newRow("adapter gone") << int(LIBUSB_TRANSFER_NO_DEVICE) << 32 << 0 << -1;
    QTest::newRow("cancelled") << int(LIBUSB_TRANSFER_CANCELLED) << 32 << 32 << -1;
    QTest::newRow("whole round") << int(LIBUSB_TRANSFER_COMPLETED) << 1024 << 1024 << 1;
    QTest::newRow("round without its last packet")
        << int(LIBUSB_TRANSFER_COMPLETED) << 1024 << 992 << -1;
    QTest::newRow("round timed out after a packet")
        << int(LIBUSB_TRANSFER_TIMED_OUT) << 1024 << 32 << -1;
}

void TestCbBulkIn::completion()
{
    QFETCH(int, status);
    QFETCH(int, requested);
    QFETCH(int, length);
    QFETCH(int, flag);

    StagingBuffer staging;
    QVERIFY(staging.allocate());
    // The 0xFF fill marks every byte the callback must not touch.
    std::memset(staging.data(), 0xFF, readbufSize);
    QByteArray reply(requested, '\0');
    for (int i = 0; i < requested; ++i)
        reply[i] = static_cast<char>(i % 255 + 1);

    libusb_transfer *transfer = libusb_alloc_transfer(0);
    transfer->status = static_cast<libusb_transfer_status>(status);
    transfer->length = requested;
    transfer->actual_length = length;
    transfer->buffer = reinterpret_cast<unsigned char *>(reply.data());
    transfer->user_data = &staging;
    staging.startReceiving(64);
    cbBulkIn(transfer);
    libusb_free_transfer(transfer);

    QCOMPARE(staging.packetFlag(), flag);
    // The established names follow the buffer's own state.
    QCOMPARE(getnextpkt, flag);
    QCOMPARE(readbuf, staging.data());
    // The window runs from 32 bytes before offset 64, where startReceiving(64) has the reply land,
    // to 32 bytes past the reply's end, so a copy at a wrong offset or length changes fill bytes.
    const QByteArray around(reinterpret_cast<const char *>(staging.data()) + 32, requested + 64);
    const QByteArray expected = flag == 1 ? QByteArray(32, '\xFF') + reply + QByteArray(32, '\xFF')
                                          : QByteArray(requested + 64, '\xFF');
    QCOMPARE(around, expected);
}

QTEST_APPLESS_MAIN(TestCbBulkIn)
#include "tst_cbbulkin.moc"
