#include "files/checksums.h"

#include <zlib.h>

#include <algorithm>

namespace {

QString hexValue(quint64 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Bytes summed in 32-bit lanes: the compiler vectorises the inner loop, so the sums cost
// little next to the hashes.
quint64 byteSum(const uchar *p, qint64 length)
{
    quint64 total = 0;
    while (length > 0) {
        // 65536 bytes of at most 255 each cannot overflow 32 bits.
        const qint64 block = std::min<qint64>(length, 65536);
        quint32 sum = 0;
        for (qint64 i = 0; i < block; ++i)
            sum += p[i];
        total += sum;
        p += block;
        length -= block;
    }
    return total;
}

} // namespace

Checksums::Checksums(int kinds) : m_kinds(kinds)
{
    if (m_kinds & Crc32)
        m_crc = quint32(crc32(0L, Z_NULL, 0));
    if (m_kinds & Sha256)
        m_sha256 = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    if (m_kinds & Md5)
        m_md5 = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
}

Checksums::~Checksums() = default;
Checksums::Checksums(Checksums &&) noexcept = default;
Checksums &Checksums::operator=(Checksums &&) noexcept = default;

void Checksums::add(const char *bytes, qint64 length)
{
    m_length += length;
    // zlib and QCryptographicHash take int lengths.
    constexpr qint64 step = 1 << 30;
    for (qint64 done = 0; done < length; done += step) {
        const char *p = bytes + done;
        const int n = int(std::min(step, length - done));
        if (m_kinds & Crc32)
            m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef *>(p), uInt(n)));
        if (m_sha256)
            m_sha256->addData(p, n);
        if (m_md5)
            m_md5->addData(p, n);
        if (m_kinds & Sums)
            m_sum += byteSum(reinterpret_cast<const uchar *>(p), n);
    }
}

QVector<Checksums::Line> Checksums::lines() const
{
    QVector<Line> result;
    if (m_kinds & Crc32)
        result.append({QStringLiteral("CRC-32"), hexValue(m_crc, 8)});
    if (m_sha256) {
        result.append(
            {QStringLiteral("SHA-256"), QString::fromLatin1(m_sha256->result().toHex().toUpper())});
    }
    if (m_md5)
        result.append(
            {QStringLiteral("MD5"), QString::fromLatin1(m_md5->result().toHex().toUpper())});
    if (m_kinds & Sums) {
        result.append({QStringLiteral("Sum-8"), hexValue(m_sum & 0xff, 2)});
        result.append({QStringLiteral("Sum-16"), hexValue(m_sum & 0xffff, 4)});
        result.append({QStringLiteral("Sum-32"), hexValue(m_sum & 0xffffffff, 8)});
    }
    return result;
}

QVector<Checksums::Line> Checksums::of(const QByteArray &bytes, int kinds)
{
    Checksums sums(kinds);
    sums.add(bytes);
    return sums.lines();
}
