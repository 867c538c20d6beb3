#include "files/checksums.h"

#include <openssl/evp.h>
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

struct Checksums::Digest
{
    explicit Digest(const EVP_MD *md) : context(EVP_MD_CTX_new())
    {
        EVP_DigestInit_ex(context, md, nullptr);
    }
    ~Digest() { EVP_MD_CTX_free(context); }
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;
    void add(const char *bytes, int length) { EVP_DigestUpdate(context, bytes, size_t(length)); }
    QString result() const
    {
        // Finishing consumes the context: a copy is finished, so more bytes may follow.
        EVP_MD_CTX *copy = EVP_MD_CTX_new();
        EVP_MD_CTX_copy_ex(copy, context);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(copy, digest, &length);
        EVP_MD_CTX_free(copy);
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex().toUpper());
    }
    EVP_MD_CTX *context;
};

Checksums::Checksums(int kinds) : m_kinds(kinds)
{
    if (m_kinds & Crc32)
        m_crc = quint32(crc32(0L, Z_NULL, 0));
    if (m_kinds & Sha256)
        m_sha256 = std::make_unique<Digest>(EVP_sha256());
    if (m_kinds & Md5)
        m_md5 = std::make_unique<Digest>(EVP_md5());
}

Checksums::~Checksums() = default;
Checksums::Checksums(Checksums &&) noexcept = default;
Checksums &Checksums::operator=(Checksums &&) noexcept = default;

void Checksums::add(const char *bytes, qint64 length)
{
    m_length += length;
    // zlib takes int lengths.
    constexpr qint64 step = 1 << 30;
    for (qint64 done = 0; done < length; done += step) {
        const char *p = bytes + done;
        const int n = int(std::min(step, length - done));
        if (m_kinds & Crc32)
            m_crc = quint32(crc32(m_crc, reinterpret_cast<const Bytef *>(p), uInt(n)));
        if (m_sha256)
            m_sha256->add(p, n);
        if (m_md5)
            m_md5->add(p, n);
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
        result.append({QStringLiteral("SHA-256"), m_sha256->result()});
    }
    if (m_md5)
        result.append({QStringLiteral("MD5"), m_md5->result()});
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
