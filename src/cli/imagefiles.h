#ifndef CLI_IMAGEFILES_H
#define CLI_IMAGEFILES_H

#include <QByteArray>
#include <QCommandLineOption>
#include <QString>

#include "files/imageformats.h"

#include <optional>

class QFile;

// Intel HEX and S-record image files on the command line: --format, or the file name's
// extension, or (reading) the file's first line decide.
QCommandLineOption imageFormatOption();

// The format a file read takes: --format, else as every reader of the program takes it (its
// content, or its name when it starts like that format's records).
ImageFormats::Format inputFormat(const QString &formatName, const QString &path,
                                 const QByteArray &head);

// For a hex file (head: its first bytes, already read from file; without file, head is all of
// it), the rest of it read and
// decoded into a chip image of chipSize bytes, every byte no record gives 0xFF; the gaps
// are reported on standard error unless quiet. nullopt with *error 0 for a raw image,
// nullopt with the exit code in *error (the reason printed) for a broken hex file.
std::optional<QByteArray> decodeImageFile(const QString &formatName, const QString &path,
                                          const QByteArray &head, QFile *file, qint64 chipSize,
                                          const QString &name, bool quiet, int *error);

struct HexImageFile
{
    ImageFormats::Format format;
    ImageFormats::Decoded decoded;
};
// The same without a chip: the whole hex file decoded, its records within the largest chip of
// any family; nullopt with *error 0 for a raw file.
std::optional<HexImageFile> decodeWholeImageFile(const QString &formatName, const QString &path,
                                                 const QByteArray &head, QFile *file,
                                                 const QString &name, int *error);

// The image (its first byte at chip address base) as the file path takes it.
QByteArray encodeImageFile(const QString &formatName, const QString &path, const QByteArray &image,
                           qint64 base);

// compare's report on standard output: "address chip file" and a line for each of the first
// differing bytes (chip and file hold the same range, its first byte at base).
void printFirstDifferences(const QByteArray &chip, const QByteArray &file, qint64 base,
                           int shown = 16);

#endif // CLI_IMAGEFILES_H
