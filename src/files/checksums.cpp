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

#if defined(__x86_64__) && defined(__GNUC__)
#include <emmintrin.h>
#include <wmmintrin.h>
#define CHIPQUILL_CRC_CLMUL 1
#endif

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

#ifdef CHIPQUILL_CRC_CLMUL

// CRC-32 by carry-less multiplication: the data is folded 64 bytes a step in four 128-bit
// lanes, which are folded into one and reduced to 32 bits by a Barrett reduction. The
// constants are powers of x modulo the (bit-reflected) polynomial, as Intel's paper on
// CRC with PCLMULQDQ derives them. Takes and gives the register, i.e. the CRC not yet
// inverted; len is a multiple of 16 and at least 64. Four times zlib's speed and more.
// x times the two halves of k, added to next: 128 bits carried forward over the distance
// k stands for.
__attribute__((target("pclmul"))) inline __m128i fold(__m128i x, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

__attribute__((target("pclmul"))) quint32 crcFold(quint32 crc, const uchar *p, size_t len)
{
    const __m128i fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const auto load = [](const uchar *at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    };

    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    len -= 64;
    for (; len >= 64; p += 64, len -= 64) {
        x0 = fold(x0, fold4, load(p));
        x1 = fold(x1, fold4, load(p + 16));
        x2 = fold(x2, fold4, load(p + 32));
        x3 = fold(x3, fold4, load(p + 48));
    }
    x0 = fold(x0, fold1, x1);
    x0 = fold(x0, fold1, x2);
    x0 = fold(x0, fold1, x3);
    for (; len >= 16; p += 16, len -= 16)
        x0 = fold(x0, fold1, load(p));

    // 128 bits to 64, to 32, then the remainder.
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(x0, fold1, 0x10), _mm_srli_si128(x0, 8));
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), fold64, 0x00),
                       _mm_srli_si128(x0, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return quint32(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x0, t), 4)));
}

bool hasClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul");
    return has;
}

#endif

// zlib's CRC-32, faster where the processor multiplies without carries.
quint32 crc32Of(quint32 crc, const uchar *p, qint64 length)
{
#ifdef CHIPQUILL_CRC_CLMUL
    if (length >= 256 && hasClmul()) {
        const qint64 body = length & ~qint64(15);
        crc = ~crcFold(~crc, p, size_t(body));
        p += body;
        length -= body;
    }
#endif
    // zlib takes int lengths.
    constexpr qint64 step = 1 << 30;
    for (; length > 0; p += step, length -= step)
        crc = quint32(crc32(crc, p, uInt(std::min(step, length))));
    return crc;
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
    if (m_kinds & Crc32)
        m_crc = crc32Of(m_crc, reinterpret_cast<const uchar *>(bytes), length);
    // The digests take int lengths.
    constexpr qint64 step = 1 << 30;
    for (qint64 done = 0; done < length; done += step) {
        const char *p = bytes + done;
        const int n = int(std::min(step, length - done));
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
