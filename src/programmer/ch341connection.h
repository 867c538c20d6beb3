#ifndef CH341CONNECTION_H
#define CH341CONNECTION_H

// One connection to a CH341A: the libusb context, the device handle and the claimed interface,
// owned together from open() to close(), and the staging buffer its reads and writes move the
// image through. Every chip operation of the engine runs over the connection its session owns;
// init_ch341 and close_ch341a keep one of their own for the callers of the global devHandle.

#include "programmer/ch341a.h"
#include "programmer/chipresult.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class StagingBuffer;
struct timeval;

class Ch341Connection
{
public:
    Ch341Connection();
    ~Ch341Connection();
    Ch341Connection(const Ch341Connection &) = delete;
    Ch341Connection &operator=(const Ch341Connection &) = delete;

    // Opens the CH341A at device (a port path such as "1-1.2" or a node such as
    // "/dev/bus/usb/001/002"; empty: the first one), claims its interface and sets the bus to
    // 100 kHz. The answer's text is the report, one line each, code 1 when ready. Whatever an
    // earlier open left behind is ended first.
    answer open(const QString &device, ConnectOutcome *outcome, AccessProblem *problem = nullptr);
    // The same, with the report going to line and the outcome as a result that says what to
    // check (the adapter, its permissions, the cable).
    ChipResult connect(const QString &device, const std::function<void(const QString &)> &line);
    // Releases the interface, closes the device and ends the context; the report is empty when
    // no device was open.
    answer close();
    // close(), with an empty line before the report.
    void disconnect(const std::function<void(const QString &)> &line);

    bool isOpen() const { return m_handle != nullptr; }
    libusb_device_handle *handle() const { return m_handle; }
    libusb_context *context() const { return m_context; }

    // Blocking bulk transfers with the adapter's time-out; libusb's code (negative on failure).
    int send(const uint8_t *data, int length, int *sent = nullptr) const;
    int receive(uint8_t *data, int length, int *received) const;
    // Runs libusb's event handling (the completions of asynchronous transfers) for at most tv.
    int handleEvents(timeval *tv) const;

    // Gives this connection its staging buffer (kept until it is destroyed, across close()
    // and open()); false when there is no memory for it.
    bool allocateStaging();
    // The staging buffer; nullptr before allocateStaging().
    StagingBuffer *staging() const { return m_staging.get(); }

private:
    libusb_context *m_context = nullptr;
    libusb_device_handle *m_handle = nullptr;
    std::unique_ptr<StagingBuffer> m_staging;
};

#endif // CH341CONNECTION_H
