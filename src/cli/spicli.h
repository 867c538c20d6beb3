#ifndef SPICLI_H
#define SPICLI_H

// chipquill-cli's SPI NOR flash commands: detect, and read/write/verify/compare/erase/blank
// with -c naming an SPI part or "auto".

#include <QString>
#include <functional>

struct SpiRequest
{
    QString command;
    QString chip; // a part name or "auto"
    QString device;
    QString input;  // empty: not given
    QString output; // empty: not given
    QString offset; // empty: not given
    QString length; // empty: not given
    bool quiet = false;
    bool verify = true;
    bool pad = false;
    bool truncate = false;
    bool unprotect = false;
    bool allowLowVoltage = false;
    std::function<bool()> cancelled;
};

// Whether -c names an SPI part (or "auto") rather than an EEPROM type.
bool isSpiChipName(const QString &name);
int runSpi(const SpiRequest &request);
int detectSpi(const QString &device);
void listSpiParts();
// The lines --help adds for SPI flash.
QString spiHelp();

#endif // SPICLI_H
