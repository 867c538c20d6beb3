#include "programmer/eeprom.h"

#include <cstring>

const EEPROM eepromlist[] = {
    {"24c01", 128, 8, 1, 0x00},       {"24c02", 256, 8, 1, 0x00},
    {"24c04", 512, 16, 1, 0x01},      {"24c08", 1024, 16, 1, 0x03},
    {"24c16", 2048, 16, 1, 0x07},     {"24c32", 4096, 32, 2, 0x00},
    {"24c64", 8192, 32, 2, 0x00},     {"24c128", 16384, 32, 2, 0x00},
    {"24c256", 32768, 32, 2, 0x00},   {"24c512", 65536, 32, 2, 0x00},
    {"24c1024", 131072, 32, 2, 0x01}, {"", 0, 0, 0, 0x00},
};

int32_t parseEEPsize(const char *eepromname, EEPROM *eeprom)
{
    for (const EEPROM *row = eepromlist; row->size != 0; ++row) {
        if (std::strstr(row->name, eepromname) != nullptr) {
            *eeprom = *row;
            return static_cast<int32_t>(row->size);
        }
    }
    return -1;
}

const EEPROM *selectableChip(const QString &name)
{
    for (int i = 0; i < selectableChipCount; ++i) {
        if (name == QLatin1String(eepromlist[i].name))
            return &eepromlist[i];
    }
    return nullptr;
}

uint32_t selectableChipSize(const QString &name)
{
    const EEPROM *row = selectableChip(name);
    return row ? row->size : 0;
}

const EEPROM *findChipType(const QString &name)
{
    for (const EEPROM *row = eepromlist; row->size != 0; ++row) {
        if (name.compare(QLatin1String(row->name), Qt::CaseInsensitive) == 0)
            return row;
    }
    return nullptr;
}
