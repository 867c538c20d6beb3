// The Status Registers dialog through the real libusb against the virtual adapter: a tick
// reaches the chip and comes back in the read-back, a bit that cannot be taken back is asked
// about first (and Cancel sends nothing), and a bit the chip refuses is named.
#include "app/mainwindow.h"
#include "app/statusregistersdialog.h"
#include "modalanswerer.h"
#include "programmer/spiparts.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::child;

class TestStatusRegisters : public QObject
{
    Q_OBJECT

private slots:
    // The dialog waits for the chip on the real clock, as the window does; the chips here
    // keep real time too (adapter.flash()->setRealTime), so a loaded machine cannot outrun them.
    void initTestCase()
    {
        if (!VirtualAdapter::available())
            QSKIP("needs umockdev-wrapper");
    }

    // From the Chip menu, as a user goes: tick BP0, Write, and the chip holds it; untick,
    // Write, and it is gone again. The protected range follows each read-back.
    void setsAndClearsBp0FromTheChipMenu()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.flash()->setRealTime(true);
        MainWindow window;
        window.setChipType(QStringLiteral("W25Q32"));
        child<QAction>(&window, "statusRegistersAct")->trigger();
        auto *dialog = window.findChild<StatusRegistersDialog *>();
        QVERIFY(dialog != nullptr);
        QSignalSpy shown(dialog, &StatusRegistersDialog::registersShown);
        QVERIFY(shown.wait());
        QCOMPARE(dialog->values(), QVector<uint8_t>({0x00, 0x00, 0x00}));
        auto *bp0 = child<QCheckBox>(dialog, "bit_BP0");
        auto *protection = child<QLabel>(dialog, "protectionLabel");
        QVERIFY(bp0->isEnabled());
        QVERIFY(!child<QCheckBox>(dialog, "bit_BUSY")->isEnabled());
        QCOMPARE(protection->text(), QStringLiteral("Protected: nothing"));

        bp0->setChecked(true);
        child<QPushButton>(dialog, "writeButton")->click();
        QCOMPARE(dialog->message(), QStringLiteral("Written and read back."));
        QCOMPARE(dialog->values().at(0), uint8_t(0x04));
        QVERIFY(bp0->isChecked());
        QCOMPARE(protection->text(),
                 QStringLiteral("Protected: 0x3F0000-0x3FFFFF (64 KiB) by BP0"));
        // A fresh read sees what the chip holds, not what the dialog remembers.
        StatusRegistersDialog again(spi::findPart(QStringLiteral("W25Q32")));
        QVERIFY(again.readRegisters());
        QCOMPARE(again.values().at(0), uint8_t(0x04));

        bp0->setChecked(false);
        child<QPushButton>(dialog, "writeButton")->click();
        QCOMPARE(dialog->values().at(0), uint8_t(0x00));
        QVERIFY(again.readRegisters());
        QCOMPARE(again.values().at(0), uint8_t(0x00));
        QCOMPARE(protection->text(), QStringLiteral("Protected: nothing"));
        QCOMPARE(adapter.protocolFaults(), QStringList());
        QCOMPARE(adapter.openHandles(), 0);
    }

    // Bits that cannot simply be taken back are asked about a second time, naming what
    // happens; Cancel leaves the chip untouched, Yes writes the bit (a one-time bit then can
    // no longer be unticked).
    void bitsThatStayAskFirst_data()
    {
        QTest::addColumn<QString>("bit");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("consequence");
        QTest::newRow("LB1, cancelled") << "LB1" << false << "read-only for ever";
        QTest::newRow("SRP1, cancelled") << "SRP1" << false << "until the chip loses power";
        QTest::newRow("SRP0, cancelled") << "SRP0" << false << "holds /WP low";
        QTest::newRow("LB1, confirmed") << "LB1" << true << "read-only for ever";
    }
    void bitsThatStayAskFirst()
    {
        QFETCH(QString, bit);
        QFETCH(bool, yes);
        QFETCH(QString, consequence);
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.flash()->setRealTime(true);
        StatusRegistersDialog dialog(spi::findPart(QStringLiteral("W25Q32")));
        QVERIFY(dialog.readRegisters());
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("bit_") + bit);
        QVERIFY(box != nullptr);
        box->setChecked(true);
        adapter.clearTraffic();
        ModalAnswerer answerer(
            {ModalAnswerer::press(yes ? QMessageBox::Yes : QMessageBox::Cancel)});
        QCOMPARE(dialog.writeRegisters(), yes);
        QCOMPARE(answerer.boxes.size(), 1);
        const QString text = answerer.boxes.first().text;
        QVERIFY2(text.contains(bit + QStringLiteral("=1: ")) && text.contains(consequence),
                 qPrintable(text));
        if (!yes) {
            QCOMPARE(adapter.traffic().size(), 0);
            QCOMPARE(adapter.flash()->status2(), uint8_t(0));
            QCOMPARE(dialog.message(), QStringLiteral("Nothing written."));
            return;
        }
        QCOMPARE(adapter.flash()->status2() & 0x08, 0x08);
        QVERIFY(box->isChecked());
        QVERIFY(!box->isEnabled());
    }

    // With SRP0 set and /WP held low the chip keeps its registers: the dialog names the bit
    // that did not take and shows what the chip holds.
    void bitTheChipRefusesIsNamed()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.flash()->setRealTime(true);
        adapter.flash()->setStatus1(0x80);
        adapter.flash()->setWpLow(true);
        StatusRegistersDialog dialog(spi::findPart(QStringLiteral("W25Q32")));
        QVERIFY(dialog.readRegisters());
        auto *bp0 = child<QCheckBox>(&dialog, "bit_BP0");
        bp0->setChecked(true);
        QVERIFY(!dialog.writeRegisters());
        QVERIFY2(dialog.message().startsWith(QStringLiteral("The chip did not take BP0=1")),
                 qPrintable(dialog.message()));
        QVERIFY(!bp0->isChecked());
        QCOMPARE(dialog.values().at(0), uint8_t(0x80));
    }

    // A volatile write holds until the chip loses power.
    void volatileWriteLastsUntilPowerOff()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.flash()->setRealTime(true);
        StatusRegistersDialog dialog(spi::findPart(QStringLiteral("W25Q32")));
        QVERIFY(dialog.readRegisters());
        auto *volatileBox = child<QCheckBox>(&dialog, "volatileBox");
        QVERIFY(!volatileBox->isHidden());
        volatileBox->setChecked(true);
        child<QCheckBox>(&dialog, "bit_BP1")->setChecked(true);
        QVERIFY(dialog.writeRegisters());
        QCOMPARE(dialog.values().at(0), uint8_t(0x08));
        adapter.flash()->powerCycle();
        QVERIFY(dialog.readRegisters());
        QCOMPARE(dialog.values().at(0), uint8_t(0x00));
    }
};

CHIPQUILL_TEST_MAIN(TestStatusRegisters)
#include "tst_statusregisters.moc"
