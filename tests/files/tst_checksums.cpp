#include "files/checksums.h"

#include <QLibrary>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest>

Q_DECLARE_METATYPE(Checksums::DigestSource)

// Checksums against the published check values, and against sha256sum and md5sum of the
// same bytes fed in uneven blocks; SHA-256 and MD5 from the system's libcrypto and from Qt's
// fallback alike.
class TestChecksums : public QObject
{
    Q_OBJECT

private slots:
    void checkValues_data();
    void checkValues();
    void crc32AtAnyLengthAndAlignment_data();
    void crc32AtAnyLengthAndAlignment();
    void sameAsSystemTools_data();
    void sameAsSystemTools();
    void valuesMidwayLetMoreBytesFollow_data();
    void valuesMidwayLetMoreBytesFollow();
    void systemLibraryIsUsedWhereInstalled();
};

namespace {

QString value(const QVector<Checksums::Line> &lines, const QString &name)
{
    for (const Checksums::Line &line : lines) {
        if (line.name == name)
            return line.value;
    }
    return QStringLiteral("<none>");
}

QByteArray allBytes()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

using Source = Checksums::DigestSource;

// CRC-32 bit by bit, as its definition reads: the yardstick for the fast paths.
quint32 plainCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void addSourceColumn()
{
    QTest::addColumn<Source>("source");
}

} // namespace

void TestChecksums::checkValues_data()
{
    addSourceColumn();
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CRC-32 of 123456789") << Source::Fastest << QByteArray("123456789") << "CRC-32"
                                         << "CBF43926";
    QTest::newRow("CRC-32 of 256 x FF")
        << Source::Fastest << QByteArray(256, char(0xff)) << "CRC-32"
        << "FEA8A821";
    QTest::newRow("CRC-32 of 00..FF") << Source::Fastest << allBytes() << "CRC-32"
                                      << "29058C73";
    QTest::newRow("CRC-32 of nothing") << Source::Fastest << QByteArray() << "CRC-32"
                                       << "00000000";
    QTest::newRow("Sum-16 of 256 x FF")
        << Source::Fastest << QByteArray(256, char(0xff)) << "Sum-16"
        << "FF00";
    QTest::newRow("Sum-8 of 256 x FF") << Source::Fastest << QByteArray(256, char(0xff)) << "Sum-8"
                                       << "00";
    QTest::newRow("Sum-32 of 256 x FF")
        << Source::Fastest << QByteArray(256, char(0xff)) << "Sum-32"
        << "0000FF00";
    QTest::newRow("Sum-32 past 16 bits")
        << Source::Fastest << QByteArray(70000, char(0xff)) << "Sum-32"
        << "01105E90";
    QTest::newRow("Sum-32 of 00..FF") << Source::Fastest << allBytes() << "Sum-32"
                                      << "00007F80";
    QByteArray mixed(70001, Qt::Uninitialized); // not a whole number of words
    for (int i = 0; i < mixed.size(); ++i)
        mixed[i] = char(i * 7 + (i >> 8));
    QTest::newRow("Sum-32 of mixed bytes") << Source::Fastest << mixed << "Sum-32"
                                           << "00882F09";
    QTest::newRow("Sum-8 of mixed bytes") << Source::Fastest << mixed << "Sum-8"
                                          << "09";
    QTest::newRow("SHA-256 of abc")
        << Source::Fastest << QByteArray("abc") << "SHA-256"
        << "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    QTest::newRow("MD5 of abc") << Source::Fastest << QByteArray("abc") << "MD5"
                                << "900150983CD24FB0D6963F7D28E17F72";
    // Qt's code where the library is missing.
    QTest::newRow("SHA-256 of abc, Qt")
        << Source::Qt << QByteArray("abc") << "SHA-256"
        << "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    QTest::newRow("MD5 of abc, Qt") << Source::Qt << QByteArray("abc") << "MD5"
                                    << "900150983CD24FB0D6963F7D28E17F72";
    for (const Source source : {Source::Fastest, Source::Qt}) {
        const char *from = source == Source::Qt ? "Qt" : "library";
        QTest::addRow("SHA-256 of nothing, %s", from)
            << source << QByteArray() << "SHA-256"
            << "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
        QTest::addRow("MD5 of nothing, %s", from) << source << QByteArray() << "MD5"
                                                  << "D41D8CD98F00B204E9800998ECF8427E";
    }
}

void TestChecksums::checkValues()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Checksums sums(Checksums::All, source);
    sums.add(bytes);
    QCOMPARE(value(sums.lines(), name), expected);
}

void TestChecksums::crc32AtAnyLengthAndAlignment_data()
{
    QTest::addColumn<int>("length");
    // Around the sizes where the folding takes over and leaves a tail to finish.
    for (const int length : {1, 15, 63, 64, 255, 256, 257, 271, 320, 4099, 65536 + 77})
        QTest::addRow("%d bytes", length) << length;
}

void TestChecksums::crc32AtAnyLengthAndAlignment()
{
    QFETCH(int, length);
    QRandomGenerator rng{quint32(length)};
    QByteArray buffer(length + 16, Qt::Uninitialized);
    for (char &c : buffer)
        c = char(rng.bounded(256));
    for (int offset = 0; offset < 16; ++offset) {
        const QByteArray bytes = buffer.mid(offset, length);
        const QString expected =
            QStringLiteral("%1").arg(plainCrc32(bytes), 8, 16, QLatin1Char('0')).toUpper();
        // At every alignment in memory, whole and in two uneven parts.
        Checksums whole(Checksums::Crc32);
        whole.add(buffer.constData() + offset, length);
        QCOMPARE(value(whole.lines(), QStringLiteral("CRC-32")), expected);
        const int split = length * offset / 16;
        Checksums parts(Checksums::Crc32);
        parts.add(buffer.constData() + offset, split);
        parts.add(buffer.constData() + offset + split, length - split);
        QCOMPARE(value(parts.lines(), QStringLiteral("CRC-32")), expected);
    }
}

void TestChecksums::sameAsSystemTools_data()
{
    addSourceColumn();
    QTest::newRow("library") << Source::Fastest;
    QTest::newRow("Qt") << Source::Qt;
}

void TestChecksums::sameAsSystemTools()
{
    QFETCH(Source, source);
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator rng(99);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.flush();

    Checksums sums(Checksums::All, source);
    for (qint64 at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 + 1)
        sums.add(bytes.constData() + at, std::min<qint64>(step, bytes.size() - at));
    QCOMPARE(sums.length(), qint64(bytes.size()));
    const QVector<Checksums::Line> lines = sums.lines();
    for (const char *tool : {"sha256sum", "md5sum"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
        if (program.isEmpty())
            QSKIP("sha256sum or md5sum is missing");
        QProcess p;
        p.start(program, {file.fileName()});
        QVERIFY(p.waitForFinished());
        const QString told = QString::fromLatin1(p.readAllStandardOutput().split(' ').first());
        QCOMPARE(value(lines, QLatin1String(tool[0] == 's' ? "SHA-256" : "MD5")), told.toUpper());
    }
}

void TestChecksums::valuesMidwayLetMoreBytesFollow_data()
{
    sameAsSystemTools_data();
}

// The dialog shows values while more blocks are still to come: asking must not end the digest.
void TestChecksums::valuesMidwayLetMoreBytesFollow()
{
    QFETCH(Source, source);
    Checksums sums(Checksums::Sha256 | Checksums::Md5, source);
    sums.add(QByteArray("a"));
    QCOMPARE(value(sums.lines(), QStringLiteral("MD5")),
             QStringLiteral("0CC175B9C0F1B6A831C399E269772661"));
    sums.add(QByteArray("bc"));
    const QVector<Checksums::Line> lines = sums.lines();
    QCOMPARE(value(lines, QStringLiteral("SHA-256")),
             QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    QCOMPARE(value(lines, QStringLiteral("MD5")),
             QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

// Qt's code is several times slower: where libcrypto is installed, it must be the one used.
void TestChecksums::systemLibraryIsUsedWhereInstalled()
{
    QLibrary library(QStringLiteral("crypto"), 3);
    if (!library.load())
        QSKIP("libcrypto.so.3 is not installed here");
    QVERIFY(Checksums::systemDigestsAvailable());
}

QTEST_APPLESS_MAIN(TestChecksums)
#include "tst_checksums.moc"
