// chipquill-virtual runs a program against the virtual adapter: this test starts the launcher
// with itself as that program (--client), a small libusb client of the adapter.
#include <QtTest>
#include <libusb.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A value that no exitCodes row expects from the launcher itself, so getting it back shows the
// client ran to its end and the launcher passed its code on.
constexpr int clientExitCode = 42;

// Each int is narrowed to char, so only values 0 to 255 are meant; for example, {0xAA, 0x00} gives
// a two-byte array.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// Sends the bytes on OUT endpoint 0x02 with a 300 ms timeout and returns libusb's status, dropping
// the transferred count. Taking data by value lets data() hand libusb a writable buffer without
// touching the caller's array.
int bulkOut(libusb_device_handle *h, QByteArray data)
{
    int n = 0;
    return libusb_bulk_transfer(h, 0x02, reinterpret_cast<unsigned char *>(data.data()),
                                data.size(), &n, 300);
}

// Prints the chip's first 32 bytes in hex, writes "LAUNCHED" to 0x10 and waits for it;
// with "early" a second page follows without the wait and is lost.
int runClient(bool early)
{
    libusb_context *ctx = nullptr;
    libusb_init(&ctx);
    // The client finds the adapter only by this vendor/product pair. Failing to open or claim it
    // returns 3, which differs from the read failure's 4 and from clientExitCode.
    libusb_device_handle *h = libusb_open_device_with_vid_pid(ctx, 0x1a86, 0x5512);
    if (!h || libusb_claim_interface(h, 0) != 0)
        return 3;
    bulkOut(h, bytes({0xAA, 0x74, 0x82, 0xA0, 0x00, 0x74, 0x81, 0xA1, 0xDF, 0xC0, 0x75, 0x00}));
    unsigned char in[32];
    int n = 0;
    // Bulk IN on endpoint 0x82 may return fewer than 32 bytes. Only n bytes are printed, so a
    // short reply shows up as a mismatch in the tests' hex comparison.
    if (libusb_bulk_transfer(h, 0x82, in, sizeof in, &n, 300) != 0)
        return 4;
    // The hex line is compared, trimmed, with the expected image; for the 255-i image it starts
    // "fffefdfc".
    printf("%s\n", QByteArray(reinterpret_cast<char *>(in), n).toHex().constData());
    // Header, eight text bytes, then trailer. The saved image must then hold "LAUNCHED" at 0x10 to
    // 0x17.
    bulkOut(h, bytes({0xAA, 0x74, 0x8A, 0xA0, 0x10}) + "LAUNCHED" + bytes({0x75, 0x00}));
    // reportsProtocolFaults expects the launcher to report this page as lost at 0x0018 and the
    // bytes there to stay 0xFF.
    if (early)
        bulkOut(h, bytes({0xAA, 0x74, 0x8A, 0xA0, 0x18}) + "TOOEARLY" + bytes({0x75, 0x00}));
    // Like every bulkOut here, its status is not checked, so trouble with these writes shows only
    // in the saved image and stderr.
    bulkOut(h, bytes({0xAA, 0x5A, 0x00}));
    libusb_release_interface(h, 0);
    libusb_close(h);
    libusb_exit(ctx);
    return clientExitCode;
}

// Only the SIGINT handler writes it and the loop only reads it; volatile sig_atomic_t is a type a
// handler may store to.
volatile sig_atomic_t interruptsSeen = 0;
// Self-pipe: the loop polls the read end [0] and the handler writes to [1], since write() may be
// called from a handler and printf may not.
int wakePipe[2] = {-1, -1};

// Counts the SIGINTs it gets; prints "INT n" after each and exits with the count when it
// reads "q". The handler wakes the loop through a pipe, so no signal can slip past it.
int runInterruptCounter()
{
    if (pipe(wakePipe) != 0)
        return 100;
    struct sigaction sa = {};
    // A captureless lambda converts to the plain function pointer that sa_handler needs.
    sa.sa_handler = [](int) {
        interruptsSeen = interruptsSeen + 1;
        (void)!write(wakePipe[1], "i", 1);
    };
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes the interrupted reads, but poll can still fail with EINTR, which the
    // loop's retry absorbs.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    // The test sends Ctrl+C only after seeing "ready", so the handler is in place before any
    // interrupt arrives.
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        // Rebuilt on each pass because poll writes the revents fields.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        char buf[64];
        // Up to 64 wake bytes are drained at once, so two quick signals may print one line that
        // already shows 2.
        if (fds[1].revents & POLLIN) {
            (void)!read(wakePipe[0], buf, sizeof buf);
            printf("INT %d\n", int(interruptsSeen));
            fflush(stdout);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            // End of input, a read error or a line starting with q ends the loop; other input is
            // ignored.
            if (n <= 0 || buf[0] == 'q')
                break;
        }
    }
    printf("count %d\n", int(interruptsSeen));
    fflush(stdout);
    // The exit status is the count, so one interrupt gives status 1.
    return interruptsSeen;
}

// Reads the terminal's output until it holds text; false after 20 s without it.
bool readUntil(int fd, QByteArray &seen, const QByteArray &text)
{
    // seen grows across calls, so text found by an earlier read counts; if "ready" and "INT 1"
    // arrive in one read, the second call returns at once.
    while (!seen.contains(text)) {
        pollfd p = {fd, POLLIN, 0};
        // Each call waits at most 20 s between reads, and a timeout or poll error gives false.
        if (poll(&p, 1, 20000) <= 0)
            return false;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        // End of file or an error, such as the terminal closing after the child exits, also gives
        // false.
        if (n <= 0)
            return false;
        seen.append(buf, int(n));
    }
    return true;
}

struct Run
{
    // Set to -1 when the launcher did not exit normally, so a crash never matches an expected
    // code.
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs the launcher at the CHIPQUILL_VIRTUAL path and waits up to 60 s. Both output channels are
// read only after it finishes, from what QProcess has buffered.
Run launch(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(CHIPQUILL_VIRTUAL), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void runsProgramAgainstImage();
    void servesSerialEeproms_data();
    void servesSerialEeproms();
    void reportsProtocolFaults();
    void exitCodes_data();
    void exitCodes();
    void terminalInterruptReachesProgramOnce();

private:
    // One temporary directory serves every test function, and each test rewrites the files it
    // reads.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // The arguments after "--" make the launcher run this same test binary, which main dispatches
    // to runClient.
    QStringList client(bool early = false) const
    {
        QStringList c{QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                      QStringLiteral("--client")};
        if (early)
            c << QStringLiteral("early");
        return c;
    }
};

void TestLauncher::runsProgramAgainstImage()
{
    // Bytes 255-i make the first 32 read ff down to e0, so any offset or ordering mistake changes
    // the hex.
    QByteArray image(256, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(255 - i);
    QFile f(path("in.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();

    const Run r = launch(QStringList{QStringLiteral("--chip"), QStringLiteral("24c02"),
                                     QStringLiteral("--image"), path("in.bin"),
                                     QStringLiteral("--save-image"), path("out.bin")} +
                         client());

    QCOMPARE(r.exitCode, clientExitCode);
    QCOMPARE(r.out.trimmed(), image.left(32).toHex());
    QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
    QFile out(path("out.bin"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // replace edits image in place: the eight bytes at 0x10 become "LAUNCHED" and the length stays
    // 256.
    QCOMPARE(out.readAll(), image.replace(0x10, 8, "LAUNCHED"));
}

// A 93Cxx and a 25xx hold the image they were given and hand back what they hold.
void TestLauncher::servesSerialEeproms_data()
{
    QTest::addColumn<QStringList>("chip");
    QTest::addColumn<int>("size");
    // Each row's size is the image length in bytes. The extra options check that the image still
    // comes back unchanged when they are set.
    QTest::newRow("93C66 x16") << QStringList{QStringLiteral("--chip"), QStringLiteral("93c66"),
                                              QStringLiteral("--org"), QStringLiteral("16")}
                               << 512;
    QTest::newRow("M95160") << QStringList{QStringLiteral("--chip"), QStringLiteral("m95160"),
                                           QStringLiteral("--block-protect")}
                            << 2048;
    QTest::newRow("25LC1024") << QStringList{QStringLiteral("--chip"), QStringLiteral("25lc1024"),
                                             QStringLiteral("--stuck-busy")}
                              << 131072;
}

void TestLauncher::servesSerialEeproms()
{
    QFETCH(QStringList, chip);
    QFETCH(int, size);
    QByteArray image(size, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + i / 256);
    QFile f(path("serial.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    const Run r = launch(chip + QStringList{QStringLiteral("--image"), path("serial.bin"),
                                            QStringLiteral("--save-image"), path("serial-out.bin"),
                                            QStringLiteral("--"), QStringLiteral("true")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QFile out(path("serial-out.bin"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), image);
}

void TestLauncher::reportsProtocolFaults()
{
    // With no --image the chip starts blank, and the read-back check below expects 32 bytes of
    // 0xFF.
    const Run r = launch(QStringList{QStringLiteral("--chip"), QStringLiteral("24c02"),
                                     QStringLiteral("--save-image"), path("early.bin")} +
                         client(true));

    QCOMPARE(r.exitCode, clientExitCode);
    QCOMPARE(r.out.trimmed(), QByteArray(32, char(0xFF)).toHex());
    QVERIFY2(r.err.contains("protocol fault: write of 8 bytes to 0x0018 lost"), r.err.constData());
    QFile out(path("early.bin"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Only the first page landed: "LAUNCHED" sits at 0x10 and 0x18 to 0x1F are still 0xFF.
    QCOMPARE(out.readAll().mid(0x10, 16), QByteArray("LAUNCHED") + QByteArray(8, char(0xFF)));
}

void TestLauncher::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");

    const QString chip = QStringLiteral("--chip");
    // The rows expect 2 for launcher usage errors, 127 for a program that cannot be run and
    // otherwise the program's own code.
    QTest::newRow("no program") << QStringList{chip, QStringLiteral("24c02")} << 2;
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0;
    QTest::newRow("unknown chip") << QStringList{chip, QStringLiteral("24c03"),
                                                 QStringLiteral("--"), QStringLiteral("true")}
                                  << 2;
    QTest::newRow("missing image")
        << QStringList{QStringLiteral("--image"), QStringLiteral("/nonexistent/x.bin"),
                       QStringLiteral("--"), QStringLiteral("true")}
        << 2;
    QTest::newRow("--org without a 93Cxx") << QStringList{chip,
                                                          QStringLiteral("24c02"),
                                                          QStringLiteral("--org"),
                                                          QStringLiteral("16"),
                                                          QStringLiteral("--"),
                                                          QStringLiteral("true")}
                                           << 2;
    QTest::newRow("--org neither 8 nor 16") << QStringList{chip,
                                                           QStringLiteral("93c66"),
                                                           QStringLiteral("--org"),
                                                           QStringLiteral("12"),
                                                           QStringLiteral("--"),
                                                           QStringLiteral("true")}
                                            << 2;
    QTest::newRow("program not found")
        << QStringList{QStringLiteral("--"), QStringLiteral("/nonexistent/program")} << 127;
    QTest::newRow("exit code passed on")
        << QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("exit 7")}
        << 7;
}

void TestLauncher::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const Run r = launch(args);
    QCOMPARE(r.exitCode, exitCode);
    // What was asked for goes to standard output.
    if (args == QStringList{QStringLiteral("--version")})
        QVERIFY2(QRegularExpression(QStringLiteral("^chipquill-virtual \\d+\\.\\d+\\S*\n$"))
                     .match(QString::fromUtf8(r.out))
                     .hasMatch(),
                 r.out.constData());
    if (args == QStringList{QStringLiteral("--help")})
        QVERIFY2(r.out.contains("--chip") && r.out.contains("--version"), r.out.constData());
}

// Ctrl+C in a terminal goes to the whole foreground process group, the launcher and its
// program alike: the program must see it once, not once more from the launcher.
void TestLauncher::terminalInterruptReachesProgramOnce()
{
    // O_NOCTTY keeps the pseudo-terminal from becoming this test's own controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    // Copied at once because ptsname may return static storage.
    const QByteArray slave = ptsname(master);
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();

    const pid_t pid = fork();
    if (pid == 0) {
        // A session of its own with the terminal as its controlling terminal, as a shell
        // would start the launcher in the foreground.
        setsid();
        // Opened after setsid and without O_NOCTTY, the slave becomes the child's controlling
        // terminal, so ^C written to the master raises SIGINT in the foreground group.
        const int tty = open(slave.constData(), O_RDWR);
        // Standard input, output and error all go to the terminal, so "ready" and the counter
        // lines reach the master and "q" reaches the counter.
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        execl(CHIPQUILL_VIRTUAL, CHIPQUILL_VIRTUAL, "--", self.constData(), "--count-interrupts",
              static_cast<char *>(nullptr));
        // Reached only if execl fails.
        _exit(127);
    }
    QVERIFY(pid > 0);
    QByteArray seen;
    const bool ready = readUntil(master, seen, "ready");
    if (ready) {
        // Byte 3 is the default interrupt character, which the terminal turns into SIGINT for its
        // foreground process group.
        const char ctrlC = 3;
        QVERIFY(write(master, &ctrlC, 1) == 1);
    }
    // Each step runs only if the one before succeeded, so a hang falls through to the kill instead
    // of stalling.
    const bool interrupted = ready && readUntil(master, seen, "INT 1");
    if (interrupted)
        QVERIFY(write(master, "q\n", 2) == 2);
    const bool counted = interrupted && readUntil(master, seen, "count");
    if (!counted)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);

    QVERIFY2(counted, seen.constData());
    // "count 1" at exit shows no second SIGINT arrived after the first.
    QVERIFY2(seen.contains("count 1"), seen.constData());
    QVERIFY(WIFEXITED(status));
    // Status 1 is the counter's count passed back through the launcher.
    QCOMPARE(WEXITSTATUS(status), 1);
}

int main(int argc, char **argv)
{
    // These modes are checked before QCoreApplication and QTest are created, so the child runs as
    // a plain program and QTest never sees its arguments.
    if (argc > 1 && strcmp(argv[1], "--count-interrupts") == 0)
        return runInterruptCounter();
    if (argc > 1 && strcmp(argv[1], "--client") == 0)
        return runClient(argc > 2 && strcmp(argv[2], "early") == 0);
    QCoreApplication app(argc, argv);
    TestLauncher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_launcher.moc"
