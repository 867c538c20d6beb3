#ifndef CLI_H
#define CLI_H

#include <QStringList>

// Runs one chipquill-cli command line (arguments[0] is the program) and returns its exit
// code (see ChipStatus).
int runCli(const QStringList &arguments);

// Makes Ctrl+C stop the running operation after its current block or page instead of
// ending the process. Call once, before runCli.
void installInterruptHandler();

#endif // CLI_H
