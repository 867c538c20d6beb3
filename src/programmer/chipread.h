#ifndef CHIPREAD_H
#define CHIPREAD_H

#include <cstddef>
#include <cstdint>

class QByteArray;
struct EEPROM;
struct libusb_transfer;

// Staging buffer of the read and the write, large enough for the biggest chip of the table.
constexpr size_t readbufSize = 0x20000;

// Shared between the read loop and cbBulkIn; both run on the GUI thread.
extern uint8_t *readbuf;    // allocated for one read or write, null otherwise
extern uint32_t byteoffset; // bytes received so far, where the next packet goes
extern int32_t getnextpkt;  // 1 packet arrived, -1 IN transfer failed, 0 waiting

// Completion callbacks of the read's IN and OUT transfers.
void cbBulkIn(libusb_transfer *transfer);
void cbBulkOut(libusb_transfer *transfer);

// Owns readbuf for one chip action: allocated by allocate(), freed when the action ends
// on whichever path it takes.
class StagingBuffer
{
public:
    StagingBuffer() = default;
    StagingBuffer(const StagingBuffer &) = delete;
    StagingBuffer &operator=(const StagingBuffer &) = delete;
    ~StagingBuffer();
    bool allocate();
};

// First steps of the read and the write: allocates the staging buffer and looks the chip
// name up in the table. Returns the number of bytes to move, or 0 with the reason appended
// to pr_error; the adapter has not been opened then.
uint32_t stageChipAction(StagingBuffer &staging, const QByteArray &name, EEPROM *eeprom_info);

#endif // CHIPREAD_H
