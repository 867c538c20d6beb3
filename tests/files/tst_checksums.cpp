#include "files/checksums.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest>

// Checksums against the published check values, and against sha256sum and md5sum of the
// same bytes fed in uneven blocks.
class TestChecksums : public QObject
{
    Q_OBJECT

private slots:
    void checkValues_data();
    void checkValues();
    void sameAsSystemTools();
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

} // namespace

void TestChecksums::checkValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CRC-32 of 123456789") << QByteArray("123456789") << "CRC-32"
                                         << "CBF43926";
    QTest::newRow("CRC-32 of 256 x FF") << QByteArray(256, char(0xff)) << "CRC-32"
                                        << "FEA8A821";
    QTest::newRow("CRC-32 of 00..FF") << allBytes() << "CRC-32"
                                      << "29058C73";
    QTest::newRow("CRC-32 of nothing") << QByteArray() << "CRC-32"
                                       << "00000000";
    QTest::newRow("Sum-16 of 256 x FF") << QByteArray(256, char(0xff)) << "Sum-16"
                                        << "FF00";
    QTest::newRow("Sum-8 of 256 x FF") << QByteArray(256, char(0xff)) << "Sum-8"
                                       << "00";
    QTest::newRow("Sum-32 of 256 x FF") << QByteArray(256, char(0xff)) << "Sum-32"
                                        << "0000FF00";
    QTest::newRow("Sum-32 past 16 bits") << QByteArray(70000, char(0xff)) << "Sum-32"
                                         << "01105E90";
    QTest::newRow("SHA-256 of abc")
        << QByteArray("abc") << "SHA-256"
        << "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    QTest::newRow("MD5 of abc") << QByteArray("abc") << "MD5"
                                << "900150983CD24FB0D6963F7D28E17F72";
}

void TestChecksums::checkValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(value(Checksums::of(bytes), name), expected);
}

void TestChecksums::sameAsSystemTools()
{
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator rng(99);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.flush();

    Checksums sums;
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

QTEST_APPLESS_MAIN(TestChecksums)
#include "tst_checksums.moc"
