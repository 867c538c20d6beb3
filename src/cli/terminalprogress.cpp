#include "cli/terminalprogress.h"

#include <cstdio>

namespace {
constexpr int barWidth = 24;
constexpr std::chrono::milliseconds redrawInterval{100};

QString duration(double seconds)
{
    const auto s = static_cast<long>(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

TerminalProgress::TerminalProgress(bool enabled, const QString &what)
    : m_enabled(enabled), m_what(what), m_start(std::chrono::steady_clock::now())
{}

void TerminalProgress::update(uint32_t done, uint32_t total)
{
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_drawn && done != total && now - m_lastDraw < redrawInterval)
        return;
    m_lastDraw = now;
    draw(done, total);
}

void TerminalProgress::draw(uint32_t done, uint32_t total)
{
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double fraction = total ? double(done) / total : 1.0;
    const int filled = static_cast<int>(fraction * barWidth);
    const double rate = elapsed > 0 ? done / elapsed : 0;
    const QString left = done >= total ? QStringLiteral("in ") + duration(elapsed)
                         : rate > 0    ? duration((total - done) / rate) + QStringLiteral(" left")
                                       : QString();
    // \033[K clears what a longer earlier line left behind.
    const QString line = QStringLiteral("\r%1 [%2%3] %4%  %5/%6 bytes  %7 KiB/s  %8\033[K")
                             .arg(m_what)
                             .arg(QString(filled, QLatin1Char('#')))
                             .arg(QString(barWidth - filled, QLatin1Char('.')))
                             .arg(static_cast<int>(fraction * 100), 3)
                             .arg(done)
                             .arg(total)
                             .arg(rate / 1024, 0, 'f', 1)
                             .arg(left);
    std::fputs(qPrintable(line), stderr);
    std::fflush(stderr);
    m_drawn = true;
}

void TerminalProgress::finish()
{
    if (m_drawn)
        std::fputs("\n", stderr);
    m_drawn = false;
}

void TerminalProgress::startPhase(const QString &what)
{
    finish();
    m_what = what;
    m_start = std::chrono::steady_clock::now();
}
