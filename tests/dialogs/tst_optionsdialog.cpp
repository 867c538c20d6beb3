#include "app/optionsdialog.h"
#include "modalanswerer.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

class tst_OptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstStartSeedsEveryKey();
    void storedValuesFillControlsAndOkStoresChanges();
    void badStoredValuesAreCorrected_data();
    void badStoredValuesAreCorrected();
    void cancelWritesNothingAndShowReloads();
    void colourPickerChangesOnlyItsSwatch_data();
    void colourPickerChangesOnlyItsSwatch();
    void fontPickerSetsPreviewFont();

private:
    template <typename T> static T *child(const QDialog &dialog, const char *name)
    {
        return TestSupport::child<T>(&dialog, name);
    }
    static QColor swatch(const QDialog &dialog, const char *name)
    {
        return child<QLabel>(dialog, name)->palette().color(QPalette::Window);
    }
    static void clickOk(const QDialog &dialog)
    {
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
};

void tst_OptionsDialog::initTestCase()
{
    // The store lives in a temporary directory of this run, never in the home folder.
    QVERIFY(QSettings().fileName().startsWith(TestSupport::configurationDirectory()));
}

void tst_OptionsDialog::init()
{
    QSettings settings;
    settings.clear();
    settings.sync();
    QVERIFY(settings.allKeys().isEmpty());
}

void tst_OptionsDialog::firstStartSeedsEveryKey()
{
    OptionsDialog dialog(nullptr);
    QVERIFY(!dialog.isVisible());

    QSettings settings;
    const QStringList keys = {"AddressArea",      "AsciiArea",        "Highlighting",
                              "OverwriteMode",    "ReadOnly",         "HighlightingColor",
                              "AddressAreaColor", "SelectionColor",   "WidgetFont",
                              "AddressAreaWidth", "BytesPerLine",     "VerifyAfterWrite",
                              "FastWrite",        "FastBus",          "KeepBackups",
                              "DoubleRead",       "LittleEndianWords"};
    for (const QString &key : keys)
        QVERIFY2(settings.contains(key), qPrintable(key));
    QCOMPARE(settings.allKeys().size(), keys.size());

    QCOMPARE(settings.value("AddressArea").toBool(), true);
    QCOMPARE(settings.value("VerifyAfterWrite").toBool(), true);
    QCOMPARE(settings.value("KeepBackups").toBool(), true);
    QCOMPARE(settings.value("DoubleRead").toBool(), true);
    QCOMPARE(settings.value("FastWrite").toBool(), false);
    QCOMPARE(settings.value("FastBus").toBool(), false);
    QCOMPARE(settings.value("LittleEndianWords").toBool(), false);
    QCOMPARE(settings.value("AsciiArea").toBool(), true);
    QCOMPARE(settings.value("Highlighting").toBool(), true);
    QCOMPARE(settings.value("OverwriteMode").toBool(), true);
    QCOMPARE(settings.value("ReadOnly").toBool(), false);
    QCOMPARE(settings.value("HighlightingColor").value<QColor>(), QColor(0xff, 0xff, 0x99));
    QCOMPARE(settings.value("AddressAreaColor").value<QColor>(),
             dialog.palette().alternateBase().color());
    QCOMPARE(settings.value("SelectionColor").value<QColor>(),
             dialog.palette().highlight().color());
    const QFont font = settings.value("WidgetFont").value<QFont>();
    QCOMPARE(font.family(), QString("Monospace"));
    QCOMPARE(font.pointSize(), 10);
    QVERIFY(!font.italic());
    QCOMPARE(font.weight(), int(QFont::Normal));
    QCOMPARE(settings.value("AddressAreaWidth").toInt(), 4);
    QCOMPARE(settings.value("BytesPerLine").toInt(), 16);

    // Written through to the file before the constructor returns, typed, at the top level.
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("BytesPerLine=16"));
    QVERIFY(text.contains("HighlightingColor=@Variant("));
    QVERIFY(text.contains("WidgetFont=@Variant("));
}

void tst_OptionsDialog::storedValuesFillControlsAndOkStoresChanges()
{
    const QFont storedFont("DejaVu Sans", 14);
    {
        QSettings settings;
        settings.setValue("AddressArea", false);
        settings.setValue("AsciiArea", false);
        settings.setValue("Highlighting", false);
        settings.setValue("OverwriteMode", false);
        settings.setValue("ReadOnly", true);
        settings.setValue("HighlightingColor", QColor(Qt::red));
        settings.setValue("AddressAreaColor", QColor(Qt::green));
        settings.setValue("SelectionColor", QColor(Qt::blue));
        settings.setValue("WidgetFont", storedFont);
        settings.setValue("AddressAreaWidth", 6);
        settings.setValue("BytesPerLine", 8);
    }

    OptionsDialog dialog(nullptr);
    QVERIFY(!child<QCheckBox>(dialog, "cbAddressArea")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "cbAsciiArea")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "cbHighlighting")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "cbOverwriteMode")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "cbReadOnly")->isChecked());
    QCOMPARE(swatch(dialog, "lbHighlightingColor"), QColor(Qt::red));
    QCOMPARE(swatch(dialog, "lbAddressAreaColor"), QColor(Qt::green));
    QCOMPARE(swatch(dialog, "lbSelectionColor"), QColor(Qt::blue));
    QVERIFY(child<QLabel>(dialog, "lbSelectionColor")->autoFillBackground());
    QCOMPARE(child<QLineEdit>(dialog, "leWidgetFont")->font().toString(), storedFont.toString());
    QCOMPARE(child<QSpinBox>(dialog, "sbAddressAreaWidth")->value(), 6);
    QCOMPARE(child<QSpinBox>(dialog, "sbBytesPerLine")->value(), 8);

    dialog.show();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isModal());
    child<QCheckBox>(dialog, "cbAsciiArea")->setChecked(true);
    child<QCheckBox>(dialog, "cbReadOnly")->setChecked(false);
    child<QSpinBox>(dialog, "sbAddressAreaWidth")->setValue(2);
    child<QSpinBox>(dialog, "sbBytesPerLine")->setValue(32);

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    clickOk(dialog);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!dialog.isVisible());

    QSettings settings;
    QCOMPARE(settings.value("AddressArea").toBool(), false);
    QCOMPARE(settings.value("AsciiArea").toBool(), true);
    QCOMPARE(settings.value("ReadOnly").toBool(), false);
    QCOMPARE(settings.value("HighlightingColor").value<QColor>(), QColor(Qt::red));
    QCOMPARE(settings.value("SelectionColor").value<QColor>(), QColor(Qt::blue));
    QCOMPARE(settings.value("WidgetFont").value<QFont>().toString(), storedFont.toString());
    QCOMPARE(settings.value("AddressAreaWidth").toInt(), 2);
    QCOMPARE(settings.value("BytesPerLine").toInt(), 32);
}

void tst_OptionsDialog::badStoredValuesAreCorrected_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("bytes per line 0") << "BytesPerLine" << QVariant(0) << QVariant(1);
    QTest::newRow("bytes per line 48") << "BytesPerLine" << QVariant(48) << QVariant(32);
    QTest::newRow("bytes per line 99 as text") << "BytesPerLine" << QVariant("99") << QVariant(32);
    QTest::newRow("bytes per line negative") << "BytesPerLine" << QVariant(-7) << QVariant(1);
    QTest::newRow("bytes per line not a number")
        << "BytesPerLine" << QVariant("abc") << QVariant(16);
    QTest::newRow("address width 0") << "AddressAreaWidth" << QVariant(0) << QVariant(1);
    QTest::newRow("address width 7") << "AddressAreaWidth" << QVariant(7) << QVariant(6);
    QTest::newRow("address width in range") << "AddressAreaWidth" << QVariant(5) << QVariant(5);
    QTest::newRow("colour name") << "HighlightingColor" << QVariant("#123456")
                                 << QVariant(QColor(0x12, 0x34, 0x56));
    QTest::newRow("colour garbage")
        << "HighlightingColor" << QVariant("no colour") << QVariant(QColor(0xff, 0xff, 0x99));
    QTest::newRow("colour a number")
        << "HighlightingColor" << QVariant(42) << QVariant(QColor(0xff, 0xff, 0x99));
    QTest::newRow("palette colour garbage")
        << "AddressAreaColor" << QVariant("#12")
        << QVariant(QDialog().palette().alternateBase().color());
    QTest::newRow("font as text") << "WidgetFont" << QVariant("Sans Serif,12")
                                  << QVariant(QFont("Sans Serif", 12));
    QTest::newRow("font garbage") << "WidgetFont" << QVariant("a,b,c")
                                  << QVariant(QFont("Monospace", 10));
    QTest::newRow("font empty") << "WidgetFont" << QVariant("") << QVariant(QFont("Monospace", 10));
}

void tst_OptionsDialog::badStoredValuesAreCorrected()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);

    QSettings().setValue(key, stored);
    OptionsDialog dialog(nullptr);

    const QVariant corrected = QSettings().value(key);
    QCOMPARE(corrected.toString(), expected.toString());
    if (expected.userType() == QMetaType::Int) {
        const char *spinBox = key == "BytesPerLine" ? "sbBytesPerLine" : "sbAddressAreaWidth";
        QCOMPARE(child<QSpinBox>(dialog, spinBox)->value(), expected.toInt());
    }
}

void tst_OptionsDialog::cancelWritesNothingAndShowReloads()
{
    OptionsDialog dialog(nullptr);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    auto *readOnly = child<QCheckBox>(dialog, "cbReadOnly");
    auto *bytesPerLine = child<QSpinBox>(dialog, "sbBytesPerLine");

    dialog.show();
    readOnly->setChecked(true);
    bytesPerLine->setValue(8);
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(QSettings().value("ReadOnly").toBool(), false);
    QCOMPARE(QSettings().value("BytesPerLine").toInt(), 16);

    // Showing again, even while shown, starts from the store.
    dialog.show();
    QVERIFY(!readOnly->isChecked());
    QCOMPARE(bytesPerLine->value(), 16);
    bytesPerLine->setValue(3);
    QSettings().setValue("BytesPerLine", 24);
    dialog.show();
    QCOMPARE(bytesPerLine->value(), 24);
}

void tst_OptionsDialog::colourPickerChangesOnlyItsSwatch_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<QString>("key");

    QTest::newRow("highlighting") << "pbHighlightingColor"
                                  << "lbHighlightingColor"
                                  << "HighlightingColor";
    QTest::newRow("address area") << "pbAddressAreaColor"
                                  << "lbAddressAreaColor"
                                  << "AddressAreaColor";
    QTest::newRow("selection") << "pbSelectionColor"
                               << "lbSelectionColor"
                               << "SelectionColor";
}

void tst_OptionsDialog::colourPickerChangesOnlyItsSwatch()
{
    QFETCH(QString, button);
    QFETCH(QString, swatch);
    QFETCH(QString, key);
    const QColor picked(0x20, 0x40, 0x60);
    const QStringList swatches = {"lbHighlightingColor", "lbAddressAreaColor", "lbSelectionColor"};

    OptionsDialog dialog(nullptr);
    dialog.show();
    QMap<QString, QColor> before;
    for (const QString &name : swatches)
        before[name] = tst_OptionsDialog::swatch(dialog, qPrintable(name));

    QColor offered;
    {
        ModalAnswerer answerer({[&](QDialog *d) {
            auto *colourDialog = qobject_cast<QColorDialog *>(d);
            QVERIFY(colourDialog);
            offered = colourDialog->currentColor();
            colourDialog->setCurrentColor(picked);
            colourDialog->accept();
        }});
        child<QPushButton>(dialog, qPrintable(button))->click();
        QCOMPARE(answerer.seen, QStringList{"QColorDialog"});
    }
    QCOMPARE(offered, before[swatch]);
    for (const QString &name : swatches)
        QCOMPARE(tst_OptionsDialog::swatch(dialog, qPrintable(name)),
                 name == swatch ? picked : before[name]);
    QCOMPARE(QSettings().value(key).value<QColor>(), before[swatch]);

    // Cancelling the picker keeps the swatch.
    {
        ModalAnswerer answerer({[](QDialog *d) {
            qobject_cast<QColorDialog *>(d)->setCurrentColor(Qt::black);
            d->reject();
        }});
        child<QPushButton>(dialog, qPrintable(button))->click();
        QCOMPARE(answerer.seen.size(), 1);
    }
    QCOMPARE(tst_OptionsDialog::swatch(dialog, qPrintable(swatch)), picked);

    clickOk(dialog);
    QCOMPARE(QSettings().value(key).value<QColor>(), picked);
}

void tst_OptionsDialog::fontPickerSetsPreviewFont()
{
    OptionsDialog dialog(nullptr);
    dialog.show();
    auto *preview = child<QLineEdit>(dialog, "leWidgetFont");
    const QFont before = preview->font();

    QFont chosen;
    QFont offered;
    {
        ModalAnswerer answerer({[&](QDialog *d) {
            auto *fontDialog = qobject_cast<QFontDialog *>(d);
            QVERIFY(fontDialog);
            offered = fontDialog->currentFont();
            QFont font = fontDialog->currentFont();
            font.setPointSize(17);
            font.setItalic(true);
            fontDialog->setCurrentFont(font);
            fontDialog->accept();
            chosen = fontDialog->selectedFont();
        }});
        child<QPushButton>(dialog, "pbWidgetFont")->click();
        QCOMPARE(answerer.seen, QStringList{"QFontDialog"});
    }
    QCOMPARE(offered.pointSize(), before.pointSize());
    QCOMPARE(chosen.pointSize(), 17);
    QCOMPARE(preview->font(), chosen);

    {
        ModalAnswerer answerer({[](QDialog *d) { d->reject(); }});
        child<QPushButton>(dialog, "pbWidgetFont")->click();
        QCOMPARE(answerer.seen.size(), 1);
    }
    QCOMPARE(preview->font(), chosen);

    clickOk(dialog);
    QCOMPARE(QSettings().value("WidgetFont").value<QFont>().toString(), chosen.toString());
}

CHIPQUILL_TEST_MAIN(tst_OptionsDialog)
#include "tst_optionsdialog.moc"
