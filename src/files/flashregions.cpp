#include "files/flashregions.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstring>

namespace FlashRegions {

namespace {

// The bytes examined: a range of an image, never read beyond.
struct View
{
    const uchar *data = nullptr;
    qint64 size = 0;

    quint32 le32(qint64 at) const
    {
        return quint32(data[at]) | quint32(data[at + 1]) << 8 | quint32(data[at + 2]) << 16 |
               quint32(data[at + 3]) << 24;
    }
    quint16 le16(qint64 at) const { return quint16(data[at] | data[at + 1] << 8); }
};

View view(const QByteArray &image, qint64 from, qint64 length)
{
    const qint64 total = image.size();
    if (from < 0 || from > total)
        return {};
    const qint64 rest = total - from;
    const qint64 size = (length < 0 || length > rest) ? rest : length;
    return {reinterpret_cast<const uchar *>(image.constData()) + from, size};
}

QString hex(qint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

QString span(qint64 start, qint64 end)
{
    return hex(start) + QChar(0x2013) + hex(end);
}

// Intel flash descriptor: the signature dword at 0x10 (at 0 on the first chipsets that had
// one), followed by FLMAP0..2 that point to the sections.
constexpr quint32 descriptorSignature = 0x0FF0A55A;
constexpr int maxFlashRegions = 16;

qint64 descriptorAt(const View &v)
{
    for (const qint64 at : {qint64(0x10), qint64(0)}) {
        if (at + 16 <= v.size && v.le32(at) == descriptorSignature)
            return at;
    }
    return -1;
}

QString descriptorRegionName(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("fd");
    case 1:
        return QStringLiteral("bios");
    case 2:
        return QStringLiteral("me");
    case 3:
        return QStringLiteral("gbe");
    case 4:
        return QStringLiteral("pd");
    case 8:
        return QStringLiteral("ec");
    default:
        return QStringLiteral("region%1").arg(index);
    }
}

// coreboot FMAP: a packed little-endian header, then its area records.
constexpr char fmapSignature[] = "__FMAP__";
constexpr qint64 fmapSignatureSize = 8;
constexpr qint64 fmapNameSize = 32;
constexpr qint64 fmapHeaderSize = fmapSignatureSize + 1 + 1 + 8 + 4 + fmapNameSize + 2;
constexpr qint64 fmapAreaSize = 4 + 4 + fmapNameSize + 2;
constexpr int fmapVersionMajor = 1;

// A name field: printable ASCII up to the first NUL; empty when it is anything else.
QString fmapName(const View &v, qint64 at)
{
    qint64 length = 0;
    while (length < fmapNameSize && v.data[at + length] != 0) {
        const uchar c = v.data[at + length];
        if (c < 0x20 || c > 0x7E)
            return {};
        ++length;
    }
    return QString::fromLatin1(reinterpret_cast<const char *>(v.data + at), int(length));
}

// The areas of the FMAP header at pos, or an empty layout when pos holds no sound header.
bool readFmap(const View &v, qint64 pos, Layout &layout)
{
    if (pos + fmapHeaderSize > v.size || v.data[pos + 8] != fmapVersionMajor)
        return false;
    const qint64 flashSize = v.le32(pos + 18);
    const int count = v.le16(pos + 54);
    if (flashSize == 0 || count == 0 || pos + fmapHeaderSize + count * fmapAreaSize > v.size)
        return false;
    QVector<Region> regions;
    QStringList notes;
    for (int i = 0; i < count; ++i) {
        const qint64 at = pos + fmapHeaderSize + i * fmapAreaSize;
        const qint64 offset = v.le32(at);
        const qint64 size = v.le32(at + 4);
        const QString name = fmapName(v, at + 8);
        // Areas outside the flash the map describes, or unreadable names, mean this is not a
        // map after all but bytes that happen to spell its signature.
        if (name.isEmpty() || offset + size > flashSize)
            return false;
        if (size == 0)
            continue;
        const qint64 end = offset + size - 1;
        if (end >= v.size) {
            notes << QCoreApplication::translate("FlashRegions",
                                                 "area %1 (%2) lies beyond the image: left out")
                         .arg(name, span(offset, end));
            continue;
        }
        regions.append({name, offset, end, Source::Fmap, -1});
    }
    layout.regions = regions;
    layout.notes = notes;
    return true;
}

bool parseHex(const QString &text, qint64 &value)
{
    QStringRef digits(&text);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty() || digits.size() > 15)
        return false;
    value = 0;
    for (const QChar c : digits) {
        const ushort u = c.unicode();
        const ushort lower = u | 0x20;
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (lower >= 'a' && lower <= 'f')
            digit = lower - 'a' + 10;
        if (digit < 0)
            return false;
        value = value << 4 | digit;
    }
    return true;
}

bool sameBytes(const QByteArray &a, const Region &ra, const QByteArray &b, const Region &rb)
{
    return ra.size() == rb.size() &&
           std::memcmp(a.constData() + ra.start, b.constData() + rb.start, size_t(ra.size())) == 0;
}

} // namespace

const Region *Layout::find(const QString &name) const
{
    const bool descriptor = name.compare(QLatin1String("descriptor"), Qt::CaseInsensitive) == 0;
    for (const Region &r : regions) {
        if (r.name.compare(name, Qt::CaseInsensitive) == 0 ||
            (descriptor && r.source == Source::Descriptor && r.index == 0))
            return &r;
    }
    return nullptr;
}

const Region *Layout::at(qint64 address) const
{
    const Region *best = nullptr;
    for (const Region &r : regions) {
        if (r.contains(address) && (!best || r.size() < best->size()))
            best = &r;
    }
    return best;
}

Layout fromDescriptor(const QByteArray &image, qint64 from, qint64 length)
{
    const View v = view(image, from, length);
    Layout layout;
    const qint64 signature = descriptorAt(v);
    if (signature < 0)
        return layout;
    const quint32 flmap0 = v.le32(signature + 4);
    const quint32 flmap1 = v.le32(signature + 8);
    const quint32 flmap2 = v.le32(signature + 12);
    const qint64 frba = qint64((flmap0 >> 16) & 0xFF) << 4;
    if (frba < signature + 16 || frba + 4 > v.size) {
        layout.error = QCoreApplication::translate(
                           "FlashRegions", "the flash descriptor's region table (at %1) is broken")
                           .arg(hex(frba));
        return layout;
    }
    // NR is reserved on current chipsets, so the table's length comes from where the next
    // section starts: component, master, ICH/PCH straps, processor straps.
    qint64 tableEnd = frba + maxFlashRegions * 4;
    for (const quint32 base :
         {flmap0 & 0xFF, flmap1 & 0xFF, (flmap1 >> 16) & 0xFF, flmap2 & 0xFF}) {
        const qint64 at = qint64(base) << 4;
        if (at > frba && at < tableEnd)
            tableEnd = at;
    }
    tableEnd = qMin(tableEnd, v.size);
    for (int i = 0; frba + 4 * (i + 1) <= tableEnd; ++i) {
        const quint32 flreg = v.le32(frba + 4 * i);
        const qint64 base = qint64(flreg & 0x7FFF) << 12;
        const qint64 limit = (qint64((flreg >> 16) & 0x7FFF) << 12) | 0xFFF;
        if (flreg == 0xFFFFFFFF || base > limit)
            continue; // unused
        const QString name = descriptorRegionName(i);
        if (limit >= v.size) {
            layout.notes << QCoreApplication::translate(
                                "FlashRegions", "region %1 (%2) lies beyond the image: left out")
                                .arg(name, span(base, limit));
            continue;
        }
        layout.regions.append({name, base, limit, Source::Descriptor, i});
    }
    return layout;
}

Layout fromFmap(const QByteArray &image, qint64 from, qint64 length)
{
    const View v = view(image, from, length);
    Layout layout;
    // memchr for one letter of the signature, then the rest compared in place: a fresh
    // memmem per false candidate would cost more than the whole search.
    constexpr qint64 key = 4; // the 'M'
    const uchar *const end = v.data + v.size;
    for (const uchar *p = v.data + key; end - p >= fmapHeaderSize - key;) {
        const auto *hit =
            static_cast<const uchar *>(memchr(p, fmapSignature[key], size_t(end - p)));
        if (!hit)
            break;
        const qint64 pos = hit - key - v.data;
        if (end - hit >= fmapHeaderSize - key &&
            std::memcmp(hit - key, fmapSignature, size_t(fmapSignatureSize)) == 0 &&
            readFmap(v, pos, layout))
            return layout;
        p = hit + 1;
    }
    return layout;
}

Layout find(const QByteArray &image, qint64 from, qint64 length)
{
    const Layout descriptor = fromDescriptor(image, from, length);
    if (!descriptor.isEmpty())
        return descriptor;
    Layout fmap = fromFmap(image, from, length);
    if (fmap.isEmpty())
        return descriptor;
    if (!descriptor.ok())
        fmap.notes.prepend(descriptor.error);
    return fmap;
}

Layout parseLayout(const QString &text, qint64 chipSize)
{
    Layout layout;
    QVector<int> lineOf;
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    const auto refuse = [&layout](int line, const QString &why) {
        layout.regions.clear();
        layout.error =
            QCoreApplication::translate("FlashRegions", "line %1: %2").arg(line).arg(why);
        return layout;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const int line = i + 1;
        QStringRef content = lines[i];
        const int hash = content.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            content = content.left(hash);
        content = content.trimmed();
        if (content.isEmpty())
            continue;
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList words = content.toString().split(space, Qt::SkipEmptyParts);
        const QStringList bounds = words.value(0).split(QLatin1Char(':'));
        if (words.size() != 2 || bounds.size() != 2)
            return refuse(
                line, QCoreApplication::translate("FlashRegions", "expected \"start:end name\""));
        qint64 start = 0;
        qint64 end = 0;
        for (int b = 0; b < 2; ++b) {
            if (!parseHex(bounds[b], b == 0 ? start : end))
                return refuse(line, QCoreApplication::translate(
                                        "FlashRegions", "\"%1\" is not a hexadecimal address")
                                        .arg(bounds[b]));
        }
        const QString &name = words[1];
        if (end < start)
            return refuse(line, QCoreApplication::translate(
                                    "FlashRegions", "region %1 ends (%2) before it starts (%3)")
                                    .arg(name, hex(end), hex(start)));
        if (chipSize > 0 && end >= chipSize)
            return refuse(
                line, QCoreApplication::translate("FlashRegions",
                                                  "region %1 (%2) lies beyond the chip (%3 bytes)")
                          .arg(name, span(start, end), hex(chipSize)));
        for (int r = 0; r < layout.regions.size(); ++r) {
            const Region &other = layout.regions[r];
            if (other.name.compare(name, Qt::CaseInsensitive) == 0)
                return refuse(line, QCoreApplication::translate(
                                        "FlashRegions", "the name %1 is already used on line %2")
                                        .arg(name)
                                        .arg(lineOf[r]));
            if (start <= other.end && other.start <= end)
                return refuse(line, QCoreApplication::translate("FlashRegions",
                                                                "region %1 overlaps %2 (line %3)")
                                        .arg(name, other.name)
                                        .arg(lineOf[r]));
        }
        layout.regions.append({name, start, end, Source::LayoutFile, -1});
        lineOf.append(line);
    }
    return layout;
}

QString macAddress(const QByteArray &image, const Region &gbe)
{
    if (gbe.start < 0 || gbe.size() < 6 || gbe.start + 6 > image.size())
        return {};
    QStringList bytes;
    for (qint64 i = 0; i < 6; ++i)
        bytes << QStringLiteral("%1").arg(uchar(image[int(gbe.start + i)]), 2, 16,
                                          QLatin1Char('0'));
    return bytes.join(QLatin1Char(':')).toUpper();
}

const RegionChange *DescriptorComparison::change(const QString &name) const
{
    for (const RegionChange &c : changes) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

DescriptorComparison compareDescriptors(const QByteArray &chip, const QByteArray &image)
{
    DescriptorComparison result;
    result.chipHasDescriptor = descriptorAt(view(chip, 0, -1)) >= 0;
    result.imageHasDescriptor = descriptorAt(view(image, 0, -1)) >= 0;
    const Layout chipLayout = fromDescriptor(chip);
    const Layout imageLayout = fromDescriptor(image);

    const Region *chipFd = chipLayout.find(QStringLiteral("fd"));
    const Region *imageFd = imageLayout.find(QStringLiteral("fd"));
    result.descriptorDiffers = result.chipHasDescriptor != result.imageHasDescriptor ||
                               bool(chipFd) != bool(imageFd) ||
                               (chipFd && !sameBytes(chip, *chipFd, image, *imageFd));

    for (const QString &name : {QStringLiteral("me"), QStringLiteral("gbe")}) {
        RegionChange change;
        change.name = name;
        if (const Region *r = chipLayout.find(name)) {
            change.inChip = true;
            change.chip = *r;
        }
        if (const Region *r = imageLayout.find(name)) {
            change.inImage = true;
            change.image = *r;
        }
        if (change.inChip && change.inImage) {
            change.rangeDiffers =
                change.chip.start != change.image.start || change.chip.end != change.image.end;
            change.contentDiffers =
                change.rangeDiffers || !sameBytes(chip, change.chip, image, change.image);
        } else {
            change.contentDiffers = change.inChip != change.inImage;
        }
        result.changes.append(change);
    }
    return result;
}

} // namespace FlashRegions
