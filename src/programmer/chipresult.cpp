#include "chipresult.h"

const ExitCodeInfo exitCodeTable[] = {
    {ChipStatus::Ok, "success"},
    {ChipStatus::Differs, "the chip differs from the image (verify, compare)"},
    {ChipStatus::Usage, "usage error: bad command, option, chip type, range or image size"},
    {ChipStatus::AdapterNotFound, "no CH341A adapter found"},
    {ChipStatus::AdapterNotAccessible,
     "adapter not accessible: no permission, or claimed by another program"},
    {ChipStatus::NoChip,
     "no chip answered: no EEPROM on the I2C bus, no SPI flash to its JEDEC ID"},
    {ChipStatus::IoFailure, "chip I/O failure: a transfer to or from the chip failed"},
    {ChipStatus::NotBlank, "the chip is not blank (blank)"},
    {ChipStatus::FileError, "the image file cannot be read or written"},
    {ChipStatus::ChipMismatch, "the chip does not match the chosen type"},
    {ChipStatus::Protected, "the chip is write-protected (SPI flash: --unprotect clears it)"},
    {ChipStatus::ContactFailure,
     "bad contact: two reads of the SPI flash differ (reseat the clip)"},
    {ChipStatus::Interrupted, "interrupted (Ctrl+C) after a whole block or page"},
};
const int exitCodeCount = sizeof exitCodeTable / sizeof exitCodeTable[0];
