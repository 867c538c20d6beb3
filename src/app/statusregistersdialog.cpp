// The window's view of a flash's status registers, as `chipquill-cli status` shows and sets
// them: the same tables, the same second question before a bit that cannot be taken back,
// and the registers read back after every write.
#include "app/statusregistersdialog.h"

#include "app/mainwindow.h"
#include "app/regionspane.h"
#include "programmer/chipoperation.h"
#include "programmer/spiparts.h"
#include "programmer/spisession.h"
#include "programmer/statusbits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

using spi::status::Access;
using spi::status::Bit;
using spi::status::Table;

bool bitOf(const QVector<uint8_t> &values, const Bit &b)
{
    return b.reg < values.size() && (values[b.reg] >> b.bit & 1) != 0;
}

QString hexAddress(qint64 value, uint32_t chipSize)
{
    const int digits = chipSize > (16u << 20) ? 8 : 6;
    return QStringLiteral("0x") +
           QString::number(value, 16).rightJustified(digits, QLatin1Char('0')).toUpper();
}

// The setting's bit name and wanted value: "BP0=1" -> BP0, true.
QString settingName(const QString &setting, bool *value)
{
    const int at = setting.indexOf(QLatin1Char('='));
    *value = setting.mid(at + 1) == QLatin1String("1");
    return setting.left(at);
}

} // namespace

StatusRegistersDialog::StatusRegistersDialog(const spi::Part *chosen, QWidget *parent)
    : QDialog(parent), m_chosen(chosen)
{
    setObjectName(QStringLiteral("statusRegistersDialog"));
    setWindowTitle(tr("Status Registers"));

    m_chip = new QLabel(this);
    m_chip->setObjectName(QStringLiteral("chipLabel"));
    m_chip->setText(chosen ? QLatin1String(chosen->name) : tr("The flash that answers"));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_bitsArea = new QWidget;
    m_bitsLayout = new QVBoxLayout(m_bitsArea);
    m_bitsLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_bitsArea);

    m_protection = new QLabel(this);
    m_protection->setObjectName(QStringLiteral("protectionLabel"));
    m_protection->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_volatile = new QCheckBox(tr("Volatile (until power-off)"), this);
    m_volatile->setObjectName(QStringLiteral("volatileBox"));
    m_volatile->setToolTip(tr("The chip takes the new bits only until it loses power"));
    m_volatile->hide();
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_read = buttons->addButton(tr("&Read"), QDialogButtonBox::ActionRole);
    m_read->setObjectName(QStringLiteral("readButton"));
    m_write = buttons->addButton(tr("&Write"), QDialogButtonBox::ActionRole);
    m_write->setObjectName(QStringLiteral("writeButton"));
    m_write->setEnabled(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_read, &QPushButton::clicked, this, &StatusRegistersDialog::readRegisters);
    connect(m_write, &QPushButton::clicked, this, &StatusRegistersDialog::writeRegisters);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_chip);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_protection);
    layout->addWidget(m_volatile);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    resize(620, 640);
}

QAction *StatusRegistersDialog::makeAction(MainWindow *window)
{
    auto *action = new QAction(tr("Status &Registers..."), window);
    action->setObjectName(QStringLiteral("statusRegistersAct"));
    action->setStatusTip(tr("Show and set the status register bits of the flash in the socket"));
    connect(action, &QAction::triggered, window, [window] {
        auto *dialog = new StatusRegistersDialog(spi::findPart(window->chipTypeLabel()), window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        dialog->show();
        QTimer::singleShot(0, dialog, [dialog] { dialog->readRegisters(); });
    });
    return action;
}

QString StatusRegistersDialog::message() const
{
    return m_message->text();
}

void StatusRegistersDialog::setMessage(const QString &text, bool problem)
{
    m_message->setText(text);
    m_message->setStyleSheet(problem ? QStringLiteral("color: #b00000") : QString());
}

ChipResult StatusRegistersDialog::run(
    const std::function<ChipResult(SpiSession &, const spi::status::Table &)> &op)
{
    // The dialog is modal; while the frame runs it also takes no second click.
    m_busy = true;
    QWidget *focused = focusWidget();
    m_read->setEnabled(false);
    m_write->setEnabled(false);
    m_bitsArea->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The frame's lines tell of the adapter; the message below the bits tells the outcome.
    ChipEvents events;
    events.diagnostic = [](const QString &text) { std::fputs(qPrintable(text), stderr); };
    const ChipResult result = runFlashOperation(ChipSettings(), events, [&](SpiSession &session) {
        spi::Geometry g;
        SpiDetection found;
        const ChipResult prepared = session.prepareChip(m_chosen, &g, &found);
        if (!prepared.ok())
            return prepared;
        m_size = g.size;
        m_chipName = g.name;
        return op(session, found.part ? spi::status::tableFor(found.part)
                                      : spi::status::table(spi::status::familyOf(
                                            found.id[0], found.id[1], found.id[2])));
    });
    QApplication::restoreOverrideCursor();
    m_busy = false;
    m_read->setEnabled(true);
    m_bitsArea->setEnabled(true);
    m_write->setEnabled(m_table != nullptr);
    if (focused && focused->isEnabled())
        focused->setFocus();
    if (!result.ok() && !result.message.isEmpty())
        setMessage(result.message.at(0).toUpper() + result.message.mid(1), true);
    return result;
}

bool StatusRegistersDialog::readRegisters()
{
    if (m_busy)
        return false;
    QVector<uint8_t> values;
    const Table *table = nullptr;
    const ChipResult result = run([&](SpiSession &session, const Table &t) {
        table = &t;
        return session.readStatusRegisters(t, &values);
    });
    if (!result.ok())
        return false;
    if (table != m_table) {
        m_table = table;
        buildBits();
    }
    m_values = values;
    m_chip->setText(tr("%1: %2").arg(m_chipName, QLatin1String(m_table->name)));
    showValues();
    setMessage(tr("Read from the chip."), false);
    emit registersShown();
    return true;
}

bool StatusRegistersDialog::writeRegisters()
{
    if (m_busy || !m_table)
        return false;
    const Table &table = *m_table;
    const QStringList settings = changedSettings();
    if (settings.isEmpty()) {
        setMessage(tr("Nothing to write: the ticks are what the chip holds."), false);
        return false;
    }
    const spi::status::Change change = spi::status::apply(table, m_values, settings);
    if (!change.ok) {
        setMessage(change.error, true);
        return false;
    }
    if (!change.confirmations.isEmpty()) {
        QStringList why;
        for (const spi::status::Confirmation &c : change.confirmations)
            why << tr("%1: %2").arg(c.setting, c.consequence);
        if (QMessageBox::warning(this, tr("Cannot be taken back"),
                                 tr("%1\n\nWrite all the same?").arg(why.join(QLatin1Char('\n'))),
                                 QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) != QMessageBox::Yes) {
            setMessage(tr("Nothing written."), false);
            return false;
        }
    }
    const bool volatileWrite = table.volatileWrites && m_volatile->isChecked();
    QVector<uint8_t> after;
    const ChipResult result = run([&](SpiSession &session, const Table &t) {
        if (&t != &table)
            return ChipResult::failure(ChipStatus::ChipMismatch,
                                       tr("the chip in the socket is not the one read; read "
                                          "it again"));
        // What the chip holds now, in case it changed since it was shown.
        QVector<uint8_t> now;
        const ChipResult read = session.readStatusRegisters(t, &now);
        if (!read.ok())
            return read;
        const spi::status::Change fresh = spi::status::apply(t, now, settings);
        if (!fresh.ok)
            return ChipResult::failure(ChipStatus::Usage, fresh.error);
        return session.writeStatusRegisters(t, fresh.values, volatileWrite, &after);
    });
    if (after.isEmpty())
        return false;
    m_values = after;
    showValues();
    emit registersShown();

    QStringList notTaken;
    for (const QString &setting : settings) {
        bool wanted = false;
        const QString name = settingName(setting, &wanted);
        const Bit *b = table.find(name);
        if (b && bitOf(after, *b) != wanted)
            notTaken << QStringLiteral("%1=%2").arg(name).arg(int(wanted));
    }
    if (!notTaken.isEmpty()) {
        QString text = tr("The chip did not take %1: the boxes show what it holds.")
                           .arg(notTaken.join(QStringLiteral(", ")));
        // The engine's words name the bits too, with the likely cause: then they say it all.
        const bool named = std::all_of(notTaken.cbegin(), notTaken.cend(), [&](const QString &n) {
            return result.message.contains(n);
        });
        if (!result.ok() && !result.message.isEmpty())
            text = named ? result.message.at(0).toUpper() + result.message.mid(1)
                         : text + QLatin1Char('\n') + result.message;
        setMessage(text, true);
        return false;
    }
    if (!result.ok())
        return false; // run() has shown why
    setMessage(volatileWrite ? tr("Written until power-off and read back.")
                             : tr("Written and read back."),
               false);
    return true;
}

void StatusRegistersDialog::buildBits()
{
    qDeleteAll(m_bitsArea->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly));
    m_boxes.clear();
    const Table &t = *m_table;
    for (int r = 0; r < t.registers.size(); ++r) {
        auto *group = new QGroupBox(QLatin1String(t.registers[r].name), m_bitsArea);
        group->setObjectName(QStringLiteral("register_%1").arg(QLatin1String(t.registers[r].name)));
        auto *grid = new QGridLayout(group);
        grid->setColumnStretch(2, 1);
        for (int bit = 7; bit >= 0; --bit) {
            const Bit *named = nullptr;
            for (const Bit &b : t.bits) {
                if (b.reg == r && b.bit == bit)
                    named = &b;
            }
            const int row = 7 - bit;
            grid->addWidget(new QLabel(tr("bit %1").arg(bit), group), row, 0);
            auto *box =
                new QCheckBox(named ? QLatin1String(named->name) : QStringLiteral("-"), group);
            box->setObjectName(
                named
                    ? QStringLiteral("bit_%1").arg(QLatin1String(named->name))
                    : QStringLiteral("bit_%1_%2").arg(QLatin1String(t.registers[r].name)).arg(bit));
            box->setProperty("reg", r);
            box->setProperty("bit", bit);
            QString meaning = named ? spi::status::meaning(*named) : tr("not used");
            if (named && named->alias)
                meaning = tr("%1 (also called %2)").arg(meaning, QLatin1String(named->alias));
            if (named && named->access == Access::OneTime)
                meaning = tr("%1; one-time: once set it can never be cleared").arg(meaning);
            if (named && named->access == Access::ReadOnly)
                meaning = tr("%1; read-only").arg(meaning);
            auto *text = new QLabel(meaning, group);
            text->setWordWrap(true);
            box->setToolTip(meaning);
            grid->addWidget(box, row, 1);
            grid->addWidget(text, row, 2);
            connect(box, &QCheckBox::toggled, this, &StatusRegistersDialog::updateProtection);
            m_boxes.append(box);
        }
        m_bitsLayout->addWidget(group);
    }
    m_volatile->setVisible(t.volatileWrites);
    m_volatile->setChecked(false);
}

void StatusRegistersDialog::showValues()
{
    const Table &t = *m_table;
    for (QCheckBox *box : qAsConst(m_boxes)) {
        const int r = box->property("reg").toInt();
        const int bit = box->property("bit").toInt();
        const bool set = r < m_values.size() && (m_values[r] >> bit & 1) != 0;
        const Bit *named = nullptr;
        for (const Bit &b : t.bits) {
            if (b.reg == r && b.bit == bit)
                named = &b;
        }
        const bool writable = named && named->access != Access::ReadOnly &&
                              !(named->access == Access::OneTime && set);
        const QSignalBlocker quiet(box);
        box->setChecked(set);
        box->setEnabled(writable);
    }
    for (int r = 0; r < t.registers.size() && r < m_values.size(); ++r) {
        if (auto *group = m_bitsArea->findChild<QGroupBox *>(
                QStringLiteral("register_%1").arg(QLatin1String(t.registers[r].name))))
            group->setTitle(QStringLiteral("%1 = 0x%2")
                                .arg(QLatin1String(t.registers[r].name))
                                .arg(m_values[r], 2, 16, QLatin1Char('0'))
                                .toUpper()
                                .replace(QLatin1String("0X"), QLatin1String("0x")));
    }
    m_write->setEnabled(!m_busy);
    updateProtection();
}

QVector<uint8_t> StatusRegistersDialog::tickedValues() const
{
    QVector<uint8_t> values = m_values;
    for (const QCheckBox *box : m_boxes) {
        const int r = box->property("reg").toInt();
        const int bit = box->property("bit").toInt();
        if (r >= values.size() || !box->isEnabledTo(m_bitsArea))
            continue;
        if (box->isChecked())
            values[r] = uint8_t(values[r] | 1u << bit);
        else
            values[r] = uint8_t(values[r] & ~(1u << bit));
    }
    return values;
}

QStringList StatusRegistersDialog::changedSettings() const
{
    QStringList settings;
    if (!m_table)
        return settings;
    const QVector<uint8_t> ticked = tickedValues();
    for (const Bit &b : m_table->bits) {
        if (b.access != Access::ReadOnly && bitOf(ticked, b) != bitOf(m_values, b))
            settings
                << QStringLiteral("%1=%2").arg(QLatin1String(b.name)).arg(int(bitOf(ticked, b)));
    }
    return settings;
}

void StatusRegistersDialog::updateProtection()
{
    if (!m_table)
        return;
    const auto text = [this](const QVector<uint8_t> &values) {
        const spi::status::Protection p = spi::status::protectedRange(*m_table, values, m_size);
        if (!p.known)
            return tr("Protected range: not known for this family");
        if (p.none())
            return tr("Protected: nothing");
        const qint64 bytes = p.end - p.start + 1;
        const QString from = hexAddress(p.start, m_size);
        const QString to = hexAddress(p.end, m_size);
        const QString by = p.bits.join(QStringLiteral(", "));
        if (bytes == qint64(m_size))
            return tr("Protected: %1-%2 (%3, the whole chip) by %4")
                .arg(from, to, RegionsPane::sizeText(bytes), by);
        return tr("Protected: %1-%2 (%3) by %4").arg(from, to, RegionsPane::sizeText(bytes), by);
    };
    QString shown = text(m_values);
    const QString after = text(tickedValues());
    if (after != shown)
        shown += QLatin1Char('\n') + tr("After Write: %1").arg(after);
    m_protection->setText(shown);
}
