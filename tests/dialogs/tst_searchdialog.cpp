#include "app/searchdialog.h"
#include "hexdocument.h"
#include "modalanswerer.h"
#include "qhexedit.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Item indexes of the format combo boxes
constexpr int Hex = 0;
constexpr int Utf8 = 1;
const QString countBox = QStringLiteral("QHexEdit|%1 occurrences replaced.");
const QString question = QStringLiteral("QHexEdit|Replace occurrence?");

// What Find, Replace and Replace All do, written as plainly as possible over a byte array:
// the cursor in nibbles as the editor keeps it, the selection, and the boxes shown.
struct Reference
{
    QByteArray data;
    QByteArray find;
    QByteArray replacement;
    bool backwards = false;
    bool overwrite = true;
    bool prompt = false;
    QString answers; // Y, N, C or E (Escape) for each question in turn; Yes when used up
    int answered = 0;

    qint64 cursor = 0;
    qint64 selBegin = 0;
    qint64 selEnd = 0;
    // Forwards, the next search starts behind what the dialog last found or put in place,
    // as long as the cursor is still where the dialog left it.
    qint64 resumeAt = -1;
    qint64 resumeCursor = -1;
    QStringList seen;

    qint64 size() const { return data.size(); }
    qint64 lastNibble() const { return size() == 0 ? 0 : overwrite ? size() * 2 - 1 : size() * 2; }
    bool matchesAt(qint64 i) const { return data.mid(int(i), find.size()) == find; }

    qint64 findFrom(qint64 from)
    {
        const qint64 len = find.size();
        if (!backwards) {
            for (qint64 i = std::max<qint64>(from, 0); i + len <= size(); ++i) {
                if (matchesAt(i)) {
                    cursor = std::min(2 * (i + len), lastNibble());
                    selBegin = i;
                    selEnd = i + len;
                    resumeAt = i + len;
                    resumeCursor = cursor;
                    return i;
                }
            }
            return -1;
        }
        for (qint64 i = std::min(from, size()) - len; i >= 0; --i) {
            if (matchesAt(i)) {
                cursor = i > 0 ? 2 * i - 1 : 0;
                selBegin = i;
                selEnd = i + len;
                resumeAt = -1;
                return i;
            }
        }
        return -1;
    }
    qint64 findNext()
    {
        if (find.isEmpty())
            return -1;
        if (backwards)
            return findFrom((cursor + 1) / 2);
        return findFrom(resumeAt >= 0 && cursor == resumeCursor ? resumeAt : cursor / 2);
    }
    QChar ask()
    {
        if (!prompt)
            return 'Y';
        seen << question;
        const QChar answer = answered < answers.size() ? answers.at(answered) : QChar('Y');
        ++answered;
        return answer == 'E' ? QChar('C') : answer;
    }
    void replaceAt(qint64 idx)
    {
        data.replace(int(idx), find.size(), replacement);
        cursor = std::min(cursor, lastNibble());
        if (selEnd > size()) {
            selBegin = std::min(selBegin, size());
            selEnd = size();
        }
        resumeAt = -1;
    }
    // Behind the new bytes forwards, before them backwards; nothing stays selected.
    void placeAfter(qint64 idx)
    {
        selBegin = selEnd = 0;
        if (backwards)
            return;
        cursor = std::min(2 * (idx + replacement.size()), lastNibble());
        resumeAt = idx + replacement.size();
        resumeCursor = cursor;
    }
    void replaceOnce()
    {
        const qint64 idx = findNext();
        if (idx >= 0 && ask() == 'Y') {
            replaceAt(idx);
            placeAfter(idx);
        }
    }
    void replaceAll()
    {
        int count = 0;
        qint64 lastReplaced = -1;
        for (qint64 idx = findNext(); idx >= 0;) {
            const QChar answer = ask();
            lastReplaced = answer == 'Y' ? idx : -1;
            if (answer == 'C')
                break;
            if (answer == 'Y') {
                replaceAt(idx);
                ++count;
            }
            idx = findFrom(backwards ? idx : idx + (answer == 'Y' ? replacement : find).size());
        }
        if (lastReplaced >= 0)
            placeAfter(lastReplaced);
        if (count > 0)
            seen << countBox.arg(count);
    }
};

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
    void replaceFindsNextFromCursorAndGoesOnBehindIt();
    void replaceWithPromptAnsweredNoMovesOn();
    void replaceAll_data();
    void replaceAll();
    void replaceAllWithPrompt_data();
    void replaceAllWithPrompt();
    void replaceAllShowsItsOutcomeOnce();
    void replaceAllAtOnceEqualsOneByOne_data();
    void replaceAllAtOnceEqualsOneByOne();
    void matchesReference_data();
    void matchesReference();
    void textWithoutHexDigitsDoesNothing();
    void returnAndF3FindAndCloseHides();
    void presentingAnOpenDialogFocusesTheFindText();

private:
    template <typename T> T *child(const char *name) { return TestSupport::child<T>(dialog, name); }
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

void tst_SearchDialog::replaceFindsNextFromCursorAndGoesOnBehindIt()
{
    editor->setData(QByteArray::fromHex("aa00aa00aa"));
    editor->setCursorPosition(2 * 1);
    editor->setReadOnly(true); // replacing works regardless
    setFind(Hex, "aa");
    setReplace(Hex, "bbcc");

    click("pbReplace");
    QCOMPARE(editor->data(), QByteArray::fromHex("aa00bbcc00aa"));
    QCOMPARE(cursorByte(), qint64(4));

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

void tst_SearchDialog::replaceAllShowsItsOutcomeOnce()
{
    // A match every 1000 bytes of a document many screens long; the last one is far below
    // the first screen.
    QByteArray data(200000, '\x11');
    QList<qint64> matches;
    for (qint64 at = 500; at < data.size(); at += 1000) {
        data[int(at)] = '\xaa';
        matches << at;
    }
    editor->setData(data);
    editor->resize(600, 300);
    editor->show();
    setFind(Hex, QStringLiteral("aa"));
    setReplace(Hex, QStringLiteral("bbbb"));
    QSignalSpy changes(editor, &QHexEdit::dataChanged);
    QSignalSpy addresses(editor, &QHexEdit::currentAddressChanged);

    ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Ok)});
    click("pbReplaceAll");
    QCOMPARE(answerer.seen, QStringList{countBox.arg(matches.size())});
    QCOMPARE(changes.count(), 1);
    // Once at the end of the run, then once more going on behind the last replacement.
    const qint64 lastEnd = matches.last() + matches.size() * 1 + 1;
    QVERIFY(!addresses.isEmpty() && addresses.count() <= 2);
    QCOMPARE(addresses.last().at(0).toLongLong(), lastEnd);
    QCOMPARE(cursorByte(), lastEnd);
    // The view followed to the end of the run.
    QScrollBar *bar = editor->verticalScrollBar();
    const int lastLine = int(lastEnd / editor->bytesPerLine());
    QVERIFY2(
        bar->value() > 0 && bar->value() <= lastLine && lastLine < bar->value() + bar->pageStep(),
        qPrintable(QStringLiteral("top %1, last match line %2").arg(bar->value()).arg(lastLine)));

    // The whole Replace All is one undo step, each way, byte-exact.
    const QByteArray replaced = editor->data();
    QCOMPARE(replaced.size(), data.size() + matches.size());
    editor->undo();
    QCOMPARE(editor->data(), data);
    QVERIFY(!editor->isModified());
    editor->redo();
    QCOMPARE(editor->data(), replaced);
    editor->undo();

    // Nothing found, nothing changed: no change signal, and the view stays where the user
    // scrolled it.
    changes.clear();
    bar->setValue(0);
    setFind(Hex, QStringLiteral("cc"));
    click("pbReplaceAll");
    QCOMPARE(changes.count(), 0);
    QCOMPARE(bar->value(), 0);
}

void tst_SearchDialog::replaceAllAtOnceEqualsOneByOne_data()
{
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("overwrite");
    const QByteArray zero(1, '\0');
    const QByteArray zeros(2, '\0');
    QTest::newRow("same length, overwrite") << zero << QByteArray("\xff") << false << true;
    QTest::newRow("longer, insert") << zero << QByteArray("\xff\xfe") << false << false;
    QTest::newRow("holding the pattern, insert") << zero << QByteArray(3, '\0') << false << false;
    QTest::newRow("shorter, overwrite") << zeros << QByteArray("\xff") << false << true;
    QTest::newRow("removed, insert") << zeros << QByteArray() << false << false;
    QTest::newRow("backwards, longer, overwrite") << zero << QByteArray("\xff\xfe") << true << true;
    QTest::newRow("backwards, removed, insert") << zeros << QByteArray() << true << false;
}

void tst_SearchDialog::replaceAllAtOnceEqualsOneByOne()
{
    // Without a prompt the matches are replaced in one go; answering Yes to every prompt
    // replaces them one at a time. Both must end alike: bytes, changed marks, cursor,
    // selection, the count shown, and one undo and one redo each way. The documents are
    // edited before, into many pieces, and the matches reach both ends.
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replacement);
    QFETCH(bool, backwards);
    QFETCH(bool, overwrite);
    QRandomGenerator rng(77);
    QByteArray data(400, '\x41');
    for (char &c : data)
        c = rng.bounded(12) ? '\x41' : '\0';
    data.replace(0, find.size(), find);
    data.replace(data.size() - find.size(), find.size(), find);

    struct Side
    {
        QHexEdit editor;
        SearchDialog dialog{&editor};
        QStringList seen;
        QByteArray bytes() const { return editor.data(); }
        QByteArray marks() const
        {
            QByteArray m(int(editor.size()), '\0');
            for (qint64 i = 0; i < editor.size(); ++i)
                m[int(i)] = editor.document()->store().isChanged(i) ? '1' : '0';
            return m;
        }
    };
    Side sides[2];
    for (Side &side : sides) {
        QRandomGenerator edits(5);
        side.editor.setData(data);
        side.editor.setOverwriteMode(overwrite);
        for (int i = 0; i < 100; ++i) {
            const qint64 pos = 3 + edits.bounded(int(data.size()) - 6);
            side.editor.replace(pos, 1, QByteArray(1, edits.bounded(2) ? '\x42' : '\0'));
        }
        side.editor.setCursorPosition(backwards ? 4 * data.size() : 0);
        TestSupport::child<QComboBox>(&side.dialog, "cbFind")
            ->setEditText(QString::fromLatin1(find.toHex()));
        TestSupport::child<QComboBox>(&side.dialog, "cbReplace")
            ->setEditText(QString::fromLatin1(replacement.toHex()));
        TestSupport::child<QCheckBox>(&side.dialog, "cbBackwards")->setChecked(backwards);
    }
    QVERIFY(sides[0].editor.document()->store().pieceCount() > 100);
    const QByteArray bytesBefore = sides[0].bytes();
    const QByteArray marksBefore = sides[0].marks();

    Side &atOnce = sides[0];
    {
        ModalAnswerer answerer({ModalAnswerer::press(QMessageBox::Ok)});
        TestSupport::child<QPushButton>(&atOnce.dialog, "pbReplaceAll")->click();
        atOnce.seen = answerer.seen;
    }
    QCOMPARE(atOnce.seen.size(), 1);
    const int count = atOnce.seen.first().section(QLatin1Char('|'), 1).section(' ', 0, 0).toInt();
    QVERIFY(count > 5);

    Side &oneByOne = sides[1];
    TestSupport::child<QCheckBox>(&oneByOne.dialog, "cbPrompt")->setChecked(true);
    {
        QList<ModalAnswerer::Answer> script;
        for (int i = 0; i < count; ++i)
            script << ModalAnswerer::press(QMessageBox::Yes);
        script << ModalAnswerer::press(QMessageBox::Ok);
        ModalAnswerer answerer(script);
        TestSupport::child<QPushButton>(&oneByOne.dialog, "pbReplaceAll")->click();
        oneByOne.seen = answerer.seen;
    }
    QCOMPARE(oneByOne.seen.size(), count + 1);
    QCOMPARE(oneByOne.seen.last(), atOnce.seen.first());

    const auto sameState = [&] {
        QCOMPARE(atOnce.bytes(), oneByOne.bytes());
        QCOMPARE(atOnce.marks(), oneByOne.marks());
        QCOMPARE(atOnce.editor.cursorPosition(), oneByOne.editor.cursorPosition());
        QCOMPARE(atOnce.editor.selectionBegin(), oneByOne.editor.selectionBegin());
        QCOMPARE(atOnce.editor.selectionEnd(), oneByOne.editor.selectionEnd());
    };
    sameState();
    QVERIFY(atOnce.bytes() != bytesBefore);
    for (Side &side : sides)
        side.editor.undo();
    sameState();
    QCOMPARE(atOnce.bytes(), bytesBefore);
    QCOMPARE(atOnce.marks(), marksBefore);
    for (Side &side : sides)
        side.editor.redo();
    sameState();
    // The edits before stay steps of their own.
    for (Side &side : sides) {
        side.editor.undo();
        side.editor.undo();
    }
    sameState();
    QVERIFY(atOnce.bytes() != bytesBefore);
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
    // The replacements answered one by one still go back in one undo step.
    editor->undo();
    QCOMPARE(editor->data(), QByteArray::fromHex("aa00aa00aa00aa"));
    editor->redo();
    QCOMPARE(editor->data(), expected);
}

void tst_SearchDialog::matchesReference_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<qint64>("start");    // cursor nibble; -1: the last position
    QTest::addColumn<QString>("actions"); // F Find, R Replace, A Replace All
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("known"); // the final data is also given, not only the reference's
    QTest::addColumn<QByteArray>("expected");

    const auto h = [](const char *digits) { return QByteArray::fromHex(digits); };
    // Cases that once went wrong, with the data they must end with.
    QTest::newRow("backwards, match at the last byte, overwrite")
        << h("41004141") << h("41") << h("42") << true << true << false << qint64(-1) << "FFFF"
        << "" << true << h("41004141");
    QTest::newRow("replace all backwards from the end, overwrite")
        << h("41004141") << h("41") << h("42") << true << true << false << qint64(-1) << "A"
        << "" << true << h("42004242");
    QTest::newRow("replace backwards, adjacent matches")
        << h("4141") << h("41") << h("") << true << false << false << qint64(-1) << "RRR"
        << "" << true << h("");
    QTest::newRow("replace with shorter bytes goes on behind them")
        << h("aaaaaa00") << h("aa") << h("") << false << true << false << qint64(0) << "RRR"
        << "" << true << h("00");
    QTest::newRow("replace with longer bytes goes on behind them")
        << h("aaaa00") << h("aa") << h("aaaa") << false << false << false << qint64(0) << "RR"
        << "" << true << h("aaaaaaaa00");
    QTest::newRow("replace the last byte by itself, overwrite")
        << h("00aa") << h("aa") << h("aa") << false << true << false << qint64(0) << "RRF"
        << "" << true << h("00aa");
    QTest::newRow("overlapping matches forwards")
        << h("414141") << h("4141") << h("42") << false << false << false << qint64(0) << "A"
        << "" << true << h("4241");
    QTest::newRow("overlapping matches backwards")
        << h("414141") << h("4141") << h("42") << true << false << false << qint64(-1) << "A"
        << "" << true << h("4142");
    QTest::newRow("prompted backwards: no, yes, cancel")
        << h("41414141") << h("41") << h("4242") << true << true << true << qint64(-1) << "A"
        << "NYC" << true << h("4141424241");
    QTest::newRow("prompted forwards, no at the end")
        << h("004141") << h("41") << h("") << false << true << true << qint64(0) << "RRR"
        << "NYY" << true << h("0041");

    // Small random documents over two byte values, so that matches touch and overlap.
    QRandomGenerator rng(20261216);
    const auto bytes = [&rng](int count) {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b += rng.bounded(3) ? '\x41' : '\x00';
        return b;
    };
    for (int row = 0; row < 120; ++row) {
        const QByteArray data = bytes(int(rng.bounded(11)));
        const QByteArray find = bytes(1 + int(rng.bounded(3)));
        const QByteArray replacement = bytes(int(rng.bounded(5)));
        const bool prompt = rng.bounded(4) == 0;
        QString actions;
        QString answers;
        for (int i = 1 + int(rng.bounded(4)); i > 0; --i)
            actions += QLatin1Char("FRA"[rng.bounded(3)]);
        for (int i = 0; i < 8; ++i)
            answers += QLatin1Char("YYNNCE"[rng.bounded(6)]);
        const qint64 start = rng.bounded(3) == 0 ? -1 : qint64(rng.bounded(2 * data.size() + 1));
        QTest::addRow("random %d", row)
            << data << find << replacement << bool(rng.bounded(2)) << bool(rng.bounded(2)) << prompt
            << start << actions << answers << false << QByteArray();
    }
}

void tst_SearchDialog::matchesReference()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replacement);
    QFETCH(bool, backwards);
    QFETCH(bool, overwrite);
    QFETCH(bool, prompt);
    QFETCH(qint64, start);
    QFETCH(QString, actions);
    QFETCH(QString, answers);
    QFETCH(bool, known);
    QFETCH(QByteArray, expected);

    Reference ref;
    ref.data = data;
    ref.find = find;
    ref.replacement = replacement;
    ref.backwards = backwards;
    ref.overwrite = overwrite;
    ref.prompt = prompt;
    ref.answers = answers;

    editor->setData(data);
    editor->setOverwriteMode(overwrite);
    editor->setCursorPosition(start < 0 ? 4 * data.size() : start);
    ref.cursor = editor->cursorPosition();
    QCOMPARE(ref.cursor, start < 0 ? ref.lastNibble() : std::min(start, ref.lastNibble()));
    setFind(Hex, QString::fromLatin1(find.toHex()));
    setReplace(Hex, QString::fromLatin1(replacement.toHex()));
    child<QCheckBox>("cbBackwards")->setChecked(backwards);
    child<QCheckBox>("cbPrompt")->setChecked(prompt);

    const QMap<QChar, ModalAnswerer::Answer> reply = {
        {'Y', ModalAnswerer::press(QMessageBox::Yes)},
        {'N', ModalAnswerer::press(QMessageBox::No)},
        {'C', ModalAnswerer::press(QMessageBox::Cancel)},
        {'E', ModalAnswerer::escape()}};
    for (const QChar action : actions) {
        const int answeredBefore = ref.answered;
        ref.seen.clear();
        qint64 refFound = -2;
        if (action == 'F')
            refFound = ref.findNext();
        else if (action == 'R')
            ref.replaceOnce();
        else
            ref.replaceAll();

        // The same answers, in the same order, for the dialog's boxes.
        QList<ModalAnswerer::Answer> script;
        for (int i = answeredBefore; i < ref.answered; ++i)
            script << reply.value(i < answers.size() ? answers.at(i) : QChar('Y'));
        script << ModalAnswerer::press(QMessageBox::Ok);
        ModalAnswerer answerer(script);
        qint64 found = -2;
        if (action == 'F')
            found = dialog->findNext();
        else
            click(action == 'R' ? "pbReplace" : "pbReplaceAll");

        const QByteArray step = QByteArray(1, char(action.unicode()));
        QVERIFY2(found == refFound, step);
        QVERIFY2(editor->data() == ref.data,
                 step + ": " + editor->data().toHex() + " instead of " + ref.data.toHex());
        QVERIFY2(answerer.seen == ref.seen, step + ": " + answerer.seen.join('/').toUtf8());
        QVERIFY2(editor->cursorPosition() == ref.cursor,
                 step + ": cursor " + QByteArray::number(editor->cursorPosition()) +
                     " instead of " + QByteArray::number(ref.cursor));
        QVERIFY2(editor->selectionBegin() == ref.selBegin && editor->selectionEnd() == ref.selEnd,
                 step + ": selection " + QByteArray::number(editor->selectionBegin()) + "-" +
                     QByteArray::number(editor->selectionEnd()));
    }
    if (known)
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

void tst_SearchDialog::presentingAnOpenDialogFocusesTheFindText()
{
    editor->setData(QByteArray::fromHex("00aa00aa"));
    setFind(Utf8, QStringLiteral("abc"));
    dialog->present();
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    // The user goes back to the editor and deselects the text; Ctrl+F comes again.
    auto *findText = child<QComboBox>("cbFind");
    findText->lineEdit()->deselect();
    editor->show();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QVERIFY(dialog->isVisible());

    dialog->present();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(QApplication::focusWidget(), findText);
    QCOMPARE(findText->lineEdit()->selectedText(), QStringLiteral("abc"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("aa"));
    QCOMPARE(findText->currentText(), QStringLiteral("aa"));
    QCOMPARE(editor->data(), QByteArray::fromHex("00aa00aa"));
}

CHIPQUILL_TEST_MAIN(tst_SearchDialog)
#include "tst_searchdialog.moc"
