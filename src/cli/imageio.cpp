#include "cli/imageio.h"

#include "cli/climessages.h"
#include "cli/clistop.h"
#include "cli/imagefiles.h"
#include "programmer/chipresult.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens an input file without waiting: the writer of a FIFO is waited for while reading,
// where a stop ends the wait.
int openInput(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

} // namespace

int fileError(const QString &text)
{
    return fail(ChipResult::failure(ChipStatus::FileError, text));
}

// A short write is retried, so that the reason it stopped (a full disk, a size limit) is
// what the file reports.
bool writeAll(QFile &file, const QByteArray &data)
{
    for (qint64 done = 0; done < data.size();) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Known before the chip is read: a read whose result cannot be kept is not started. 0, or the
// exit code after the message.
int checkOutput(const QString &target, OutputKind *kind)
{
    QString why;
    *kind = target == QLatin1String("-") ? OutputKind::Stream : checkOutputTarget(target, &why);
    if (*kind == OutputKind::Refused) {
        return fileError(
            QStringLiteral("cannot save %1: %2; nothing was read").arg(quoted(target), why));
    }
    return 0;
}

// Writes what was read to -o: standard output, a FIFO or device as a stream, a regular file
// through the safe save. 0, or the exit code after the message.
int saveOutput(const QString &target, OutputKind kind, const QByteArray &image)
{
    const bool toStdout = target == QLatin1String("-");
    QString why;
    if (toStdout) {
        if (std::fwrite(image.constData(), 1, size_t(image.size()), stdout) !=
                size_t(image.size()) ||
            std::fflush(stdout) != 0) {
            return fileError(QStringLiteral("cannot write to standard output: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    } else if (kind == OutputKind::Stream) {
        if (!writeToStream(target, image, &why)) {
            if (stopRequested()) {
                printErr(QStringLiteral("interrupted while writing to %1; the adapter is closed")
                             .arg(quoted(target)));
                return stopExitCode();
            }
            return fileError(QStringLiteral("cannot write to %1: %2; the chip was read, choose "
                                            "another file")
                                 .arg(quoted(target), why));
        }
    } else if (!saveThroughTemporary(
                   target, [&](QFile &file) { return writeAll(file, image); }, nullptr, &why)) {
        return fileError(QStringLiteral("cannot save %1: %2; the file is unchanged, the chip was "
                                        "read, choose another file")
                             .arg(quoted(target), why));
    }
    return 0;
}

// Reads fd to its end, however slowly the bytes come, but never more than limit bytes (enough
// to tell an image too long). False with errno set when reading fails or a stop was asked for
// (EINTR).
bool readToEnd(int fd, qint64 limit, QByteArray *data)
{
    data->clear();
    char buffer[1 << 16];
    while (data->size() < limit) {
        // A stop that came just before the wait would not interrupt it.
        if (stopRequested()) {
            errno = EINTR;
            return false;
        }
        // Waiting in poll, not in read: a FIFO opened before its writer came reads as ended
        // until then, and poll is where a signal always gets through.
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0) {
            if (errno != EINTR)
                return false;
            continue; // a stop, if one was asked for, is seen at the top
        }
        const ssize_t n =
            ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, limit - data->size())));
        if (n > 0) {
            data->append(buffer, int(n));
            continue;
        }
        if (n == 0)
            return true;
        // Interrupted, or a non-blocking descriptor with nothing yet: back to the wait.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
    }
    return true;
}

// Reads -i (a file, a FIFO or standard input) to its end, however slowly it comes, but never
// more than limit bytes. 0, or the exit code after the message; *fileSize is the size of a
// regular file, -1 otherwise.
int readInput(const QString &source, qint64 limit, QByteArray *image, qint64 *fileSize)
{
    const bool fromStdin = source == QLatin1String("-");
    const QString shownName = fromStdin ? QStringLiteral("standard input") : quoted(source);
    const int fd = fromStdin ? STDIN_FILENO : openInput(source);
    const bool complete = fd >= 0 && readToEnd(fd, limit, image);
    const int readErrno = errno;
    struct stat st
    {};
    *fileSize = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    if (fd >= 0 && !fromStdin)
        ::close(fd);
    if (complete)
        return 0;
    if (readErrno == EINTR && stopRequested()) {
        printErr(QStringLiteral("interrupted while waiting for %1; the chip was not touched")
                     .arg(shownName));
        return stopExitCode();
    }
    return fileError(QStringLiteral("cannot read %1: %2")
                         .arg(shownName, QString::fromLocal8Bit(std::strerror(readErrno))));
}

int saveImage(const QString &target, const QString &formatName, const QByteArray &image,
              uint32_t base)
{
    OutputKind kind;
    const int error = checkOutput(target, &kind);
    return error ? error
                 : saveOutput(target, kind, encodeImageFile(formatName, target, image, base));
}

QString imageFitRefusal(const QByteArray &image, const ImageFit &fit)
{
    const auto have = static_cast<uint32_t>(image.size());
    const bool shortNotPadded = have < fit.length && !fit.pad;
    if (!shortNotPadded && !(have > fit.length && !fit.truncate))
        return QString();
    QString held = QString::number(have);
    if (!shortNotPadded && fit.fileSize >= 0)
        held = QString::number(fit.fileSize);
    else if (!shortNotPadded && fit.readLimitShown != 0 && have > fit.readLimitShown)
        held = QStringLiteral("more than %1").arg(fit.readLimitShown);
    return QStringLiteral("%1 holds %2 bytes, the range %3-%4 of the %5 takes %6; add %7")
        .arg(fit.shownName, held, hex(fit.offset, fit.hexWidth),
             hex(fit.offset + fit.length - 1, fit.hexWidth), fit.chipName)
        .arg(fit.length)
        .arg(shortNotPadded ? QStringLiteral("--pad to fill the rest with 0xFF")
                            : QStringLiteral("--truncate to leave the rest out"));
}

QByteArray fittedImage(const QByteArray &image, uint32_t length)
{
    QByteArray fitted = image.left(int(length));
    fitted.append(QByteArray(int(length) - fitted.size(), static_cast<char>(0xFF)));
    return fitted;
}
