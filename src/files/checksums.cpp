#include "files/checksums.h"

#include <QCryptographicHash>

// Only the declarations: the library is opened at run time, and its types and function
// signatures come from the headers of the version it is built against.
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <type_traits>

namespace {

QString hexValue(quint64 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Bytes summed eight at a time: the even and the odd bytes of each 64-bit word go into four
// 16-bit lanes each, so the loop runs at the same speed whatever the compiler makes of it and
// wherever the code lands in memory (a plain byte loop swung by half with the code's place).
quint64 byteSum(const uchar *p, qint64 length)
{
    constexpr quint64 lanes = 0x00FF00FF00FF00FFull;
    quint64 total = 0;
    while (length >= 8) {
        // 256 words add at most 256 * 255 to a lane, which fits its 16 bits.
        const qint64 words = std::min<qint64>(length / 8, 256);
        quint64 even = 0;
        quint64 odd = 0;
        for (qint64 i = 0; i < words; ++i) {
            quint64 word;
            std::memcpy(&word, p + 8 * i, sizeof word);
            even += word & lanes;
            odd += (word >> 8) & lanes;
        }
        for (int shift = 0; shift < 64; shift += 16)
            total += ((even >> shift) & 0xFFFF) + ((odd >> shift) & 0xFFFF);
        p += 8 * words;
        length -= 8 * words;
    }
    for (; length > 0; --length)
        total += *p++;
    return total;
}

#define CHIPQUILL_STRINGIFY2(x) #x
#define CHIPQUILL_STRINGIFY(x) CHIPQUILL_STRINGIFY2(x)

// The few digest functions of the system's libcrypto. Linking it would load and relocate the
// whole library at every start of the window and the command line, although most runs never
// hash anything; so it is opened on the first digest instead, once per process, and stays.
struct Crypto
{
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_MD_CTX_copy_ex) copyContext = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;
    bool available = false;
};

Crypto loadCrypto()
{
    Crypto c;
    // The soname of the ABI the headers describe.
    void *library =
        dlopen("libcrypto.so." CHIPQUILL_STRINGIFY(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return c;
    const auto resolve = [library](auto &function, const char *name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        return function != nullptr;
    };
    c.available =
        resolve(c.sha256, "EVP_sha256") && resolve(c.md5, "EVP_md5") &&
        resolve(c.newContext, "EVP_MD_CTX_new") && resolve(c.freeContext, "EVP_MD_CTX_free") &&
        resolve(c.copyContext, "EVP_MD_CTX_copy_ex") && resolve(c.init, "EVP_DigestInit_ex") &&
        resolve(c.update, "EVP_DigestUpdate") && resolve(c.finish, "EVP_DigestFinal_ex");
    if (!c.available)
        dlclose(library);
    return c;
}

const Crypto &crypto()
{
    // Checksums run on worker threads too: the first use loads it, once.
    static const Crypto loaded = loadCrypto();
    return loaded;
}

} // namespace

// One running digest: libcrypto's context, or Qt's hash where the library is not used.
struct Checksums::Digest
{
    Digest(Kind kind, DigestSource source)
    {
        const Crypto &c = crypto();
        if (source == DigestSource::Fastest && c.available) {
            context = c.newContext();
            if (context != nullptr &&
                c.init(context, kind == Sha256 ? c.sha256() : c.md5(), nullptr) == 1)
                return;
            c.freeContext(context);
            context = nullptr;
        }
        qtHash = std::make_unique<QCryptographicHash>(kind == Sha256 ? QCryptographicHash::Sha256
                                                                     : QCryptographicHash::Md5);
    }
    ~Digest()
    {
        if (context != nullptr)
            crypto().freeContext(context);
    }
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;

    void add(const char *bytes, int length)
    {
        if (context != nullptr)
            crypto().update(context, bytes, size_t(length));
        else
            qtHash->addData(bytes, length);
    }
    QString result() const
    {
        QByteArray digest;
        if (context != nullptr) {
            // Finishing consumes the context: a copy is finished, so more bytes may follow.
            const Crypto &c = crypto();
            EVP_MD_CTX *copy = c.newContext();
            unsigned char bytes[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            if (copy != nullptr && c.copyContext(copy, context) == 1 &&
                c.finish(copy, bytes, &length) == 1)
                digest = QByteArray(reinterpret_cast<const char *>(bytes), int(length));
            c.freeContext(copy);
        } else {
            // Qt's result() finishes a copy of its state as well.
            digest = qtHash->result();
        }
        return QString::fromLatin1(digest.toHex().toUpper());
    }

    EVP_MD_CTX *context = nullptr;
    std::unique_ptr<QCryptographicHash> qtHash;
};

Checksums::Checksums(int kinds, DigestSource source) : m_kinds(kinds)
{
    if (m_kinds & Crc32)
        m_crc = quint32(crc32(0L, Z_NULL, 0));
    if (m_kinds & Sha256)
        m_sha256 = std::make_unique<Digest>(Sha256, source);
    if (m_kinds & Md5)
        m_md5 = std::make_unique<Digest>(Md5, source);
}

Checksums::~Checksums() = default;
Checksums::Checksums(Checksums &&) noexcept = default;
Checksums &Checksums::operator=(Checksums &&) noexcept = default;

bool Checksums::systemDigestsAvailable()
{
    return crypto().available;
}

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
