#ifndef CHECKSUMS_H
#define CHECKSUMS_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

// The checksums engineers compare images by: CRC-32 (as zlib computes it), SHA-256, MD5 and
// the 8-, 16- and 32-bit sums of the bytes. Fed block by block, so any size fits.
class Checksums
{
public:
    enum Kind
    {
        Crc32 = 1,
        Sha256 = 2,
        Md5 = 4,
        Sums = 8, // the three byte sums, counted together
        All = Crc32 | Sha256 | Md5 | Sums
    };

    // Where SHA-256 and MD5 come from. Fastest is the system's libcrypto, loaded when a digest
    // is first asked for (it uses the processor's SHA instructions, and a program that never
    // hashes never pays for loading it), or Qt's own code where the library is missing. Qt
    // always takes Qt's code.
    enum class DigestSource
    {
        Fastest,
        Qt
    };

    explicit Checksums(int kinds = All, DigestSource source = DigestSource::Fastest);
    ~Checksums();
    Checksums(Checksums &&) noexcept;
    Checksums &operator=(Checksums &&) noexcept;

    void add(const char *bytes, qint64 length);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    qint64 length() const { return m_length; }

    struct Line
    {
        QString name;  // "CRC-32", "SHA-256", "MD5", "Sum-8", "Sum-16", "Sum-32"
        QString value; // upper-case hex, as wide as the checksum
    };
    // The results of the kinds asked for, in the order above.
    QVector<Line> lines() const;

    static QVector<Line> of(const QByteArray &bytes, int kinds = All);

    // Whether Fastest finds the system's libcrypto (loading it on the first call).
    static bool systemDigestsAvailable();

private:
    int m_kinds;
    qint64 m_length = 0;
    quint32 m_crc = 0;
    quint64 m_sum = 0;
    struct Digest;
    std::unique_ptr<Digest> m_sha256;
    std::unique_ptr<Digest> m_md5;
};

#endif // CHECKSUMS_H
