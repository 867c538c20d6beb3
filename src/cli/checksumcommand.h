#ifndef CLI_CHECKSUMCOMMAND_H
#define CLI_CHECKSUMCOMMAND_H

#include <QByteArray>
#include <QString>

// chipquill-cli checksum: one line a checksum, "NAME VALUE", after a line that states the
// range and, for a hex file, the fill byte.

// "0x0100-0x01FF, 256 bytes"
QString chipRangeText(qint64 start, qint64 length);

// kinds: the Checksums::Kind bits asked for (--crc32, --sha256, --md5, --sums), all by
// default; only those are computed, so CRC-32 alone runs at its own speed.

// The checksums of an image already in memory; about: what the range is.
void printChecksums(const QByteArray &image, const QString &about, int kinds);

// The checksums of an image file (raw, read block by block, or Intel HEX / S-record, its
// gaps filled with 0xFF); the exit code.
int checksumOfFile(const QString &formatName, const QString &path, int kinds);

#endif // CLI_CHECKSUMCOMMAND_H
