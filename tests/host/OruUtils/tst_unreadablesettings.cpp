/*
 * One program in two roles. As the test it prepares a settings path that is a readable file, a
 * directory or a file without read permission, and starts itself again with that path in an
 * environment variable. The second run sees the variable in main, reads the policy through
 * OruSettings, prints it and exits, and the test compares its output and warnings with the row.
 */
#include "orusettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Its presence alone selects the probe role and its value is the settings path, so it must not be
// set in the environment the tests are started from.
const char probeVariable[] = "ORUSETTINGS_PROBE_FILE";
const char policyKey[] = "Courseware/ClouddiskPolicy";

// The settings are opened once per process, so each case reads them in a
// fresh run of this program: it prints the policy as the plugin reads it,
// twice, and leaves the warnings on standard error.
int probe()
{
    OruSettings::setFilePath(qEnvironmentVariable(probeVariable));
    // The second read is what shows that a warning is not repeated: two reads, yet the rows expect
    // at most 1.
    for (int i = 0; i < 2; ++i) {
        const QString policy = OruSettings::instance()
                                   ->getSetting(QLatin1String(policyKey),
                                                QStringLiteral("AlwaysClose"))
                                   .toString();
        fprintf(stdout, "%s\n", qPrintable(policy));
    }
    return 0;
}

} // namespace

class TestUnreadableSettings : public QObject
{
    Q_OBJECT

private slots:
    void reportedOnceAndReadAsDefault_data();
    void reportedOnceAndReadAsDefault();
};

void TestUnreadableSettings::reportedOnceAndReadAsDefault_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<int>("warnings");

    // AlwaysStay is what the test writes into the file and AlwaysClose is the default that probe()
    // passes, so the printed policy tells whether the file was read.
    QTest::newRow("readable file") << QStringLiteral("file") << QStringLiteral("AlwaysStay") << 0;
    QTest::newRow("directory in its place")
        << QStringLiteral("directory") << QStringLiteral("AlwaysClose") << 1;
    QTest::newRow("file without read permission")
        << QStringLiteral("unreadable") << QStringLiteral("AlwaysClose") << 1;
}

void TestUnreadableSettings::reportedOnceAndReadAsDefault()
{
    QFETCH(QString, kind);
    QFETCH(QString, policy);
    QFETCH(int, warnings);

    if (kind == QLatin1String("unreadable") && geteuid() == 0)
        QSKIP("root reads every file; run the tests as another user for this case");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("settings.ini")));
    } else {
        {
            // The inner scope ends the QSettings, which writes the file before its permissions
            // change and before the second run opens it.
            QSettings seed(path, QSettings::IniFormat);
            seed.setValue(QLatin1String(policyKey), QStringLiteral("AlwaysStay"));
        }
        if (kind == QLatin1String("unreadable"))
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only in the copy handed to the child; this process keeps its own role.
    env.insert(QLatin1String(probeVariable), path);
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);

    const QStringList printed = QString::fromLocal8Bit(run.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each read in probe(); the empty piece after the last newline is skipped.
    QCOMPARE(printed, QStringList({policy, policy}));

    const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
    QCOMPARE(errors.count(QStringLiteral("cannot read the settings file")), warnings);
    if (warnings > 0) {
        QVERIFY2(errors.contains(path), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("AccessError")), qPrintable(errors));
    }
}

int main(int argc, char *argv[])
{
    // Decided before the application object exists, so the probe reads the settings without one.
    if (qEnvironmentVariableIsSet(probeVariable))
        return probe();
    QCoreApplication app(argc, argv);
    TestUnreadableSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unreadablesettings.moc"
