// The main window's chip slots: chip choice with and without an opened file, the Select
// dialog reaching the window, and the progress relay to the Programmer dialog.
#include "app/counter.h"
#include "app/eepromsize.h"
#include "app/mainwindow.h"
#include "app/programmer.h"
#include "hexedit/qhexedit.h"
#include "modalanswerer.h"
#include "testsupport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
QString labelText(const MainWindow &window, const char *name)
{
    const auto *label = window.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QByteArray erased(int size)
{
    return QByteArray(size, char(0xFF));
}

// Loading a file shows a message box; close it so the load can return.
void loadFileAnsweringBoxes(MainWindow &window, const QString &path)
{
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    closer.start(10);
    window.loadFile(path);
}

// Leaves an edit in the editor's history, so a reset can be told from no change.
void editFirstByte(QHexEdit *editor)
{
    editor->replace(0, 1, QByteArray(1, char(0x5A)));
    QVERIFY(editor->isModified());
}
} // namespace

class TestChipWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void choiceWithoutFileShowsErasedChip_data();
    void choiceWithoutFileShowsErasedChip();
    void sameChoiceKeepsEditor_data();
    void sameChoiceKeepsEditor();
    void choiceKeepsOpenedFileInEditor();
    void choiceAfterFileVanishedErasesAgain();
    void selectDialogClickChoosesChip();
    void counterLeavesProgressBarAlone();

private:
    QTemporaryDir m_dir;
};

void TestChipWindow::initTestCase()
{
    CHIPQUILL_INIT_APP_RESOURCES();
    QVERIFY(m_dir.isValid());
}

void TestChipWindow::choiceWithoutFileShowsErasedChip_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("size");

    QTest::newRow("largest offered") << "24c512" << 65536;
    QTest::newRow("smallest") << "24c01" << 128;
    QTest::newRow("in table, not offered") << "24c1024" << 0;
    QTest::newRow("empty name") << "" << 0;
}

void TestChipWindow::choiceWithoutFileShowsErasedChip()
{
    QFETCH(QString, chip);
    QFETCH(int, size);

    MainWindow window;
    QHexEdit *editor = window.editor();
    window.setChipType(QStringLiteral("24c02"));
    editFirstByte(editor);
    editor->setCursorPosition(20);

    // The edit is given up on purpose; keeping it is the question's business.
    ModalAnswerer discard({}, ModalAnswerer::press(QMessageBox::Discard));
    window.setChipType(chip);
    QCOMPARE(discard.boxes.size(), 1);

    QCOMPARE(labelText(window, "lbChipType"), chip);
    QCOMPARE(chipname, chip);
    QCOMPARE(chipsize, uint32_t(size));
    QCOMPARE(labelText(window, "lbSize"), QString::number(size));
    QCOMPARE(buf, erased(size));
    QCOMPARE(editor->data(), erased(size));
    QCOMPARE(editor->cursorPosition(), 0);
    QVERIFY(!editor->isModified());
    editor->undo();
    QCOMPARE(editor->data(), erased(size));
}

// Choosing the type already chosen leaves a freshly read or edited image and its history
// alone; only a different type erases.
void TestChipWindow::sameChoiceKeepsEditor_data()
{
    QTest::addColumn<QString>("again");
    QTest::addColumn<bool>("kept");

    QTest::newRow("same chip") << "24c02" << true;
    QTest::newRow("another chip") << "24c04" << false;
}

void TestChipWindow::sameChoiceKeepsEditor()
{
    QFETCH(QString, again);
    QFETCH(bool, kept);

    MainWindow window;
    QHexEdit *editor = window.editor();
    window.setChipType(QStringLiteral("24c01"));
    window.setChipType(QStringLiteral("24c02"));
    const QByteArray image(256, char(0x3C));
    editor->setData(image);
    editFirstByte(editor);
    const QByteArray edited = editor->data();

    ModalAnswerer discard({}, ModalAnswerer::press(QMessageBox::Discard));
    window.setChipType(again);
    QCOMPARE(discard.boxes.size(), kept ? 0 : 1);

    QCOMPARE(labelText(window, "lbChipType"), again);
    if (kept) {
        QCOMPARE(editor->data(), edited);
        QVERIFY(editor->isModified());
        editor->undo();
        QCOMPARE(editor->data(), image);
    } else {
        QCOMPARE(editor->data(), erased(512));
        QVERIFY(!editor->isModified());
    }
}

void TestChipWindow::choiceKeepsOpenedFileInEditor()
{
    // 300 bytes match no chip, so loading leaves the chip type alone.
    QByteArray image(300, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    const QString path = m_dir.filePath(QStringLiteral("odd.bin"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(image);
    out.close();

    MainWindow window;
    loadFileAnsweringBoxes(window, path);
    QCOMPARE(window.editor()->data(), image);

    window.setChipType(QStringLiteral("24c02"));

    QCOMPARE(labelText(window, "lbChipType"), QStringLiteral("24c02"));
    QCOMPARE(chipname, QStringLiteral("24c02"));
    QCOMPARE(chipsize, 256u);
    QCOMPARE(labelText(window, "lbSize"), QStringLiteral("256"));
    QCOMPARE(buf.size(), 256);
    QCOMPARE(window.editor()->data(), image);
}

void TestChipWindow::choiceAfterFileVanishedErasesAgain()
{
    const QString path = m_dir.filePath(QStringLiteral("gone.bin"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(256, 'x'));
    out.close();

    MainWindow window;
    loadFileAnsweringBoxes(window, path);
    QVERIFY(QFile::remove(path));

    window.setChipType(QStringLiteral("24c04"));

    QCOMPARE(window.editor()->data(), erased(512));
    QCOMPARE(buf, erased(512));
}

void TestChipWindow::selectDialogClickChoosesChip()
{
    MainWindow window;
    window.setChipType(QStringLiteral("24c02"));
    window.selectActBt();
    auto *dialog = window.findChild<EepromSize *>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget"));
    const QListWidgetItem *item =
        list->findItems(QStringLiteral("24c08"), Qt::MatchExactly).first();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(item).center());

    // The click alone makes the choice; Cancel afterwards does not undo it.
    QCOMPARE(labelText(window, "lbChipType"), QStringLiteral("24c08"));
    QCOMPARE(chipsize, 1024u);
    QCOMPARE(window.editor()->data(), erased(1024));
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(labelText(window, "lbChipType"), QStringLiteral("24c08"));
    QCOMPARE(chipsize, 1024u);
}

// The bar has one source, the chip actions' progress; the counter a is only a copy of it and
// moves nothing.
void TestChipWindow::counterLeavesProgressBarAlone()
{
    MainWindow window;
    auto *status = window.findChild<Programmer *>();
    auto *bar = status->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(bar != nullptr);

    status->beginStep(QStringLiteral("Reading"));
    status->setProgress(50, 200);
    QCOMPARE(bar->value(), 25);
    for (int value : {42, 100, 0}) {
        a.setValue(value);
        QCOMPARE(bar->value(), 25);
    }
}

CHIPQUILL_TEST_MAIN(TestChipWindow)
#include "tst_chipwindow.moc"
