#ifndef CLIRUN_H
#define CLIRUN_H

// chipquill-cli run as a user runs it: through chipquill-virtual, with its output, error
// stream and exit code kept, and the files of a run in a folder of its own. The suite defines
// CHIPQUILL_VIRTUAL and CHIPQUILL_CLI.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace CliRun {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QStringList launcherCommand(const QStringList &launcherArgs, const QStringList &cliArgs)
{
    return QStringList{QStringLiteral(CHIPQUILL_VIRTUAL)} + launcherArgs +
           QStringList{QStringLiteral("--"), QStringLiteral(CHIPQUILL_CLI)} + cliArgs;
}

// Waits for the run (flash work under the sanitizers takes minutes) and keeps what it said.
inline Run finish(QProcess &p)
{
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Runs chipquill-virtual with launcherArgs, then chipquill-cli with cliArgs.
inline Run launch(const QStringList &launcherArgs, const QStringList &cliArgs,
                  const QByteArray &input = QByteArray())
{
    QProcess p;
    const QStringList command = launcherCommand(launcherArgs, cliArgs);
    p.start(command.first(), command.mid(1));
    p.write(input);
    p.closeWriteChannel();
    return finish(p);
}

// The folder a suite's runs keep their images in.
class ScratchFiles
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void save(const QString &name, const QByteArray &data)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray load(const QString &name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir m_dir;
};

} // namespace CliRun

#endif // CLIRUN_H
