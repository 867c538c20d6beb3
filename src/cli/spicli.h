#ifndef SPICLI_H
#define SPICLI_H

// chipquill-cli's SPI NOR flash commands: detect, and read/write/verify/compare/erase/blank
// with -c naming an SPI part or "auto".

#include "programmer/chipresult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class QCommandLineParser;
struct Options;

struct SpiRequest
{
    QString command;
    QString chip; // a part name or "auto"
    QString device;
    QString input;  // empty: not given
    QString output; // empty: not given
    QString offset; // empty: not given
    QString length; // empty: not given
    QString format; // --format; empty: not given
    bool quiet = false;
    bool verify = true;
    bool pad = false;
    bool truncate = false;
    bool unprotect = false;
    bool keepUnprotected = false; // with unprotect: do not put the protection back
    bool backup = true;           // keep the chip's old contents before a write or an erase
    bool allowLowVoltage = false;
    // status: the bits to set ("BP0=1"), a volatile write (0x50), and consent to settings
    // that cannot be taken back.
    QStringList settings;
    bool volatileWrite = false;
    bool force = false;
    bool singleRead = false; // read, compare: skip the second read that checks the contact
    // --region names and the --layout file (empty: the image's or the chip's own regions).
    QStringList regions;
    QString layout;
    bool forceRegions = false; // --force: write over a descriptor whose ME or GbE differ
};

// The largest image -i may hold for a flash (the largest part in the table is 64 MiB).
constexpr uint32_t spiLargestImage = 256u << 20;

// Whether -c names an SPI part (or "auto") rather than an EEPROM type.
bool isSpiChipName(const QString &name);
// The command line's request for a flash command (chipName: a part or "auto").
int spiCommand(const QCommandLineParser &parser, const Options &o, const QString &command,
               const QString &chipName);
int runSpi(const SpiRequest &request);
// status: shows the status registers bit by bit and the protected range; with settings, sets
// those bits (refusing unknown and read-only names before the adapter is opened) and shows
// the registers again.
int statusSpi(const SpiRequest &request);
// detect on the 25xx socket. With noChip given, no flash answering returns exit code 5 with
// the message there instead of on standard error, so that the I2C bus can be tried next.
int detectSpi(const QString &device, QString *noChip = nullptr);
void listSpiParts();

#endif // SPICLI_H
