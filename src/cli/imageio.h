#ifndef CLI_IMAGEIO_H
#define CLI_IMAGEIO_H

// The command line's image files as bytes in and out, for every chip family alike: -i read
// from a file, a FIFO or standard input however slowly it comes; -o written to standard
// output, a FIFO or device as a stream, or a regular file through the safe save. Each returns
// 0, or the exit code after its one-line message; a stop while waiting ends the wait.

#include "files/safesave.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

int fileError(const QString &text);

// Reads -i to its end but never more than limit bytes (enough to tell an image too long).
// *fileSize is the size of a regular file, -1 otherwise.
int readInput(const QString &source, qint64 limit, QByteArray *image, qint64 *fileSize);

// Known before the chip is read: a read whose result cannot be kept is not started.
int checkOutput(const QString &target, OutputKind *kind);
int saveOutput(const QString &target, OutputKind kind, const QByteArray &image);
// The range read (its first byte at chip address base) encoded as the target takes it
// (--format, its extension) and saved.
int saveImage(const QString &target, const QString &formatName, const QByteArray &image,
              uint32_t base);

// "holds N bytes, the range ... takes M": the image fitted to length bytes with --pad (0xFF)
// or --truncate, or the refusal's exit code in *error. shownName is the file as the message
// names it; fileSize (when >= 0) is what a too-long file is said to hold.
struct ImageFit
{
    QString shownName;
    qint64 fileSize = -1;
    QString chipName;
    uint32_t offset = 0;
    uint32_t length = 0;
    int hexWidth = 4;
    bool pad = false;
    bool truncate = false;
    // Shown for a too-long image that is no regular file and was cut at the read limit.
    uint32_t readLimitShown = 0;
};
QString imageFitRefusal(const QByteArray &image, const ImageFit &fit);
QByteArray fittedImage(const QByteArray &image, uint32_t length);

#endif // CLI_IMAGEIO_H
