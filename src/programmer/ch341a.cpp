#include "programmer/ch341a.h"

#include <QCoreApplication>
#include <libusb.h>
#include <utility>

libusb_device_handle *devHandle = nullptr;
libusb_context *usbContext = nullptr;
const int speed_table[4] = {20, 100, 400, 750};

namespace {
constexpr uint8_t speedCodeMask = 0x03;

constexpr uint8_t descriptorRequestType = 0x80; // device to host, standard, device
constexpr uint8_t getDescriptorRequest = 6;
constexpr uint16_t deviceDescriptorValue = 0x0100; // type 1, index 0
constexpr int deviceDescriptorLength = 18;
constexpr unsigned int descriptorTimeoutMs = 1000;
constexpr int releaseLowByte = 12;
constexpr int releaseHighByte = 13;

// The handle that init_ch341 opened and no close has ended yet. The global devHandle is
// left as it was by a close, so this is what tells a live handle from a stale one.
libusb_device_handle *openHandle = nullptr;

// Ends whatever a previous connection left behind, so that a missed close cannot leak a
// handle or a context into the next one.
void dropConnection()
{
    if (openHandle != nullptr) {
        libusb_release_interface(openHandle, ch341::interfaceNumber);
        libusb_close(openHandle);
        openHandle = nullptr;
    }
    if (usbContext != nullptr) {
        libusb_exit(usbContext);
        usbContext = nullptr;
    }
}

answer failed(answer ans, const QString &line)
{
    ans.ans_txt += line;
    ans.ans_byte = 0;
    return ans;
}

bool isCh341(libusb_device *device)
{
    libusb_device_descriptor desc{};
    return libusb_get_device_descriptor(device, &desc) == 0 && desc.idVendor == ch341::vendorId &&
           desc.idProduct == ch341::productId;
}

QString portPath(libusb_device *device)
{
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(device, ports, sizeof ports);
    QString path = QString::number(libusb_get_bus_number(device));
    for (int i = 0; i < n; ++i)
        path += (i == 0 ? QLatin1Char('-') : QLatin1Char('.')) + QString::number(ports[i]);
    return path;
}

QString nodePath(libusb_device *device)
{
    return QStringLiteral("/dev/bus/usb/%1/%2")
        .arg(libusb_get_bus_number(device), 3, 10, QLatin1Char('0'))
        .arg(libusb_get_device_address(device), 3, 10, QLatin1Char('0'));
}

// Calls visit for every CH341A until it returns true.
template <typename Visit> void forEachCh341(libusb_context *context, Visit visit)
{
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        if (isCh341(list[i]) && visit(list[i]))
            break;
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
}

// Opens the adapter the caller asked for into devHandle; a refused open tells whether the
// node's permissions were the cause.
ConnectOutcome openAdapter(const QString &device, AccessProblem *problem)
{
    ConnectOutcome outcome = ConnectOutcome::NotFound;
    forEachCh341(usbContext, [&](libusb_device *candidate) {
        if (!device.isEmpty() && device != portPath(candidate) && device != nodePath(candidate))
            return false;
        const int opened = libusb_open(candidate, &devHandle);
        outcome = opened == 0 ? ConnectOutcome::Ready : ConnectOutcome::NotAccessible;
        if (opened == LIBUSB_ERROR_ACCESS)
            *problem = AccessProblem::NoPermission;
        if (outcome != ConnectOutcome::Ready)
            devHandle = nullptr;
        return true;
    });
    return outcome;
}
} // namespace

answer init_ch341()
{
    return init_ch341(QString(), nullptr);
}

answer init_ch341(const QString &deviceName, ConnectOutcome *outcome, AccessProblem *problem)
{
    ConnectOutcome ignored = ConnectOutcome::Failed;
    ConnectOutcome &result = outcome ? *outcome : ignored;
    AccessProblem ignoredProblem = AccessProblem::None;
    AccessProblem &cause = problem ? *problem : ignoredProblem;
    cause = AccessProblem::None;
    answer ans;
    dropConnection();
    devHandle = nullptr;

    if (libusb_init(&usbContext) < 0) {
        usbContext = nullptr;
        result = ConnectOutcome::NotFound;
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Not found CH341A Programmer \n"));
    }

    result = openAdapter(deviceName, &cause);
    openHandle = devHandle;
    if (devHandle == nullptr)
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Not found CH341A Programmer \n"));
    result = ConnectOutcome::Failed;

    ans.ans_txt = QCoreApplication::translate("ChipEngine", "Found CH341A Programmer \n");

    libusb_device *device = libusb_get_device(devHandle);
    if (device == nullptr) {
        return failed(std::move(ans),
                      QCoreApplication::translate(
                          "ChipEngine", "Couldnt get bus number and address of device\n"));
    }
    ans.ans_txt += QCoreApplication::translate("ChipEngine", "Device = %1  Bus = %2\n")
                       .arg(libusb_get_device_address(device))
                       .arg(libusb_get_bus_number(device));

    if (libusb_kernel_driver_active(devHandle, ch341::interfaceNumber) != 0) {
        if (libusb_detach_kernel_driver(devHandle, ch341::interfaceNumber) != 0) {
            result = ConnectOutcome::NotAccessible;
            return failed(std::move(ans), QCoreApplication::translate(
                                              "ChipEngine", "Failed to detach kernel driver.\n"));
        }
    }

    int currentConfiguration = 0;
    if (libusb_get_configuration(devHandle, &currentConfiguration) != 0) {
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine",
                                                  "Failed to get current device configuration.\n"));
    }
    if (currentConfiguration != ch341::configuration) {
        if (libusb_set_configuration(devHandle, ch341::configuration) != 0) {
            return failed(std::move(ans),
                          QCoreApplication::translate("ChipEngine",
                                                      "Failed to set device configuration to %1\n")
                              .arg(ch341::configuration));
        }
    }

    const int claimed = libusb_claim_interface(devHandle, ch341::interfaceNumber);
    if (claimed != 0) {
        result = ConnectOutcome::NotAccessible;
        if (claimed == LIBUSB_ERROR_BUSY)
            cause = AccessProblem::HeldElsewhere;
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Failed to claim interface%1\n")
                          .arg(ch341::interfaceNumber));
    }

    unsigned char descriptor[deviceDescriptorLength] = {};
    if (libusb_control_transfer(devHandle, descriptorRequestType, getDescriptorRequest,
                                deviceDescriptorValue, 0, descriptor, deviceDescriptorLength,
                                descriptorTimeoutMs) < 0) {
        return failed(std::move(ans), QCoreApplication::translate(
                                          "ChipEngine", "Failed to get device descriptor.\n"));
    }

    ans.ans_txt += QCoreApplication::translate("ChipEngine", "Device reported its revision %1.%2\n")
                       .arg(descriptor[releaseLowByte])
                       .arg(descriptor[releaseHighByte]);
    for (unsigned char byte : descriptor)
        ans.ans_txt += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
    ans.ans_txt += QLatin1Char('\n');

    // The code is always 1 (100 kHz); speed_table only serves the report.
    const uint32_t bus_speed = 1;
    if (ch341setstream(devHandle, bus_speed) == -1)
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Couldnt set i2c bus speed\n"));
    ans.ans_txt += QCoreApplication::translate("ChipEngine", "Set i2c bus speed to %1KHz\n")
                       .arg(speed_table[bus_speed]);
    ans.ans_byte = 1;
    result = ConnectOutcome::Ready;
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
    answer ans;
    if (handle == nullptr || handle != openHandle) {
        // No adapter was opened (or this handle was closed already): only the context
        // that init created is left to end.
        if (openHandle == nullptr)
            dropConnection();
        return ans;
    }

    libusb_release_interface(handle, ch341::interfaceNumber);
    ans.ans_txt = QCoreApplication::translate("ChipEngine", "Released device interface %1\n")
                      .arg(ch341::interfaceNumber);
    libusb_close(handle);
    openHandle = nullptr;
    ans.ans_txt += QCoreApplication::translate("ChipEngine", "Closed USB device\n");
    dropConnection();
    ans.ans_byte = -1;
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

QStringList ch341PortPaths()
{
    QStringList paths;
    libusb_context *context = nullptr;
    if (libusb_init(&context) < 0)
        return paths;
    forEachCh341(context, [&](libusb_device *device) {
        paths << portPath(device);
        return false;
    });
    libusb_exit(context);
    return paths;
}
