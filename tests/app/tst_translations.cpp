// Where the program finds its German texts, and that every text of the windows and dialogs
// has a German translation.
#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
const QString builtTranslation = QStringLiteral(CHIPQUILL_TRANSLATIONS "/qhexedit_de.qm");
// The install layout below a prefix, as GNUInstallDirs lays it out.
const QString installedBin = QStringLiteral("usr/bin");
const QString installedTranslations = QStringLiteral("usr/share/chipquill/translations");

// A message of a .ts file: context and source text (with a disambiguation comment, if any).
using MessageKey = QString;

// The messages of a .ts file; with onlyTranslated, those with a finished German text only.
QSet<MessageKey> tsMessages(const QString &path, bool onlyTranslated)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<MessageKey> keys;
    QXmlStreamReader xml(&file);
    QString context, source, comment, translation;
    bool finished = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                source.clear();
                comment.clear();
                translation.clear();
                finished = false;
            } else if (name == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                finished = xml.attributes().value(QLatin1String("type")).isEmpty();
                translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            if (!onlyTranslated || (finished && !translation.isEmpty()))
                keys.insert(context + QLatin1Char('|') + source + QLatin1Char('|') + comment);
        }
    }
    return xml.hasError() ? QSet<MessageKey>{} : keys;
}
} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void lookupOrder_data();
    void lookupOrder();
    void everyTextIsTranslated();
};

void TestTranslations::lookupOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("inWorkingDir");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected"); // "working", "installed" or "" for none

    QTest::newRow("working directory only") << "de_DE" << true << false << "working";
    QTest::newRow("working directory wins") << "de_DE" << true << true << "working";
    QTest::newRow("installed only") << "de_DE" << false << true << "installed";
    QTest::newRow("language alone") << "de" << false << true << "installed";
    QTest::newRow("neither") << "de_DE" << false << false << "";
    QTest::newRow("other language") << "fr_FR" << true << true << "";
}

// The working directory comes first (where the program has always looked), then the data
// folder of an install found from the executable's folder, so it also works when unpacked.
void TestTranslations::lookupOrder()
{
    QFETCH(QString, locale);
    QFETCH(bool, inWorkingDir);
    QFETCH(bool, installed);
    QFETCH(QString, expected);

    QTemporaryDir working, root;
    QVERIFY(working.isValid() && root.isValid());
    QVERIFY(QDir(root.path()).mkpath(installedBin));
    QVERIFY(QDir(root.path()).mkpath(installedTranslations));
    const QString workingFile = working.filePath(QStringLiteral("qhexedit_de.qm"));
    const QString installedFile =
        root.filePath(installedTranslations + QStringLiteral("/qhexedit_de.qm"));
    if (inWorkingDir)
        QVERIFY(QFile::copy(builtTranslation, workingFile));
    if (installed)
        QVERIFY(QFile::copy(builtTranslation, installedFile));

    const QString previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    QTranslator translator;
    const bool loaded =
        loadTranslation(translator, locale, translationDirectories(root.filePath(installedBin)));
    QDir::setCurrent(previousDir);

    QCOMPARE(loaded, !expected.isEmpty());
    const QString expectedFile = expected == QLatin1String("working")     ? workingFile
                                 : expected == QLatin1String("installed") ? installedFile
                                                                          : QString();
    QCOMPARE(QFileInfo(translator.filePath()).canonicalFilePath(),
             QFileInfo(expectedFile).canonicalFilePath());
    if (loaded)
        QCOMPARE(translator.translate("MainWindow", "&Open..."), QString::fromUtf8("Ö&ffnen..."));
}

// lupdate collects the texts of the sources and forms as they are now; each must have a
// finished German translation in the committed .ts file.
void TestTranslations::everyTextIsTranslated()
{
    QTemporaryDir dir;
    const QString current = dir.filePath(QStringLiteral("current.ts"));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(CHIPQUILL_LUPDATE),
                  {QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                   QStringLiteral("none"), QStringLiteral(CHIPQUILL_SOURCES), QStringLiteral("-ts"),
                   current});
    QVERIFY2(lupdate.waitForFinished(60000), "lupdate did not finish");
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAll().constData());

    const QSet<MessageKey> texts = tsMessages(current, false);
    QVERIFY2(!texts.isEmpty(), "lupdate found no texts");
    const QSet<MessageKey> translated = tsMessages(QStringLiteral(CHIPQUILL_TS_FILE), true);
    QStringList missing = (texts - translated).values();
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("untranslated (context|text|comment): ") +
                                           missing.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
