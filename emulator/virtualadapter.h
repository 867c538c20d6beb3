#ifndef VIRTUALADAPTER_H
#define VIRTUALADAPTER_H

#include "ch341amodel.h"
#include "eeprom24.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

// A virtual CH341A (1a86:5512) holding one 24Cxx or one 25-series SPI flash, seen by the REAL
// libusb-1.0 of this process (or of a child, see chipquill-virtual) through umockdev: a fake
// sysfs entry and usbfs node whose ioctls are answered by Ch341aModel. The adapter on port p
// sits at port path 1-p, device number p + 1 and node /dev/bus/usb/001/00(p + 1); port 1 is
// 1-1, /dev/bus/usb/001/002.
//
// Use in a QtTest suite registered with chipquill_add_test(... UMOCKDEV), linking virtual_ch341a:
//
//     void initTestCase() { if (!VirtualAdapter::available()) QSKIP("needs umockdev-wrapper"); }
//     void readsChip() {
//         VirtualAdapter adapter("24c02");            // plugged in, chip full of 0xFF
//         adapter.chip().setBytes(image);
//         ... run the program's code: init_ch341(), readActBt(), ...
//         QCOMPARE(adapter.protocolFaults(), QStringList());
//         QCOMPARE(adapter.openHandles(), 0);
//         QCOMPARE(adapter.claimedInterfaces(), 0);
//     }
//
// Faults: set them with setFaults() before the program's action; they stay until changed.
// Several adapters may exist at once on distinct ports; they share one umockdev testbed. The
// accessors may be called between the program's actions; the chip reference must not be used
// while a transfer is in flight.
struct AdapterFaults
{
    bool kernelDriverBound = false; // a kernel driver holds interface 0 until detached
    bool detachFails = false;       // ... and refuses to let go
    int configuration = 1;          // active configuration whenever the adapter is plugged
                                    // in or the faults are set (0 = unconfigured)
    bool setConfigurationFails = false;
    bool claimBusy = false;           // another program holds interface 0
    bool descriptorStalls = false;    // GET_DESCRIPTOR control requests stall
    bool speedCommandFails = false;   // an OUT transfer holding a 0x60|s set-up fails (stall)
    bool openRefused = false;         // the device node cannot be opened
    int unplugAfterTransfers = -1;    // the adapter vanishes when URB number N+1 is submitted
    int inTimeoutAfterTransfers = -1; // from URB number N+1 on, IN transfers never complete
    int maxOutPackets = 0;            // longer OUT transfers stall, as on an adapter that takes
                                      // no more than a frame's packets at once (0: any length)
    // URBs (control and bulk, OUT and IN) are counted from the last plug() or setFaults().
};

struct TrafficEntry
{
    enum Kind
    {
        Control,
        BulkOut,
        BulkIn
    };
    Kind kind;
    uint8_t endpoint;
    QByteArray data;    // control: the 8 setup bytes then the data stage; bulk: the payload
    int status;         // 0, or the negative errno the URB completed with
    double atSeconds;   // simulated bus time
    double wallSeconds; // CLOCK_MONOTONIC when the URB was submitted
};
using TrafficLog = QVector<TrafficEntry>;

class VirtualAdapter
{
public:
    static constexpr uint16_t vendorId = 0x1a86;
    static constexpr uint16_t productId = 0x5512;
    static constexpr int busNumber = 1;
    static constexpr int deviceAddress = 2; // of the adapter on port 1

    // True when this process runs under the umockdev preload library (umockdev-wrapper).
    static bool available();

    // chip: "24c01" … "24c1024", or an SPI flash ("w25q64", see SpiFlash::typeNames()) that
    // then sits on the SPI pins while nothing answers on the I2C side (chip() is there but not
    // present); release: bcdDevice of the device descriptor. port: 1 … 9, one adapter per port.
    explicit VirtualAdapter(const QString &chip = QStringLiteral("24c02"),
                            uint16_t release = 0x0304, bool plugged = true, int port = 1);
    ~VirtualAdapter();
    VirtualAdapter(const VirtualAdapter &) = delete;
    VirtualAdapter &operator=(const VirtualAdapter &) = delete;

    void plug();   // adapter present (a new arrival: the kernel driver binds again if set)
    void unplug(); // adapter gone: pending URBs fail with ENODEV, the node disappears
    bool plugged() const;

    AdapterFaults faults() const;
    void setFaults(const AdapterFaults &faults);

    Eeprom24 &chip();
    // Replaces the chip by an erased one of another type; earlier chip() references dangle.
    // An EEPROM name takes the SPI flash out; a flash name leaves the I2C side empty.
    void setChip(const QString &chip);
    // The SPI flash, nullptr when the adapter holds an EEPROM only. Same rules as chip().
    SpiFlash *flash();
    // A 93Cxx ("93c66") on the UIO pins or a 25xx ("25lc1024") on the SPI pins, when the
    // adapter was made or set with that name; nullptr otherwise. Same rules as chip().
    Microwire93 *microwire();
    SpiEeprom25 *spiEeprom();

    TrafficLog traffic() const;
    void clearTraffic();
    // Empty when the program spoke correctly; includes lost writes.
    QStringList protocolFaults() const;
    QVector<Eeprom24::LostWrite> lostWrites() const;
    // Forgets faults, lost writes and traffic recorded so far.
    void clearRecords();

    int claimedInterfaces() const; // interfaces claimed through handles still open
    int openHandles() const;       // waits up to 1 s for closes to reach the handler
    int activeConfiguration() const;
    bool kernelDriverBound() const;
    int speedKHz() const;
    double simulatedSeconds() const;

    QString rootDir() const;  // the testbed's root (UMOCKDEV_DIR)
    QString portPath() const; // "1-<port>", as libusb reports it
    QString nodePath() const; // "/dev/bus/usb/001/00<port + 1>"
    // Lets only root open the adapter's node while every user still reaches the fake bus and
    // umockdev's sockets: a system without the udev rule. False when a mode cannot be set.
    bool restrictNodeToRoot();

    // Runs action once, right after the n-th transfer from now (control, OUT or IN) was
    // served and charged: to interrupt or cancel a program at a chosen point of its traffic
    // without timing. It runs on umockdev's thread with the adapter's lock held, so it may only
    // set an atomic flag or send a signal, never call back into this adapter.
    void afterTransfers(int n, std::function<void()> action);
    void clearTriggers();

    // The socket: no chip in it (nothing acknowledges, reads see 0xFF), a chip whose write
    // protection is on (it acknowledges data but keeps its bytes), its write cycle in seconds.
    void setSocketEmpty(bool empty);
    void setWriteProtected(bool wpHigh);
    void setWriteCycle(double seconds);
    // Simulated cost of each USB transfer (1 ms by default, about a full-speed frame), and the
    // split of simulatedSeconds() into bus time (with waits) and transfer charges.
    void setTransferCost(double seconds);
    // The frame period SPI transfers complete on (1 ms by default).
    void setFrameSeconds(double seconds);
    double busSeconds() const;
    double transferSeconds() const;

    // The umockdev ioctl handler, internal.
    struct Handler;

private:
    std::unique_ptr<Handler> d;
};

#endif // VIRTUALADAPTER_H
