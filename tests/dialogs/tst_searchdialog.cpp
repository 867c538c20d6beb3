#include "app/searchdialog.h"
#include "modalanswerer.h"
#include "qhexedit.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Item indexes of the format combo boxes
constexpr int Hex = 0;
constexpr int Utf8 = 1;
const QString countBox = QStringLiteral("QHexEdit|%1 occurrences replaced.");
const QString question = QStringLiteral("QHexEdit|Replace occurrence?");

} // namespace

class tst_SearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void patternDecoding_data();
    void patternDecoding();
    void findForwardsNeverOverlaps();
    void findBackwards();
    void replaceFindsNextFromCursorAndKeepsCursor();
    void replaceWithPromptAnsweredNoMovesOn();
    void replaceAll_data();
    void replaceAll();
    void replaceAllWithPrompt_data();
    void replaceAllWithPrompt();
    void textWithoutHexDigitsDoesNothing();
    void returnAndF3FindAndCloseHides();

private:
    template <typename T> T *child(const char *name)
    {
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    void setFind(int format, const QString &text)
    {
        child<QComboBox>("cbFindFormat")->setCurrentIndex(format);
        child<QComboBox>("cbFind")->setEditText(text);
    }
    void setReplace(int format, const QString &text)
    {
        child<QComboBox>("cbReplaceFormat")->setCurrentIndex(format);
        child<QComboBox>("cbReplace")->setEditText(text);
    }
    void click(const char *button) { child<QPushButton>(button)->click(); }
    qint64 cursorByte() const { return editor->cursorPosition() / 2; }

    QHexEdit *editor = nullptr;
    SearchDialog *dialog = nullptr;
};

void tst_SearchDialog::init()
{
    editor = new QHexEdit;
    editor->setOverwriteMode(true);
    dialog = new SearchDialog(editor, nullptr);
}

void tst_SearchDialog::cleanup()
{
    delete dialog;
    delete editor;
}

void tst_SearchDialog::patternDecoding_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("hex with spaces") << Hex << "de ad be ef" << QByteArray::fromHex("deadbeef");
    QTest::newRow("hex upper case") << Hex << "DEADBEEF" << QByteArray::fromHex("deadbeef");
    QTest::newRow("hex one digit") << Hex << "4" << QByteArray("\x04", 1);
    QTest::newRow("hex odd digits pair from the end") << Hex << "123" << QByteArray("\x01\x23", 2);
    QTest::newRow("hex with stray characters") << Hex << "0g1-2" << QByteArray("\x00\x12", 2);
    QTest::newRow("hex without digits") << Hex << "xyz!" << QByteArray();
    QTest::newRow("hex empty") << Hex << "" << QByteArray();
    QTest::newRow("utf8 ascii") << Utf8 << "AB c" << QByteArray("AB c");
    QTest::newRow("utf8 e acute") << Utf8 << QString(QChar(0xe9)) << QByteArray("\xc3\xa9");
    QTest::newRow("utf8 Hex digits stay text") << Utf8 << "41" << QByteArray("41");
    QTest::newRow("utf8 empty") << Utf8 << "" << QByteArray();
}

void tst_SearchDialog::patternDecoding()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    // The pattern sits behind filler that none of the patterns contains.
    const QByteArray filler(3, '\x5a');
    editor->setData(filler + bytes + filler);
    editor->setCursorPosition(2);
    setFind(format, text);

    const qint64 idx = dialog->findNext();
    if (bytes.isEmpty()) {
        QCOMPARE(idx, qint64(-1));
        QCOMPARE(editor->cursorPosition(), qint64(2));
        QVERIFY(editor->selectedData().isEmpty());
    } else {
        QCOMPARE(idx, qint64(filler.size()));
        QCOMPARE(editor->selectedData(), bytes);
    }
}

void tst_SearchDialog::findForwardsNeverOverlaps()
{
    editor->setData(QByteArray::fromHex("41414141"));
    setFind(Hex, "4141");

    QCOMPARE(dialog->findNext(), qint64(0));
    QCOMPARE(editor->selectionBegin(), qint64(0));
    QCOMPARE(editor->selectionEnd(), qint64(2));
    click("pbFind");
    QCOMPARE(editor->selectionBegin(), qint64(2));
    QCOMPARE(editor->selectionEnd(), qint64(4));
    const qint64 cursor = editor->cursorPosition();
    QCOMPARE(dialog->findNext(), qint64(-1));
    QCOMPARE(editor->selectionBegin(), qint64(2));
    QCOMPARE(editor->selectionEnd(), qint64(4));
    QCOMPARE(editor->cursorPosition(), cursor);
}

void tst_SearchDialog::findBackwards()
{
    editor->setData(QByteArray::fromHex("00aa00aa00aa00"));
    editor->setCursorPosition(2 * 6);
    setFind(Hex, "aa");
    child<QCheckBox>("cbBackwards")->setChecked(true);

    QCOMPARE(dialog->findNext(), qint64(5));
    QCOMPARE(dialog->findNext(), qint64(3));
    QCOMPARE(editor->selectedData(), QByteArray("\xaa"));
    QCOMPARE(dialog->findNext(), qint64(1));
    QCOMPARE(dialog->findNext(), qint64(-1));
    QCOMPARE(editor->selectionBegin(), qint64(1));
}

void tst_SearchDialog::replaceFindsNextFromCursorAndKeepsCursor()
{
    editor->setData(QByteArray::fromHex("aa00aa00aa"));
    editor->setCursorPosition(2 * 1);
    editor->setReadOnly(true); // replacing works regardless
    setFind(Hex, "aa");
    setReplace(Hex, "bbcc");

    click("pbReplace");
    QCOMPARE(editor->data(), QByteArray::fromHex("aa00bbcc00aa"));
    QCOMPARE(cursorByte(), qint64(3));

    // Shorter than the match: the data shrinks.
    setReplace(Utf8, "");
    click("pbReplace");
    QCOMPARE(editor->data(), QByteArray::fromHex("aa00bbcc00"));
    QVERIFY(editor->isModified());
}

void tst_SearchDialog::replaceWithPromptAnsweredNoMovesOn()
{
    editor->setData(QByteArray::fromHex("aa00aa"));
    setFind(Hex, "aa");
    setReplace(Hex, "bb");
    child<QCheckBox>("cbPrompt")->setChecked(true);

    QByteArray selectedWhileAsked;
    qint64 selectionWhileAsked = -1;
    {
        ModalAnswerer answerer({[&](QDialog *box) {
            selectedWhileAsked = editor->selectedData();
            selectionWhileAsked = editor->selectionBegin();
            ModalAnswerer::press(QMessageBox::No)(box);
        }});
        click("pbReplace");
        QCOMPARE(answerer.seen, QStringList{question});
    }
    QCOMPARE(selectedWhileAsked, QByteArray("\xaa"));
    QCOMPARE(selectionWhileAsked, qint64(0));
    QCOMPARE(editor->data(), QByteArray::fromHex("aa00aa"));
    QCOMPARE(editor->selectionBegin(), qint64(0));
    QCOMPARE(editor->selectionEnd(), qint64(1));

    {
        ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Yes)});
        click("pbReplace");
        QCOMPARE(answerer.seen, QStringList{question});
    }
    QCOMPARE(editor->data(), QByteArray::fromHex("aa00bb"));
}

void tst_SearchDialog::replaceAll_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("findFormat");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("replaceFormat");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<qint64>("startByte");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("count");

    const auto h = [](const char *digits) { return QByteArray::fromHex(digits); };
    QTest::newRow("same length") << h("aa00aa11aa") << Hex << "AA" << Hex << "BB" << false << true
                                 << qint64(0) << h("bb00bb11bb") << 3;
    QTest::newRow("from the cursor on") << h("aa00aa11aa") << Hex << "aa" << Hex << "bb" << false
                                        << true << qint64(1) << h("aa00bb11bb") << 2;
    QTest::newRow("no match") << h("0011") << Hex << "aa" << Hex << "bb" << false << true
                              << qint64(0) << h("0011") << 0;
    QTest::newRow("longer, holds the pattern")
        << h("aa00aa") << Hex << "aa" << Hex << "aaaa" << false << false << qint64(0)
        << h("aaaa00aaaa") << 2;
    QTest::newRow("pattern behind itself") << h("aaaa") << Hex << "aa" << Hex << "00aa" << false
                                           << true << qint64(0) << h("00aa00aa") << 2;
    QTest::newRow("pattern written twice") << h("aabb") << Hex << "aabb" << Hex << "aabbaabb"
                                           << false << false << qint64(0) << h("aabbaabb") << 1;
    QTest::newRow("itself at the end, overwrite")
        << h("00aa") << Hex << "aa" << Hex << "aa" << false << true << qint64(0) << h("00aa") << 1;
    QTest::newRow("longer at the end, overwrite") << h("00aa") << Hex << "aa" << Hex << "aaaa"
                                                  << false << true << qint64(0) << h("00aaaa") << 1;
    QTest::newRow("delete adjacent")
        << h("aaaaaa01") << Hex << "aa" << Hex << "" << false << true << qint64(0) << h("01") << 3;
    QTest::newRow("shorter") << h("aabbaabb") << Hex << "aabb" << Hex << "cc" << false << false
                             << qint64(0) << h("cccc") << 2;
    QTest::newRow("text") << QByteArray("foo bar foo") << Utf8 << "foo" << Utf8 << "baz" << false
                          << true << qint64(0) << QByteArray("baz bar baz") << 2;
    QTest::newRow("backwards") << h("aa00aa00") << Hex << "aa" << Hex << "bb" << true << true
                               << qint64(3) << h("bb00bb00") << 2;
    QTest::newRow("backwards, longer") << h("00aa00aa") << Hex << "aa" << Hex << "aaaa" << true
                                       << false << qint64(4) << h("00aaaa00aaaa") << 2;
    QTest::newRow("backwards, adjacent") << h("aaaaaaaa") << Hex << "aaaa" << Hex << "bb" << true
                                         << false << qint64(4) << h("bbbb") << 2;
    QTest::newRow("backwards, before cursor only")
        << h("aa00aa00") << Hex << "aa" << Hex << "bb" << true << true << qint64(1) << h("bb00aa00")
        << 1;
}

void tst_SearchDialog::replaceAll()
{
    QFETCH(QByteArray, data);
    QFETCH(int, findFormat);
    QFETCH(QString, find);
    QFETCH(int, replaceFormat);
    QFETCH(QString, replace);
    QFETCH(bool, backwards);
    QFETCH(bool, overwrite);
    QFETCH(qint64, startByte);
    QFETCH(QByteArray, expected);
    QFETCH(int, count);

    editor->setData(data);
    editor->setOverwriteMode(overwrite);
    editor->setCursorPosition(2 * startByte);
    setFind(findFormat, find);
    setReplace(replaceFormat, replace);
    child<QCheckBox>("cbBackwards")->setChecked(backwards);

    ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Ok)});
    click("pbReplaceAll");
    QCOMPARE(editor->data(), expected);
    QCOMPARE(answerer.seen, count ? QStringList{countBox.arg(count)} : QStringList());
}

void tst_SearchDialog::replaceAllWithPrompt_data()
{
    QTest::addColumn<QString>("answers"); // Yes, No, Cancel or Escape for each question
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("count");

    QTest::newRow("no, yes, cancel") << "NYC" << QByteArray::fromHex("aa00bb00aa00aa") << 3 << 1;
    QTest::newRow("all no") << "NNNN" << QByteArray::fromHex("aa00aa00aa00aa") << 4 << 0;
    QTest::newRow("all yes") << "YYYY" << QByteArray::fromHex("bb00bb00bb00bb") << 4 << 4;
    QTest::newRow("cancel at once") << "C" << QByteArray::fromHex("aa00aa00aa00aa") << 1 << 0;
    QTest::newRow("escape cancels") << "YE" << QByteArray::fromHex("bb00aa00aa00aa") << 2 << 1;
}

void tst_SearchDialog::replaceAllWithPrompt()
{
    QFETCH(QString, answers);
    QFETCH(QByteArray, expected);
    QFETCH(int, questions);
    QFETCH(int, count);

    editor->setData(QByteArray::fromHex("aa00aa00aa00aa"));
    editor->setReadOnly(true);
    setFind(Hex, "aa");
    setReplace(Hex, "bb");
    child<QCheckBox>("cbPrompt")->setChecked(true);

    const QMap<QChar, ModalAnswerer::Answer> reply = {
        {'Y', ModalAnswerer::press(QMessageBox::Yes)},
        {'N', ModalAnswerer::press(QMessageBox::No)},
        {'C', ModalAnswerer::press(QMessageBox::Cancel)},
        {'E', ModalAnswerer::escape()}};
    QList<ModalAnswerer::Answer> script;
    for (const QChar answer : answers)
        script << reply[answer];
    script << ModalAnswerer::press(QMessageBox::Ok);

    ModalAnswerer answerer(script);
    click("pbReplaceAll");

    QStringList seen;
    for (int i = 0; i < questions; ++i)
        seen << question;
    if (count)
        seen << countBox.arg(count);
    QCOMPARE(answerer.seen, seen);
    QCOMPARE(editor->data(), expected);
}

void tst_SearchDialog::textWithoutHexDigitsDoesNothing()
{
    const QByteArray data = QByteArray::fromHex("00aa00");
    editor->setData(data);
    editor->setCursorPosition(2);
    setFind(Hex, "no Hex here");
    setReplace(Hex, "bb");
    child<QCheckBox>("cbPrompt")->setChecked(true);

    ModalAnswerer answerer({});
    QCOMPARE(dialog->findNext(), qint64(-1));
    click("pbFind");
    click("pbReplace");
    click("pbReplaceAll");
    QCOMPARE(answerer.seen, QStringList());
    QCOMPARE(editor->data(), data);
    QCOMPARE(editor->cursorPosition(), qint64(2));
    QVERIFY(!editor->isModified());
}

void tst_SearchDialog::returnAndF3FindAndCloseHides()
{
    editor->setData(QByteArray::fromHex("00aa00aa"));
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QVERIFY(!dialog->isModal());

    auto *findText = child<QComboBox>("cbFind");
    findText->setFocus();
    QTest::keyClicks(findText->lineEdit(), "aa");
    QTest::keyClick(findText->lineEdit(), Qt::Key_Return);
    QCOMPARE(editor->selectionBegin(), qint64(1));

    // Through the shortcut map; a button's shortcut clicks it with a short animation.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_F3);
    QTRY_COMPARE(editor->selectionBegin(), qint64(3));

    click("pbCancel");
    QVERIFY(!dialog->isVisible());
}

CHIPQUILL_TEST_MAIN(tst_SearchDialog)
#include "tst_searchdialog.moc"
