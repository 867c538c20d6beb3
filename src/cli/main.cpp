#include "cli/cli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("chipquill-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHIPQUILL_VERSION));
    installInterruptHandler();
    return runCli(QCoreApplication::arguments());
}
