// The window's SPI flash actions through the real libusb against the virtual adapter: Detect
// chooses the part in the socket, and a 1.8 V part sends nothing until the user agrees.
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "hexedit/qhexedit.h"
#include "modalanswerer.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>
#include <algorithm>

class TestSpiWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!VirtualAdapter::available())
            QSKIP("needs umockdev-wrapper");
    }

    void detectChoosesThePart_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("size");
        QTest::newRow("W25Q64") << "w25q64" << false << "W25Q64" << qint64(8 << 20);
        QTest::newRow("MX25L6406E") << "mx25l6406e" << false << "MX25L6406E" << qint64(8 << 20);
        QTest::newRow("an EEPROM on the I2C bus") << "24c64" << false << "24c64" << qint64(8192);
        QTest::newRow("empty socket keeps the choice")
            << "w25q64" << true << "24c02" << qint64(256);
    }
    void detectChoosesThePart()
    {
        QFETCH(QString, chip);
        QFETCH(bool, empty);
        QFETCH(QString, label);
        QFETCH(qint64, size);
        VirtualAdapter adapter(chip);
        adapter.setSocketEmpty(empty);
        // An EEPROM's size shows where its reads wrap, which an erased chip cannot show.
        if (!adapter.flash())
            adapter.chip().setBytes(TestSupport::randomBytes(int(size), 8));
        MainWindow window;
        window.setChipType(QStringLiteral("24c02"));
        window.detectActBt();
        const auto *chipLabel = window.findChild<QLabel *>(QStringLiteral("lbChipType"));
        QVERIFY(chipLabel != nullptr);
        QCOMPARE(chipLabel->text(), label);
        QCOMPARE(window.editor()->size(), size);
        // Detecting an EEPROM polls addresses nobody answers at, which the model notes.
        if (adapter.flash())
            QCOMPARE(adapter.protocolFaults(), QStringList());
        QCOMPARE(adapter.openHandles(), 0);
    }

    // A flash write's bar spans its read and its programming: a cancel says in the engine's
    // words how far it got, and a stop during the read leaves the chip untouched.
    void cancelledWriteSaysHowFar()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        MainWindow window;
        window.setChipType(QStringLiteral("W25Q32"));
        window.editor()->setData(TestSupport::randomBytes(4 << 20, 9));
        auto *status = window.findChild<Programmer *>();
        QVERIFY(status != nullptr);
        adapter.afterTransfers(
            200, [status] { QMetaObject::invokeMethod(status, "reject", Qt::QueuedConnection); });
        QCOMPARE(window.writeActBt(), -1);
        const QString text = status->findChild<QLabel *>(QStringLiteral("label_3"))->text();
        QVERIFY2(text.contains(QLatin1String("\nCancelled: stopped after reading ")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("Cancelled after")), qPrintable(text));
        QCOMPARE(adapter.flash()->erases(), 0);
        QCOMPARE(adapter.flash()->pagesProgrammed(), 0);
        QCOMPARE(adapter.protocolFaults(), QStringList());
        QCOMPARE(adapter.openHandles(), 0);
    }

    // A flash write reads the chip, programs what differs and reads it back: each step gets
    // the bar to itself, with its own name and count, and the counts come as one line of the
    // window's own, without the EEPROM's bus speed.
    void writeShowsEachStep()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        MainWindow window;
        window.setChipType(QStringLiteral("W25Q32"));
        QByteArray image(4 << 20, char(0xFF));
        image.replace(0, 512, TestSupport::randomBytes(512, 4)); // two pages of one sector
        window.editor()->setData(image);
        auto *status = window.findChild<Programmer *>();
        QVERIFY(status != nullptr);
        auto *bar = status->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        auto *step = status->findChild<QLabel *>(QStringLiteral("stepLabel"));
        QVERIFY(bar != nullptr && step != nullptr);
        // Each value the bar takes, with the step and count shown beside it.
        QStringList names;
        QList<QList<int>> values;
        QStringList lastCounts;
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            const QString name = step->text().section(QLatin1Char(':'), 0, 0);
            if (names.isEmpty() || names.last() != name) {
                names << name;
                values << QList<int>();
                lastCounts << QString();
            }
            values.last() << value;
            lastCounts.last() = step->text();
        });

        QCOMPARE(window.writeActBt(), 0);
        QCOMPARE(adapter.flash()->bytes(), image);
        QCOMPARE(names, (QStringList{"Reading", "Programming", "Verifying"}));
        QCOMPARE(lastCounts, (QStringList{"Reading: 4194304 of 4194304 bytes",
                                          "Programming: 4194304 of 4194304 bytes",
                                          "Verifying: 4096 of 4096 bytes"}));
        for (const QList<int> &v : values) {
            QVERIFY(std::is_sorted(v.begin(), v.end()));
            QCOMPARE(v.last(), 100);
        }
        const QString text = status->findChild<QLabel *>(QStringLiteral("label_3"))->text();
        QVERIFY2(text.contains(QLatin1String("\nProgrammed 2 pages\n")), qPrintable(text));
        for (const char *eepromOnly : {"Set i2c bus speed", "pages programmed", "sectors erased"})
            QVERIFY2(!text.contains(QLatin1String(eepromOnly)), qPrintable(text));
        QCOMPARE(adapter.protocolFaults(), QStringList());
        QCOMPARE(adapter.openHandles(), 0);
    }

    void lowVoltagePartWaitsForConsent()
    {
        VirtualAdapter adapter(QStringLiteral("w25q64fw"));
        MainWindow window;
        window.setChipType(QStringLiteral("W25Q64FW"));
        adapter.clearTraffic();
        ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::No)});
        QCOMPARE(window.blankActBt(), -1);
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(answerer.boxes.first().text.contains(QLatin1String("1.8 V adapter")));
        for (const TrafficEntry &t : adapter.traffic())
            QVERIFY(t.kind != TrafficEntry::BulkOut);
    }
};

CHIPQUILL_TEST_MAIN(TestSpiWindow)
#include "tst_spiwindow.moc"
