#include "app/checksumdialog.h"

#include "app/imagefileio.h"
#include "files/checksums.h"
#include "qhexedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Read a block at a time on the window's thread (cheap: memory or page cache) and hashed on
// the worker.
constexpr qint64 Block = 4 * 1024 * 1024;
// Below this everything is done at once; a worker is not worth its start.
constexpr qint64 AtOnce = 1024 * 1024;

QString address(qint64 value)
{
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString rangeText(qint64 begin, qint64 end)
{
    if (end <= begin)
        return ChecksumDialog::tr("none");
    return ChecksumDialog::tr("%1-%2 (%3 bytes)")
        .arg(address(begin), address(end - 1))
        .arg(end - begin);
}

} // namespace

// One pass over the ranges still to do: the whole image, then the selection.
struct ChecksumDialog::Job
{
    struct Range
    {
        int column;
        qint64 begin;
        qint64 end;
    };
    QVector<Range> ranges;
    int current = 0;
    qint64 pos = 0;
    Checksums sums;
    std::atomic<bool> cancelled{false};
    qint64 total = 0; // bytes of all ranges, for the progress
    qint64 done = 0;
};

ChecksumDialog::ChecksumDialog(QHexEdit *hexEdit, QWidget *parent)
    : QDialog(parent), m_hexEdit(hexEdit), m_ranges(new QLabel(this)),
      m_table(new QTableWidget(6, 2, this)), m_progress(new QProgressBar(this)),
      m_restart(new QTimer(this))
{
    setObjectName(QStringLiteral("ChecksumDialog"));
    setWindowTitle(tr("Checksums"));
    m_pool.setMaxThreadCount(1);
    m_ranges->setObjectName(QStringLiteral("ranges"));
    m_ranges->setWordWrap(true);
    m_ranges->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_table->setObjectName(QStringLiteral("values"));
    m_table->setHorizontalHeaderLabels({tr("Whole image"), tr("Selection")});
    const QStringList names = {QStringLiteral("CRC-32"), QStringLiteral("SHA-256"),
                               QStringLiteral("MD5"),    QStringLiteral("Sum-8"),
                               QStringLiteral("Sum-16"), QStringLiteral("Sum-32")};
    m_table->setVerticalHeaderLabels(names);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 2; ++column)
            m_table->setItem(row, column, new QTableWidgetItem);
    }
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setVisible(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copy"));
    connect(copy, &QPushButton::clicked, this, &ChecksumDialog::copyValues);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_ranges);
    layout->addWidget(m_table);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    resize(1120, 330); // two SHA-256 values side by side

    // Edits come in bursts (typing, Replace All): one computation once they pause.
    m_restart->setSingleShot(true);
    m_restart->setInterval(150);
    connect(m_restart, &QTimer::timeout, this, &ChecksumDialog::start);
    connect(m_hexEdit, &QHexEdit::dataChanged, this, &ChecksumDialog::scheduleUpdate);
    connect(m_hexEdit, &QHexEdit::currentAddressChanged, this, [this] {
        if (m_hexEdit->selectionBegin() != m_shownSelectionBegin ||
            m_hexEdit->selectionEnd() != m_shownSelectionEnd)
            scheduleUpdate();
    });
    start();
}

ChecksumDialog::~ChecksumDialog()
{
    if (m_job)
        m_job->cancelled = true;
    m_pool.waitForDone();
}

QAction *ChecksumDialog::makeAction(QMainWindow *window, QHexEdit *hexEdit)
{
    auto *action = new QAction(tr("Check&sums..."), window);
    action->setObjectName(QStringLiteral("checksumAct"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    action->setStatusTip(tr("Show the checksums of the image and of the selection"));
    QPointer<ChecksumDialog> dialog;
    connect(action, &QAction::triggered, window, [window, hexEdit, dialog]() mutable {
        if (!dialog)
            dialog = new ChecksumDialog(hexEdit, window);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    return action;
}

bool ChecksumDialog::isBusy() const
{
    return m_job != nullptr || m_restart->isActive();
}

void ChecksumDialog::scheduleUpdate()
{
    if (m_job)
        m_job->cancelled = true;
    m_job.reset();
    m_restart->start();
}

void ChecksumDialog::start()
{
    if (m_job)
        m_job->cancelled = true;
    m_shownSelectionBegin = m_hexEdit->selectionBegin();
    m_shownSelectionEnd = m_hexEdit->selectionEnd();
    QString ranges = tr("Whole image: %1. Selection: %2.")
                         .arg(rangeText(0, m_hexEdit->size()),
                              rangeText(m_shownSelectionBegin, m_shownSelectionEnd));
    // A hex file's gaps count as 0xFF in these values; say so.
    const QString filled = m_hexEdit->property(ImageFileIo::FilledProperty).toString();
    if (!filled.isEmpty())
        ranges += QLatin1Char('\n') + tr("Fill byte 0xFF: %1.").arg(filled);
    m_ranges->setText(ranges);
    auto job = std::make_shared<Job>();
    job->ranges.append({0, 0, m_hexEdit->size()});
    job->ranges.append(
        {1, m_shownSelectionBegin, std::max(m_shownSelectionBegin, m_shownSelectionEnd)});
    for (const Job::Range &range : job->ranges)
        job->total += range.end - range.begin;
    job->pos = job->ranges[0].begin;
    m_job = job;
    m_progress->setVisible(job->total > AtOnce);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    nextBlock();
}

void ChecksumDialog::nextBlock()
{
    const std::shared_ptr<Job> job = m_job;
    while (job == m_job && job->current < job->ranges.size()) {
        const Job::Range &range = job->ranges[job->current];
        if (job->pos >= range.end) {
            finishRange();
            continue;
        }
        const qint64 length = std::min(Block, range.end - job->pos);
        const QByteArray bytes = m_hexEdit->dataAt(job->pos, length);
        job->pos += length;
        job->done += length;
        if (job->total <= AtOnce) {
            job->sums.add(bytes);
            continue;
        }
        // Hashed on the worker; the next block is read when it is done. The dialog waits for
        // the worker before it goes, and a reply posted to it is dropped with it.
        ChecksumDialog *self = this;
        m_pool.start([job, bytes, self] {
            if (job->cancelled)
                return;
            job->sums.add(bytes);
            if (job->cancelled)
                return;
            QMetaObject::invokeMethod(
                self,
                [job, self] {
                    if (job == self->m_job) {
                        self->m_progress->setValue(int(job->done * 1000 / job->total));
                        self->nextBlock();
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    if (job == m_job && job->current >= job->ranges.size()) {
        m_job.reset();
        m_progress->setVisible(false);
        emit updated();
    }
}

void ChecksumDialog::finishRange()
{
    Job &job = *m_job;
    const Job::Range &range = job.ranges[job.current];
    const bool empty = range.end <= range.begin;
    const QVector<Checksums::Line> lines = job.sums.lines();
    for (int row = 0; row < lines.size() && row < m_table->rowCount(); ++row)
        m_table->item(row, range.column)->setText(empty ? QString() : lines[row].value);
    job.sums = Checksums();
    if (++job.current < job.ranges.size())
        job.pos = job.ranges[job.current].begin;
}

QString ChecksumDialog::valuesText() const
{
    QString text = m_ranges->text() + QLatin1Char('\n');
    for (int column = 0; column < m_table->columnCount(); ++column) {
        for (int row = 0; row < m_table->rowCount(); ++row) {
            const QString value = m_table->item(row, column)->text();
            if (value.isEmpty())
                continue;
            text += QStringLiteral("%1\t%2\t%3\n")
                        .arg(m_table->horizontalHeaderItem(column)->text(),
                             m_table->verticalHeaderItem(row)->text(), value);
        }
    }
    return text;
}

void ChecksumDialog::copyValues()
{
    QApplication::clipboard()->setText(valuesText());
}
