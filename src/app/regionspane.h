#ifndef REGIONSPANE_H
#define REGIONSPANE_H

#include "files/flashregions.h"

#include <QDockWidget>

class QHexEdit;
class QLabel;
class QMainWindow;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The regions of a flash image beside the editor: when the document holds an Intel flash
// descriptor or a coreboot FMAP, its regions with range and size; a click selects one in the
// editor, and the status bar names the region under the cursor. It looks again whenever the
// editor gets a new document (a file opened, a chip read). It shows itself when it finds
// regions and hides again when it finds none, until the user shows or hides it in the View
// menu.
class RegionsPane : public QDockWidget
{
    Q_OBJECT

public:
    RegionsPane(QMainWindow *window, QHexEdit *editor, QMenu *viewMenu);

    // Looks for a descriptor or FMAP in the editor's document again.
    void refresh();
    const FlashRegions::Layout &layout() const { return m_layout; }
    // "bios (0x200000-0x3FFFFF)" for the region holding address; empty when none does.
    QString regionAt(qint64 address) const;

    // "4 MiB", "64 KiB", "100 bytes".
    static QString sizeText(qint64 bytes);

private:
    void select(QTreeWidgetItem *item);
    void showRegionAt(qint64 address);
    QString range(const FlashRegions::Region &region) const;

    QHexEdit *m_editor;
    QTreeWidget *m_list;
    QLabel *m_note;
    QLabel *m_statusRegion; // in the window's status bar
    FlashRegions::Layout m_layout;
    bool m_userChoice = false; // shown or hidden from the View menu: stays so
};

#endif // REGIONSPANE_H
