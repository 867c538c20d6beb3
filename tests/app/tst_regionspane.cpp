// The regions pane: a descriptor image opened from a file lists its regions with their
// ranges, a click selects exactly a region's bytes, the status bar names the region under the
// cursor, and a document without regions empties the pane again.
#include "app/mainwindow.h"
#include "app/regionspane.h"
#include "hexedit/qhexedit.h"
#include "modalanswerer.h"
#include "testsupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using TestSupport::child;

namespace {

void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// A 4 MiB image as a board's flash holds it: descriptor, GbE, ME, BIOS, the rest of the
// region table unused.
QByteArray descriptorImage()
{
    QByteArray image(4 << 20, '\xFF');
    put32(image, 0x10, 0x0FF0A55A);
    put32(image, 0x14, 0x04 << 16 | 0x03); // FRBA 0x40, FCBA 0x30
    put32(image, 0x18, 0x10 << 16 | 0x08); // FISBA 0x100, FMBA 0x80
    put32(image, 0x1C, 0x30);              // FMSBA 0x300
    for (int i = 0; i < 16; ++i)
        put32(image, 0x40 + 4 * i, 0x00007FFF);
    const auto region = [&image](int index, quint32 base, quint32 limit) {
        put32(image, 0x40 + 4 * index, (limit >> 12) << 16 | base >> 12);
    };
    region(0, 0x000000, 0x000FFF);
    region(1, 0x200000, 0x3FFFFF);
    region(2, 0x003000, 0x1FFFFF);
    region(3, 0x001000, 0x002FFF);
    return image;
}

} // namespace

class TestRegionsPane : public QObject
{
    Q_OBJECT

private slots:
    void listsAndSelectsTheDescriptorsRegions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("board.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(descriptorImage()), qint64(4 << 20));
        file.close();

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            ModalCloser closer; // the box naming the chip type the file's size suggests
            window.loadFile(path);
        }
        auto *pane = window.findChild<RegionsPane *>();
        QVERIFY(pane != nullptr);
        QVERIFY(pane->isVisible());
        auto *list = child<QTreeWidget>(pane, "regionsList");
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            rows << QStringLiteral("%1 %2 %3").arg(item->text(0), item->text(1), item->text(2));
        }
        QCOMPARE(rows, QStringList({QStringLiteral("fd 0x000000-0x000FFF 4 KiB"),
                                    QStringLiteral("bios 0x200000-0x3FFFFF 2 MiB"),
                                    QStringLiteral("me 0x003000-0x1FFFFF 2036 KiB"),
                                    QStringLiteral("gbe 0x001000-0x002FFF 8 KiB")}));

        // A click on the ME row selects its bytes and no more, the cursor on its first.
        QHexEdit *editor = window.editor();
        const QTreeWidgetItem *me = list->topLevelItem(2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(me).center());
        QCOMPARE(editor->selectionBegin(), qint64(0x3000));
        QCOMPARE(editor->selectionEnd(), qint64(0x200000));
        QCOMPARE(editor->cursorPosition(), qint64(0x3000 * 2));
        auto *region = child<QLabel>(&window, "lbRegion");
        QVERIFY(region->isVisible());
        QCOMPARE(region->text(), QStringLiteral("Region: me (0x003000-0x1FFFFF)"));

        editor->setCursorPosition(0x1800 * 2);
        QCOMPARE(region->text(), QStringLiteral("Region: gbe (0x001000-0x002FFF)"));

        // A chip read (or any new document) without a descriptor empties the pane.
        editor->setData(QByteArray(4 << 20, '\xFF'));
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!pane->isVisible());
        QVERIFY(!region->isVisible());
    }
};

CHIPQUILL_TEST_MAIN(TestRegionsPane)
#include "tst_regionspane.moc"
