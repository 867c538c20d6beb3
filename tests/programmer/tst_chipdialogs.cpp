// The chip selection dialog, the Programmer status dialog and the progress counter, each on
// its own, without a main window.
#include "app/counter.h"
#include "app/eepromsize.h"
#include "app/programmer.h"
#include "programmer/eeprom.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {
const QString adapterPicture = QStringLiteral(":/images/ch341_to_form_150_150.png");
const QString notFoundPicture = QStringLiteral(":/images/not_found.png");

// True when the label shows exactly the picture stored in the resources at path. Both go
// through QPixmap, so they are compared in the same pixel format.
bool showsPicture(const QLabel *label, const QString &path)
{
    const QImage expected = QPixmap(path).toImage();
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    return !expected.isNull() && shown == expected;
}

void clickItem(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    QVERIFY(items.size() == 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(items.first()).center());
}
} // namespace

class TestChipDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void chipListOffersTheTenSelectableChips();
    void buildsWithoutWarnings();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void clickChoosesChipAndKeepsDialogOpen();
    void keyboardMovesDoNotChoose();
    void partSearchListsMatches_data();
    void partSearchListsMatches();
    void okAndCancelOnlyHide_data();
    void okAndCancelOnlyHide();

    void programmerStartsWithAdapterPicture();
    void setImgSwitchesPictureAndBar();
    void setValueIgnoresOutOfRange_data();
    void setValueIgnoresOutOfRange();
    void setTxtReplacesText();

    void counterSignalsOnlyChanges();
};

void TestChipDialogs::initTestCase()
{
    Q_INIT_RESOURCE(qhexedit);
    QVERIFY2(!QImage(adapterPicture).isNull(), "adapter picture missing from resources");
    QVERIFY2(!QImage(notFoundPicture).isNull(), "not-found picture missing from resources");
}

// setupUi connects slots by their names: a method named like on_listWidget_click that matches
// no signal costs a warning at every start.
namespace {
QStringList warnings;
} // namespace

void TestChipDialogs::buildsWithoutWarnings()
{
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings << text;
        });
    {
        EepromSize dialog(nullptr);
    }
    qInstallMessageHandler(previous);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestChipDialogs::chipListOffersTheTenSelectableChips()
{
    EepromSize dialog(nullptr);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QVERIFY(list != nullptr);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(list->count(), selectableChipCount);
    // The clicked text is matched against the table, so the items must be its names.
    for (int row = 0; row < selectableChipCount; ++row)
        QCOMPARE(list->item(row)->text(), QString::fromLatin1(eepromlist[row].name));
    QVERIFY(list->currentItem() == nullptr);
}

void TestChipDialogs::textsFitTheirControls_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("English") << QString();
    QTest::newRow("German") << QStringLiteral("de");
}

void TestChipDialogs::textsFitTheirControls()
{
    QFETCH(QString, locale);
    // Ours for the heading, Qt's own for the OK and Cancel buttons.
    QTranslator ours;
    QTranslator qt;
    if (!locale.isEmpty()) {
        QVERIFY(ours.load(QStringLiteral("qhexedit_") + locale,
                          QStringLiteral(CHIPQUILL_TRANSLATIONS)));
        if (!qt.load(QStringLiteral("qtbase_") + locale,
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's own translation (qttranslations5-l10n) is not installed");
        QCoreApplication::installTranslator(&ours);
        QCoreApplication::installTranslator(&qt);
    }
    EepromSize dialog(nullptr);
    QCoreApplication::removeTranslator(&ours);
    QCoreApplication::removeTranslator(&qt);
    // Shown, so that the button box has placed its buttons.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QList<QWidget *> controls;
    for (const char *name : {"label", "label_2"})
        controls << dialog.findChild<QLabel *>(QLatin1String(name));
    const auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    for (QAbstractButton *button : box->buttons())
        controls << button;
    for (QWidget *control : controls) {
        QVERIFY(control != nullptr);
        const QString text = control->property("text").toString();
        const bool fits =
            control->width() >= control->sizeHint().width() &&
            control->mapTo(&dialog, QPoint(control->width(), 0)).x() <= dialog.width();
        QVERIFY2(fits, qPrintable(QStringLiteral("\"%1\" is %2 px wide, needs %3")
                                      .arg(text)
                                      .arg(control->width())
                                      .arg(control->sizeHint().width())));
    }
}

void TestChipDialogs::clickChoosesChipAndKeepsDialogOpen()
{
    EepromSize dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QSignalSpy chosen(&dialog, SIGNAL(chipTypeChosen(QString)));

    clickItem(list, QStringLiteral("24c16"));
    clickItem(list, QStringLiteral("24c512"));

    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("24c16"));
    QCOMPARE(chosen.at(1).at(0).toString(), QStringLiteral("24c512"));
    QVERIFY(dialog.isVisible());
}

// Typing part of a number lists the matching parts with size and page; a click chooses one.
// The list of ten stays as it is.
void TestChipDialogs::partSearchListsMatches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("first");  // first match's line, "" for none
    QTest::addColumn<QString>("chosen"); // what a click on it chooses
    QTest::addColumn<bool>("flash");     // chosen as the chip type, as Detect does

    QTest::newRow("24LC5") << "24LC5"
                           << "24LC512  64 KiB, page 128  Microchip"
                           << "24LC512" << false;
    QTest::newRow("case ignored") << "at24cm0"
                                  << "AT24CM01  128 KiB, page 256  Microchip"
                                  << "AT24CM01" << false;
    QTest::newRow("the 24c1024") << "24c1024"
                                 << "24c1024  128 KiB, page 32  any maker"
                                 << "24c1024" << false;
    QTest::newRow("small part") << "M24C02"
                                << "M24C02  256 bytes, page 16  ST"
                                << "M24C02" << false;
    QTest::newRow("flash part") << "W25Q64"
                                << "W25Q64  8 MiB, page 256  Winbond"
                                << "W25Q64" << true;
    QTest::newRow("flash part, case ignored") << "is25lp1"
                                              << "IS25LP128  16 MiB, page 256  ISSI"
                                              << "IS25LP128" << true;
    QTest::newRow("nothing") << "xyz"
                             << ""
                             << "" << false;
}

void TestChipDialogs::partSearchListsMatches()
{
    QFETCH(QString, typed);
    QFETCH(QString, first);
    QFETCH(QString, chosen);
    QFETCH(bool, flash);
    EepromSize dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *search = dialog.findChild<QLineEdit *>(QStringLiteral("partSearch"));
    auto *matches = dialog.findChild<QListWidget *>(QStringLiteral("partMatches"));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QVERIFY(search && matches && list);
    QVERIFY(!matches->geometry().intersects(list->geometry()));
    QVERIFY(dialog.rect().contains(matches->geometry()));
    QSignalSpy picked(&dialog, &EepromSize::partChosen);
    QSignalSpy listed(&dialog, SIGNAL(chipTypeChosen(QString)));

    QTest::keyClicks(search, typed);
    if (first.isEmpty()) {
        QCOMPARE(matches->count(), 0);
        return;
    }
    QCOMPARE(matches->item(0)->text(), first);
    for (int i = 0; i < matches->count(); ++i)
        QVERIFY(matches->item(i)->text().contains(typed, Qt::CaseInsensitive));
    clickItem(matches, first);
    QSignalSpy &went = flash ? listed : picked;
    QCOMPARE(went.count(), 1);
    QCOMPARE(went.at(0).at(0).toString(), chosen);
    QCOMPARE((flash ? picked : listed).count(), 0);
    QCOMPARE(list->count(), selectableChipCount);
}

void TestChipDialogs::keyboardMovesDoNotChoose()
{
    EepromSize dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QSignalSpy chosen(&dialog, SIGNAL(chipTypeChosen(QString)));

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_End);

    QVERIFY(list->currentItem() != nullptr);
    QCOMPARE(chosen.count(), 0);
}

void TestChipDialogs::okAndCancelOnlyHide_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("accepts");
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << true;
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << false;
}

void TestChipDialogs::okAndCancelOnlyHide()
{
    QFETCH(int, button);
    QFETCH(bool, accepts);

    QWidget owner;
    EepromSize chips(&owner);
    Programmer status(&owner);
    for (QDialog *dialog : {static_cast<QDialog *>(&chips), static_cast<QDialog *>(&status)}) {
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(box != nullptr);
        QSignalSpy accepted(dialog, &QDialog::accepted);
        QSignalSpy rejected(dialog, &QDialog::rejected);
        dialog->show();
        QVERIFY(dialog->isVisible());

        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);

        QVERIFY(!dialog->isVisible());
        QCOMPARE(accepted.count(), accepts ? 1 : 0);
        QCOMPARE(rejected.count(), accepts ? 0 : 1);
        // Shown again, it is the same dialog, not a fresh one.
        dialog->show();
        QVERIFY(dialog->isVisible());
    }
}

void TestChipDialogs::programmerStartsWithAdapterPicture()
{
    Programmer dialog(nullptr);
    auto *picture = dialog.findChild<QLabel *>(QStringLiteral("label"));
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("label_3"));
    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(picture && text && bar);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("EEPROM model"));
    QVERIFY(showsPicture(picture, adapterPicture));
    QCOMPARE(text->text(), QStringLiteral("Found.."));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->isVisibleTo(&dialog));
}

void TestChipDialogs::setImgSwitchesPictureAndBar()
{
    Programmer dialog(nullptr);
    auto *picture = dialog.findChild<QLabel *>(QStringLiteral("label"));
    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));

    dialog.setImg(false);
    QVERIFY(showsPicture(picture, notFoundPicture));
    QVERIFY(!bar->isVisibleTo(&dialog));

    dialog.setImg(true);
    QVERIFY(showsPicture(picture, adapterPicture));
    QVERIFY(bar->isVisibleTo(&dialog));

    dialog.barNotshowing();
    QVERIFY(!bar->isVisibleTo(&dialog));
    QVERIFY(showsPicture(picture, adapterPicture));
    dialog.barShowing();
    QVERIFY(bar->isVisibleTo(&dialog));
}

void TestChipDialogs::setValueIgnoresOutOfRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("inside") << 57 << 57;
    QTest::newRow("full") << 100 << 100;
    QTest::newRow("below") << -1 << 33;
    QTest::newRow("above") << 101 << 33;
}

void TestChipDialogs::setValueIgnoresOutOfRange()
{
    QFETCH(int, value);
    QFETCH(int, shown);
    Programmer dialog(nullptr);
    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    dialog.setValue(33);
    dialog.setValue(value);
    QCOMPARE(bar->value(), shown);
}

void TestChipDialogs::setTxtReplacesText()
{
    Programmer dialog(nullptr);
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("label_3"));
    dialog.setTxt(QStringLiteral("first\n"));
    dialog.setTxt(QStringLiteral("first\nsecond\n"));
    QCOMPARE(text->text(), QStringLiteral("first\nsecond\n"));
    dialog.setTxt(QString());
    QCOMPARE(text->text(), QString());
}

void TestChipDialogs::counterSignalsOnlyChanges()
{
    Counter counter;
    QSignalSpy changed(&counter, &Counter::valueChanged);

    counter.setValue(5);
    counter.setValue(5);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(counter.value(), 5);

    // A run that ends at 100 and a next run that starts at 0: both are changes.
    counter.setValue(100);
    counter.setValue(0);
    counter.setValue(0);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(1).at(0).toInt(), 100);
    QCOMPARE(changed.at(2).at(0).toInt(), 0);
    QCOMPARE(counter.value(), 0);
}

QTEST_MAIN(TestChipDialogs)
#include "tst_chipdialogs.moc"
