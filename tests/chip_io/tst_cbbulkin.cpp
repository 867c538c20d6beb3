// The IN completion callback on its own: only a whole packet that completed may reach the
// staging buffer; anything else must stop the read.
#include "programmer/chipread.h"

#include <QtTest>
#include <libusb.h>

#include <cstring>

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
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("flag");

    QTest::newRow("whole packet") << int(LIBUSB_TRANSFER_COMPLETED) << 32 << 1;
    QTest::newRow("short packet") << int(LIBUSB_TRANSFER_COMPLETED) << 31 << -1;
    QTest::newRow("timed out") << int(LIBUSB_TRANSFER_TIMED_OUT) << 0 << -1;
    QTest::newRow("adapter gone") << int(LIBUSB_TRANSFER_NO_DEVICE) << 0 << -1;
    QTest::newRow("cancelled") << int(LIBUSB_TRANSFER_CANCELLED) << 32 << -1;
}

void TestCbBulkIn::completion()
{
    QFETCH(int, status);
    QFETCH(int, length);
    QFETCH(int, flag);

    StagingBuffer staging;
    QVERIFY(staging.allocate());
    std::memset(staging.data(), 0xFF, readbufSize);
    unsigned char packet[32];
    for (int i = 0; i < 32; ++i)
        packet[i] = static_cast<unsigned char>(i + 1);

    libusb_transfer *transfer = libusb_alloc_transfer(0);
    transfer->status = static_cast<libusb_transfer_status>(status);
    transfer->actual_length = length;
    transfer->buffer = packet;
    transfer->user_data = &staging;
    staging.startReceiving(64);
    cbBulkIn(transfer);
    libusb_free_transfer(transfer);

    QCOMPARE(staging.packetFlag(), flag);
    // The established names follow the buffer's own state.
    QCOMPARE(getnextpkt, flag);
    QCOMPARE(readbuf, staging.data());
    const QByteArray around(reinterpret_cast<const char *>(staging.data()) + 32, 96);
    const QByteArray expected = flag == 1 ? QByteArray(32, '\xFF') +
                                                QByteArray(reinterpret_cast<char *>(packet), 32) +
                                                QByteArray(32, '\xFF')
                                          : QByteArray(96, '\xFF');
    QCOMPARE(around, expected);
}

QTEST_APPLESS_MAIN(TestCbBulkIn)
#include "tst_cbbulkin.moc"
