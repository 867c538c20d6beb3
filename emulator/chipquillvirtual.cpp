// chipquill-virtual: runs an unmodified program against one or more virtual CH341A adapters.
//
//   chipquill-virtual [adapter options] [--chip TYPE [adapter options]]... [--traffic]
//                     -- <program> [args...]
//
// Each --chip after the first adds another adapter on the next port (1-1, 1-2, ...); --image,
// --save-image, --release, --interrupt-after (with --interrupt-signal), --unplug-after,
// --empty-socket, --write-protect, --write-cycle-ms, --transfer-cost-ms and --org belong to the
// adapter named last. A 93Cxx (--chip 93c66 --org 16) sits in the 25xx socket through the 93xx
// adapter; a 25xx / 95xx EEPROM (--chip 25lc1024, --chip m95160) on the SPI pins. The adapters
// live in this process (umockdev's ioctl handlers); the child runs with the umockdev preload
// library and this testbed, as umockdev-run would start it.

#include "virtualadapter.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds the program's pid once it is forked and 0 before and after. Both the signal handler and
// the interrupt triggers read it, hence volatile sig_atomic_t.
volatile sig_atomic_t childPid = 0;

void forwardSignal(int sig, siginfo_t *info, void *)
{
    // A terminal's Ctrl+C already reached the child with the whole process group: passing
    // it on would make one keystroke two. Signals sent to the launcher alone are passed on.
    if (info != nullptr && info->si_code == SI_KERNEL)
        return;
    // Before the fork and after the child is reaped, the signal is dropped.
    if (childPid > 0)
        kill(childPid, sig);
}

// Returns the exit code so callers can return it directly: 2 for bad arguments, 0 for --help,
// which prints to stdout.
int usage(const char *self, FILE *to = stderr, int code = 2)
{
    fprintf(to,
            "usage: %s [--chip <24c01..24c1024, 24cm02, a variant, w25q64, 93c66, 25lc1024 ...>]\n"
            "          [--org 8|16]\n"
            "          [--image file.bin] [--release 0x0304] [--save-image out.bin]\n"
            "          [--interrupt-after N] [--interrupt-signal INT|TERM|HUP] [--unplug-after N]\n"
            "          [--empty-socket] [--write-protect] [--write-cycle-ms MS]\n"
            "          [--transfer-cost-ms MS] [--block-protect] [--stuck-busy]\n"
            "          [--status-locked] [--flaky-contact]\n"
            "          [--chip ... for another adapter] [--traffic] -- <program> [args...]\n"
            "       %s --help | --version\n",
            self, self);
    return code;
}

// Options for one adapter; a value of -1 means the option was not given and the model's default
// stays.
struct AdapterSetup
{
    QString chip = QStringLiteral("24c02");
    // Tells the parser whether the next --chip names this adapter or opens a new one.
    bool chipGiven = false;
    QString image;
    QString saveImage;
    // Parsed with base 0, so a hex value written with 0x is accepted.
    uint16_t release = 0x0304;
    int interruptAfter = -1; // a signal to the program after N transfers
    int interruptSignal = SIGINT;
    int unplugAfter = -1; // the adapter vanishes after N transfers
    bool emptySocket = false;
    bool writeProtect = false;
    double writeCycleMs = -1;
    double transferCostMs = -1;
    bool blockProtect = false; // SPI flash: status register block-protect bits set
    bool stuckBusy = false;    // SPI flash: the busy bit never clears
    bool statusLocked = false; // SPI flash: SRP0 set and the WP pin held low
    bool flakyContact = false; // SPI flash: every second read command flips a few bits
    int org = 0;               // 93Cxx: the ORG pin, 8 or 16 (0: the type's default)
};

// The array of whichever chip the adapter holds.
QByteArray chipBytes(VirtualAdapter &adapter)
{
    if (adapter.flash())
        return adapter.flash()->bytes();
    if (adapter.microwire())
        return adapter.microwire()->bytes();
    if (adapter.spiEeprom())
        return adapter.spiEeprom()->bytes();
    return adapter.chip().bytes();
}

void setChipBytes(VirtualAdapter &adapter, const QByteArray &data)
{
    if (adapter.flash())
        adapter.flash()->setBytes(data);
    else if (adapter.microwire())
        adapter.microwire()->setBytes(data);
    else if (adapter.spiEeprom())
        adapter.spiEeprom()->setBytes(data);
    else
        adapter.chip().setBytes(data);
}

} // namespace

int main(int argc, char **argv)
{
    // Starts with one setup, so options given before any --chip describe the first adapter.
    std::vector<AdapterSetup> setups(1);
    bool showTraffic = false;
    int programArg = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but has none falls through to usage().
        const bool hasValue = i + 1 < argc;
        AdapterSetup &current = setups.back();
        if (a == "--") {
            programArg = i + 1;
            break;
        } else if (a == "--help" || a == "-h") {
            return usage(argv[0], stdout, 0);
        } else if (a == "--version") {
            printf("chipquill-virtual %s\n", CHIPQUILL_VERSION);
            return 0;
        } else if (a == "--chip" && hasValue) {
            // The first --chip names the adapter that already exists, and later ones open new
            // adapters. In --image a.bin --chip 24c02 --chip w25q64 --image b.bin, a.bin goes to
            // the 24c02 and b.bin to the w25q64.
            if (current.chipGiven)
                setups.emplace_back();
            setups.back().chip = QString::fromLocal8Bit(argv[++i]);
            setups.back().chipGiven = true;
        } else if (a == "--image" && hasValue) {
            current.image = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--save-image" && hasValue) {
            current.saveImage = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--release" && hasValue) {
            current.release = uint16_t(strtoul(argv[++i], nullptr, 0));
        } else if (a == "--interrupt-after" && hasValue) {
            current.interruptAfter = int(strtol(argv[++i], nullptr, 10));
        } else if (a == "--interrupt-signal" && hasValue) {
            const std::string name = argv[++i];
            // Any name other than TERM or HUP means SIGINT.
            current.interruptSignal = name == "TERM" ? SIGTERM : name == "HUP" ? SIGHUP : SIGINT;
        } else if (a == "--unplug-after" && hasValue) {
            current.unplugAfter = int(strtol(argv[++i], nullptr, 10));
        } else if (a == "--empty-socket") {
            current.emptySocket = true;
        } else if (a == "--write-protect") {
            current.writeProtect = true;
        } else if (a == "--write-cycle-ms" && hasValue) {
            current.writeCycleMs = strtod(argv[++i], nullptr);
        } else if (a == "--transfer-cost-ms" && hasValue) {
            current.transferCostMs = strtod(argv[++i], nullptr);
        } else if (a == "--block-protect") {
            current.blockProtect = true;
        } else if (a == "--stuck-busy") {
            current.stuckBusy = true;
        } else if (a == "--status-locked") {
            current.statusLocked = true;
        } else if (a == "--org" && hasValue) {
            current.org = int(strtol(argv[++i], nullptr, 10));
            if (current.org != 8 && current.org != 16)
                return usage(argv[0]);
        } else if (a == "--flaky-contact") {
            current.flakyContact = true;
        } else if (a == "--traffic") {
            showTraffic = true;
        } else {
            return usage(argv[0]);
        }
    }
    // A program is required: a missing -- or nothing after it is a usage error.
    if (programArg < 0 || programArg >= argc)
        return usage(argv[0]);
    if (setups.size() > 9) {
        fprintf(stderr, "%s: at most 9 adapters\n", argv[0]);
        return 2;
    }

    std::vector<std::unique_ptr<VirtualAdapter>> adapters;
    for (const AdapterSetup &setup : setups) {
        // A name is accepted when any of the four chip families knows it; otherwise the message
        // lists every known name.
        if (!Eeprom24::findType(setup.chip) && !SpiFlash::findType(setup.chip) &&
            !Microwire93::findType(setup.chip) && !SpiEeprom25::findType(setup.chip)) {
            fprintf(stderr, "%s: unknown chip %s; known: %s\n", argv[0], qPrintable(setup.chip),
                    qPrintable((Eeprom24::typeNames() + SpiFlash::typeNames() +
                                Microwire93::typeNames() + SpiEeprom25::typeNames())
                                   .join(QLatin1Char(' '))));
            return 2;
        }
        const Microwire93::Type *microwire = Microwire93::findType(setup.chip);
        // --org is accepted only for a Microwire type that has the pin.
        if (setup.org && !(microwire && microwire->orgPin)) {
            fprintf(stderr, "%s: --org needs a 93Cxx with an ORG pin (93c46 ... 93c86)\n", argv[0]);
            return 2;
        }
        // Port numbers run 1, 2, ... in the order the adapters were named.
        adapters.push_back(std::make_unique<VirtualAdapter>(setup.chip, setup.release, true,
                                                            int(adapters.size()) + 1));
        VirtualAdapter &adapter = *adapters.back();
        if (!setup.image.isEmpty()) {
            QFile f(setup.image);
            if (!f.open(QIODevice::ReadOnly)) {
                fprintf(stderr, "%s: cannot read %s\n", argv[0], qPrintable(setup.image));
                return 2;
            }
            const QByteArray data = f.readAll();
            const uint32_t size = uint32_t(chipBytes(adapter).size());
            // A size mismatch only warns; the image is loaded either way.
            if (uint32_t(data.size()) != size)
                fprintf(stderr, "%s: %s holds %d bytes, the %s %u; the rest stays 0xFF\n", argv[0],
                        qPrintable(setup.image), data.size(), qPrintable(setup.chip), size);
            setChipBytes(adapter, data);
        }
        if (adapter.microwire()) {
            // Without --org, the type's default organisation stays.
            if (setup.org)
                adapter.microwire()->setX16(setup.org == 16);
            adapter.microwire()->setStuckBusy(setup.stuckBusy);
            if (setup.writeCycleMs >= 0)
                adapter.microwire()->setWriteSeconds(setup.writeCycleMs / 1000);
        }
        if (adapter.spiEeprom()) {
            // Every block: BP1:BP0 = 11.
            if (setup.blockProtect)
                adapter.spiEeprom()->setProtection(3);
            adapter.spiEeprom()->setStuckBusy(setup.stuckBusy);
        }
        if (adapter.flash()) {
            // Block protect goes in first, so the lock below ORs its bit 7 onto it instead of
            // overwriting it.
            if (setup.blockProtect)
                adapter.flash()->setStatus1(0x1C);
            if (setup.statusLocked) {
                adapter.flash()->setStatus1(adapter.flash()->status1(0) | 0x80);
                adapter.flash()->setWpLow(true);
            }
            adapter.flash()->setStuckBusy(setup.stuckBusy);
            adapter.flash()->setFlakyContact(setup.flakyContact ? 2 : 0);
            // The program bounds its busy waits by the real clock: the chip keeps real time.
            adapter.flash()->setRealTime(true);
        }
        // These apply to every adapter, whatever chip it holds.
        adapter.setSocketEmpty(setup.emptySocket);
        adapter.setWriteProtected(setup.writeProtect);
        if (setup.writeCycleMs >= 0)
            adapter.setWriteCycle(setup.writeCycleMs / 1000);
        if (setup.transferCostMs >= 0)
            adapter.setTransferCost(setup.transferCostMs / 1000);
        if (setup.interruptAfter >= 0) {
            // The signal is captured by value, while childPid is read only when the trigger fires,
            // so a trigger that comes due with no child running sends nothing.
            adapter.afterTransfers(setup.interruptAfter, [sig = setup.interruptSignal] {
                if (childPid > 0)
                    kill(childPid, sig);
            });
        }
        if (setup.unplugAfter >= 0) {
            AdapterFaults faults;
            faults.unplugAfterTransfers = setup.unplugAfter;
            adapter.setFaults(faults);
        }
    }
    // The child's testbed directory is taken from the first adapter.
    VirtualAdapter &adapter = *adapters.front();

    // The child's environment, built before fork: the launcher itself stays unpreloaded.
    const char *preload = getenv("LD_PRELOAD");
    // The umockdev preload library goes first, followed by any preload the launcher inherited.
    std::string ld = "LD_PRELOAD=libumockdev-preload.so.0";
    if (preload && *preload)
        ld += std::string(":") + preload;
    std::vector<std::string> env = {ld, "UMOCKDEV_DIR=" + adapter.rootDir().toStdString()};
    for (char **e = environ; *e; ++e) {
        // Inherited LD_PRELOAD and UMOCKDEV_DIR entries are dropped, so the two built above are
        // the only ones.
        if (strncmp(*e, "LD_PRELOAD=", 11) != 0 && strncmp(*e, "UMOCKDEV_DIR=", 13) != 0)
            env.emplace_back(*e);
    }
    std::vector<char *> envp;
    // envp points into the strings held by env, which must stay alive until execvpe.
    for (std::string &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    struct sigaction sa = {};
    sa.sa_sigaction = forwardSignal;
    // SA_SIGINFO gives the handler si_code. Without SA_RESTART, a forwarded signal interrupts
    // waitpid.
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    // The handlers are in place before the fork; exec in the child resets caught signals to their
    // defaults.
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        // Searches PATH and hands the child the prepared environment instead of the launcher's.
        execvpe(argv[programArg], argv + programArg, envp.data());
        fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[programArg], strerror(errno));
        // _exit skips the launcher's exit handlers in the child; 127 is the shell's code for a
        // command that could not be run.
        _exit(127);
    }
    childPid = pid;

    int status = 0;
    // Retried on EINTR, which a forwarded signal causes.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared so that later signals are no longer passed on.
    childPid = 0;

    const bool several = adapters.size() > 1;
    // A program killed by a signal yields 128 plus the signal number, as a shell reports it;
    // otherwise its exit status, or 1.
    int result = WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                 : WIFEXITED(status) ? WEXITSTATUS(status)
                                     : 1;
    for (size_t n = 0; n < adapters.size(); ++n) {
        VirtualAdapter &each = *adapters[n];
        // With several adapters, every line carries the port path, and the traffic lines drop its
        // leading space.
        const QByteArray name = several ? " " + each.portPath().toLatin1() : QByteArray();
        if (showTraffic) {
            for (const TrafficEntry &t : each.traffic()) {
                const char *kind = t.kind == TrafficEntry::Control   ? "CTRL"
                                   : t.kind == TrafficEntry::BulkOut ? "OUT "
                                                                     : "IN  ";
                fprintf(stderr, "%s%10.6f %s %3d %s\n", several ? name.constData() + 1 : "",
                        t.atSeconds, kind, t.status, t.data.toHex(' ').constData());
            }
        }
        for (const QString &f : each.protocolFaults())
            fprintf(stderr, "virtual adapter%s: protocol fault: %s\n", name.constData(),
                    qPrintable(f));
        // setups and adapters were filled in the same order, so index n pairs each adapter with
        // its own options.
        const QString &saveImage = setups[n].saveImage;
        if (!saveImage.isEmpty()) {
            QFile out(saveImage);
            const QByteArray image = chipBytes(each);
            // Any failure to open, write or flush sets the result to 2, overriding the program's
            // own status.
            if (!out.open(QIODevice::WriteOnly) || out.write(image) < 0 || !out.flush()) {
                fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(saveImage));
                result = 2;
            }
        }
    }
    return result;
}
