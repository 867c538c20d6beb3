// --help and --version answer on the console and end: no window is opened (there is no
// display to open one on), the exit status is 0 and the text goes to standard output.
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

class TestProgramOptions : public QObject
{
    Q_OBJECT

private slots:
    void answersAndExits_data();
    void answersAndExits();
};

void TestProgramOptions::answersAndExits_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("start"); // what standard output starts with

    const QString window = QStringLiteral(CHIPQUILL_WINDOW);
    QTest::newRow("chipquill --help") << window << "--help"
                                      << "Usage: chipquill ";
    QTest::newRow("chipquill -h") << window << "-h"
                                  << "Usage: chipquill ";
    QTest::newRow("chipquill --version") << window << "--version"
                                         << "chipquill " CHIPQUILL_VERSION "\n";
#ifdef CHIPQUILL_VIRTUAL
    QTest::newRow("chipquill-virtual --help") << QStringLiteral(CHIPQUILL_VIRTUAL) << "--help"
                                              << "usage: ";
#endif
}

void TestProgramOptions::answersAndExits()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, start);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(program, {option});
    QVERIFY2(process.waitForFinished(30000), "the program did not end");
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(process.readAllStandardError()));
    QVERIFY2(out.startsWith(start), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
