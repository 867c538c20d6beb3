#ifndef EEPROM_H
#define EEPROM_H

#include <QString>
#include <cstdint>

// One 24Cxx chip type.
struct EEPROM
{
    const char *name;      // as shown to the user; points into the table
    uint32_t size;         // bytes; 0 only in the terminator
    uint16_t page_size;    // write page in bytes
    uint8_t addr_size;     // memory-address bytes after the device-select byte: 1 or 2
    uint8_t i2c_addr_mask; // high address bits carried in the device-select byte
    // Where those bits sit: 0 puts the lowest in b1 of the device select (24c04 … 24c16,
    // AT24CM01, 2 Mbit parts); 2 puts it in b3 (24xx1025).
    uint8_t block_shift = 0;
    // Longest write cycle in ms: the fixed wait after each page.
    uint8_t write_cycle_ms = 10;
    // Fastest bus the part takes on the adapter (5 V / 3.3 V), in kHz; 0: the session's speed.
    uint16_t max_khz = 0;
};

// Ten selectable chips (24c01 … 24c512), the 24c1024, and a terminator of size 0.
extern const EEPROM eepromlist[];
constexpr int selectableChipCount = 10;

// Finds the first row whose name contains eepromname (case-sensitive). Copies the row
// into *eeprom and returns its size, or returns -1 and leaves *eeprom untouched.
int32_t parseEEPsize(const char *eepromname, EEPROM *eeprom);

// Exact-name lookup among the ten selectable chips; nullptr for any other name.
const EEPROM *selectableChip(const QString &name);
// Size of the selectable chip of that name, 0 for any other name.
uint32_t selectableChipSize(const QString &name);
// Exact-name lookup over the whole table, the 24c1024 included; case is ignored. For the
// command line, where "24c1" must not mean the 24c128.
const EEPROM *findChipType(const QString &name);
constexpr int chipTypeCount = selectableChipCount + 1;

#endif // EEPROM_H
