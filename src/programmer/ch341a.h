#ifndef CH341A_H
#define CH341A_H

#include <QString>
#include <QStringList>
#include <cstdint>

struct libusb_context;
struct libusb_device_handle;
struct libusb_transfer;

// Result of an adapter operation: status lines (each ended by a line feed) and a code:
// 1 ready for I2C traffic, 0 connecting failed, -1 closed.
struct answer
{
    QString ans_txt;
    int ans_byte = 0;
};

// USB identity and protocol constants of the CH341A in I2C mode.
namespace ch341 {
constexpr uint16_t vendorId = 0x1A86;
constexpr uint16_t productId = 0x5512;
constexpr int configuration = 1;
constexpr int interfaceNumber = 0;
constexpr unsigned char bulkOutEndpoint = 0x02;
constexpr unsigned char bulkInEndpoint = 0x82;
constexpr int packetLength = 32;
constexpr unsigned int transferTimeoutMs = 300;

constexpr uint8_t cmdI2cStream = 0xAA;
constexpr uint8_t staStart = 0x74;
constexpr uint8_t staStop = 0x75;
constexpr uint8_t staOut = 0x80;    // + n bytes to send
constexpr uint8_t staIn = 0xC0;     // + n bytes to read (ACKed); bare: one byte, NACKed
constexpr uint8_t staSet = 0x60;    // + speed code
constexpr uint8_t staMsWait = 0x50; // + milliseconds
constexpr uint8_t staEnd = 0x00;
} // namespace ch341

// The connection init_ch341 opened; valid until the close_ch341a of the same action. The
// engine's sessions own connections of their own (Ch341Connection) and leave these alone.
extern libusb_device_handle *devHandle;
extern libusb_context *usbContext;
extern const int speed_table[4];

// How far a connection got, for callers that must tell a missing adapter from one they may
// not use. The status text is the same either way.
enum class ConnectOutcome
{
    Ready,         // code 1
    NotFound,      // no such adapter
    NotAccessible, // present, but it cannot be opened, detached or claimed
    Failed,        // a later step of the set-up failed
};

// Why an adapter that is on the bus could not be taken, when the cause is one the user can mend.
enum class AccessProblem
{
    None,
    NoPermission,  // the device node refused this user
    HeldElsewhere, // another program has claimed its interface
};

// Connects to the first CH341A on the bus, into devHandle and usbContext.
answer init_ch341();
// Connects to the CH341A at device: a port path such as "1-1.2" or a node such as
// "/dev/bus/usb/001/002"; empty means the first one, exactly as init_ch341().
answer init_ch341(const QString &device, ConnectOutcome *outcome, AccessProblem *problem = nullptr);
// One status line naming the cause and its fix; empty for AccessProblem::None.
QString accessAdvice(AccessProblem problem);
answer close_ch341a(libusb_device_handle *devHandle);
int32_t ch341setstream(libusb_device_handle *devHandle, uint32_t speed);

// Port paths ("bus-port.port...") of every CH341A on the bus, in libusb's order.
QStringList ch341PortPaths();

#endif // CH341A_H
