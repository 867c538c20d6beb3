#include "bytesearch.h"
#include "bytestore.h"
#include "edithistory.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The byte store, its undo commands and its searches, checked against plain QByteArrays.
class TestByteStore : public QObject
{
    Q_OBJECT

private slots:
    void editsMatchReferenceModel_data();
    void editsMatchReferenceModel();
    void undoingEverythingRestoresOnePiece();
    void nibbleCommandsMergeIntoOneStep();
    void groupIsOneUndoStep();
    void replaceEachEqualsEditsOneByOne_data();
    void replaceEachEqualsEditsOneByOne();
    void historyCleanState_data();
    void historyCleanState();
    void searchMatchesNaiveSearch_data();
    void searchMatchesNaiveSearch();
    void searchAcrossPiecesAndChunks();
    void searchMatchAcrossChunkBorder_data();
    void searchMatchAcrossChunkBorder();
    void scansFindWhatRepeatedSearchesFind_data();
    void scansFindWhatRepeatedSearchesFind();
    void fileSourceReadsThroughItsCache();
    void fileSourceSurvivesChangesToItsFile_data();
    void fileSourceSurvivesChangesToItsFile();

private:
    QTemporaryDir m_dir;
};

namespace {

QByteArray randomBytes(QRandomGenerator &rng, int len)
{
    QByteArray bytes(len, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

// What the document should be: the bytes and which of them were typed in.
struct Model
{
    QByteArray bytes;
    QByteArray changed;
};

std::shared_ptr<ByteSource> makeSource(const QString &kind, const QByteArray &bytes,
                                       const QString &path)
{
    if (kind == QLatin1String("array"))
        return std::make_shared<ArraySource>(bytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return nullptr;
    file.close();
    return FileSource::open(path);
}

// A source that always copies its bytes out, as one that is not in memory would, so that the
// searches go through their chunks.
class CopyingSource : public ByteSource
{
public:
    explicit CopyingSource(const QByteArray &bytes) : m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    void read(qint64 pos, qint64 len, char *out) const override
    {
        ArraySource(m_bytes).read(pos, len, out);
    }

private:
    QByteArray m_bytes;
};

void compareWhole(const ByteStore &store, const Model &model)
{
    QCOMPARE(store.size(), qint64(model.bytes.size()));
    QByteArray bytes(model.bytes.size(), Qt::Uninitialized);
    QByteArray changed(model.bytes.size(), Qt::Uninitialized);
    store.read(0, bytes.size(), bytes.data(), reinterpret_cast<uchar *>(changed.data()));
    QCOMPARE(bytes, model.bytes);
    QCOMPARE(changed, model.changed);
}

// The bytes and the changed marks of the whole store.
Model wholeOf(const ByteStore &store)
{
    Model m{QByteArray(int(store.size()), Qt::Uninitialized),
            QByteArray(int(store.size()), Qt::Uninitialized)};
    store.read(0, store.size(), m.bytes.data(), reinterpret_cast<uchar *>(m.changed.data()));
    return m;
}

bool operator==(const Model &a, const Model &b)
{
    return a.bytes == b.bytes && a.changed == b.changed;
}

} // namespace

void TestByteStore::editsMatchReferenceModel_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("array, seed 1") << QStringLiteral("array") << 1u;
    QTest::newRow("array, seed 2") << QStringLiteral("array") << 2u;
    QTest::newRow("file, seed 3") << QStringLiteral("file") << 3u;
    QTest::newRow("file, seed 4") << QStringLiteral("file") << 4u;
}

void TestByteStore::editsMatchReferenceModel()
{
    QFETCH(QString, source);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    // Larger than several cache pages, so file reads cross page borders.
    const QByteArray initial = randomBytes(rng, 300 * 1024);
    auto src = makeSource(source, initial, m_dir.filePath(QStringLiteral("model.bin")));
    QVERIFY(src);

    ByteStore store;
    store.reset(src);
    EditHistory stack(&store);
    Model model{initial, QByteArray(initial.size(), '\0')};
    // The model's own history: what each edit took out and put in.
    struct Step
    {
        int pos;
        Model removed;
        Model inserted;
    };
    std::vector<Step> history;
    size_t done = 0;
    auto apply = [&model](int pos, const Model &out, const Model &in) {
        model.bytes.replace(pos, out.bytes.size(), in.bytes);
        model.changed.replace(pos, out.bytes.size(), in.changed);
    };

    for (int step = 0; step < 4000; ++step) {
        const int size = model.bytes.size();
        const int op = rng.bounded(10);
        if (op == 0 && stack.canUndo()) {
            stack.undo();
            const Step &s = history[--done];
            apply(s.pos, s.inserted, s.removed);
        } else if (op == 1 && stack.canRedo()) {
            stack.redo();
            const Step &s = history[done++];
            apply(s.pos, s.removed, s.inserted);
        } else {
            // Insert, overwrite, remove and mixed replaces anywhere, including both ends.
            const int pos = rng.bounded(size + 1);
            const int removeLen = op < 5 ? 0 : rng.bounded(std::min(size - pos, 40) + 1);
            const QByteArray bytes = op == 9 ? QByteArray() : randomBytes(rng, rng.bounded(1, 30));
            Step s{pos,
                   {model.bytes.mid(pos, removeLen), model.changed.mid(pos, removeLen)},
                   {bytes, QByteArray(bytes.size(), '\1')}};
            stack.apply(pos, removeLen, bytes, 0, 0);
            apply(pos, s.removed, s.inserted);
            history.resize(done);
            history.push_back(s);
            ++done;
        }
        QCOMPARE(store.size(), qint64(model.bytes.size()));
        const int at = rng.bounded(model.bytes.size() + 1);
        const int len = rng.bounded(600);
        QCOMPARE(store.read(at, len), model.bytes.mid(at, len));
        if (step % 100 == 0)
            compareWhole(store, model);
    }
    compareWhole(store, model);
    while (stack.canUndo())
        stack.undo();
    compareWhole(store, Model{initial, QByteArray(initial.size(), '\0')});
    QCOMPARE(store.pieceCount(), qint64(1));
}

void TestByteStore::undoingEverythingRestoresOnePiece()
{
    // Undo must put back the exact pieces, or a long session would fragment the table.
    ByteStore store;
    store.reset(std::make_shared<ArraySource>(QByteArray(4096, 'x')));
    EditHistory stack(&store);
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i)
        stack.apply(rng.bounded(4096), 1, QByteArray(1, 'y'), 0, 0);
    QVERIFY(store.pieceCount() > 100);
    while (stack.canUndo())
        stack.undo();
    QCOMPARE(store.pieceCount(), qint64(1));
    QCOMPARE(store.read(0, 4096), QByteArray(4096, 'x'));
    QVERIFY(!store.isChanged(100));
}

void TestByteStore::nibbleCommandsMergeIntoOneStep()
{
    struct Row
    {
        const char *name;
        qint64 firstRemove; // 1: overwrite, 0: insert
    };
    for (const Row &row : {Row{"overwrite", 1}, Row{"insert", 0}}) {
        ByteStore store;
        store.reset(std::make_shared<ArraySource>(QByteArray::fromHex("1122")));
        EditHistory stack(&store);
        stack.apply(0, row.firstRemove, QByteArray::fromHex("a0"), 0, 1, EditHistory::OpensByte);
        stack.apply(0, 1, QByteArray::fromHex("a5"), 1, 2, EditHistory::ClosesByte);
        QVERIFY2(stack.count() == 1, row.name);
        const QByteArray typed = row.firstRemove ? "a522" : "a51122";
        QCOMPARE(store.read(0, 8).toHex(), QByteArray(typed));
        QCOMPARE(stack.cursorBefore(0), qint64(0));
        QCOMPARE(stack.cursorAfter(0), qint64(2));
        stack.undo();
        QCOMPARE(store.read(0, 8).toHex(), QByteArray("1122"));
        stack.redo();
        QCOMPARE(store.read(0, 8).toHex(), QByteArray(typed));

        // A high nibble followed by an unrelated edit stays its own step.
        stack.apply(1, 1, QByteArray::fromHex("b0"), 2, 3, EditHistory::OpensByte);
        stack.apply(0, 1, QByteArray::fromHex("ff"), 3, 3);
        QCOMPARE(stack.count(), size_t(3));
    }
}

void TestByteStore::groupIsOneUndoStep()
{
    // Single edits and groups of edits (inserts, removals, replacements) in turn; one undo
    // and one redo must move exactly between the states seen between two steps, with the
    // cursor from before the group's first edit and after its last one.
    QRandomGenerator rng(11);
    ByteStore store;
    store.reset(std::make_shared<ArraySource>(randomBytes(rng, 2048)));
    EditHistory history(&store);
    QList<QByteArray> states{store.read(0, store.size())};
    QList<qint64> cursorBefore, cursorAfter;
    qint64 cursor = 0;
    for (int step = 0; step < 12; ++step) {
        const int edits = step % 3 == 0 ? 1 : 1 + rng.bounded(200);
        if (step % 3 != 0)
            history.beginGroup();
        cursorBefore << cursor;
        for (int i = 0; i < edits; ++i) {
            const qint64 pos = rng.bounded(int(store.size()));
            const qint64 remove = std::min<qint64>(rng.bounded(3), store.size() - pos);
            const qint64 next = rng.bounded(4096);
            history.apply(pos, remove, randomBytes(rng, rng.bounded(3)), cursor, next);
            cursor = next;
        }
        if (step % 3 != 0) {
            history.beginGroup(); // nested: only the outermost end closes the step
            history.endGroup();
            history.endGroup();
        }
        cursorAfter << cursor;
        states << store.read(0, store.size());
    }
    for (int step = states.size() - 1; step > 0; --step) {
        QCOMPARE(history.undo(), cursorBefore[step - 1]);
        QCOMPARE(store.read(0, store.size()), states[step - 1]);
    }
    QVERIFY(!history.canUndo());
    for (int step = 1; step < states.size(); ++step) {
        QCOMPARE(history.redo(), cursorAfter[step - 1]);
        QCOMPARE(store.read(0, store.size()), states[step]);
    }
    QVERIFY(!history.canRedo());

    // A new edit after undoing a group drops the whole group.
    history.undo();
    history.apply(0, 0, "z", 0, 1);
    QVERIFY(!history.canRedo());
    history.undo();
    QCOMPARE(store.read(0, store.size()), states[states.size() - 2]);
}

void TestByteStore::replaceEachEqualsEditsOneByOne_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("cutLen");
    QTest::addColumn<int>("replacementLen");
    QTest::addColumn<bool>("fragmented"); // edited before, into many pieces and blocks
    QTest::addColumn<bool>("adjacent");   // positions touching each other
    QTest::newRow("same length") << "array" << 2 << 2 << false << false;
    QTest::newRow("longer, fragmented") << "array" << 1 << 3 << true << false;
    QTest::newRow("shorter, fragmented, file") << "file" << 3 << 1 << true << false;
    QTest::newRow("removed, fragmented") << "array" << 2 << 0 << true << false;
    QTest::newRow("removed, adjacent") << "file" << 1 << 0 << true << true;
    QTest::newRow("same length, adjacent") << "array" << 1 << 1 << true << true;
    QTest::newRow("longer, adjacent") << "array" << 2 << 5 << false << true;
}

void TestByteStore::replaceEachEqualsEditsOneByOne()
{
    // The one-pass Replace All against the same replacements made one at a time: the same
    // bytes, the same changed marks, and undo and redo moving exactly between the states,
    // with positions at both ends of the data and, when fragmented, across block borders.
    QFETCH(QString, source);
    QFETCH(int, cutLen);
    QFETCH(int, replacementLen);
    QFETCH(bool, fragmented);
    QFETCH(bool, adjacent);
    QRandomGenerator rng(quint32(cutLen * 100 + replacementLen * 10 + fragmented + 2 * adjacent));
    const QByteArray initial = randomBytes(rng, 20000);
    const QString path = m_dir.filePath(QStringLiteral("each.bin"));
    ByteStore once;
    ByteStore single;
    once.reset(makeSource(source, initial, path));
    single.reset(makeSource(source, initial, path + QStringLiteral("2")));
    EditHistory onceHistory(&once);
    EditHistory singleHistory(&single);
    if (fragmented) {
        // Over a thousand pieces: several blocks.
        for (int i = 0; i < 700; ++i) {
            const qint64 pos = rng.bounded(int(once.size()));
            const QByteArray bytes = randomBytes(rng, rng.bounded(1, 3));
            onceHistory.apply(pos, i % 2, bytes, 0, 0);
            singleHistory.apply(pos, i % 2, bytes, 0, 0);
        }
        QVERIFY(once.pieceCount() > 1000);
    }
    const Model before = wholeOf(once);
    QCOMPARE(wholeOf(single), before);

    std::vector<qint64> at{0};
    while (at.back() + 2 * cutLen + 12 < once.size())
        at.push_back(at.back() + cutLen + (adjacent ? 0 : rng.bounded(1, 12)));
    at.push_back(once.size() - cutLen);
    const QByteArray replacement = randomBytes(rng, replacementLen);

    onceHistory.applyEach(at, cutLen, replacement, 5, 6);
    singleHistory.beginGroup();
    for (auto it = at.rbegin(); it != at.rend(); ++it)
        singleHistory.apply(*it, cutLen, replacement, 5, 6);
    singleHistory.endGroup();
    const Model after = wholeOf(single);
    QCOMPARE(once.size(), single.size());
    QVERIFY(wholeOf(once) == after);

    QCOMPARE(onceHistory.undo(), qint64(5));
    QVERIFY(wholeOf(once) == before);
    QCOMPARE(onceHistory.redo(), qint64(6));
    QVERIFY(wholeOf(once) == after);

    // Undone, then replaced by another edit and another Replace All: the history of the
    // positions must follow.
    onceHistory.undo();
    onceHistory.apply(0, 0, "x", 0, 0);
    QVERIFY(!onceHistory.canRedo());
    onceHistory.applyEach({1, 3}, 1, "yz", 0, 0);
    const Model last = wholeOf(once);
    onceHistory.undo();
    onceHistory.undo();
    QVERIFY(wholeOf(once) == before);
    onceHistory.redo();
    onceHistory.redo();
    QVERIFY(wholeOf(once) == last);
    while (onceHistory.canUndo())
        onceHistory.undo();
    QCOMPARE(once.read(0, once.size()), initial);
    QCOMPARE(once.pieceCount(), qint64(1));
}

void TestByteStore::historyCleanState_data()
{
    // Script: a apply, u undo, r redo, s set clean, x reset clean, o open a nibble, c close
    // it, ( and ) open and close a group; then whether the history is clean, and how many
    // edits it has.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("clean");
    QTest::addColumn<int>("steps");

    QTest::newRow("fresh") << "" << true << 0;
    QTest::newRow("one edit") << "a" << false << 1;
    QTest::newRow("edit undone") << "au" << true << 1;
    QTest::newRow("saved, then undone") << "asu" << false << 1;
    QTest::newRow("saved, undone, redone") << "asur" << true << 1;
    QTest::newRow("saved state dropped by a new edit") << "aasuua" << false << 1;
    QTest::newRow("dropped saved state stays unreachable") << "aasuuau" << false << 1;
    QTest::newRow("reset clean") << "x" << false << 0;
    QTest::newRow("edits before the saved state stay") << "asa" << false << 2;
    QTest::newRow("nibbles merge") << "oc" << false << 1;
    QTest::newRow("nibbles merged and undone") << "ocu" << true << 1;
    QTest::newRow("no merge across the saved state") << "oscu" << true << 2;
    QTest::newRow("group undone at once") << "s(aaa)u" << true << 3;
    QTest::newRow("saved inside a run of groups") << "(aa)s(aa)u" << true << 4;
    QTest::newRow("group redone at once") << "(aa)s(aa)uur" << true << 4;
}

void TestByteStore::historyCleanState()
{
    QFETCH(QString, script);
    QFETCH(bool, clean);
    QFETCH(int, steps);
    ByteStore store;
    store.reset(std::make_shared<ArraySource>(QByteArray(16, 'x')));
    EditHistory history(&store);
    for (const QChar op : script) {
        switch (op.toLatin1()) {
        case 'a':
            history.apply(history.count() % 8, 1, "a", 0, 0);
            break;
        case 'u':
            QVERIFY(history.canUndo());
            history.undo();
            break;
        case 'r':
            QVERIFY(history.canRedo());
            history.redo();
            break;
        case 's':
            history.setClean();
            break;
        case 'x':
            history.resetClean();
            break;
        case 'o':
            history.apply(3, 1, "\xa0", 6, 7, EditHistory::OpensByte);
            break;
        case 'c':
            history.apply(3, 1, "\xa5", 7, 8, EditHistory::ClosesByte);
            break;
        case '(':
            history.beginGroup();
            break;
        case ')':
            history.endGroup();
            break;
        }
    }
    QCOMPARE(history.isClean(), clean);
    QCOMPARE(history.count(), size_t(steps));
    // Undoing everything there is gives back the original bytes.
    while (history.canUndo())
        history.undo();
    QCOMPARE(store.read(0, 16), QByteArray(16, 'x'));
}

void TestByteStore::searchMatchesNaiveSearch_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<qint64>("from");

    const QByteArray abc("abcabcab");
    QTest::newRow("first at start") << abc << QByteArray("abc") << qint64(0);
    QTest::newRow("from inside a match") << abc << QByteArray("abc") << qint64(1);
    QTest::newRow("match ends at the end") << abc << QByteArray("cab") << qint64(3);
    QTest::newRow("pattern longer than rest") << abc << QByteArray("abcab") << qint64(4);
    QTest::newRow("no match") << abc << QByteArray("x") << qint64(0);
    QTest::newRow("from past end") << abc << QByteArray("a") << qint64(9);
    QTest::newRow("negative from") << abc << QByteArray("b") << qint64(-5);
    QTest::newRow("whole data") << abc << abc << qint64(0);
    QTest::newRow("overlapping") << QByteArray("aaaa") << QByteArray("aa") << qint64(1);
}

void TestByteStore::searchMatchesNaiveSearch()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, pattern);
    QFETCH(qint64, from);
    ByteStore store;
    store.reset(std::make_shared<ArraySource>(data));

    QCOMPARE(
        ByteSearch::indexOf(store, pattern, from),
        qint64(from > data.size() ? -1 : data.indexOf(pattern, int(std::max<qint64>(from, 0)))));
    // Backwards: the last match whose last byte lies before `from`.
    for (qint64 end = -1; end <= data.size() + 1; ++end) {
        const qint64 start = std::min<qint64>(end, data.size()) - pattern.size();
        const qint64 expected = start < 0 ? -1 : data.lastIndexOf(pattern, int(start));
        QCOMPARE(ByteSearch::lastIndexOf(store, pattern, end), expected);
    }
}

void TestByteStore::searchAcrossPiecesAndChunks()
{
    // Several megabytes in many pieces, mixing bytes in memory with copied chunks, with
    // matches straddling chunk and piece borders.
    constexpr qint64 Chunk = ByteSearch::ChunkSize;
    const QByteArray pattern("NEEDLE!!");
    QByteArray model(int(3 * Chunk + 100), '\0');
    ByteStore store;
    const QString path = m_dir.filePath(QStringLiteral("search.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(model);
    file.close();
    store.reset(FileSource::open(path));

    for (qint64 at : {Chunk - 3, 2 * Chunk - 7, 2 * Chunk + 500, 3 * Chunk + 92}) {
        store.replace(at, pattern.size(), {store.append(pattern)});
        model.replace(int(at), pattern.size(), pattern);
    }
    // A match split over an original and a typed piece.
    store.replace(Chunk + 10, 4, {store.append(pattern.left(4))});
    model.replace(int(Chunk + 10), 4, pattern.left(4));
    store.replace(Chunk + 14, 0, {store.append(pattern.mid(4))});
    model.insert(int(Chunk + 14), pattern.mid(4));

    for (qint64 from = 0; from >= 0;) {
        const qint64 expected = model.indexOf(pattern, int(from));
        QCOMPARE(ByteSearch::indexOf(store, pattern, from), expected);
        from = expected < 0 ? -1 : expected + 1;
    }
    for (qint64 end = model.size(); end >= 0;) {
        const qint64 expected =
            end < pattern.size() ? -1 : model.lastIndexOf(pattern, int(end - pattern.size()));
        QCOMPARE(ByteSearch::lastIndexOf(store, pattern, end), expected);
        end = expected < 0 ? -1 : expected + pattern.size() - 1;
    }
}

void TestByteStore::searchMatchAcrossChunkBorder_data()
{
    QTest::addColumn<int>("border"); // which chunk border
    QTest::addColumn<int>("shift");  // where the match starts (forwards) or ends, from it
    for (const int border : {1, 2, 7}) {
        for (const int shift : {-8, -7, -4, -1, 0, 1, 4, 7})
            QTest::addRow("border %d, shifted %d", border, shift) << border << shift;
    }
}

void TestByteStore::searchMatchAcrossChunkBorder()
{
    // Bytes that are not in memory are searched chunk by chunk; a match near or across a
    // chunk border must be found from either side.
    const QByteArray pattern("NEEDLE!!");
    QFETCH(int, border);
    QFETCH(int, shift);
    ByteStore store;

    // Forwards from 0, the chunks follow each other from the start.
    qint64 at = 0;
    for (int round = 0; round < border; ++round)
        at += ByteSearch::chunkLength(round);
    QByteArray bytes(int(at + ByteSearch::ChunkSize), '\0');
    bytes.replace(int(at + shift), pattern.size(), pattern);
    store.reset(std::make_shared<CopyingSource>(bytes));
    QCOMPARE(ByteSearch::indexOf(store, pattern, 0), at + shift);

    // Backwards, from the end.
    qint64 end = bytes.size();
    for (int round = 0; round < border; ++round)
        end -= ByteSearch::chunkLength(round);
    QByteArray back(bytes.size(), '\0');
    back.replace(int(end + shift - pattern.size()), pattern.size(), pattern);
    store.reset(std::make_shared<CopyingSource>(back));
    QCOMPARE(ByteSearch::lastIndexOf(store, pattern, back.size()), end + shift - pattern.size());
}

void TestByteStore::scansFindWhatRepeatedSearchesFind_data()
{
    QTest::addColumn<int>("len");
    QTest::addColumn<bool>("inMemory"); // searched in place rather than chunk by chunk
    for (const int len : {1, 2, 5}) {
        QTest::addRow("%d bytes, chunks", len) << len << false;
        QTest::addRow("%d bytes, in place", len) << len << true;
    }
}

void TestByteStore::scansFindWhatRepeatedSearchesFind()
{
    // Runs of zeros, which the pattern of zeros matches overlapping, scattered and piled
    // around the scan's chunk borders from either end.
    QFETCH(int, len);
    QFETCH(bool, inMemory);
    constexpr qint64 Chunk = ByteSearch::ScanChunk;
    QRandomGenerator rng{quint32(len)};
    QByteArray bytes(int(2 * Chunk + 5000), 'A');
    const auto zeros = [&bytes, &rng](qint64 at) {
        bytes.replace(int(at), int(rng.bounded(1, 7)), QByteArray(6, '\0'));
    };
    for (int i = 0; i < 300; ++i)
        zeros(rng.bounded(bytes.size() - 8));
    for (qint64 border : {Chunk, 2 * Chunk, qint64(bytes.size()) - Chunk}) {
        for (qint64 at = border - 9; at < border + 3; at += rng.bounded(1, 6))
            zeros(at);
    }
    zeros(0);
    zeros(bytes.size() - 6);
    const QByteArray pattern(len, '\0');
    ByteStore store;
    store.reset(inMemory ? std::shared_ptr<ByteSource>(std::make_shared<ArraySource>(bytes))
                         : std::make_shared<CopyingSource>(bytes));

    for (const qint64 from : {qint64(0), qint64(3)}) {
        std::vector<qint64> expected;
        for (qint64 i = ByteSearch::indexOf(store, pattern, from); i >= 0;
             i = ByteSearch::indexOf(store, pattern, i + len))
            expected.push_back(i);
        QVERIFY(expected.size() > 300 / size_t(len));
        QVERIFY(ByteSearch::indexesOf(store, pattern, from) == expected);
    }
    for (const qint64 end : {qint64(bytes.size()), qint64(bytes.size()) - 4}) {
        std::vector<qint64> expected;
        for (qint64 i = ByteSearch::lastIndexOf(store, pattern, end); i >= 0;
             i = ByteSearch::lastIndexOf(store, pattern, i))
            expected.push_back(i);
        QVERIFY(ByteSearch::lastIndexesOf(store, pattern, end) == expected);
    }
}

void TestByteStore::fileSourceReadsThroughItsCache()
{
    // A file several times the cache, read in small and large pieces in random order, so
    // pages are evicted and reloaded and page borders are crossed.
    QRandomGenerator rng(11);
    const qint64 cacheBytes = FileSource::PageSize * FileSource::PageCount;
    const QByteArray bytes = randomBytes(rng, int(3 * cacheBytes + 1234));
    const QString path = m_dir.filePath(QStringLiteral("cache.bin"));
    auto source = makeSource(QStringLiteral("file"), bytes, path);
    QVERIFY(source);
    QCOMPARE(source->size(), qint64(bytes.size()));
    QByteArray out;
    for (int i = 0; i < 3000; ++i) {
        const int len = i % 10 == 0 ? rng.bounded(int(FileSource::PageSize) * 3) : rng.bounded(300);
        const int pos = rng.bounded(bytes.size() + 10);
        out.resize(len);
        source->read(pos, len, out.data());
        // Past the end reads zeros.
        QByteArray expected = bytes.mid(pos, len);
        expected.append(QByteArray(len - expected.size(), '\0'));
        QCOMPARE(out, expected);
    }
}

void TestByteStore::fileSourceSurvivesChangesToItsFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray old = QByteArray(100000, 'o') + "tail";
    QTest::newRow("new file renamed over it") << QStringLiteral("rename") << old;
    QTest::newRow("removed") << QStringLiteral("remove") << old;
    QTest::newRow("rewritten in place, shorter")
        << QStringLiteral("truncate") << QByteArray("new") + QByteArray(old.size() - 3, '\0');
}

void TestByteStore::fileSourceSurvivesChangesToItsFile()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, expected);
    const QString path = m_dir.filePath(QStringLiteral("image.bin"));
    const QByteArray old = QByteArray(100000, 'o') + "tail";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    ByteStore store;
    store.reset(FileSource::open(path));
    QCOMPARE(store.read(0, 4), QByteArray("oooo"));

    if (change == QLatin1String("rename")) {
        QFile other(path + QStringLiteral(".new"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("new");
        other.close();
        QVERIFY(::rename(QFile::encodeName(other.fileName()).constData(),
                         QFile::encodeName(path).constData()) == 0);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("new");
    }
    // Bytes beyond a truncated end come back as zero instead of failing.
    QCOMPARE(store.size(), qint64(old.size()));
    QCOMPARE(store.read(0, store.size()), expected);
    QCOMPARE(ByteSearch::indexOf(store, "tail", 0),
             expected.endsWith("tail") ? old.size() - 4 : -1);
}

QTEST_GUILESS_MAIN(TestByteStore)
#include "tst_bytestore.moc"
