// Go to Address: what the text means (hex, 0x, h, # decimal, steps from the cursor) and the
// dialog that moves the cursor only to a byte of the document.
#include "testsupport.h"

#include "app/gotoaddress.h"
#include "app/gotodialog.h"
#include "app/mainwindow.h"
#include "qhexedit.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

using GoToAddress::Error;
Q_DECLARE_METATYPE(GoToAddress::Error)

class TestGoToAddress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CHIPQUILL_INIT_APP_RESOURCES(); }
    void parse_data();
    void parse();
    void dialogMovesOnlyToAByte();
    void ctrlGOpensTheDialog();
};

void TestGoToAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Error>("error");
    QTest::addColumn<qint64>("address");

    // A document of 0x1000 bytes with the cursor on 0x100.
    QTest::newRow("plain hex") << "1f0" << Error::None << qint64(0x1f0);
    QTest::newRow("plain hex upper case") << "1F0" << Error::None << qint64(0x1f0);
    QTest::newRow("0x") << "0x1F0" << Error::None << qint64(0x1f0);
    QTest::newRow("0X") << "0X1f0" << Error::None << qint64(0x1f0);
    QTest::newRow("h suffix") << "1F0h" << Error::None << qint64(0x1f0);
    QTest::newRow("H suffix") << "1f0H" << Error::None << qint64(0x1f0);
    QTest::newRow("decimal") << "#496" << Error::None << qint64(496);
    QTest::newRow("digits only look decimal, are hex") << "100" << Error::None << qint64(0x100);
    QTest::newRow("spaces around") << "  0x20 " << Error::None << qint64(0x20);
    QTest::newRow("zero") << "0" << Error::None << qint64(0);
    QTest::newRow("last byte") << "fff" << Error::None << qint64(0xfff);
    QTest::newRow("forward hex") << "+10" << Error::None << qint64(0x110);
    QTest::newRow("back 0x") << "-0x100" << Error::None << qint64(0);
    QTest::newRow("forward decimal") << "+#16" << Error::None << qint64(0x110);
    QTest::newRow("space after sign") << "- 1" << Error::None << qint64(0xff);

    QTest::newRow("empty") << "" << Error::Empty << qint64(-1);
    QTest::newRow("blank") << "   " << Error::Empty << qint64(-1);
    QTest::newRow("not hex") << "1g0" << Error::NotANumber << qint64(-1);
    QTest::newRow("bare 0x") << "0x" << Error::NotANumber << qint64(-1);
    QTest::newRow("bare h") << "h" << Error::NotANumber << qint64(-1);
    QTest::newRow("bare #") << "#" << Error::NotANumber << qint64(-1);
    QTest::newRow("hex digits after #") << "#1f" << Error::NotANumber << qint64(-1);
    QTest::newRow("0x and h") << "0x1fh" << Error::NotANumber << qint64(-1);
    QTest::newRow("sign alone") << "+" << Error::NotANumber << qint64(-1);
    QTest::newRow("two signs") << "+-1" << Error::NotANumber << qint64(-1);
    QTest::newRow("inner space") << "1 0" << Error::NotANumber << qint64(-1);
    QTest::newRow("64-bit overflow") << "0x10000000000000000" << Error::TooLarge << qint64(-1);
    QTest::newRow("decimal overflow") << "#99999999999999999999" << Error::TooLarge << qint64(-1);
    QTest::newRow("one past the end") << "1000" << Error::PastEnd << qint64(0x1000);
    QTest::newRow("step past the end") << "+#3840" << Error::PastEnd << qint64(0x1000);
    QTest::newRow("step before the start") << "-101" << Error::BeforeStart << qint64(-1);
}

void TestGoToAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(Error, error);
    QFETCH(qint64, address);
    const GoToAddress::Target target = GoToAddress::parse(text, 0x100, 0x1000);
    QCOMPARE(target.error, error);
    QCOMPARE(target.address, address);
    // Nowhere to go in an empty document, whatever the text (text errors come first).
    const Error empty = GoToAddress::parse(text, 0, 0).error;
    QCOMPARE(empty, error == Error::None || error == Error::PastEnd || error == Error::BeforeStart
                        ? Error::EmptyDocument
                        : error);
}

void TestGoToAddress::dialogMovesOnlyToAByte()
{
    QHexEdit editor;
    editor.resize(600, 200);
    editor.setData(QByteArray(0x10000, 'x'));
    editor.setCursorPosition(0x100 * 2);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    GoToDialog dialog(&editor);
    dialog.present();
    auto *input = TestSupport::child<QLineEdit>(&dialog, "leAddress");
    auto *message = TestSupport::child<QLabel>(&dialog, "lbMessage");
    auto *go = TestSupport::child<QPushButton>(&dialog, "pbGo");

    struct Refused
    {
        const char *text;
        const char *says;
    };
    const Refused refused[] = {
        {"", "Type an address first."},
        {"xyz", "Not an address"},
        {"10000", "0x10000 is past the end of the document: the last address is 0xffff."},
        {"-0x101", "That is before the start of the document: the cursor is at 0x100."},
        {"0x1ffffffffffffffffff", "too large"},
    };
    for (const Refused &r : refused) {
        input->setText(QLatin1String(r.text));
        go->click();
        QVERIFY2(dialog.isVisible(), r.text);
        QVERIFY2(message->text().contains(QLatin1String(r.says)), qPrintable(message->text()));
        QCOMPARE(editor.cursorPosition(), qint64(0x100 * 2));
    }

    // The line is scrolled into view: far below the first screen.
    input->setText(QStringLiteral("#40000"));
    QCOMPARE(message->text(), QStringLiteral("Goes to 0x9c40 (40000)."));
    go->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(editor.cursorPosition(), qint64(40000 * 2));
    QCOMPARE(editor.selectionBegin(), editor.selectionEnd());
    const int lineHeight = QFontMetrics(editor.font()).height();
    const qint64 top = editor.verticalScrollBar()->value();
    const qint64 line = 40000 / editor.bytesPerLine();
    QVERIFY2(line >= top && line < top + editor.viewport()->height() / lineHeight,
             qPrintable(QString::number(top)));

    // A step back from there.
    dialog.present();
    QCOMPARE(input->selectedText(), QStringLiteral("#40000"));
    input->setText(QStringLiteral("-40"));
    go->click();
    QCOMPARE(editor.cursorPosition(), qint64((40000 - 0x40) * 2));
}

void TestGoToAddress::ctrlGOpensTheDialog()
{
    TestSupport::clearSettings();
    QPointer<MainWindow> window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->editor()->setFocus();
    QTest::keyClick(window->editor(), Qt::Key_G, Qt::ControlModifier);
    auto *dialog = window->findChild<GoToDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    // Find Next keeps its other keys, without the one taken.
    auto *findNext = TestSupport::child<QAction>(window, "findNextAct");
    QVERIFY(!findNext->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_G)));
    QVERIFY(findNext->shortcuts().contains(QKeySequence(Qt::Key_F3)));
    dialog->reject();
    delete window;
}

CHIPQUILL_TEST_MAIN(TestGoToAddress)
#include "tst_gotoaddress.moc"
