// The window's document files in Intel HEX and S-record: recognised by content or name,
// filled up to a chip's size, refused whole with the line of the fault, saved back in the
// format the name asks for with the start address kept.
#include "app/imagefileio.h"
#include "files/imageformats.h"
#include "programmer/chipsizes.h"
#include "qhexedit.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

class TestImageFileIo : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void saveKeepsFormatAndStart();
    void flashSizedDocumentOpensAgain();
    void decodingLeavesTheWindowResponsive();

private:
    QString save(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    QTemporaryDir m_dir;
};

void TestImageFileIo::load_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected"); // empty: refused, the document unchanged
    QTest::addColumn<QString>("told");        // the note, or the reason when refused

    const QByteArray payload = TestSupport::randomBytes(300, 50);
    const QByteArray ihex = ImageFormats::writeIntelHex(payload, 16, std::nullopt, 0x10);
    const int smallestFlash = 1 << 20;
    // The smallest chip holding 0x10 + 300 bytes is the 24c04 (512 bytes).
    const QByteArray filled =
        QByteArray(0x10, char(0xff)) + payload + QByteArray(512 - 0x10 - 300, char(0xff));
    QTest::newRow("ihex by name") << "a.hex" << ihex << filled
                                  << "16 bytes not in the file were filled with 0xFF: "
                                     "0x0000-0x000F; 196 bytes after the last record filled "
                                     "with 0xFF";
    QTest::newRow("srec by content") << "a.dat" << ImageFormats::writeSRecord(payload.left(256))
                                     << payload.left(256) << QString();
    QTest::newRow("raw bytes named .hex stay raw") << "raw.hex" << payload << payload << QString();
    QByteArray broken = ihex;
    broken.replace(broken.indexOf("\n:", 50) + 2, 2, "11"); // the third record's length
    QTest::newRow("broken ihex refused")
        << "b.hex" << broken << QByteArray()
        << "Line 3: the length byte says 17 data bytes, the record holds 16";
    QTest::newRow("broken first line still read as records")
        << "c.srec" << QByteArray("S1130000000102030405060708090A0B0C0D0E0F00\n") << QByteArray()
        << "Line 1: the checksum is 00, the record's bytes give 74";
    // The largest chip of every family: the largest flash, not the 128 KiB EEPROM.
    const qint64 largest = largestChipSize();
    QTest::newRow("beyond the largest chip")
        << "d.hex" << ImageFormats::writeIntelHex(payload, 16, std::nullopt, largest - 0x100)
        << QByteArray()
        << QStringLiteral("Line 19: the bytes at 0x%1-0x%2 lie beyond the %3 bytes the image can "
                          "hold")
               .arg(QString::number(largest, 16).toUpper(),
                    QString::number(largest + 15, 16).toUpper())
               .arg(largest);
    QTest::newRow("beyond the EEPROMs, filled to the smallest flash")
        << "e.hex" << ImageFormats::writeIntelHex(payload, 16, std::nullopt, 0x1ff00)
        << QByteArray(0x1ff00, char(0xff)) + payload +
               QByteArray(smallestFlash - 0x1ff00 - 300, char(0xff))
        << QStringLiteral("130816 bytes not in the file were filled with 0xFF: 0x0000-0x1FEFF; "
                          "%1 bytes after the last record filled with 0xFF")
               .arg(smallestFlash - 0x1ff00 - 300);
}

void TestImageFileIo::load()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QFETCH(QString, told);
    QHexEdit editor;
    const QByteArray before("document before");
    editor.setData(before);
    editor.replace(0, 1, "D");

    QFile file(save(name, content));
    QString reason, note;
    const bool loaded = ImageFileIo::load(editor, file, &reason, &note);
    QCOMPARE(loaded, !expected.isEmpty());
    if (!loaded) {
        QCOMPARE(reason, told);
        QCOMPARE(editor.data(), QByteArray("Document before"));
        QVERIFY(editor.isModified());
        return;
    }
    QCOMPARE(editor.data(), expected);
    QCOMPARE(note, told);
    QVERIFY(!editor.isModified());
    // The note stays with this document (the checksum dialog states it), not the next one.
    QCOMPARE(editor.property(ImageFileIo::FilledProperty).toString(), told);
    editor.setData(QByteArray("next"));
    QCOMPARE(editor.property(ImageFileIo::FilledProperty).toString(), QString());
}

void TestImageFileIo::saveKeepsFormatAndStart()
{
    const QByteArray payload = TestSupport::randomBytes(256, 51);
    const ImageFormats::StartAddress start{true, 0x12345678};
    QFile file(save(QStringLiteral("start.hex"), ImageFormats::writeIntelHex(payload, 32, start)));
    QHexEdit editor;
    QString reason, note;
    QVERIFY(ImageFileIo::load(editor, file, &reason, &note));
    editor.replace(0, 1, "Z");
    QByteArray edited = payload;
    edited[0] = 'Z';

    struct Row
    {
        const char *name;
        QByteArray expected;
    };
    for (const Row &row :
         {Row{"out.hex", ImageFormats::writeIntelHex(edited, 16, start)},
          Row{"out.s19", ImageFormats::writeSRecord(edited, 16, start)}, Row{"out.bin", edited}}) {
        QFile out(m_dir.filePath(QLatin1String(row.name)));
        QVERIFY(ImageFileIo::write(editor, out, out.fileName()));
        out.close();
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY2(out.readAll() == row.expected, row.name);
    }
    // A document that did not come from that file has no start address to keep.
    editor.setData(payload);
    QFile out(m_dir.filePath(QStringLiteral("fresh.hex")));
    QVERIFY(ImageFileIo::write(editor, out, out.fileName()));
    out.close();
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), ImageFormats::writeIntelHex(payload));
}

// A document of a flash's size saved as Intel HEX opens again as it was, without a fill.
void TestImageFileIo::flashSizedDocumentOpensAgain()
{
    const QByteArray image = TestSupport::randomBytes(8 << 20, 52);
    QHexEdit editor;
    editor.setData(image);
    QFile out(m_dir.filePath(QStringLiteral("flash.hex")));
    QVERIFY(ImageFileIo::write(editor, out, out.fileName()));
    out.close();
    QHexEdit opened;
    QString reason, note;
    QVERIFY2(ImageFileIo::load(opened, out, &reason, &note), qPrintable(reason));
    QCOMPARE(note, QString());
    QVERIFY(opened.data() == image);
}

// A hex file is decoded on a worker thread: what the window's thread was asked to do before
// the load is done while the load runs, not after it.
void TestImageFileIo::decodingLeavesTheWindowResponsive()
{
    QFile file(save(QStringLiteral("big.hex"),
                    ImageFormats::writeIntelHex(TestSupport::randomBytes(1 << 20, 53))));
    QHexEdit editor;
    QObject context;
    bool handled = false;
    QMetaObject::invokeMethod(
        &context, [&handled] { handled = true; }, Qt::QueuedConnection);
    QString reason, note;
    QVERIFY2(ImageFileIo::load(editor, file, &reason, &note), qPrintable(reason));
    QVERIFY(handled);
    QCOMPARE(editor.size(), qint64(1 << 20));

    QThread *ranOn = nullptr;
    ImageFileIo::runAside([&ranOn] { ranOn = QThread::currentThread(); });
    QVERIFY(ranOn != nullptr);
    QVERIFY(ranOn != QThread::currentThread());
}

QTEST_MAIN(TestImageFileIo)
#include "tst_imagefileio.moc"
