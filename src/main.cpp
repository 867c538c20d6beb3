#include "app/mainwindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {
constexpr char usageText[] =
    "Usage: chipquill [--help] [--version] [Qt options such as -platform or -style] [FILE]\n"
    "\n"
    "Opens the window: a hex editor that reads and writes 24Cxx I2C EEPROMs and\n"
    "25-series SPI NOR flash through a CH341A USB adapter. chipquill-cli does the same\n"
    "from the command line.\n"
    "FILE, a raw, Intel HEX or S-record image, is opened as File > Open would.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n";

// Answered before any window system is touched, so both work on a plain console too.
// -1: go on and open the window.
int answerWithoutWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("chipquill %s\n", CHIPQUILL_VERSION);
            return 0;
        }
    }
    return -1;
}
} // namespace

int main(int argc, char *argv[])
{
    const int answered = answerWithoutWindow(argc, argv);
    if (answered >= 0)
        return answered;
    Q_INIT_RESOURCE(qhexedit);
    QApplication app(argc, argv);
    QTranslator translator;
    prepareApplication(app, translator, QLocale::system().name());

    const StartArguments arguments = startArguments(QCoreApplication::arguments().mid(1));
    for (const QString &ignored : arguments.ignored)
        std::fprintf(stderr, "chipquill: argument ignored: %s\n", qPrintable(ignored));

    auto *window = new MainWindow;
    window->show();
    // Once the window is up, so a refusal appears over it.
    if (!arguments.file.isEmpty())
        QTimer::singleShot(0, window, [window, file = arguments.file] { window->openFile(file); });
    return app.exec();
}
