#include "testsupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

QTemporaryDir *configDir = nullptr;

void removeConfigDir()
{
    delete configDir;
    configDir = nullptr;
}

} // namespace

void useTemporaryConfiguration()
{
    if (configDir)
        return;
    configDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/chipquill-test-XXXXXX"));
    if (!configDir->isValid())
        qFatal("cannot create a temporary configuration directory");
    std::atexit(removeConfigDir);
    const QByteArray path = QFile::encodeName(configDir->path());
    // Qt's own paths and the settings store both follow these.
    qputenv("XDG_CONFIG_HOME", path);
    qputenv("XDG_CACHE_HOME", path + "/cache");
    qputenv("XDG_DATA_HOME", path + "/data");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir->path());
}

QString configurationDirectory()
{
    return configDir ? configDir->path() : QString();
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    if (bytes < 0)
        return;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_saved = limit.rlim_cur;
    limit.rlim_cur = rlim_t(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_set)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_saved);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool isRoot()
{
    return ::geteuid() == 0;
}

bool runAsOrdinaryUser(const std::function<void()> &body)
{
    if (!isRoot()) {
        body();
        return !QTest::currentTestFailed();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const gid_t gid = ordinaryUserId;
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(ordinaryUserId) != 0)
            ::_exit(2);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(QTest::currentTestFailed() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace TestSupport
