#include "programmer/ch341connection.h"

#include "programmer/chipread.h"

#include <QCoreApplication>
#include <QStringList>
#include <libusb.h>
#include <utility>

namespace {
constexpr uint8_t descriptorRequestType = 0x80; // device to host, standard, device
constexpr uint8_t getDescriptorRequest = 6;
constexpr uint16_t deviceDescriptorValue = 0x0100; // type 1, index 0
constexpr int deviceDescriptorLength = 18;
constexpr unsigned int descriptorTimeoutMs = 1000;
constexpr int releaseLowByte = 12;
constexpr int releaseHighByte = 13;
// The connection always starts at 100 kHz; speed_table only serves the report.
constexpr uint32_t startSpeedCode = 1;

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

// Opens the adapter the caller asked for; a refused open tells whether the node's permissions
// were the cause.
ConnectOutcome openAdapter(libusb_context *context, const QString &device,
                           libusb_device_handle **handle, AccessProblem *problem)
{
    ConnectOutcome outcome = ConnectOutcome::NotFound;
    forEachCh341(context, [&](libusb_device *candidate) {
        if (!device.isEmpty() && device != portPath(candidate) && device != nodePath(candidate))
            return false;
        const int opened = libusb_open(candidate, handle);
        outcome = opened == 0 ? ConnectOutcome::Ready : ConnectOutcome::NotAccessible;
        if (opened == LIBUSB_ERROR_ACCESS)
            *problem = AccessProblem::NoPermission;
        if (outcome != ConnectOutcome::Ready)
            *handle = nullptr;
        return true;
    });
    return outcome;
}

void sayLines(const std::function<void(const QString &)> &line, QString lines)
{
    if (!line)
        return;
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    if (lines.isEmpty())
        return;
    for (const QString &one : lines.split(QLatin1Char('\n')))
        line(one);
}
} // namespace

Ch341Connection::Ch341Connection() = default;

Ch341Connection::~Ch341Connection()
{
    close();
}

answer Ch341Connection::open(const QString &device, ConnectOutcome *outcome, AccessProblem *problem)
{
    ConnectOutcome ignored = ConnectOutcome::Failed;
    ConnectOutcome &result = outcome ? *outcome : ignored;
    AccessProblem ignoredProblem = AccessProblem::None;
    AccessProblem &cause = problem ? *problem : ignoredProblem;
    cause = AccessProblem::None;
    answer ans;
    close();

    if (libusb_init(&m_context) < 0) {
        m_context = nullptr;
        result = ConnectOutcome::NotFound;
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Not found CH341A Programmer \n"));
    }

    result = openAdapter(m_context, device, &m_handle, &cause);
    if (m_handle == nullptr)
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Not found CH341A Programmer \n"));
    result = ConnectOutcome::Failed;

    ans.ans_txt = QCoreApplication::translate("ChipEngine", "Found CH341A Programmer \n");

    libusb_device *usbDevice = libusb_get_device(m_handle);
    if (usbDevice == nullptr)
        return failed(std::move(ans),
                      QCoreApplication::translate(
                          "ChipEngine", "Couldnt get bus number and address of device\n"));
    ans.ans_txt += QCoreApplication::translate("ChipEngine", "Device = %1  Bus = %2\n")
                       .arg(libusb_get_device_address(usbDevice))
                       .arg(libusb_get_bus_number(usbDevice));

    if (libusb_kernel_driver_active(m_handle, ch341::interfaceNumber) != 0) {
        if (libusb_detach_kernel_driver(m_handle, ch341::interfaceNumber) != 0) {
            result = ConnectOutcome::NotAccessible;
            return failed(std::move(ans), QCoreApplication::translate(
                                              "ChipEngine", "Failed to detach kernel driver.\n"));
        }
    }

    int currentConfiguration = 0;
    if (libusb_get_configuration(m_handle, &currentConfiguration) != 0)
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine",
                                                  "Failed to get current device configuration.\n"));
    if (currentConfiguration != ch341::configuration &&
        libusb_set_configuration(m_handle, ch341::configuration) != 0) {
        return failed(
            std::move(ans),
            QCoreApplication::translate("ChipEngine", "Failed to set device configuration to %1\n")
                .arg(ch341::configuration));
    }

    const int claimed = libusb_claim_interface(m_handle, ch341::interfaceNumber);
    if (claimed != 0) {
        result = ConnectOutcome::NotAccessible;
        if (claimed == LIBUSB_ERROR_BUSY)
            cause = AccessProblem::HeldElsewhere;
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Failed to claim interface%1\n")
                          .arg(ch341::interfaceNumber));
    }

    unsigned char descriptor[deviceDescriptorLength] = {};
    if (libusb_control_transfer(m_handle, descriptorRequestType, getDescriptorRequest,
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

    if (ch341setstream(m_handle, startSpeedCode) == -1)
        return failed(std::move(ans),
                      QCoreApplication::translate("ChipEngine", "Couldnt set i2c bus speed\n"));
    ans.ans_txt += QCoreApplication::translate("ChipEngine", "Set i2c bus speed to %1KHz\n")
                       .arg(speed_table[startSpeedCode]);
    ans.ans_byte = 1;
    result = ConnectOutcome::Ready;
    return ans;
}

ChipResult Ch341Connection::connect(const QString &device,
                                    const std::function<void(const QString &)> &line)
{
    ConnectOutcome outcome = ConnectOutcome::Failed;
    AccessProblem problem = AccessProblem::None;
    const answer ans = open(device, &outcome, &problem);
    sayLines(line, ans.ans_txt);
    const QString advice = accessAdvice(problem);
    if (line && !advice.isEmpty())
        line(advice);
    QString last = ans.ans_txt.trimmed();
    last = last.mid(last.lastIndexOf(QLatin1Char('\n')) + 1);
    const QString where = device.isEmpty()
                              ? QString()
                              : QCoreApplication::translate("ChipEngine", " at %1").arg(device);
    switch (outcome) {
    case ConnectOutcome::Ready:
        return ChipResult::success();
    case ConnectOutcome::NotFound:
        return ChipResult::failure(
            ChipStatus::AdapterNotFound,
            QCoreApplication::translate("ChipEngine",
                                        "no CH341A adapter found%1; plug it in (chipquill-cli info "
                                        "lists the adapters on the bus)")
                .arg(where));
    case ConnectOutcome::NotAccessible:
        return ChipResult::failure(
            ChipStatus::AdapterNotAccessible,
            QCoreApplication::translate("ChipEngine",
                                        "the CH341A adapter%1 cannot be used (%2); check the "
                                        "permissions of its device node (see the udev rule in the "
                                        "README) or close the program that holds it")
                .arg(where, last));
    case ConnectOutcome::Failed:
        break;
    }
    return ChipResult::failure(
        ChipStatus::IoFailure,
        QCoreApplication::translate("ChipEngine",
                                    "setting up the CH341A adapter%1 failed (%2); unplug it, plug "
                                    "it in again and retry")
            .arg(where, last));
}

answer Ch341Connection::close()
{
    answer ans;
    if (m_handle != nullptr) {
        libusb_release_interface(m_handle, ch341::interfaceNumber);
        ans.ans_txt = QCoreApplication::translate("ChipEngine", "Released device interface %1\n")
                          .arg(ch341::interfaceNumber);
        libusb_close(m_handle);
        m_handle = nullptr;
        ans.ans_txt += QCoreApplication::translate("ChipEngine", "Closed USB device\n");
        ans.ans_byte = -1;
    }
    if (m_context != nullptr) {
        libusb_exit(m_context);
        m_context = nullptr;
    }
    return ans;
}

void Ch341Connection::disconnect(const std::function<void(const QString &)> &line)
{
    const answer ans = close();
    if (line)
        line(QString());
    sayLines(line, ans.ans_txt);
}

int Ch341Connection::send(const uint8_t *data, int length, int *sent) const
{
    int done = 0;
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    const int rc =
        libusb_bulk_transfer(m_handle, ch341::bulkOutEndpoint, const_cast<uint8_t *>(data), length,
                             &done, ch341::transferTimeoutMs);
    if (sent)
        *sent = done;
    return rc;
}

int Ch341Connection::receive(uint8_t *data, int length, int *received) const
{
    return libusb_bulk_transfer(m_handle, ch341::bulkInEndpoint, data, length, received,
                                ch341::transferTimeoutMs);
}

int Ch341Connection::handleEvents(timeval *tv) const
{
    return libusb_handle_events_timeout(m_context, tv);
}

bool Ch341Connection::allocateStaging()
{
    if (!m_staging)
        m_staging = std::make_unique<StagingBuffer>();
    return m_staging->allocate();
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
