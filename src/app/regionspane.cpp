#include "app/regionspane.h"

#include "hexedit/qhexedit.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Flash images reach 256 MiB and come in powers of two; other documents are not read whole
// at every open (a large file opens without reading it).
constexpr qint64 largestImage = qint64(256) << 20;
constexpr qint64 alwaysLooked = qint64(16) << 20;

bool mayBeFlashImage(qint64 size)
{
    return size > 0 && size <= largestImage && (size <= alwaysLooked || (size & (size - 1)) == 0);
}

enum Column
{
    NameColumn,
    RangeColumn,
    SizeColumn
};

} // namespace

RegionsPane::RegionsPane(QMainWindow *window, QHexEdit *editor, QMenu *viewMenu)
    : QDockWidget(tr("Regions"), window), m_editor(editor)
{
    setObjectName(QStringLiteral("regionsPane"));
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    m_list = new QTreeWidget(content);
    m_list->setObjectName(QStringLiteral("regionsList"));
    m_list->setHeaderLabels({tr("Region"), tr("Range"), tr("Size")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    // Wide enough for its columns: a range cut short helps nobody.
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_note = new QLabel(content);
    m_note->setObjectName(QStringLiteral("regionsNote"));
    m_note->setWordWrap(true);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_note);
    setWidget(content);
    window->addDockWidget(Qt::RightDockWidgetArea, this);
    hide();

    QAction *toggle = toggleViewAction();
    toggle->setObjectName(QStringLiteral("regionsPaneAct"));
    toggle->setStatusTip(tr("Show or hide the regions of a flash image"));
    connect(toggle, &QAction::triggered, this, [this] { m_userChoice = true; });
    viewMenu->addAction(toggle);

    m_statusRegion = new QLabel(window);
    m_statusRegion->setObjectName(QStringLiteral("lbRegion"));
    m_statusRegion->hide();
    window->statusBar()->addPermanentWidget(m_statusRegion);

    connect(m_list, &QTreeWidget::itemClicked, this, &RegionsPane::select);
    connect(m_list, &QTreeWidget::itemActivated, this, &RegionsPane::select);
    connect(editor, &QHexEdit::documentReplaced, this, &RegionsPane::refresh);
    connect(editor, &QHexEdit::currentAddressChanged, this, &RegionsPane::showRegionAt);
}

QString RegionsPane::sizeText(qint64 bytes)
{
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return tr("%1 MiB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return tr("%1 KiB").arg(bytes >> 10);
    return tr("%1 bytes").arg(bytes);
}

QString RegionsPane::range(const FlashRegions::Region &region) const
{
    const int digits = m_editor->size() > (qint64(16) << 20) ? 8 : 6;
    const auto hex = [digits](qint64 v) {
        return QStringLiteral("0x") +
               QString::number(v, 16).rightJustified(digits, QLatin1Char('0')).toUpper();
    };
    return QStringLiteral("%1-%2").arg(hex(region.start), hex(region.end));
}

void RegionsPane::refresh()
{
    const qint64 size = m_editor->size();
    m_layout = mayBeFlashImage(size) ? FlashRegions::find(m_editor->dataAt(0, size))
                                     : FlashRegions::Layout();
    m_list->clear();
    for (int i = 0; i < m_layout.regions.size(); ++i) {
        const FlashRegions::Region &r = m_layout.regions[i];
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(NameColumn, r.name);
        item->setText(RangeColumn, range(r));
        item->setText(SizeColumn, sizeText(r.size()));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(NameColumn, Qt::UserRole, i);
    }
    QStringList note;
    if (!m_layout.ok())
        note << m_layout.error;
    else if (m_layout.isEmpty())
        note << tr("No flash descriptor or FMAP in this image.");
    else if (m_layout.regions.first().source == FlashRegions::Source::Descriptor)
        note << tr("From the Intel flash descriptor.");
    else
        note << tr("From the FMAP.");
    note += m_layout.notes;
    m_note->setText(note.join(QLatin1Char('\n')));
    if (!m_userChoice)
        setVisible(!m_layout.isEmpty());
    showRegionAt(m_editor->cursorPosition() / 2);
}

QString RegionsPane::regionAt(qint64 address) const
{
    const FlashRegions::Region *r = m_layout.at(address);
    return r ? QStringLiteral("%1 (%2)").arg(r->name, range(*r)) : QString();
}

void RegionsPane::select(QTreeWidgetItem *item)
{
    const int i = item ? item->data(NameColumn, Qt::UserRole).toInt() : -1;
    if (i < 0 || i >= m_layout.regions.size())
        return;
    const FlashRegions::Region &r = m_layout.regions[i];
    m_editor->setSelection(r.start, r.end + 1);
}

void RegionsPane::showRegionAt(qint64 address)
{
    const QString region = regionAt(address);
    m_statusRegion->setText(tr("Region: %1").arg(region));
    m_statusRegion->setVisible(!region.isEmpty());
}
