// The window's SPI flash actions through the real libusb against the virtual adapter: Detect
// chooses the part in the socket, and a 1.8 V part sends nothing until the user agrees.
#include "app/eepromsize.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "hexedit/qhexedit.h"
#include "microwire93.h"
#include "modalanswerer.h"
#include "spieeprom25.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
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
        // A 2 MiB part: the steps are the same as on a larger one, in half the time.
        VirtualAdapter adapter(QStringLiteral("w25q16"));
        MainWindow window;
        window.setChipType(QStringLiteral("W25Q16"));
        QByteArray image(2 << 20, char(0xFF));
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
        QCOMPARE(lastCounts, (QStringList{"Reading: 2097152 of 2097152 bytes",
                                          "Programming: 2097152 of 2097152 bytes",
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

    // A 25xx / 95xx or 93Cxx part found by the Select dialog's search becomes the window's chip
    // (a 93Cxx with an ORG pin only after the user said which organisation), and Write and Read
    // of the Chip menu carry the editor's bytes there and back.
    void serialPartWritesAndReadsBack_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("org"); // the button answering the organisation question
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("size");
        QTest::newRow("M95160") << "m95160"
                                << "M95160" << QString() << "M95160" << 2048;
        QTest::newRow("93C66 x16") << "93c66"
                                   << "93C66"
                                   << "x16Button"
                                   << "93C66 x16" << 512;
    }
    void serialPartWritesAndReadsBack()
    {
        QFETCH(QString, chip);
        QFETCH(QString, search);
        QFETCH(QString, org);
        QFETCH(QString, label);
        QFETCH(int, size);
        VirtualAdapter adapter(chip);
        if (adapter.microwire())
            adapter.microwire()->setX16(true);
        MainWindow window;
        window.setChipType(QStringLiteral("24c02"));
        window.selectActBt();
        auto *dialog = window.findChild<EepromSize *>();
        QVERIFY(dialog != nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("partSearch"))->setText(search);
        auto *matches = dialog->findChild<QListWidget *>(QStringLiteral("partMatches"));
        QListWidgetItem *item = nullptr;
        for (int row = 0; row < matches->count(); ++row) {
            if (matches->item(row)->data(Qt::UserRole).toString() == search)
                item = matches->item(row);
        }
        QVERIFY(item != nullptr);
        {
            QStringList questions;
            ModalAnswerer answerer({[&](QDialog *box) {
                questions << box->objectName();
                if (auto *button = box->findChild<QPushButton *>(org))
                    button->click();
                else
                    box->reject();
            }});
            emit matches->itemClicked(item);
            QCOMPARE(questions, org.isEmpty()
                                    ? QStringList()
                                    : QStringList{QStringLiteral("organisationQuestion")});
        }
        dialog->hide();
        const auto *chipLabel = window.findChild<QLabel *>(QStringLiteral("lbChipType"));
        QCOMPARE(chipLabel->text(), label);
        QCOMPARE(window.editor()->size(), qint64(size));

        const QByteArray image = TestSupport::randomBytes(size, 12);
        window.editor()->setData(image);
        QCOMPARE(window.writeActBt(), 0);
        QVERIFY(adapter.microwire() ? adapter.microwire()->bytes() != QByteArray(size, char(0xFF))
                                    : adapter.spiEeprom()->bytes() == image);
        window.editor()->setData(QByteArray(size, char(0xFF)));
        QCOMPARE(window.readActBt(), 0);
        QCOMPARE(window.editor()->data(), image);
        // The window's words for this chip: its name, and nothing of the I2C bus.
        const QString text = window.findChild<Programmer *>()
                                 ->findChild<QLabel *>(QStringLiteral("label_3"))
                                 ->text();
        QVERIFY2(text.contains(label) && !text.contains(QLatin1String("i2c")), qPrintable(text));
        QCOMPARE(adapter.protocolFaults(), QStringList());
        QCOMPARE(adapter.openHandles(), 0);
    }

    // Cancel on the organisation question keeps the chip chosen before.
    void organisationCancelKeepsTheChoice()
    {
        MainWindow window;
        window.setChipType(QStringLiteral("24c02"));
        ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Cancel)});
        window.setSerialPart(QStringLiteral("93C66"));
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lbChipType"))->text(),
                 QStringLiteral("24c02"));
        QCOMPARE(window.chosenChip().kind, ChipKind::I2cEeprom);
    }
};

CHIPQUILL_TEST_MAIN(TestSpiWindow)
#include "tst_spiwindow.moc"
