#include "programmer/ch341a.h"

#include "programmer/ch341connection.h"

#include <QCoreApplication>
#include <libusb.h>

libusb_device_handle *devHandle = nullptr;
libusb_context *usbContext = nullptr;
const int speed_table[4] = {20, 100, 400, 750};

namespace {
constexpr uint8_t speedCodeMask = 0x03;

// The connection of init_ch341 and close_ch341a. The global devHandle is left as it was by a
// close, so this is what tells a live handle from a stale one.
Ch341Connection &globalConnection()
{
    static Ch341Connection connection;
    return connection;
}
} // namespace

answer init_ch341()
{
    return init_ch341(QString(), nullptr);
}

answer init_ch341(const QString &deviceName, ConnectOutcome *outcome, AccessProblem *problem)
{
    Ch341Connection &connection = globalConnection();
    const answer ans = connection.open(deviceName, outcome, problem);
    devHandle = connection.handle();
    usbContext = connection.context();
    return ans;
}

QString accessAdvice(AccessProblem problem)
{
    switch (problem) {
    case AccessProblem::None:
        break;
    case AccessProblem::NoPermission:
        return QCoreApplication::translate(
            "ChipEngine",
            "No permission to open the adapter: install the udev rule 70-chipquill-ch341a.rules "
            "(the chipquill package does) and plug the adapter in again");
    case AccessProblem::HeldElsewhere:
        return QCoreApplication::translate(
            "ChipEngine", "Another program holds the adapter: close it and try again");
    }
    return QString();
}

answer close_ch341a(libusb_device_handle *handle)
{
    Ch341Connection &connection = globalConnection();
    answer ans;
    // Another handle, or one closed already: only a context that init left behind is ended.
    if (handle == nullptr || handle != connection.handle()) {
        if (!connection.isOpen())
            connection.close();
    } else {
        ans = connection.close();
    }
    usbContext = connection.context();
    return ans;
}

int32_t ch341setstream(libusb_device_handle *handle, uint32_t speed)
{
    unsigned char command[] = {ch341::cmdI2cStream,
                               static_cast<unsigned char>(ch341::staSet | (speed & speedCodeMask)),
                               ch341::staEnd};
    int transferred = 0;
    const int result = libusb_bulk_transfer(handle, ch341::bulkOutEndpoint, command, sizeof command,
                                            &transferred, ch341::transferTimeoutMs);
    return result < 0 ? -1 : 0;
}
