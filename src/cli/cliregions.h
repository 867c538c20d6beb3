#ifndef CLIREGIONS_H
#define CLIREGIONS_H

// --region and --layout for SPI flash: which regions a command moves, where their borders come
// from (a layout file, the image's descriptor or FMAP, or the chip's own), and the refusal of a
// whole-chip write that would replace the ME or GbE region a board keeps for itself.

#include "files/flashregions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The --layout file read as text; 0, or the exit code after the message (8: unreadable).
int readLayoutFile(const QString &path, QString *text);

// The regions named, in the order given, from layout (found in what `from` says: "the image's
// descriptor", "the layout file"). Empty with *refusal set when layout is refused, has no
// regions, or lacks a name (the refusal lists the names it has).
QVector<FlashRegions::Region> pickRegions(const FlashRegions::Layout &layout,
                                          const QStringList &names, const QString &from,
                                          QString *refusal);

// "bios: 0x100000-0x1fffff, gbe: 0x001000-0x002fff"
QString regionsText(const QVector<FlashRegions::Region> &regions);
qint64 regionsBytes(const QVector<FlashRegions::Region> &regions);

// What a whole-chip write of image would change in the chip's ME and GbE regions; empty when
// nothing (or when the chip has no descriptor). chip needs to hold only the chip's descriptor
// and its ME and GbE regions.
QString descriptorChanges(const QByteArray &chip, const QByteArray &image);

#endif // CLIREGIONS_H
