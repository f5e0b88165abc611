// A page author edits the page's script and presses the panel's Reload:
// with --no-cache, and in a scripted run, the page comes back with the
// edited script, even from a server that lets the engine keep its files and
// answers "not modified" by the file's time (a Last-Modified and no
// Cache-Control, as python3 -m http.server does).
#include "hostoptions.h"
#include "testhttpserver.h"
#include "webprofile.h"

#include "coreengine.h"
#include "iclouddiskmgr.h"
#include "model.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "pluginmanager.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QtTest>

namespace {

const int kLoadTimeoutMs = 60000;

const char kPage[] = "<!DOCTYPE html><html><head><title>loading</title>"
                     "<script src=\"reload.js\"></script></head><body></body></html>";

bool writeScript(const QString &fileName, const QByteArray &version, const QDateTime &time)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("document.title = '" + version + "';\n");
    return file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

class TestReloadAfresh : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void editedScriptAfterReload_data();
    void editedScriptAfterReload();

private:
    QTemporaryDir m_dir;
    ExtensionSystem::PluginManager *m_plugins = nullptr;
    ICloudDiskMgr *m_manager = nullptr;
};

void TestReloadAfresh::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A run that is not scripted keeps its storage where the user's goes;
    // every other run of this test on the machine would share that folder
    // (and its locks) with this one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("host.ini")));
    m_plugins = new ExtensionSystem::PluginManager;
    QCOMPARE(m_plugins->loadPlugins(QStringLiteral(CLASSROOM_PLUGIN_DIR)), 1);
    m_plugins->initializePlugins();
    m_manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    QVERIFY(m_manager);
}

void TestReloadAfresh::cleanupTestCase()
{
    if (m_manager)
        m_manager->destroyCloudDisk();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_plugins)
        m_plugins->shutdown();
    delete m_plugins;
}

void TestReloadAfresh::editedScriptAfterReload_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--no-cache") << QStringList{"--no-cache"};
    QTest::newRow("scripted run") << QStringList{"--events", "-"};
}

void TestReloadAfresh::editedScriptAfterReload()
{
    QFETCH(QStringList, arguments);
    HostOptions options;
    QString error;
    QVERIFY2(HostOptions::parse(QStringList{QStringLiteral("classroom-host")} + arguments, &options,
                                &error),
             qPrintable(error));

    QTemporaryDir site;
    QVERIFY(site.isValid());
    QFile page(site.filePath(QStringLiteral("reload.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(kPage);
    page.close();
    const QString script = site.filePath(QStringLiteral("reload.js"));
    // Saved twice within the same second, as an editor may: the file's time
    // does not tell the versions apart, so a cache that asks the server
    // whether its copy is still good is told it is.
    const QDateTime saved = QDateTime::currentDateTimeUtc().addDays(-1);
    QVERIFY(writeScript(script, "version 1", saved));
    TestHttp::LocalHttpServer server(site.path());
    server.lastModified = true;
    QVERIFY(server.start());
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        server.url(QStringLiteral("reload.html")).toString());

    // The profile the host makes for these options, where the views find
    // it; the engine's default one when the host makes none.
    QScopedPointer<QWebEngineProfile> profile(WebProfile::setUp(options, qApp));
    QWebEngineProfile *used = profile ? profile.data() : QWebEngineProfile::defaultProfile();
    used->clearHttpCache();
    // The panel goes before the profile, however the case ends, and the
    // default profile goes on to the next case as the host found it.
    struct PanelGoes
    {
        ICloudDiskMgr *manager;
        QWebEngineProfile *profile;
        bool isDefault;
        ~PanelGoes()
        {
            manager->destroyCloudDisk();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (isDefault) {
                profile->setUrlRequestInterceptor(nullptr);
                profile->setProperty(OruWebView::freshLoadsProperty, QVariant());
            }
        }
    } panelGoes{m_manager, used, !profile};
    // The manager keeps the panel and drops it with destroyCloudDisk.
    const QPointer<QWidget> panel = m_manager->createCloudDisk(nullptr);
    QVERIFY(panel);
    panel->resize(600, 400);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // The page of the tab shown, which Reload loads again.
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    QVERIFY(tabs && tabs->currentWidget());
    OruWebView *view = tabs->currentWidget()->findChild<OruWebView *>();
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("version 1"), kLoadTimeoutMs);
    const int fetched = server.requestsFor(QStringLiteral("reload.js")).size();

    // The author's edit, then the panel's Reload (once its pause is over).
    QVERIFY(writeScript(script, "version 2", saved));
    QPushButton *reload = panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"));
    QVERIFY(reload);
    QTRY_VERIFY_WITH_TIMEOUT(reload->isEnabled(), kLoadTimeoutMs);
    QTest::mouseClick(reload, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(
        view->title() == QLatin1String("version 2"),
        qPrintable(QStringLiteral("'%1'; the script was fetched %2 times, "
                                  "the page %3 times")
                       .arg(view->title())
                       .arg(server.requestsFor(QStringLiteral("reload.js")).size())
                       .arg(server.requestsFor(QStringLiteral("reload.html")).size())),
        kLoadTimeoutMs);
    QVERIFY(server.requestsFor(QStringLiteral("reload.js")).size() > fetched);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestReloadAfresh test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reloadafresh.moc"
