#ifndef CHIPREAD_H
#define CHIPREAD_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "programmer/chipresult.h"

class Ch341Connection;
struct ChipEvents;
struct EEPROM;
struct libusb_transfer;

// Staging buffer of the read and the write, large enough for the biggest chip of the table.
constexpr size_t readbufSize = 0x40000;

// Copies of the staging buffer last allocated and of its read's state, for whatever reads the
// program's established names: readbuf its bytes, byteoffset the bytes received so far,
// getnextpkt the packet flag (1 arrived, -1 IN transfer failed, 0 waiting). The engine keeps
// them in step and never decides from them; each connection has a staging buffer of its own.
extern uint8_t *readbuf;
extern uint32_t byteoffset;
extern int32_t getnextpkt;

// Completion callbacks of the read's IN and OUT transfers. The IN transfer's user_data is the
// StagingBuffer its bytes go to.
void cbBulkIn(libusb_transfer *transfer);
void cbBulkOut(libusb_transfer *transfer);

// The bytes a read or write moves through, with the read's receiving state; owned by the
// connection whose transfers fill it (Ch341Connection::staging()).
class StagingBuffer
{
public:
    StagingBuffer() = default;
    StagingBuffer(const StagingBuffer &) = delete;
    StagingBuffer &operator=(const StagingBuffer &) = delete;
    ~StagingBuffer();
    // readbufSize bytes; false when there is no memory for them. Kept until destruction.
    bool allocate();
    uint8_t *data() const { return m_data.get(); }

    // Bytes received so far: where the next reply goes.
    uint32_t received() const { return m_received; }
    // 1 a reply arrived, -1 the IN transfer failed, 0 waiting.
    int32_t packetFlag() const { return m_flag; }
    void startReceiving(uint32_t at = 0);
    // The IN transfer completed with bytes (copied at received()) or failed.
    void arrived(const uint8_t *bytes, uint32_t length);
    void failed();
    // The loop took the reply that arrived: received() moves past it, the flag is 0 again.
    void take(uint32_t length);

private:
    void publish() const;

    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_received = 0;
    int32_t m_flag = 0;
};

// Reads length bytes of the chip from address start into the staging buffer of link (which
// must be open and hold one), in 101-byte command blocks of 128 bytes each; start and length
// are multiples of readBlockBytes. Lines, progress and the cancel check go through events.
ChipResult readIntoStaging(const Ch341Connection &link, const EEPROM &chip, uint32_t start,
                           uint32_t length, const ChipEvents &events);

#endif // CHIPREAD_H
