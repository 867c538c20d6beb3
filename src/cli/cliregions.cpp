/*
 * Serves --region and --layout for SPI flash: it reads a layout file of up to 1 MiB, resolves
 * region names against a FlashRegions::Layout, formats and totals the chosen regions, and lists
 * the ME and GbE differences between a chip's descriptor and an image's. pickRegions reports a
 * refusal through its out-parameter and returns an empty list. descriptorChanges returns empty
 * text when there is nothing to report.
 */
#include "cli/cliregions.h"

#include "cli/climessages.h"
#include "cli/imageio.h"

#include <QFile>

using FlashRegions::Region;

namespace {

// A layout file holds a line per region: anything larger is no layout file.
constexpr qint64 largestLayoutFile = 1 << 20;

QString span(const Region &r)
{
    return QStringLiteral("%1-%2").arg(hex(uint32_t(r.start), 6), hex(uint32_t(r.end), 6));
}

} // namespace

int readLayoutFile(const QString &path, QString *text)
{
    QByteArray bytes;
    qint64 fileSize = -1;
    // The limit passed is one more than the largest size allowed, so the check below can tell a
    // file of exactly 1 MiB (1048576 bytes, accepted) from a longer one, which yields 1048577
    // bytes and is refused.
    if (const int error = readInput(path, largestLayoutFile + 1, &bytes, &fileSize))
        return error;
    if (bytes.size() > largestLayoutFile)
        return fileError(QStringLiteral("%1 is no layout file: more than 1 MiB").arg(quoted(path)));
    *text = QString::fromUtf8(bytes);
    return 0;
}

QVector<Region> pickRegions(const FlashRegions::Layout &layout, const QStringList &names,
                            const QString &from, QString *refusal)
{
    QVector<Region> picked;
    if (!layout.ok()) {
        *refusal = QStringLiteral("%1: %2").arg(from, layout.error);
        return {};
    }
    if (layout.isEmpty()) {
        *refusal = QStringLiteral("%1 has no regions (no flash descriptor and no FMAP); name them "
                                  "in a file for --layout")
                       .arg(from);
        return {};
    }
    // Names are resolved in the order given, and the first unknown name refuses the whole
    // selection, even if earlier names were found.
    for (const QString &name : names) {
        const Region *r = layout.find(name);
        if (!r) {
            QStringList known;
            for (const Region &each : layout.regions)
                known << each.name;
            *refusal = QStringLiteral("no region %1 in %2; it has %3")
                           .arg(quoted(name), from, known.join(QStringLiteral(", ")));
            return {};
        }
        // A name given twice is kept once, at its first place: the names bios, gbe, bios give bios
        // then gbe.
        if (!picked.contains(*r))
            picked.append(*r);
    }
    return picked;
}

QString regionsText(const QVector<Region> &regions)
{
    QStringList parts;
    for (const Region &r : regions)
        parts << QStringLiteral("%1: %2").arg(r.name, span(r));
    return parts.join(QStringLiteral(", "));
}

qint64 regionsBytes(const QVector<Region> &regions)
{
    qint64 bytes = 0;
    for (const Region &r : regions)
        bytes += r.size();
    return bytes;
}

QString descriptorChanges(const QByteArray &chip, const QByteArray &image)
{
    const FlashRegions::DescriptorComparison c = FlashRegions::compareDescriptors(chip, image);
    // Without a descriptor on both sides there are no ME or GbE regions to compare, so nothing is
    // reported.
    if (!c.chipHasDescriptor || !c.imageHasDescriptor)
        return QString();
    QStringList changes;
    for (const FlashRegions::RegionChange &change : c.changes) {
        if (!change.differs())
            continue;
        // Any region name other than "me" is labelled GbE.
        const QString name =
            change.name == QLatin1String("me") ? QStringLiteral("ME") : QStringLiteral("GbE");
        // The cases are tried in order: the region is missing from the image, new in the image,
        // moved, or in the same range with other bytes. In that last case only GbE gets the MAC
        // address comparison.
        if (!change.inImage) {
            changes << QStringLiteral("the chip's %1 region (%2) is not in the image")
                           .arg(name, span(change.chip));
        } else if (!change.inChip) {
            changes
                << QStringLiteral("the image adds an %1 region (%2)").arg(name, span(change.image));
        } else if (change.rangeDiffers) {
            changes << QStringLiteral("the %1 region moves from %2 to %3")
                           .arg(name, span(change.chip), span(change.image));
        } else if (change.name == QLatin1String("gbe")) {
            const QString was = FlashRegions::macAddress(chip, change.chip);
            const QString becomes = FlashRegions::macAddress(image, change.image);
            changes << (was != becomes
                            ? QStringLiteral("the GbE region (%1) changes the MAC address %2 to %3")
                                  .arg(span(change.chip), was, becomes)
                            : QStringLiteral("the GbE region (%1) gets other contents")
                                  .arg(span(change.chip)));
        } else {
            changes
                << QStringLiteral("the ME region (%1) gets other contents").arg(span(change.chip));
        }
    }
    return changes.join(QStringLiteral("; "));
}
