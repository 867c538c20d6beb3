// chipquill-virtual: runs an unmodified program against a virtual CH341A adapter.
//
//   chipquill-virtual --chip 24c02 [--image in.bin] [--release 0x0304] [--save-image out.bin]
//                     [--traffic] -- <program> [args...]
//
// The adapter lives in this process (umockdev's ioctl handler); the child runs with the
// umockdev preload library and this testbed, as umockdev-run would start it.

#include "virtualadapter.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t childPid = 0;

void forwardSignal(int sig)
{
    if (childPid > 0)
        kill(childPid, sig);
}

int usage(const char *self)
{
    fprintf(stderr,
            "usage: %s --chip <24c01..24c1024> [--image file.bin] [--release 0x0304]\n"
            "          [--save-image out.bin] [--traffic] -- <program> [args...]\n",
            self);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QString chip = QStringLiteral("24c02");
    QString image, saveImage;
    uint16_t release = 0x0304;
    bool showTraffic = false;
    int programArg = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--") {
            programArg = i + 1;
            break;
        } else if (a == "--chip" && hasValue) {
            chip = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--image" && hasValue) {
            image = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--save-image" && hasValue) {
            saveImage = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--release" && hasValue) {
            release = uint16_t(strtoul(argv[++i], nullptr, 0));
        } else if (a == "--traffic") {
            showTraffic = true;
        } else {
            return usage(argv[0]);
        }
    }
    if (programArg < 0 || programArg >= argc)
        return usage(argv[0]);
    if (!Eeprom24::findType(chip)) {
        fprintf(stderr, "%s: unknown chip %s; known: %s\n", argv[0], qPrintable(chip),
                qPrintable(Eeprom24::typeNames().join(QLatin1Char(' '))));
        return 2;
    }

    VirtualAdapter adapter(chip, release);
    if (!image.isEmpty()) {
        QFile f(image);
        if (!f.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "%s: cannot read %s\n", argv[0], qPrintable(image));
            return 2;
        }
        const QByteArray data = f.readAll();
        if (uint32_t(data.size()) != adapter.chip().size())
            fprintf(stderr, "%s: %s holds %d bytes, the %s %u; the rest stays 0xFF\n", argv[0],
                    qPrintable(image), data.size(), qPrintable(chip), adapter.chip().size());
        adapter.chip().setBytes(data);
    }

    // The child's environment, built before fork: the launcher itself stays unpreloaded.
    const char *preload = getenv("LD_PRELOAD");
    std::string ld = "LD_PRELOAD=libumockdev-preload.so.0";
    if (preload && *preload)
        ld += std::string(":") + preload;
    std::vector<std::string> env = {ld, "UMOCKDEV_DIR=" + adapter.rootDir().toStdString()};
    for (char **e = environ; *e; ++e) {
        if (strncmp(*e, "LD_PRELOAD=", 11) != 0 && strncmp(*e, "UMOCKDEV_DIR=", 13) != 0)
            env.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    struct sigaction sa = {};
    sa.sa_handler = forwardSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        execvpe(argv[programArg], argv + programArg, envp.data());
        fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[programArg], strerror(errno));
        _exit(127);
    }
    childPid = pid;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    childPid = 0;

    if (showTraffic) {
        for (const TrafficEntry &t : adapter.traffic()) {
            const char *kind = t.kind == TrafficEntry::Control   ? "CTRL"
                               : t.kind == TrafficEntry::BulkOut ? "OUT "
                                                                 : "IN  ";
            fprintf(stderr, "%10.6f %s %3d %s\n", t.atSeconds, kind, t.status,
                    t.data.toHex(' ').constData());
        }
    }
    for (const QString &f : adapter.protocolFaults())
        fprintf(stderr, "virtual adapter: protocol fault: %s\n", qPrintable(f));
    if (!saveImage.isEmpty()) {
        QFile out(saveImage);
        if (!out.open(QIODevice::WriteOnly) || out.write(adapter.chip().bytes()) < 0 ||
            !out.flush()) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(saveImage));
            return 2;
        }
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
