#ifndef FLASHREGIONS_H
#define FLASHREGIONS_H

// The regions of a flash image (BIOS, ME, GbE, coreboot's areas, or the user's own layout),
// so that a repair can read, write or keep one region instead of the whole chip:
//
//     FlashRegions::Layout layout = FlashRegions::find(image);      // descriptor, then FMAP
//     if (const FlashRegions::Region *bios = layout.find("bios")) write(bios->start, bios->end);
//
//     FlashRegions::Layout mine = FlashRegions::parseLayout(text, chipSize);
//     if (!mine.ok()) refuse(mine.error);                              // "line 3: ..."
//
// Addresses are offsets into the bytes examined (the image, or the range of it given); the end
// of a region is inclusive. Nothing here reads outside the bytes given: a region that reaches
// past them is left out and the reason kept in the layout's notes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace FlashRegions {

enum class Source
{
    Descriptor, // Intel flash descriptor
    Fmap,       // coreboot flash map
    LayoutFile, // written by the user
};

struct Region
{
    QString name; // descriptor regions: fd, bios, me, gbe, pd, ec (others regionN)
    qint64 start = 0;
    qint64 end = 0; // inclusive
    Source source = Source::LayoutFile;
    int index = -1; // the FLREG number of a descriptor region, else -1

    qint64 size() const { return end - start + 1; }
    bool contains(qint64 address) const { return address >= start && address <= end; }
    bool operator==(const Region &o) const
    {
        return name == o.name && start == o.start && end == o.end && source == o.source &&
               index == o.index;
    }
};

struct Layout
{
    QVector<Region> regions; // in the order found
    QString error;           // set when the layout as a whole is refused (then regions is empty)
    QStringList notes;       // regions left out, and why

    bool ok() const { return error.isEmpty(); }
    bool isEmpty() const { return regions.isEmpty(); }
    // Case-insensitive; "descriptor" also finds the descriptor's "fd". nullptr when missing.
    const Region *find(const QString &name) const;
    // The smallest region holding address (FMAP areas nest); nullptr when none does.
    const Region *at(qint64 address) const;
};

// The Intel flash descriptor's regions; empty (ok, no error) when the image has no descriptor.
Layout fromDescriptor(const QByteArray &image, qint64 from = 0, qint64 length = -1);
// The areas of a coreboot FMAP found anywhere in the image; empty when there is none.
Layout fromFmap(const QByteArray &image, qint64 from = 0, qint64 length = -1);
// The descriptor's regions when the image has one, else the FMAP's.
Layout find(const QByteArray &image, qint64 from = 0, qint64 length = -1);

// A layout file: one "start:end name" line per region (hex, 0x optional, end inclusive), '#'
// starts a comment. Refused whole, naming the line, on a bad line, a region beyond chipSize
// (not checked when chipSize <= 0), overlapping regions or a name used twice.
Layout parseLayout(const QString &text, qint64 chipSize);

// The MAC address at the start of a GbE region, "00:1B:21:3A:4C:5D"; empty when the region
// lies outside the image.
QString macAddress(const QByteArray &image, const Region &gbe);

// How a new image's descriptor differs from the chip's in the regions a board keeps for
// itself: the ME firmware and the GbE region with its MAC address.
struct RegionChange
{
    QString name; // "me" or "gbe"
    bool inChip = false;
    bool inImage = false;
    Region chip;  // valid when inChip
    Region image; // valid when inImage
    bool rangeDiffers = false;
    bool contentDiffers = false; // also true when only one side has the region

    bool differs() const { return rangeDiffers || contentDiffers; }
};

struct DescriptorComparison
{
    bool chipHasDescriptor = false;
    bool imageHasDescriptor = false;
    bool descriptorDiffers = false; // the bytes of the descriptor region itself
    QVector<RegionChange> changes;  // always two rows: me, then gbe

    const RegionChange *change(const QString &name) const;
};

DescriptorComparison compareDescriptors(const QByteArray &chip, const QByteArray &image);

} // namespace FlashRegions

#endif // FLASHREGIONS_H
