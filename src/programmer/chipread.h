#ifndef CHIPREAD_H
#define CHIPREAD_H

#include <cstddef>
#include <cstdint>

#include "programmer/chipresult.h"

class Ch341Connection;
struct ChipEvents;
struct EEPROM;
struct libusb_transfer;

// Staging buffer of the read and the write, large enough for the biggest chip of the table.
constexpr size_t readbufSize = 0x40000;

// Shared between the read loop and cbBulkIn; both run on the calling thread.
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

// Reads length bytes of the chip from address start into readbuf, one 101-byte command block
// per 128 bytes, over the open connection link; start and length are multiples of
// readBlockBytes. Lines, progress and the cancel check go through events.
ChipResult readIntoStaging(const Ch341Connection &link, const EEPROM &chip, uint32_t start,
                           uint32_t length, const ChipEvents &events);

#endif // CHIPREAD_H
