/*
 * Emulates a USB adapter through umockdev: the Handler publishes a sysfs device and a device node
 * in a shared testbed, answers the usbfs ioctls a client issues on that node, and passes bulk OUT
 * payloads to a Ch341aModel whose replies are queued as IN packets. A submitted URB either waits
 * in pendingIn for IN packets or goes straight to done, and reap ioctls take URBs from done. The
 * node is a FIFO whose contents show the client whether anything is reapable or the device has
 * gone. umockdev's worker thread runs the ioctl handlers and the test thread calls the public
 * methods; both sides take the Handler mutex around the state they share. plug() creates the
 * device and node, and setFaults() re-derives the counters, driver binding and configuration from
 * the fault set.
 */
#include "virtualadapter.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// sysfs parent of every emulated device; a device's path is this plus "1-" and its port number.
constexpr const char *hubPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/";
// Endpoint addresses used both in the descriptors and to route bulk URBs in submit().
constexpr uint8_t epOut = 0x02;
constexpr uint8_t epIn = 0x82;
// Maximum packet size of both bulk endpoints; an IN packet shorter than this ends its transfer in
// serviceIn().
constexpr int packetSize = 32;
// Configuration, interface and three endpoint descriptors: 9 + 9 + 3 × 7 = 39 bytes.
constexpr int configDescriptorLength = 39;

// Device descriptor followed by the whole configuration, as sysfs "descriptors" holds them.
QByteArray descriptors(uint16_t release)
{
    // release is stored little-endian as bcdDevice, so 0x0304 becomes the bytes 0x04, 0x03. The
    // first 18 bytes are the device descriptor and the rest the configuration, which control()
    // splits with left(18) and mid(18).
    const uint8_t bytes[] = {
        // device: USB 1.10, vendor class, 8-byte ep0, 1a86:5512, one configuration
        0x12, 0x01, 0x10, 0x01, 0xff, 0x00, 0x00, 0x08, 0x86, 0x1a, 0x12, 0x55,
        uint8_t(release & 0xff), uint8_t(release >> 8), 0x00, 0x00, 0x00, 0x01,
        // configuration 1: one interface, bus powered, 96 mA
        0x09, 0x02, configDescriptorLength, 0x00, 0x01, 0x01, 0x00, 0x80, 0x30,
        // interface 0: three endpoints, vendor class
        0x09, 0x04, 0x00, 0x00, 0x03, 0xff, 0x01, 0x02, 0x00, 0x07, 0x05, epIn, 0x02, packetSize,
        0x00, 0x00,                                      // bulk IN
        0x07, 0x05, epOut, 0x02, packetSize, 0x00, 0x00, // bulk OUT
        0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x01,        // interrupt IN
    };
    // The QByteArray takes its own copy, so the result outlives the stack array.
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// One testbed serves every adapter of the process: umockdev points the process (and its
// children) at a single root.
UMockdevTestbed *sharedTestbed = nullptr;
// Counts live VirtualAdapter objects: the first constructor creates sharedTestbed and the last
// destructor releases it.
int testbedUsers = 0;

// Real elapsed time, stored in each traffic entry next to the model's simulated time.
double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Maps a range of the client's memory into this process; on failure it prints the error, and every
// caller turns a null result into EFAULT.
UMockdevIoctlData *resolve(UMockdevIoctlData *d, size_t offset, size_t length)
{
    GError *err = nullptr;
    UMockdevIoctlData *r = umockdev_ioctl_data_resolve(d, offset, length, &err);
    if (err) {
        fprintf(stderr, "virtual adapter: cannot reach ioctl data: %s\n", err->message);
        g_error_free(err);
    }
    return r;
}

} // namespace

// Per-adapter state behind VirtualAdapter::d; every member below is read and written under mu.
struct VirtualAdapter::Handler
{
    // A URB in flight; release() drops both data references once it is reaped, discarded with its
    // client, or refused.
    struct Urb
    {
        UMockdevIoctlData *urb = nullptr; // our copy of the client's struct usbdevfs_urb
        UMockdevIoctlData *buf = nullptr; // our copy of its buffer
        UMockdevIoctlClient *client = nullptr;
        int filled = 0;     // IN: bytes already delivered
        bool stuck = false; // IN: never completes
        usbdevfs_urb *u() const { return reinterpret_cast<usbdevfs_urb *>(urb->data); }
    };
    // One connection of the preload to the node; claimed is per connection, so a second handle
    // cannot take interface 0 while the first holds it.
    struct Client
    {
        UMockdevIoctlClient *client;
        bool claimed;
        // Whether it issued an ioctl: the preload connects also for an open() that then
        // fails, and such a client never goes away.
        bool used;
    };

    // The device number is the port plus one: port 2 gives devnum 3, the node /dev/bus/usb/001/003
    // and the sysfs path hubPath + "1-2".
    Handler(const Eeprom24::Type &chip, uint16_t release, int portNumber)
        : model(chip), bcdDevice(release), port(portNumber), devnum(portNumber + 1),
          devNode(QByteArray("/dev/bus/usb/001/") +
                  QByteArray::number(devnum).rightJustified(3, '0')),
          sysPath(hubPath + QByteArray("1-") + QByteArray::number(port))
    {}

    // mutable so that the const query methods can lock it.
    mutable std::mutex mu;
    UMockdevTestbed *tb = nullptr;
    UMockdevIoctlBase *ioctlBase = nullptr;
    Ch341aModel model;
    uint16_t bcdDevice;
    int port;
    int devnum;
    QByteArray devNode;
    QByteArray sysPath;
    AdapterFaults faults;

    bool present = false; // in sysfs
    // present with gone set means a fault removed the device while its sysfs entry stayed; plug()
    // clears that by removing and re-adding it.
    bool gone = false;    // vanished (unplugged, or by fault while still in sysfs)
    bool driverBound = false;
    // 1 when configured, 0 when a client unconfigured it.
    int configuration = 1;
    // URBs submitted since the last plug() or setFaults(), compared against the unplug and
    // IN-timeout thresholds.
    int urbCount = 0;
    std::vector<Client> clients;
    // IN URBs waiting for packets, in submission order.
    std::deque<Urb> pendingIn;
    // Completed URBs, handed out front first by the reap ioctls.
    std::deque<Urb> done;
    // Replies from the model not yet placed in an IN URB.
    std::deque<QByteArray> inPackets;
    TrafficLog traffic;
    // Our own read-write end of the FIFO node, -1 when there is none (refused open or failed
    // mkfifo).
    int fifoFd = -1;
    bool fifoFull = false;

    // ---- test thread, mu held ----
    QString nodePath() const
    {
        // The node lives under the testbed root, at the same relative path as the real device
        // node.
        gchar *root = umockdev_testbed_get_root_dir(tb);
        const QString path = QString::fromLocal8Bit(root) + QString::fromLatin1(devNode);
        g_free(root);
        return path;
    }
    void removeNode()
    {
        // The FIFO is closed before the path goes; unlink removes a FIFO, and rmdir removes the
        // directory left by a refused open.
        if (fifoFd >= 0) {
            close(fifoFd);
            fifoFd = -1;
        }
        const QByteArray path = nodePath().toLocal8Bit();
        if (unlink(path.constData()) != 0)
            rmdir(path.constData());
    }
    // The node is a one-page FIFO kept full while nothing is reapable, so libusb's poll()
    // sleeps until a URB completes; a refused open is a directory, which nobody can open
    // for writing, root included.
    void makeNode()
    {
        // Removing first lets the node switch between FIFO and directory when faults.openRefused
        // changes.
        removeNode();
        const QByteArray path = nodePath().toLocal8Bit();
        if (faults.openRefused) {
            // Mode 0 makes the directory unopenable for writing, standing in for a node whose open
            // is refused.
            mkdir(path.constData(), 0);
            return;
        }
        if (mkfifo(path.constData(), 0666) != 0)
            return;
        // Opening read-write does not block on a FIFO without another reader, and non-blocking I/O
        // lets updateReadiness() fail instead of waiting.
        fifoFd = open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fifoFd >= 0)
            fcntl(fifoFd, F_SETPIPE_SZ, 4096);
        // A new FIFO is empty, so the flag is reset before updateReadiness() decides whether it
        // needs a byte.
        fifoFull = false;
        updateReadiness();
    }
    void writeConfigurationAttribute()
    {
        // An unconfigured device has an empty attribute.
        const QByteArray value =
            configuration > 0 ? QByteArray::number(configuration) + '\n' : QByteArray();
        // An unconfigured device gets an empty value, as sysfs shows one.
        umockdev_testbed_set_attribute(tb, sysPath.constData(), "bConfigurationValue",
                                       value.constData());
    }
    void addDevice()
    {
        // Builds umockdev's text record of the device. mid(4) drops "/sys" from the path; MINOR is
        // devnum minus 1, so devnum 3 gives 189:2. PRODUCT carries bcdDevice unpadded, so 0x304
        // gives 1a86/5512/304, while the attribute is padded to 0304.
        const QByteArray rel = QByteArray::number(bcdDevice, 16).rightJustified(4, '0');
        const QByteArray dev = QByteArray::number(devnum);
        const QByteArray dev3 = dev.rightJustified(3, '0');
        const QByteArray minor = QByteArray::number(devnum - 1);
        const QByteArray desc =
            QByteArray("P: ") + sysPath.mid(4) +
            "\n"
            "N: bus/usb/001/" +
            dev3 +
            "\n"
            "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/" +
            dev3 + "\nE: BUSNUM=001\nE: DEVNUM=" + dev3 + "\nE: PRODUCT=1a86/5512/" +
            QByteArray::number(bcdDevice, 16) + "\nE: MAJOR=189\nE: MINOR=" + minor +
            "\n"
            "A: busnum=1\\n\nA: devnum=" +
            dev +
            "\\n\nA: speed=12\\n\nA: bConfigurationValue=1\\n\n"
            "A: bNumConfigurations=1\\n\nA: bNumInterfaces= 1\\n\nA: idVendor=1a86\\n\n"
            "A: idProduct=5512\\n\nA: bcdDevice=" +
            rel + "\\n\nA: dev=189:" + minor +
            "\\n\nH: descriptors=" + descriptors(bcdDevice).toHex() + "\n";
        GError *err = nullptr;
        // On failure present stays false, so plugged() reports the adapter as absent.
        if (!umockdev_testbed_add_from_string(tb, desc.constData(), &err)) {
            fprintf(stderr, "virtual adapter: cannot add the device: %s\n", err->message);
            g_error_free(err);
            return;
        }
        present = true;
    }
    void removeDevice()
    {
        // The node goes first so no new open succeeds; a remove uevent is sent for the path before
        // the testbed deletes it.
        removeNode();
        umockdev_testbed_uevent(tb, sysPath.constData(), "remove");
        umockdev_testbed_remove_device(tb, sysPath.constData());
        present = false;
    }

    // ---- worker thread (umockdev's), mu held ----
    void updateReadiness()
    {
        // At most one byte is kept in the FIFO: it is drained when done holds a URB or the device
        // has gone, and written back when neither holds. fifoFull stops a second byte being
        // written or an empty FIFO being read.
        if (fifoFd < 0)
            return;
        char c = 0;
        const bool ready = !done.empty() || gone;
        if (ready && fifoFull && read(fifoFd, &c, 1) == 1)
            fifoFull = false;
        if (!ready && !fifoFull && write(fifoFd, &c, 1) == 1)
            fifoFull = true;
    }
    // Resets the Urb afterwards so a stale copy holds no freed pointers.
    static void release(Urb &u)
    {
        if (u.buf)
            g_object_unref(u.buf);
        if (u.urb)
            g_object_unref(u.urb);
        u = Urb{};
    }
    // Writes status and length into our copy of the client's URB; the reap later copies them back.
    // The references pass to done with the copy.
    void finish(Urb u, int status, int actual)
    {
        u.u()->status = status;
        u.u()->actual_length = actual;
        done.push_back(u);
    }
    void log(TrafficEntry::Kind kind, uint8_t ep, const QByteArray &data, int status)
    {
        // Each entry pairs the model's simulated time with the real time.
        traffic.append({kind, ep, data, status, model.seconds(), monotonicSeconds()});
    }
    void vanish()
    {
        // Pending IN URBs complete with ENODEV, keeping any bytes already filled; URBs already in
        // done stay reapable, because handle() still serves the reap ioctls once gone is set.
        gone = true;
        for (Urb &u : pendingIn) {
            log(TrafficEntry::BulkIn, epIn, QByteArray(), -ENODEV);
            finish(u, -ENODEV, u.filled);
        }
        pendingIn.clear();
        inPackets.clear();
        // The node goes at once so that a new open fails; sysfs follows on the test thread.
        const QByteArray path = nodePath().toLocal8Bit();
        if (unlink(path.constData()) != 0)
            rmdir(path.constData());
    }
    // Linear search; a null result means the client never went through connect().
    Client *findClient(UMockdevIoctlClient *c)
    {
        for (Client &cl : clients) {
            if (cl.client == c)
                return &cl;
        }
        return nullptr;
    }
    // URBs of a closed handle die with it, as the kernel kills them on close.
    void dropDeadUrbs()
    {
        // A URB's client is set in submit(); once that connection closes, the URB is dropped
        // without completion, since nobody is left to reap it.
        auto dead = [](const Urb &u) {
            return u.client && !umockdev_ioctl_client_get_connected(u.client);
        };
        for (auto *queue : {&pendingIn, &done}) {
            for (auto it = queue->begin(); it != queue->end();) {
                if (dead(*it)) {
                    release(*it);
                    it = queue->erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // Both signal handlers take mu before touching state; handle() always returns TRUE, meaning
    // the ioctl was answered here.
    static gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
    {
        auto *h = static_cast<Handler *>(self);
        std::lock_guard<std::mutex> lock(h->mu);
        return h->handle(client);
    }
    static void onConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
    {
        auto *h = static_cast<Handler *>(self);
        std::lock_guard<std::mutex> lock(h->mu);
        h->connect(client);
    }
    void connect(UMockdevIoctlClient *client)
    {
        // Called again for every ioctl, so a client already registered is left as it is.
        if (findClient(client))
            return;
        // Registering a new client also prunes disconnected ones, dropping the reference taken
        // when they were added.
        for (auto it = clients.begin(); it != clients.end();) {
            if (!umockdev_ioctl_client_get_connected(it->client)) {
                g_object_unref(it->client);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
        // A reference is held for as long as the entry stays in clients.
        clients.push_back({UMOCKDEV_IOCTL_CLIENT(g_object_ref(client)), false, false});
    }

    gboolean handle(UMockdevIoctlClient *client)
    {
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
        // Registers the client if the connect signal did not, so findClient() below cannot return
        // null.
        connect(client);
        findClient(client)->used = true;
        long result = 0;
        int err = 0;
        auto fail = [&](int e) {
            result = -1;
            err = e;
        };

        // A vanished device answers only reaps, so completions queued before the unplug still
        // reach the client before ENODEV.
        if (gone && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB) {
            fail(ENODEV);
        } else {
            switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                UMockdevIoctlData *d = resolve(arg, 0, sizeof(uint32_t));
                if (!d) {
                    fail(EFAULT);
                    break;
                }
                *reinterpret_cast<uint32_t *>(d->data) =
                    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                    USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
                g_object_unref(d);
                break;
            }
            // A stall fails only its own transfer, so there is no halt state to clear.
            case USBDEVFS_CLEAR_HALT:
                break; // nothing stays halted here: a stall fails its own transfer only
            // Reports the kernel driver if bound, "usbfs" when any handle claimed the interface or
            // the claimBusy fault is set, and ENODATA otherwise or for any interface but 0.
            case USBDEVFS_GETDRIVER: {
                UMockdevIoctlData *d = resolve(arg, 0, sizeof(usbdevfs_getdriver));
                if (!d) {
                    fail(EFAULT);
                    break;
                }
                auto *g = reinterpret_cast<usbdevfs_getdriver *>(d->data);
                if (g->interface != 0) {
                    fail(ENODATA);
                } else if (driverBound) {
                    snprintf(g->driver, sizeof g->driver, "%s", "i2c-ch341-usb");
                } else if (faults.claimBusy || claimedByAnyone()) {
                    snprintf(g->driver, sizeof g->driver, "%s", "usbfs");
                } else {
                    fail(ENODATA);
                }
                g_object_unref(d);
                break;
            }
            // Only detach and attach of the kernel driver on interface 0 are understood. Detach
            // needs a bound driver and fails with EPERM under the detachFails fault; attach fails
            // while any handle holds the claim.
            case USBDEVFS_IOCTL: {
                UMockdevIoctlData *d = resolve(arg, 0, sizeof(usbdevfs_ioctl));
                if (!d) {
                    fail(EFAULT);
                    break;
                }
                auto *io = reinterpret_cast<usbdevfs_ioctl *>(d->data);
                if (io->ifno != 0)
                    fail(EINVAL);
                else if (io->ioctl_code == int(USBDEVFS_DISCONNECT))
                    !driverBound         ? fail(ENODATA)
                    : faults.detachFails ? fail(EPERM)
                                         : void(driverBound = false);
                else if (io->ioctl_code == int(USBDEVFS_CONNECT))
                    claimedByAnyone() ? fail(EBUSY) : void(driverBound = true);
                else
                    fail(ENOTTY);
                g_object_unref(d);
                break;
            }
            // Both 0 and -1 unconfigure: -1 gives configuration 0 and an empty attribute. A bound
            // driver or any claim refuses the change with EBUSY.
            case USBDEVFS_SETCONFIGURATION: {
                UMockdevIoctlData *d = resolve(arg, 0, sizeof(unsigned int));
                if (!d) {
                    fail(EFAULT);
                    break;
                }
                const int value = *reinterpret_cast<int *>(d->data);
                g_object_unref(d);
                if (faults.setConfigurationFails)
                    fail(EIO);
                else if (claimedByAnyone() || driverBound)
                    fail(EBUSY);
                else if (value != 1 && value != 0 && value != -1)
                    fail(EINVAL);
                else {
                    configuration = value == 1 ? 1 : 0;
                    writeConfigurationAttribute();
                }
                break;
            }
            case USBDEVFS_CLAIMINTERFACE:
            case USBDEVFS_RELEASEINTERFACE: {
                UMockdevIoctlData *d = resolve(arg, 0, sizeof(unsigned int));
                if (!d) {
                    fail(EFAULT);
                    break;
                }
                const unsigned int iface = *reinterpret_cast<unsigned int *>(d->data);
                g_object_unref(d);
                Client *cl = findClient(client);
                if (request == USBDEVFS_CLAIMINTERFACE) {
                    // Claiming needs interface 0 and configuration 1; a repeat claim by the same
                    // handle succeeds without side effects.
                    if (iface != 0 || configuration != 1)
                        fail(ENOENT);
                    else if (cl->claimed)
                        break;
                    else if (faults.claimBusy || driverBound || claimedByAnyone())
                        fail(EBUSY);
                    else {
                        cl->claimed = true;
                        // Replies left over from an earlier session would otherwise answer this
                        // session's first IN transfer.
                        inPackets.clear(); // a new session starts with an empty IN FIFO
                    }
                } else if (iface != 0 || !cl->claimed) {
                    fail(EINVAL);
                } else {
                    cl->claimed = false;
                }
                break;
            }
            case USBDEVFS_SUBMITURB:
                submit(client, arg, result, err);
                break;
            // Matched by the URB's address in the client; the discarded URB completes with ENOENT
            // and keeps the bytes it had already received.
            case USBDEVFS_DISCARDURB: {
                const unsigned long addr = *reinterpret_cast<unsigned long *>(arg->data);
                bool found = false;
                for (auto it = pendingIn.begin(); it != pendingIn.end(); ++it) {
                    if (it->urb->client_addr == addr) {
                        log(TrafficEntry::BulkIn, epIn,
                            QByteArray(reinterpret_cast<const char *>(it->buf->data), it->filled),
                            -ENOENT);
                        finish(*it, -ENOENT, it->filled);
                        pendingIn.erase(it);
                        found = true;
                        break;
                    }
                }
                if (!found)
                    fail(EINVAL); // already completed: libusb reaps it
                break;
            }
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                // Neither variant blocks here: an empty queue gives EAGAIN, or ENODEV once the
                // device has gone.
                if (!done.empty()) {
                    UMockdevIoctlData *d = resolve(arg, 0, sizeof(void *));
                    if (!d) {
                        fail(EFAULT);
                        break;
                    }
                    Urb u = done.front();
                    done.pop_front();
                    // *arg is a struct usbdevfs_urb **: point it at the client's URB, which
                    // complete() then updates from our copy (status, length, buffer).
                    umockdev_ioctl_data_set_ptr(d, 0, u.urb);
                    g_object_unref(d);
                    release(u);
                } else {
                    fail(gone ? ENODEV : EAGAIN);
                }
                break;
            default:
                fail(ENOTTY);
                break;
            }
        }
        // Any ioctl may have changed done, so the FIFO is brought up to date before the client is
        // answered.
        updateReadiness();
        umockdev_ioctl_client_complete(client, result, err);
        return TRUE;
    }

    // Claims of closed connections do not count, so closing a handle releases its claim
    // implicitly.
    bool claimedByAnyone() const
    {
        for (const Client &cl : clients) {
            if (cl.claimed && umockdev_ioctl_client_get_connected(cl.client))
                return true;
        }
        return false;
    }

    void submit(UMockdevIoctlClient *client, UMockdevIoctlData *arg, long &result, int &err)
    {
        // Done before anything else, so URBs of closed handles never receive the replies meant for
        // the new one.
        dropDeadUrbs();
        Urb u;
        u.client = client;
        u.urb = resolve(arg, 0, sizeof(usbdevfs_urb));
        if (!u.urb) {
            result = -1;
            err = EFAULT;
            return;
        }
        usbdevfs_urb *urb = u.u();
        if (urb->buffer_length > 0)
            u.buf = resolve(u.urb, offsetof(usbdevfs_urb, buffer), size_t(urb->buffer_length));
        // A URB without a buffer is treated as zero-length.
        const int len = u.buf ? urb->buffer_length : 0;
        auto *buf = u.buf ? reinterpret_cast<uint8_t *>(u.buf->data) : nullptr;

        // Counted before the fault checks: with unplugAfterTransfers at 3, the fourth URB makes
        // the device vanish and fails with ENODEV.
        ++urbCount;
        if (faults.unplugAfterTransfers >= 0 && urbCount > faults.unplugAfterTransfers) {
            vanish();
            release(u);
            result = -1;
            err = ENODEV;
            return;
        }
        // Past this threshold IN URBs never complete and replies to OUT transfers are thrown away.
        const bool hung =
            faults.inTimeoutAfterTransfers >= 0 && urbCount > faults.inTimeoutAfterTransfers;
        Client *cl = findClient(client);
        const bool bulk = urb->type == USBDEVFS_URB_TYPE_BULK &&
                          (urb->endpoint == epOut || urb->endpoint == epIn);
        // Bulk I/O without a claim is recorded as a fault, then claims implicitly when nothing
        // else holds the interface.
        if (bulk && !cl->claimed) {
            // usbfs claims the interface on first use, if it can, and complains about it.
            model.addFault(QStringLiteral("bulk transfer on interface 0 without claiming it"));
            if (faults.claimBusy || driverBound || claimedByAnyone() || configuration != 1) {
                release(u);
                result = -1;
                err = EBUSY;
                return;
            }
            cl->claimed = true;
        }

        // A control URB needs at least the 8-byte setup packet; a shorter one falls through to the
        // ENOENT branch.
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL && len >= 8) {
            control(u, buf, len);
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == epOut) {
            const QByteArray data(reinterpret_cast<const char *>(buf), len);
            if (faults.speedCommandFails && Ch341aModel::setsSpeed(data)) {
                log(TrafficEntry::BulkOut, epOut, data, -EPIPE);
                finish(u, -EPIPE, 0);
                return;
            }
            // Rounds the payload up to whole packets: 100 bytes is 4 packets of 32, so a limit of
            // 3 stalls it.
            if (faults.maxOutPackets > 0 &&
                (len + packetSize - 1) / packetSize > faults.maxOutPackets) {
                log(TrafficEntry::BulkOut, epOut, data, -EPIPE);
                finish(u, -EPIPE, 0);
                return;
            }
            log(TrafficEntry::BulkOut, epOut, data, 0);
            // A transfer sent before the host took every completion was queued with them.
            for (const QByteArray &reply : model.receive(data, !done.empty())) {
                if (!hung)
                    inPackets.push_back(reply);
            }
            // The OUT URB completes at full length first; serviceIn() then delivers the new
            // replies to any waiting IN URB.
            finish(u, 0, len);
            serviceIn();
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == epIn) {
            u.stuck = hung;
            pendingIn.push_back(u);
            serviceIn();
        } else {
            // Any other endpoint or URB type is refused without completing.
            release(u);
            result = -1;
            err = ENOENT; // no such endpoint
        }
    }

    // Answers only GET_DESCRIPTOR for device (type 1) or configuration (type 2) and
    // GET_CONFIGURATION; everything else, or the descriptorStalls fault, stalls.
    void control(Urb u, uint8_t *buf, int len)
    {
        const uint8_t requestType = buf[0], request = buf[1];
        const uint16_t value = uint16_t(buf[2] | buf[3] << 8);
        const uint16_t length = uint16_t(buf[6] | buf[7] << 8);
        const QByteArray all = descriptors(bcdDevice);
        QByteArray reply;
        bool ok = false;
        if (requestType == 0x80 && request == 6 && !faults.descriptorStalls) {
            if (value >> 8 == 1) {
                reply = all.left(18);
                ok = true;
            } else if (value >> 8 == 2) {
                reply = all.mid(18);
                ok = true;
            }
        } else if (requestType == 0x80 && request == 8) {
            reply = QByteArray(1, char(configuration));
            ok = true;
        }
        if (!ok) {
            log(TrafficEntry::Control, 0, QByteArray(reinterpret_cast<const char *>(buf), 8),
                -EPIPE);
            finish(u, -EPIPE, 0); // stall
            return;
        }
        // The reply is cut to the requested length and to the buffer after the setup packet: a
        // 9-byte request for the configuration returns just its first 9 bytes.
        const int n = std::min({reply.size(), int(length), len - 8});
        memcpy(buf + 8, reply.constData(), size_t(n));
        log(TrafficEntry::Control, 0, QByteArray(reinterpret_cast<const char *>(buf), 8 + n), 0);
        finish(u, 0, n);
        // Only successful control transfers are charged to the model's time.
        model.chargeTransfer();
    }

    // Hands IN packets to waiting IN URBs. A URB completes on a short packet or when full, as
    // on the bus; a packet larger than the room left is babble.
    void serviceIn()
    {
        // Stuck URBs are skipped, and packets stay queued until a URB that can take them is
        // pending. Two 32-byte packets fill a 64-byte URB, which completes full; a 32-byte then a
        // 5-byte packet completes it at 37 bytes, short.
        while (!inPackets.empty()) {
            auto it = pendingIn.begin();
            while (it != pendingIn.end() && it->stuck)
                ++it;
            if (it == pendingIn.end())
                return;
            Urb &u = *it;
            const QByteArray pkt = inPackets.front();
            inPackets.pop_front();
            const int room = u.u()->buffer_length - u.filled;
            // The packet is consumed even though it does not fit: a 32-byte packet into a 16-byte
            // URB fails it with EOVERFLOW and 0 bytes delivered, and the loop goes on with the
            // next packet.
            if (pkt.size() > room) {
                model.addFault(QStringLiteral("IN transfer of %1 bytes too small for a %2-byte "
                                              "reply (overflow)")
                                   .arg(u.u()->buffer_length)
                                   .arg(pkt.size() + u.filled));
                log(TrafficEntry::BulkIn, epIn, pkt, -EOVERFLOW);
                finish(u, -EOVERFLOW, u.filled);
                pendingIn.erase(it);
                continue;
            }
            memcpy(reinterpret_cast<uint8_t *>(u.buf->data) + u.filled, pkt.constData(),
                   size_t(pkt.size()));
            u.filled += pkt.size();
            if (pkt.size() < packetSize || u.filled == u.u()->buffer_length) {
                log(TrafficEntry::BulkIn, epIn,
                    QByteArray(reinterpret_cast<const char *>(u.buf->data), u.filled), 0);
                finish(u, 0, u.filled);
                pendingIn.erase(it);
                model.chargeTransfer();
            }
        }
    }
};

bool VirtualAdapter::available()
{
    // True only when the umockdev preload library is loaded; without it the process's file and
    // ioctl calls are not redirected to a testbed.
    const char *preload = getenv("LD_PRELOAD");
    return preload && strstr(preload, "libumockdev-preload");
}

// A name matching none of the flash, Microwire or SPI EEPROM types is an I2C chip; an unknown name
// falls back to a 24c02 with a message.
VirtualAdapter::VirtualAdapter(const QString &chip, uint16_t release, bool plugged, int port)
{
    const SpiFlash::Type *flash = SpiFlash::findType(chip);
    const Microwire93::Type *microwire = Microwire93::findType(chip);
    const SpiEeprom25::Type *spiEeprom = SpiEeprom25::findType(chip);
    const bool i2c = !flash && !microwire && !spiEeprom;
    // A flash's socket holds no EEPROM: the I2C side keeps a chip object that never answers.
    const Eeprom24::Type *type = Eeprom24::findType(i2c ? chip : QStringLiteral("24c02"));
    if (!type) {
        fprintf(stderr, "virtual adapter: unknown chip %s, using 24c02\n", qPrintable(chip));
        type = Eeprom24::findType(QStringLiteral("24c02"));
    }
    // The preload sleeps briefly after every forwarded ioctl; with the default 50 µs timer
    // slack of this thread that sleep would dominate each transfer.
    prctl(PR_SET_TIMERSLACK, 1UL);
    d.reset(new Handler(*type, release, port));
    d->model.setFlash(flash);
    d->model.setMicrowire(microwire);
    d->model.setSpiEeprom(spiEeprom);
    // With a flash or other SPI part chosen, the 24c02 placeholder is marked absent and never
    // answers.
    d->model.chip().setPresent(i2c);
    // Created by the first adapter only; all adapters share it.
    if (testbedUsers++ == 0)
        sharedTestbed = umockdev_testbed_new();
    d->tb = sharedTestbed;
    d->ioctlBase = umockdev_ioctl_base_new();
    // The handlers get the raw Handler pointer; the destructor detaches the ioctl handler before
    // anything is freed.
    g_signal_connect(d->ioctlBase, "handle-ioctl", G_CALLBACK(Handler::onIoctl), d.get());
    g_signal_connect(d->ioctlBase, "client-connected", G_CALLBACK(Handler::onConnected), d.get());
    GError *err = nullptr;
    // A failed attach is only reported; the adapter is still built but no ioctl reaches it.
    if (!umockdev_testbed_attach_ioctl(d->tb, d->devNode.constData(), d->ioctlBase, &err)) {
        fprintf(stderr, "virtual adapter: cannot attach the ioctl handler: %s\n", err->message);
        g_error_free(err);
    }
    if (plugged)
        plug();
}

VirtualAdapter::~VirtualAdapter()
{
    GError *err = nullptr;
    // Detached before locking, so no new ioctl comes in while the state is torn down.
    umockdev_testbed_detach_ioctl(d->tb, d->devNode.constData(), &err);
    if (err)
        g_error_free(err);
    std::lock_guard<std::mutex> lock(d->mu);
    // The testbed may outlive this adapter: take its device out.
    if (d->present && testbedUsers > 1) {
        d->removeNode();
        umockdev_testbed_remove_device(d->tb, d->sysPath.constData());
    }
    if (d->fifoFd >= 0)
        close(d->fifoFd);
    for (auto *queue : {&d->pendingIn, &d->done}) {
        for (auto &u : *queue)
            Handler::release(u);
    }
    for (auto &cl : d->clients)
        g_object_unref(cl.client);
    g_object_unref(d->ioctlBase);
    // The last adapter to go releases the shared testbed.
    if (--testbedUsers == 0) {
        g_object_unref(sharedTestbed);
        sharedTestbed = nullptr;
    }
}

void VirtualAdapter::plug()
{
    std::lock_guard<std::mutex> lock(d->mu);
    // Already plugged: nothing changes. A vanished device still in sysfs is removed first so it
    // can be re-added.
    if (d->present && !d->gone)
        return;
    if (d->present)
        d->removeDevice();
    d->gone = false;
    // Driver binding and configuration come back from the fault set, as on a fresh enumeration.
    d->driverBound = d->faults.kernelDriverBound;
    d->configuration = d->faults.configuration;
    d->urbCount = 0;
    d->inPackets.clear();
    // Every chip model power-cycles, as it would on a real replug.
    d->model.chip().powerCycle();
    if (d->model.flash())
        d->model.flash()->powerCycle();
    if (d->model.microwire())
        d->model.microwire()->powerCycle();
    if (d->model.spiEeprom())
        d->model.spiEeprom()->powerCycle();
    d->addDevice();
    // The add record fixes bConfigurationValue at 1; this overwrites it when faults.configuration
    // is 0.
    d->writeConfigurationAttribute();
    d->makeNode();
}

void VirtualAdapter::unplug()
{
    std::lock_guard<std::mutex> lock(d->mu);
    if (!d->present)
        return;
    // vanish() completes pending IN URBs with ENODEV before the sysfs device goes.
    if (!d->gone)
        d->vanish();
    d->removeDevice();
}

bool VirtualAdapter::plugged() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->present && !d->gone;
}

AdapterFaults VirtualAdapter::faults() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->faults;
}

void VirtualAdapter::setFaults(const AdapterFaults &faults)
{
    std::lock_guard<std::mutex> lock(d->mu);
    // Only a change of openRefused calls for a node of the other kind.
    const bool nodeChanges = d->faults.openRefused != faults.openRefused;
    d->faults = faults;
    // Thresholds count from this call, and driver binding and configuration are reset from the new
    // faults.
    d->urbCount = 0;
    d->driverBound = faults.kernelDriverBound;
    d->configuration = faults.configuration;
    if (d->present && !d->gone) {
        d->writeConfigurationAttribute();
        // An open handle keeps the node it opened; only a change of kind makes a new one.
        if (nodeChanges)
            d->makeNode();
    }
}

// Returns a reference without taking mu.
Eeprom24 &VirtualAdapter::chip()
{
    return d->model.chip();
}

void VirtualAdapter::setChip(const QString &chip)
{
    const SpiFlash::Type *flash = SpiFlash::findType(chip);
    const Microwire93::Type *microwire = Microwire93::findType(chip);
    const SpiEeprom25::Type *spiEeprom = SpiEeprom25::findType(chip);
    const Eeprom24::Type *type = Eeprom24::findType(chip);
    // A name matching no type leaves every chip as it was.
    if (!type && !flash && !microwire && !spiEeprom)
        return;
    std::lock_guard<std::mutex> lock(d->mu);
    // The I2C chip changes type only for an EEPROM name; otherwise it keeps its old type and is
    // marked absent. No power cycle happens here.
    if (type)
        d->model.setChip(*type);
    d->model.setFlash(flash);
    d->model.setMicrowire(microwire);
    d->model.setSpiEeprom(spiEeprom);
    d->model.chip().setPresent(type != nullptr);
}

SpiFlash *VirtualAdapter::flash()
{
    return d->model.flash();
}

Microwire93 *VirtualAdapter::microwire()
{
    return d->model.microwire();
}

SpiEeprom25 *VirtualAdapter::spiEeprom()
{
    return d->model.spiEeprom();
}

TrafficLog VirtualAdapter::traffic() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->traffic;
}

void VirtualAdapter::clearTraffic()
{
    std::lock_guard<std::mutex> lock(d->mu);
    d->traffic.clear();
}

QStringList VirtualAdapter::protocolFaults() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->model.protocolFaults();
}

QVector<Eeprom24::LostWrite> VirtualAdapter::lostWrites() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->model.chip().lostWrites();
}

void VirtualAdapter::clearRecords()
{
    std::lock_guard<std::mutex> lock(d->mu);
    d->model.clearRecords();
    d->traffic.clear();
}

int VirtualAdapter::claimedInterfaces() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    // At most one interface exists, so the count is 0 or 1.
    return d->claimedByAnyone() ? 1 : 0;
}

int VirtualAdapter::openHandles() const
{
    // A close() reaches the handler's thread a moment after it returns in the client.
    int open = 0;
    // Polls up to 100 times at 10 ms, about a second, and returns the last count even if it never
    // reached zero.
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard<std::mutex> lock(d->mu);
            open = 0;
            for (const auto &cl : d->clients)
                open += cl.used && umockdev_ioctl_client_get_connected(cl.client) ? 1 : 0;
        }
        if (open == 0)
            break;
        QThread::msleep(10);
    }
    return open;
}

int VirtualAdapter::activeConfiguration() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->configuration;
}

bool VirtualAdapter::kernelDriverBound() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->driverBound;
}

int VirtualAdapter::speedKHz() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->model.speedKHz();
}

double VirtualAdapter::simulatedSeconds() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->model.seconds();
}

QString VirtualAdapter::rootDir() const
{
    gchar *root = umockdev_testbed_get_root_dir(d->tb);
    const QString dir = QString::fromLocal8Bit(root);
    g_free(root);
    return dir;
}

QString VirtualAdapter::portPath() const
{
    // Bus number, dash, port: for example "1-2".
    return QStringLiteral("%1-%2").arg(busNumber).arg(d->port);
}

QString VirtualAdapter::nodePath() const
{
    return QString::fromLatin1(d->devNode);
}

bool VirtualAdapter::restrictNodeToRoot()
{
    // The preload library connects to the node's socket even when the open fails, and the
    // testbed starts private to its creator.
    const QString root = rootDir();
    // The root and everything under its ioctl directory become world-accessible so processes of
    // other users can reach the handler sockets.
    QStringList reachable = {root, root + QStringLiteral("/ioctl")};
    QDirIterator it(root + QStringLiteral("/ioctl"),
                    QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        reachable << it.next();
    for (const QString &path : reachable) {
        // The first chmod that fails stops the loop and the method returns false.
        if (::chmod(QFile::encodeName(path).constData(), 0777) != 0)
            return false;
    }
    // Then the node alone is limited to its owner, so only the owner can open it.
    return ::chmod(QFile::encodeName(root + nodePath()).constData(), 0600) == 0;
}

void VirtualAdapter::afterTransfers(int n, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(d->mu);
    // Forwarded to the model under mu, since the worker thread checks triggers as transfers
    // arrive.
    d->model.afterTransfers(n, std::move(action));
}

void VirtualAdapter::clearTriggers()
{
    std::lock_guard<std::mutex> lock(d->mu);
    d->model.clearTriggers();
}

void VirtualAdapter::setSocketEmpty(bool empty)
{
    std::lock_guard<std::mutex> lock(d->mu);
    d->model.setSocketEmpty(empty);
}

void VirtualAdapter::setWriteProtected(bool wpHigh)
{
    std::lock_guard<std::mutex> lock(d->mu);
    // Sets the I2C chip's write-protect pin; the SPI parts are not affected.
    d->model.chip().setWriteProtected(wpHigh);
}

void VirtualAdapter::setWriteCycle(double seconds)
{
    std::lock_guard<std::mutex> lock(d->mu);
    d->model.chip().setWriteCycle(seconds);
}

void VirtualAdapter::setTransferCost(double seconds)
{
    std::lock_guard<std::mutex> lock(d->mu);
    // The simulated time the model charges for each completed transfer.
    d->model.setTransferCost(seconds);
}

void VirtualAdapter::setFrameSeconds(double seconds)
{
    std::lock_guard<std::mutex> lock(d->mu);
    d->model.setFrameSeconds(seconds);
}

double VirtualAdapter::busSeconds() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->model.busSeconds();
}

double VirtualAdapter::transferSeconds() const
{
    std::lock_guard<std::mutex> lock(d->mu);
    return d->model.transferSeconds();
}
