#ifndef IMAGEFILEIO_H
#define IMAGEFILEIO_H

#include "files/imageformats.h"

#include <QFile>
#include <QString>

#include <functional>

class QHexEdit;

// The window's document files in every image format: raw bytes, Intel HEX and S-record.
// A hex file is recognised by its first line or its extension and held in memory; a raw
// file stays on disk and is read on demand.
namespace ImageFileIo {

// The file dialogs' filters, all image files first.
QString openFilters();
QString saveFilters();

// An image file as every reader of the window takes it (Open, Compare Document with File,
// the chip's Compare with File): a hex file decoded, a raw one only recognised, its bytes
// left to the caller.
struct ImageFile
{
    bool ok = false;
    QString reason; // why it cannot be read; for a hex file with the line of the fault
    ImageFormats::Format format = ImageFormats::Format::Binary;
    ImageFormats::Decoded decoded; // a hex file's records
};

// The one loader: the format by content or name, a hex file's records up to maxSize (the
// chip's size, or the largest chip of any family), refused whole with the line of the first
// fault. Touches no widget, so it may run on a worker thread.
ImageFile readImageFile(const QString &path, qint64 maxSize);
// The limit of a file read without a chosen chip: the largest chip of every family.
qint64 largestImage();
// Runs work (reading and decoding a file) on a worker thread and returns when it is done. The
// window meanwhile repaints and runs its timers; user input waits, so nothing can change the
// document under the read. Called on the window's thread, which gets the result.
void runAside(const std::function<void()> &work);

// Loads fileName (already found to be a regular file) into the editor. On failure the
// document is left as it was and *reason says why (for a hex file with the line of the
// first bad record). *note tells what a hex file's loading filled in; empty otherwise.
// file is the handle a raw document reads through.
bool load(QHexEdit &editor, QFile &file, QString *reason, QString *note);

// What a hex file's loading filled in with 0xFF, as the editor's property of this name
// (empty for a raw file), so the checksum dialog can state the fill byte its values include.
constexpr char FilledProperty[] = "chipquillImageFilled";

// Writes the whole document into tmp in the format fileName's extension names; a hex file
// keeps the start address of the hex file loaded.
bool write(QHexEdit &editor, QFile &tmp, const QString &fileName);

} // namespace ImageFileIo

#endif // IMAGEFILEIO_H
