// The checksum dialog: the values of the whole image and of the selection, kept up to date
// with edits and selections, and a large image hashed block by block with progress.
#include "app/checksumdialog.h"
#include "app/imagefileio.h"
#include "files/checksums.h"
#include "qhexedit.h"
#include "testsupport.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

class TestChecksumDialog : public QObject
{
    Q_OBJECT

private slots:
    void wholeAndSelection();
    void largeImageFollowsEdits();
};

namespace {

// Waits for the values of the current state.
bool settle(ChecksumDialog &dialog)
{
    QSignalSpy updated(&dialog, &ChecksumDialog::updated);
    while (dialog.isBusy()) {
        if (!updated.wait(30000))
            return false;
    }
    return true;
}

QString shown(ChecksumDialog &dialog, int row, int column)
{
    return dialog.findChild<QTableWidget *>(QStringLiteral("values"))->item(row, column)->text();
}

enum Column
{
    Whole,
    Selection
};
enum Row
{
    Crc,
    Sha,
    Md5,
    Sum8,
    Sum16,
    Sum32
};

} // namespace

void TestChecksumDialog::wholeAndSelection()
{
    QHexEdit editor;
    editor.setData(QByteArray("123456789"));
    ChecksumDialog dialog(&editor);
    QVERIFY(settle(dialog));
    QCOMPARE(shown(dialog, Crc, Whole), QStringLiteral("CBF43926"));
    QCOMPARE(shown(dialog, Sum16, Whole), QStringLiteral("01DD"));
    QCOMPARE(shown(dialog, Crc, Selection), QString());

    // A selection of "2345" (found, as the search selects it).
    QCOMPARE(editor.indexOf("2345", 0), qint64(1));
    QVERIFY(settle(dialog));
    QCOMPARE(shown(dialog, Md5, Selection), Checksums::of("2345").at(Md5).value);
    QCOMPARE(shown(dialog, Crc, Whole), QStringLiteral("CBF43926"));

    // An edit changes both.
    editor.replace(2, 1, "x");
    QVERIFY(settle(dialog));
    QCOMPARE(shown(dialog, Crc, Whole), Checksums::of("12x456789").at(Crc).value);
    QVERIFY(dialog.valuesText().contains(QStringLiteral("Whole image\tCRC-32\t") +
                                         Checksums::of("12x456789").at(Crc).value));
    QVERIFY(!dialog.valuesText().contains(QStringLiteral("Fill byte")));

    // A document from a hex file: the values include its 0xFF fill, and the dialog says so.
    editor.setData(QByteArray("12x456789"));
    editor.setProperty(ImageFileIo::FilledProperty,
                       QStringLiteral("7 bytes after the last record"));
    QVERIFY(settle(dialog));
    QVERIFY2(dialog.valuesText().contains(
                 QStringLiteral("Fill byte 0xFF: 7 bytes after the last record.")),
             qPrintable(dialog.valuesText()));
}

void TestChecksumDialog::largeImageFollowsEdits()
{
    QByteArray data = TestSupport::randomBytes(9 * 1024 * 1024 + 5, 60);
    QHexEdit editor;
    editor.setData(data);
    ChecksumDialog dialog(&editor);
    // Worked through in blocks on the worker, with progress shown meanwhile.
    QVERIFY(dialog.isBusy());
    QVERIFY(!dialog.findChild<QProgressBar *>(QStringLiteral("progress"))->isHidden());
    // An edit while the old data is being hashed: the values shown are those of the new data.
    editor.replace(data.size() - 1, 1, "E");
    data[data.size() - 1] = 'E';
    QVERIFY(settle(dialog));
    QVERIFY(dialog.findChild<QProgressBar *>(QStringLiteral("progress"))->isHidden());
    const QVector<Checksums::Line> expected = Checksums::of(data);
    for (int row = Crc; row <= Sum32; ++row)
        QCOMPARE(shown(dialog, row, Whole), expected.at(row).value);
}

QTEST_MAIN(TestChecksumDialog)
#include "tst_checksumdialog.moc"
