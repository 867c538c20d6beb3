#include "app/imagefileio.h"

#include "files/imageformats.h"
#include "programmer/eeprom.h"
#include "qhexedit.h"

#include <QCoreApplication>
#include <QVariant>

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

qint64 largestChip()
{
    qint64 largest = 0;
    for (int i = 0; i < chipTypeCount; ++i)
        largest = std::max<qint64>(largest, eepromlist[i].size);
    return largest;
}

// The smallest chip that holds size bytes, or size itself beyond the largest.
qint64 chipSizeFor(qint64 size)
{
    qint64 best = -1;
    for (int i = 0; i < chipTypeCount; ++i) {
        const qint64 chip = eepromlist[i].size;
        if (chip >= size && (best < 0 || chip < best))
            best = chip;
    }
    return best < 0 ? size : best;
}

} // namespace

namespace ImageFileIo {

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
    QFile probe(file.fileName());
    QByteArray head;
    if (probe.open(QIODevice::ReadOnly))
        head = probe.read(1024);
    // The content decides; the extension only for a file that starts like its records (a
    // broken one gets the line of its fault rather than opening as text).
    Format format = ImageFormats::detectFormat(head);
    if (format == Format::Binary) {
        const Format named =
            ImageFormats::formatFromExtension(file.fileName()).value_or(Format::Binary);
        const QByteArray first = head.trimmed().left(1);
        if ((named == Format::IntelHex && first == ":") ||
            (named == Format::SRecord && first == "S"))
            format = named;
    }
    if (format == Format::Binary) {
        if (!editor.setData(file)) {
            *reason = file.errorString();
            return false;
        }
        return true;
    }

    if (!probe.isOpen()) {
        *reason = probe.errorString();
        return false;
    }
    if (probe.size() > MaxHexText) {
        *reason = translated(
            QT_TRANSLATE_NOOP("ImageFileIo", "The file is too large for an image in hex records"));
        return false;
    }
    const QByteArray text = head + probe.readAll();
    if (probe.error() != QFileDevice::NoError) {
        *reason = probe.errorString();
        return false;
    }
    const ImageFormats::Decoded decoded = ImageFormats::decode(format, text, largestChip());
    if (!decoded.ok) {
        *reason = decoded.error;
        if (reason->endsWith(QLatin1Char('.')))
            reason->chop(1); // the window's message ends the sentence
        return false;
    }
    // Up to the smallest chip that holds it, as a chip would be read.
    QByteArray image = decoded.image;
    const qint64 tail = chipSizeFor(image.size()) - image.size();
    image.append(QByteArray(int(tail), ImageFormats::FillByte));
    editor.setData(image);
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
