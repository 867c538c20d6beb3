/*
 * Picks the CH341A adapter and puts an EEPROM or SPI flash session into the shared open, operate,
 * close frame. sortedPortPaths orders port paths by their numbers so that chooseAdapter can take
 * the lowest one when settings.device is empty. runChipOperation and runFlashOperation copy
 * ChipSettings onto a new session and hand it to runInFrame. runInFrame uses chipframe's stop
 * check before opening and its failure line before closing.
 */
#include "programmer/chipoperation.h"

#include "programmer/ch341a.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// A port path's numbers (bus, then ports), compared as numbers.
QList<int> portNumbers(const QString &path)
{
    // value is -1 while no digits are being collected; "1-1.10" yields [1, 1, 10].
    QList<int> numbers;
    int value = -1;
    for (const QChar c : path) {
        if (c.isDigit()) {
            value = (value < 0 ? 0 : value * 10) + c.digitValue();
        } else if (value >= 0) {
            numbers << value;
            value = -1;
        }
    }
    // A path ending in a digit still needs its last number pushed.
    if (value >= 0)
        numbers << value;
    return numbers;
}

// Falls back to diagnostic output, adding the newline that a line handler would not need.
void say(const ChipEvents &events, const QString &text)
{
    if (events.line)
        events.line(text);
    else if (events.diagnostic)
        events.diagnostic(text + QLatin1Char('\n'));
}

} // namespace

QStringList sortedPortPaths(QStringList paths)
{
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        const QList<int> left = portNumbers(a);
        const QList<int> right = portNumbers(b);
        // Numbers compare one by one, so [1,1,2] sorts before [1,1,10], and a shorter prefix sorts
        // first.
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    return paths;
}

QString chooseAdapter(const ChipSettings &settings, const ChipEvents &events)
{
    if (!settings.device.isEmpty())
        return settings.device;
    const QStringList ports = sortedPortPaths(ch341PortPaths());
    // With zero or one adapter no line is printed, and the empty device is passed to the session
    // as it is.
    if (ports.size() <= 1)
        return QString();
    say(events, QCoreApplication::translate("ChipOperation",
                                            "%1 CH341A adapters found; using the one at %2")
                    .arg(ports.size())
                    .arg(ports.first()));
    return ports.first();
}

namespace chipframe {

bool stoppedBeforeOpening(const ChipEvents &events, ChipResult *result)
{
    // A stop asked for before the adapter is reached ends here, with nothing sent.
    if (!events.cancelled || !events.cancelled())
        return false;
    *result = ChipResult::failure(
        ChipStatus::Interrupted,
        QCoreApplication::translate("ChipOperation", "stopped before the adapter was opened"));
    return true;
}

void reportFailure(const ChipEvents &events, const ChipResult &result)
{
    if (!result.ok() && result.status != ChipStatus::Interrupted && events.line &&
        !result.message.isEmpty()) {
        // A line of its own starts with a capital; the words are the command line's.
        events.line(result.message.at(0).toUpper() + result.message.mid(1));
    }
}

} // namespace chipframe

ChipResult runChipOperation(const ChipSettings &settings, const ChipEvents &events,
                            const std::function<ChipResult(ChipSession &)> &op, bool *connected)
{
    // This is cleared here as well, because a failed prepare returns before runInFrame would clear
    // it.
    if (connected)
        *connected = false;
    ChipSession session(events);
    session.setDevice(chooseAdapter(settings, events));
    // The part's defaults go first so that an explicit bus speed or fast write set after them
    // overrides the row.
    if (settings.part)
        session.useChipDefaults(*settings.part);
    if (settings.busSpeedKHz)
        session.setBusSpeed(*settings.busSpeedKHz);
    if (settings.fastWrite)
        session.setFastWrite(*settings.fastWrite);
    session.setVerifyAfterWrite(settings.verifyAfterWrite);
    session.setChipCheck(settings.chipCheck);
    // A failure here returns before the adapter is opened, and without reportFailure's line.
    const ChipResult prepared = session.prepare();
    if (!prepared.ok())
        return prepared;
    return runInFrame(session, events, op, connected);
}

ChipResult runFlashOperation(const ChipSettings &settings, const ChipEvents &events,
                             const std::function<ChipResult(SpiSession &)> &op, bool *connected)
{
    SpiSession session(events);
    session.setDevice(chooseAdapter(settings, events));
    session.setVerifyAfterWrite(settings.verifyAfterWrite);
    session.setAllowLowVoltage(settings.allowLowVoltage);
    session.setUnprotect(settings.unprotect);
    session.setKeepUnprotected(settings.keepUnprotected);
    session.setSingleRead(settings.singleRead);
    // An empty clock function is not passed on, so the session keeps its own.
    if (settings.clock)
        session.setClock(settings.clock);
    if (events.unstoppable)
        session.setUnstoppableNotice(events.unstoppable);
    return runInFrame(session, events, op, connected);
}
