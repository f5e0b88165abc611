/*
 * Drives the process-wide OruSettings object against an INI file in a temporary folder, and checks
 * the titles that OruUtils gives to message box icons. The settings file is written and its path
 * set before a test first asks for the instance, because the path can't be changed after that. The
 * tests share that one instance, so values left by one are still there for the next. Some checks
 * open a QSettings of their own on the same file, to look at or change it without going through
 * OruSettings.
 */
#include "orusettings.h"
#include "oruutils.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots in the order declared here, with initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestOruSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripThroughTheIniFile();
    void missingKeyGivesTheDefault();
    void valueReadAgainAfterAChange_data();
    void valueReadAgainAfterAChange();
    void uiLanguage();
    void pathIsFixedOnceOpen();
    void messageBoxTitles_data();
    void messageBoxTitles();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestOruSettings::initTestCase()
{
    // A failure in initTestCase keeps the tests from running, so none of them works on an empty
    // m_path.
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("settings.ini"));
    // The host's file exists before the settings open it.
    QSettings seed(m_path, QSettings::IniFormat);
    seed.setValue(QStringLiteral("Courseware/ClouddiskPolicy"), QStringLiteral("AlwaysStay"));
    seed.sync();
    // Must come before the first OruSettings::instance() in this program; pathIsFixedOnceOpen
    // shows that a later call changes nothing.
    OruSettings::setFilePath(m_path);
}

void TestOruSettings::roundTripThroughTheIniFile()
{
    OruSettings *settings = OruSettings::instance();
    QCOMPARE(settings->filePath(), m_path);
    QCOMPARE(settings->getSetting(QStringLiteral("Courseware/ClouddiskPolicy")).toString(),
             QStringLiteral("AlwaysStay"));

    settings->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                         QStringLiteral("HoldAltToClose"));
    settings->setSetting(QStringLiteral("Window/Width"), 640);
    settings->sync();

    QSettings file(m_path, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Courseware/ClouddiskPolicy")).toString(),
             QStringLiteral("HoldAltToClose"));
    QCOMPARE(file.value(QStringLiteral("Window/Width")).toInt(), 640);

    settings->removeSetting(QStringLiteral("Window/Width"));
    // Without a default, a missing key gives an invalid QVariant.
    QVERIFY(!settings->getSetting(QStringLiteral("Window/Width")).isValid());
}

void TestOruSettings::missingKeyGivesTheDefault()
{
    OruSettings *settings = OruSettings::instance();
    QCOMPARE(
        settings->getSetting(QStringLiteral("Nowhere/Key"), QStringLiteral("fallback")).toString(),
        QStringLiteral("fallback"));
    QVERIFY(!settings->getSetting(QStringLiteral("Nowhere/Key")).isValid());
    // The key's absence is remembered, not the default of the first call.
    QCOMPARE(settings->getSetting(QStringLiteral("Nowhere/Key"), 7).toInt(), 7);
}

// A value already read must not hide a change made any way the settings
// take one: under another spelling of the key, through its group, or by
// another program before a sync.
void TestOruSettings::valueReadAgainAfterAChange_data()
{
    // A row's change is a verb and a target parted by one space: "set /Courseware//Probe" becomes
    // "set" and "/Courseware//Probe", while "file" has no target.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set, same key")
        << QStringLiteral("set Courseware/Probe") << QStringLiteral("new");
    QTest::newRow("set, other spelling")
        << QStringLiteral("set /Courseware//Probe") << QStringLiteral("new");
    // Takes every key of the group, also the ClouddiskPolicy that an earlier test stored; no later
    // test reads it.
    QTest::newRow("group removed") << QStringLiteral("remove Courseware") << QString();
    QTest::newRow("key removed") << QStringLiteral("remove Courseware/Probe") << QString();
    QTest::newRow("file changed, then sync") << QStringLiteral("file") << QStringLiteral("new");
}

void TestOruSettings::valueReadAgainAfterAChange()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    OruSettings *settings = OruSettings::instance();
    const QString key = QStringLiteral("Courseware/Probe");
    settings->setSetting(key, QStringLiteral("old"));
    // Writes "old" out now, so that it isn't still pending when the "file" row puts "new" into the
    // file.
    settings->sync();
    // This read matters as much as the check: the change below must show although the value has
    // been read before.
    QCOMPARE(settings->getSetting(key).toString(), QStringLiteral("old"));

    const QString how = change.section(QLatin1Char(' '), 0, 0);
    const QString target = change.section(QLatin1Char(' '), 1);
    if (how == QLatin1String("set")) {
        settings->setSetting(target, QStringLiteral("new"));
    } else if (how == QLatin1String("remove")) {
        settings->removeSetting(target);
    } else {
        QSettings file(m_path, QSettings::IniFormat);
        file.setValue(key, QStringLiteral("new"));
        file.sync();
        QCOMPARE(file.status(), QSettings::NoError);
        settings->sync();
    }
    QCOMPARE(settings->getSetting(key).toString(), expected);
    // The line above can't tell a missing key from a stored empty text, as both compare equal to a
    // null QString. With a default they differ: only a missing key gives "none".
    QCOMPARE(settings->getSetting(key, QStringLiteral("none")).toString(),
             expected.isNull() ? QStringLiteral("none") : expected);
    settings->removeSetting(key);
}

void TestOruSettings::uiLanguage()
{
    OruSettings *settings = OruSettings::instance();
    settings->removeSetting(QStringLiteral("General/UiLanguage"));
    QCOMPARE(settings->getUiLocaleLang(), QLocale::system());

    settings->setUiLocaleLang(QLocale(QLocale::Chinese, QLocale::China));
    QCOMPARE(settings->getSetting(QStringLiteral("General/UiLanguage")).toString(),
             QStringLiteral("zh_CN"));
    QCOMPARE(settings->getUiLocaleLang().language(), QLocale::Chinese);

    // Stored through the general setter, so getUiLocaleLang has to follow the key itself and not
    // only what setUiLocaleLang was given.
    settings->setSetting(QStringLiteral("General/UiLanguage"), QStringLiteral("en_US"));
    QCOMPARE(settings->getUiLocaleLang(), QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestOruSettings::pathIsFixedOnceOpen()
{
    // Has to be announced before the call that warns; the test also fails if no such warning
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("already open")));
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("other.ini")));
    QCOMPARE(OruSettings::instance()->filePath(), m_path);
}

void TestOruSettings::messageBoxTitles_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::newRow("information") << int(QMessageBox::Information) << QStringLiteral("Information");
    QTest::newRow("warning") << int(QMessageBox::Warning) << QStringLiteral("Warning");
    QTest::newRow("question") << int(QMessageBox::Question) << QStringLiteral("Question");
    QTest::newRow("critical") << int(QMessageBox::Critical) << QStringLiteral("Error");
    QTest::newRow("no icon") << int(QMessageBox::NoIcon) << QStringLiteral("Information");
}

void TestOruSettings::messageBoxTitles()
{
    QFETCH(int, icon);
    QFETCH(QString, title);
    QCOMPARE(OruUtils::getMessageBoxTitle(static_cast<QMessageBox::Icon>(icon)), title);
}

// What the tests changed is written while its folder is there: the settings
// outlive the test object, and a write at exit would make the folder again.
void TestOruSettings::cleanupTestCase()
{
    OruSettings::instance()->sync();
}

// Only the Icon values of QMessageBox are used here and no box is shown, so an application without
// a GUI is enough.
QTEST_GUILESS_MAIN(TestOruSettings)
#include "tst_orusettings.moc"
