// chipquill-cli info in this process against an adapter that is on the bus but cannot be
// used: the report keeps its lines, adds one naming the cause and the fix, and the exit code
// is "not accessible".
#include "cli/cli.h"
#include "programmer/chipresult.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Code stays at -1 when no temporary file could be made, so the exit-code comparison fails instead
// of passing silently.
struct Outcome
{
    int code = -1;
    QString out;
};

QString readBack(FILE *f)
{
    // The CLI's writes leave the file position at the end, so reading starts over from the
    // beginning.
    std::rewind(f);
    QFile file;
    file.open(f, QIODevice::ReadOnly);
    return QString::fromLocal8Bit(file.readAll());
}

// Runs "chipquill-cli info" with its standard output caught in a file.
Outcome runInfo()
{
    // Anything already buffered for standard output is flushed first, so it goes to the real
    // output and not into the captured file.
    std::fflush(stdout);
    FILE *out = std::tmpfile();
    if (out == nullptr)
        return {};
    // A duplicate of the original descriptor is kept so that standard output can be restored after
    // the run.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    Outcome o;
    o.code = runCli({QStringLiteral("chipquill-cli"), QStringLiteral("info")});
    // Output the CLI left in the stdio buffer must reach the file before the descriptor is
    // switched back, or it would be lost from the capture.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    o.out = readBack(out);
    std::fclose(out);
    return o;
}

} // namespace

class TestCliAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void infoNamesAccessProblem_data();
    void infoNamesAccessProblem();
};

void TestCliAccess::initTestCase()
{
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
}

void TestCliAccess::infoNamesAccessProblem_data()
{
    QTest::addColumn<bool>("ordinaryUser");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("advice");

    // For an ordinary user the restricted node makes the adapter show as not found, though it is
    // on the bus.
    QTest::newRow("node only root may open")
        << true << QStringLiteral("Adapter 1-1\nNot found CH341A Programmer \n")
        << QStringLiteral("No permission to open the adapter: install the udev rule "
                          "70-chipquill-ch341a.rules (the chipquill package does) and plug the "
                          "adapter in again\n");
    // Here the device opens, and only claiming interface 0 fails.
    QTest::newRow("interface held elsewhere")
        << false
        << QStringLiteral("Adapter 1-1\nFound CH341A Programmer \nDevice = 2  Bus = 1\n"
                          "Failed to claim interface0\n")
        << QStringLiteral("Another program holds the adapter: close it and try again\n");
}

void TestCliAccess::infoNamesAccessProblem()
{
    QFETCH(bool, ordinaryUser);
    QFETCH(QString, report);
    QFETCH(QString, advice);
    // Only root can restrict the node and then run as another user, so this row is skipped
    // otherwise.
    if (ordinaryUser && !TestSupport::isRoot())
        QSKIP("needs root to make a node that this user may not open");

    VirtualAdapter adapter;
    if (ordinaryUser) {
        QVERIFY(adapter.restrictNodeToRoot());
    } else {
        AdapterFaults faults;
        faults.claimBusy = true;
        adapter.setFaults(faults);
    }
    const auto info = [&] {
        const Outcome o = runInfo();
        QCOMPARE(o.code, exitCode(ChipStatus::AdapterNotAccessible));
        QVERIFY2(o.out.startsWith(report + advice), qPrintable(o.out));
        // The advice must appear exactly once, not repeated after the report.
        QCOMPARE(o.out.count(advice), 1);
    };
    if (ordinaryUser)
        QVERIFY(TestSupport::runAsOrdinaryUser(info));
    else
        info();
    // After the CLI returns, no handle or claimed interface may remain on the adapter, even though
    // access failed.
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.claimedInterfaces(), 0);
}

QTEST_GUILESS_MAIN(TestCliAccess)
#include "tst_cliaccess.moc"
