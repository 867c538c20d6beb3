#ifndef TERMINALPROGRESS_H
#define TERMINALPROGRESS_H

#include <QString>
#include <chrono>
#include <cstdint>

// A one-line progress bar on the standard error stream: bar, percent, bytes, rate and time
// left, redrawn at most ten times a second. Draws nothing when disabled.
class TerminalProgress
{
public:
    TerminalProgress(bool enabled, const QString &what);
    void update(uint32_t done, uint32_t total);
    // Ends the line, if one was drawn.
    void finish();
    // Ends the current line and goes on under another name, timed from now.
    void startPhase(const QString &what);
    bool isDrawn() const { return m_drawn; }

private:
    void draw(uint32_t done, uint32_t total);

    bool m_enabled;
    bool m_drawn = false;
    QString m_what;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

#endif // TERMINALPROGRESS_H
