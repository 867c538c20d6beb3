// chipquill-cli info in this process against an adapter that is on the bus but cannot be
// used: the report keeps its lines, adds one naming the cause and the fix, and the exit code
// is "not accessible".
#include "cli/cli.h"
#include "programmer/chipresult.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome
{
    int code = -1;
    QString out;
};

QString readBack(FILE *f)
{
    std::rewind(f);
    QFile file;
    file.open(f, QIODevice::ReadOnly);
    return QString::fromLocal8Bit(file.readAll());
}

// Runs "chipquill-cli info" with its standard output caught in a file.
Outcome runInfo()
{
    std::fflush(stdout);
    FILE *out = std::tmpfile();
    if (out == nullptr)
        return {};
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    Outcome o;
    o.code = runCli({QStringLiteral("chipquill-cli"), QStringLiteral("info")});
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    o.out = readBack(out);
    std::fclose(out);
    return o;
}

// Lets an ordinary user read the fake bus and reach umockdev's sockets (its preload library
// connects to the node's socket even when the open fails; the testbed starts private to root)
// while the node itself stays root's: the kernel refuses the open, as without the udev rule.
bool makeNodeRootOnly(const VirtualAdapter &adapter)
{
    const QString root = adapter.rootDir();
    QStringList open = {root, root + QStringLiteral("/ioctl")};
    QDirIterator it(root + QStringLiteral("/ioctl"),
                    QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        open << it.next();
    for (const QString &path : open) {
        if (::chmod(QFile::encodeName(path).constData(), 0777) != 0)
            return false;
    }
    return ::chmod(QFile::encodeName(root + adapter.nodePath()).constData(), 0600) == 0;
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

    QTest::newRow("node only root may open")
        << true << QStringLiteral("Adapter 1-1\nNot found CH341A Programmer \n")
        << QStringLiteral("No permission to open the adapter: install the udev rule "
                          "70-chipquill-ch341a.rules (the chipquill package does) and plug the "
                          "adapter in again\n");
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
    if (ordinaryUser && !TestSupport::isRoot())
        QSKIP("needs root to make a node that this user may not open");

    VirtualAdapter adapter;
    if (ordinaryUser) {
        QVERIFY(makeNodeRootOnly(adapter));
    } else {
        AdapterFaults faults;
        faults.claimBusy = true;
        adapter.setFaults(faults);
    }
    const auto info = [&] {
        const Outcome o = runInfo();
        QCOMPARE(o.code, exitCode(ChipStatus::AdapterNotAccessible));
        QVERIFY2(o.out.startsWith(report + advice), qPrintable(o.out));
        QCOMPARE(o.out.count(advice), 1);
    };
    if (ordinaryUser)
        QVERIFY(TestSupport::runAsOrdinaryUser(info));
    else
        info();
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.claimedInterfaces(), 0);
}

QTEST_GUILESS_MAIN(TestCliAccess)
#include "tst_cliaccess.moc"
