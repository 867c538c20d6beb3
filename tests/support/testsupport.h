#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QApplication>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtTest>

#include <functional>

namespace TestSupport {

// Points every per-user settings and configuration path of this process at a fresh
// temporary directory, so no suite reads or writes the home folder and suites never share a
// store. Must run before the application object exists; CHIPQUILL_TEST_MAIN does that.
void useTemporaryConfiguration();
// The directory chosen by useTemporaryConfiguration().
QString configurationDirectory();
// Empties the "Chipquill" settings store.
void clearSettings();

// Deterministic pseudo-random bytes: the same seed gives the same bytes in every run.
QByteArray randomBytes(int size, quint32 seed = 1);

// The descendant of parent with that object name and type; a missing one ends the run,
// since every later step would only report a null pointer.
template <typename T> T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s of type %s", name, T::staticMetaObject.className());
    return found;
}

// Runs body as an ordinary user (uid and gid 65534) in a forked child when this process is
// root, since root reads and writes any file; otherwise runs it here. Returns whether body
// passed: QTest failures inside the child are reported on the child's output.
bool runAsOrdinaryUser(const std::function<void()> &body);
// While alive, writes that would make a file of this process larger than bytes fail with
// EFBIG (SIGXFSZ ignored), as on a full disk. A negative size sets no limit.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    bool m_set = false;
    quint64 m_saved = 0;
};

// The user that runAsOrdinaryUser runs as when the process is root.
constexpr unsigned ordinaryUserId = 65534;
bool isRoot();

} // namespace TestSupport

// Registers the pictures and icons compiled into the application library. Only for suites
// that link chipquill_core.
#define CHIPQUILL_INIT_APP_RESOURCES() Q_INIT_RESOURCE(qhexedit)

// QTEST_MAIN with a temporary configuration directory set up before the application object.
#define CHIPQUILL_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestSupport::useTemporaryConfiguration();                                                  \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        QApplication::setOrganizationName(QStringLiteral("Chipquill"));                            \
        QApplication::setApplicationName(QStringLiteral("Chipquill"));                             \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#endif // TESTSUPPORT_H
