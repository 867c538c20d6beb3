#include "app/imagefileio.h"

#include "files/imageformats.h"
#include "programmer/chipsizes.h"
#include "qhexedit.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QVariant>

#include <memory>

using ImageFormats::Format;

namespace {

// Translated where the program installs a translator (the window); the command line's
// stay English.
QString translated(const char *source)
{
    return QCoreApplication::translate("ImageFileIo", source);
}

// The start address of a loaded hex file rides on the editor, so a save keeps it; a raw
// file or a new document has none.
constexpr char startProperty[] = "chipquillImageStart";
constexpr char startSegmentProperty[] = "chipquillImageStartSegment";
constexpr char watchProperty[] = "chipquillImageWatch";

// A hex file's text larger than this is no chip image.
constexpr qint64 MaxHexText = qint64(1) << 30;

} // namespace

namespace ImageFileIo {

qint64 largestImage()
{
    return largestChipSize();
}

void runAside(const std::function<void()> &work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    // A thread of its own rather than a pool's: a pool's idle threads are not there in a
    // process forked from this one.
    const std::unique_ptr<QThread> worker(QThread::create(work));
    // Queued to this thread: taken up by the loop below, however early it comes.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    QApplication::restoreOverrideCursor();
}

ImageFile readImageFile(const QString &path, qint64 maxSize)
{
    ImageFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = file.errorString();
        return result;
    }
    const QByteArray head = file.read(1024);
    result.format = ImageFormats::chooseFormat(std::nullopt, path, head);
    if (result.format == Format::Binary) {
        result.ok = true;
        return result;
    }
    if (file.size() > MaxHexText) {
        result.reason = translated(
            QT_TRANSLATE_NOOP("ImageFileIo", "The file is too large for an image in hex records"));
        return result;
    }
    const QByteArray text = head + file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.reason = file.errorString();
        return result;
    }
    result.decoded = ImageFormats::decode(result.format, text, maxSize);
    result.ok = result.decoded.ok;
    result.reason = result.decoded.error;
    return result;
}

QString openFilters()
{
    return translated(QT_TRANSLATE_NOOP(
        "ImageFileIo", "Image files (*.bin *.rom *.eep *.hex *.ihex *.ihx *.srec *.s19 *.s28 *.s37 "
                       "*.mot);;Raw images (*.bin *.rom *.eep);;Intel HEX (*.hex *.ihex *.ihx);;"
                       "Motorola S-record (*.srec *.s19 *.s28 *.s37 *.mot);;All Files (*)"));
}

QString saveFilters()
{
    return translated(QT_TRANSLATE_NOOP(
        "ImageFileIo", "Raw images (*.bin *.rom *.eep);;Intel HEX (*.hex *.ihex *.ihx);;"
                       "Motorola S-record (*.srec *.s19 *.s28 *.s37 *.mot);;All Files (*)"));
}

bool load(QHexEdit &editor, QFile &file, QString *reason, QString *note)
{
    note->clear();
    // What a hex file brought along belongs to that document only: any new document (a chip
    // read, another file) drops it. Set up once for each editor.
    if (!editor.property(watchProperty).toBool()) {
        editor.setProperty(watchProperty, true);
        QObject::connect(&editor, &QHexEdit::documentReplaced, &editor, [&editor] {
            editor.setProperty(startProperty, QVariant());
            editor.setProperty(FilledProperty, QVariant());
        });
    }
    ImageFile read;
    const QString path = file.fileName();
    runAside([&read, &path] { read = readImageFile(path, largestImage()); });
    if (read.ok && read.format == Format::Binary) {
        if (!editor.setData(file)) {
            *reason = file.errorString();
            return false;
        }
        return true;
    }
    if (!read.ok) {
        *reason = read.reason;
        if (reason->endsWith(QLatin1Char('.')))
            reason->chop(1); // the window's message ends the sentence
        return false;
    }
    const ImageFormats::Decoded &decoded = read.decoded;
    // Up to the smallest chip that holds it, as a chip would be read.
    const qint64 end = decoded.end();
    const qint64 tail = smallestChipHolding(end) - end;
    editor.setData(decoded.bytes(0, end + tail));
    if (decoded.start) {
        editor.setProperty(startProperty, decoded.start->value);
        editor.setProperty(startSegmentProperty, decoded.start->segment);
    }
    QStringList told;
    if (!decoded.gaps.isEmpty())
        told << ImageFormats::describeGaps(decoded);
    if (tail > 0)
        told << translated(QT_TRANSLATE_NOOP("ImageFileIo",
                                             "%1 bytes after the last record filled with 0xFF"))
                    .arg(tail);
    *note = told.join(QStringLiteral("; "));
    editor.setProperty(FilledProperty, *note);
    return true;
}

bool write(QHexEdit &editor, QFile &tmp, const QString &fileName)
{
    const Format format = ImageFormats::formatFromExtension(fileName).value_or(Format::Binary);
    if (format == Format::Binary)
        return editor.write(tmp, 0, -1);
    if (!editor.isSourceTrusted() || editor.size() > QHexEdit::MaxDataSize)
        return false;
    std::optional<ImageFormats::StartAddress> start;
    const QVariant value = editor.property(startProperty);
    if (value.isValid()) {
        start = ImageFormats::StartAddress{editor.property(startSegmentProperty).toBool(),
                                           value.toUInt()};
    }
    const QByteArray text = ImageFormats::encode(format, editor.data(), start);
    if (!tmp.isOpen() && !tmp.open(QIODevice::WriteOnly))
        return false;
    return tmp.write(text) == text.size();
}

} // namespace ImageFileIo
