#include "clouddiskevents.h"
#include "clouddisktesthelpers.h"
#include "iclouddiskmgr.h"
#include "iplugin.h"
#include "orusettings.h"
#include "pluginmanager.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPixmap>
#include <QPluginLoader>
#include <QPointer>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <dlfcn.h>

using namespace CloudDiskObjects;

namespace {

const char kPluginPath[] = CLASSROOM_PLUGIN_DIR "/libCloudDiskPlugin.so";
const char kDescriptionPath[] = CLASSROOM_BUILD_DIR "/plugins/cloudDiskPlugin/CloudDiskPlugin.json";

// The order counts, because the description file is searched for these keys one after another. The
// length counts too: it is the exact number of keys expected in the file and in the library, so a
// new key needs an entry here and a row in metaData_data().
const char *const kMetaDataKeys[] = {"Name",   "Version",     "CompatVersion", "Required",
                                     "Vendor", "Copyright",   "Category",      "Description",
                                     "Url",    "Dependencies"};

// The plugin library that the loader has loaded, for calling its entry
// points directly. It holds a reference of its own only while it lives, so
// that the loader's unloading stays the loader's (tested last): a QLibrary of
// the same file takes one on resolve() and drops the loader's on unload()
// under Qt 6.
class LoadedLibrary
{
public:
    explicit LoadedLibrary(const char *path)
        : m_handle(dlopen(path, RTLD_NOW | RTLD_NOLOAD))
    { }
    ~LoadedLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    QFunctionPointer resolve(const char *symbol) const
    {
        return m_handle ? reinterpret_cast<QFunctionPointer>(dlsym(m_handle, symbol)) : nullptr;
    }
    bool isLoaded() const { return m_handle; }
    const char *error() const { return m_handle ? "no such symbol" : "the library is not loaded"; }

private:
    void *m_handle;
};

// Compares by pointer against an earlier snapshot: with {a} before and {a, b} now, the result is
// {b}. Objects that have left the pool since then are not reported.
QList<QObject *> newPoolObjects(const QList<QObject *> &before)
{
    QList<QObject *> added;
    for (QObject *object : ExtensionSystem::PluginManager::allObjects()) {
        if (!before.contains(object))
            added << object;
    }
    return added;
}

} // namespace

class TestCloudDiskPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void imagesRegisteredByLoadingTheLibrary();
    void descriptionFileListsKeysInOrder();
    void metaData_data();
    void metaData();
    void topLevelMetaData();
    void metaDataEntryPoint();
    void oneInstance();
    void shutdownBeforeInitializeDoesNothing();
    void initializePutsManagerIntoPool();
    void shutdownRemovesAndDeletesManager();
    void deletingPluginLeavesManager();
    // Stays last, since it unloads the library that the tests above work on.
    void imagesUnregisteredByUnloadingTheLibrary();

private:
    ExtensionSystem::IPlugin *plugin();

    QTemporaryDir m_settingsDir;
    // Created in initTestCase(), after the settings path has been redirected to the temporary
    // directory.
    QScopedPointer<ExtensionSystem::PluginManager> m_pluginManager;
    QPluginLoader m_loader;
};

void TestCloudDiskPlugin::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip all the test functions, so none of them runs
    // without its own settings file.
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    m_pluginManager.reset(new ExtensionSystem::PluginManager);
    m_loader.setFileName(QString::fromLatin1(kPluginPath));
    // QPluginLoader keeps a library loaded for good unless told otherwise; a
    // host that unloads its plugins clears the hint.
    m_loader.setLoadHints(QLibrary::LoadHints());
}

// instance() loads the library if necessary and creates the root object if there is none, so a
// call after the object was deleted gives a new one. The result is null when loading or the
// interface cast fails.
ExtensionSystem::IPlugin *TestCloudDiskPlugin::plugin()
{
    return qobject_cast<ExtensionSystem::IPlugin *>(m_loader.instance());
}

void TestCloudDiskPlugin::imagesRegisteredByLoadingTheLibrary()
{
    // This test program carries the plugin's classes and images too; take its
    // own copy of the images away so that only the library can provide them.
    Q_CLEANUP_RESOURCE(clouddisk);
    // Proves that the cleanup took effect; otherwise the checks after loading could pass on the
    // program's own copy.
    QVERIFY(QPixmap(QStringLiteral(":/clouddisk/images/close.png")).isNull());

    // Loading alone is enough to register the images, through the library's static initialisers.
    // No plugin instance has been asked for yet.
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    const char *const images[] = {"close.png", "close-hover.png", "reload.png", "reload-hover.png"};
    for (const char *image : images) {
        const QString path = QStringLiteral(":/clouddisk/images/") + QLatin1String(image);
        QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
    }
}

void TestCloudDiskPlugin::descriptionFileListsKeysInOrder()
{
    QFile file(QString::fromLatin1(kDescriptionPath));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray text = file.readAll();
    // A leftover @ would point to a placeholder that was not filled in when the description was
    // configured.
    QVERIFY(!text.contains('@'));

    QJsonParseError error;
    const QJsonObject description = QJsonDocument::fromJson(text, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(description.size(), int(sizeof(kMetaDataKeys) / sizeof(kMetaDataKeys[0])));

    // Binary JSON sorts keys, so the order can only be seen in the file itself.
    int last = -1;
    for (const char *key : kMetaDataKeys) {
        // The text sought is the quoted key, one blank and a colon, so the file's spacing matters.
        // A missing key gives -1, which fails even for the first key because -1 is not greater
        // than the initial -1.
        const int at = text.indexOf('"' + QByteArray(key) + "\" :");
        QVERIFY2(at > last, key);
        last = at;
    }
}

void TestCloudDiskPlugin::metaData_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");

    QFile file(QString::fromLatin1(kDescriptionPath));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject built = QJsonDocument::fromJson(file.readAll()).object();

    QTest::newRow("Name") << "Name" << QJsonValue(QStringLiteral("CloudDiskPlugin"));
    QTest::newRow("Version") << "Version" << QJsonValue(QStringLiteral("1.6.0"));
    QTest::newRow("CompatVersion") << "CompatVersion" << QJsonValue(QStringLiteral("1.6.0"));
    QTest::newRow("Required") << "Required" << QJsonValue(true);
    // Set by whoever builds the plugin: the configured description is the reference.
    QTest::newRow("Vendor") << "Vendor" << built.value(QStringLiteral("Vendor"));
    QTest::newRow("Copyright") << "Copyright" << built.value(QStringLiteral("Copyright"));
    QTest::newRow("Category") << "Category" << QJsonValue(QStringLiteral("Courseware"));
    QTest::newRow("Description") << "Description"
                                 << QJsonValue(
                                        QStringLiteral("The online classroom plugin for Kelvora."));
    QTest::newRow("Url") << "Url" << built.value(QStringLiteral("Url"));
    QTest::newRow("Dependencies") << "Dependencies" << QJsonValue(QJsonArray());
}

void TestCloudDiskPlugin::metaData()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);

    // The loader nests the description under "MetaData"; the entries beside it are checked in
    // topLevelMetaData().
    const QJsonObject metaData = m_loader.metaData().value(QStringLiteral("MetaData")).toObject();
    QCOMPARE(metaData.size(), int(sizeof(kMetaDataKeys) / sizeof(kMetaDataKeys[0])));
    QVERIFY2(metaData.contains(key), qPrintable(key));
    QCOMPARE(metaData.value(key), value);
    if (value.isString())
        QVERIFY(!value.toString().isEmpty());
}

// QT_VERSION is packed as 0xMMNNPP and the mask below clears PP, so a differing patch level does
// not matter. The debug flag is compared with this program's own build type, so plugin and test
// have to be built alike.
void TestCloudDiskPlugin::topLevelMetaData()
{
    const QJsonObject top = m_loader.metaData();
    QCOMPARE(top.value(QStringLiteral("IID")).toString(),
             QStringLiteral(ExtensionSystem_IPlugin_iid));
    QCOMPARE(top.value(QStringLiteral("className")).toString(), QStringLiteral("CloudDiskPlugin"));
    // Qt's build tools record the major and minor version only.
    QCOMPARE(top.value(QStringLiteral("version")).toInt(), QT_VERSION & 0xffff00);
#ifdef QT_NO_DEBUG
    QCOMPARE(top.value(QStringLiteral("debug")).toBool(), false);
#else
    QCOMPARE(top.value(QStringLiteral("debug")).toBool(), true);
#endif
}

// The host may ask the library itself rather than read the section. The
// entry point and its answer are Qt's and changed with Qt 6.
void TestCloudDiskPlugin::metaDataEntryPoint()
{
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    const LoadedLibrary library(kPluginPath);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // A small header, then a CBOR map with integer keys.
    auto query = reinterpret_cast<QtPluginMetaDataFunction>(
        library.resolve("qt_plugin_query_metadata_v2"));
    QVERIFY2(query, library.error());
    const QPluginMetaData block = query();
    QVERIFY(block.data);
    QVERIFY(block.size > sizeof(QPluginMetaData::Header));
    const auto *header = static_cast<const QPluginMetaData::Header *>(block.data);
    QCOMPARE(header->version, QPluginMetaData::CurrentMetaDataVersion);
    QCOMPARE(int(header->qt_major_version), QT_VERSION_MAJOR);
    QCOMPARE(int(header->qt_minor_version), QT_VERSION_MINOR);

    const QByteArray cbor = QByteArray::fromRawData(
        static_cast<const char *>(block.data) + sizeof(QPluginMetaData::Header),
        qsizetype(block.size - sizeof(QPluginMetaData::Header)));
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(cbor, &error);
    QCOMPARE(error.error, QCborError::NoError);
    QVERIFY(value.isMap());
    const QCborMap map = value.toMap();
    // Qt's keys: 2 the interface id, 3 the class name, 4 the description.
    QCOMPARE(map.value(2).toString(), QStringLiteral(ExtensionSystem_IPlugin_iid));
    QCOMPARE(map.value(3).toString(), QStringLiteral("CloudDiskPlugin"));
    QCOMPARE(map.value(4).toMap().toJsonObject(),
             m_loader.metaData().value(QStringLiteral("MetaData")).toObject());
    QVERIFY(!map.value(4).toMap().isEmpty());
    QCOMPARE(query().data, block.data);
#else
    using MetaDataFunction = const char *(*)();
    auto query = reinterpret_cast<MetaDataFunction>(library.resolve("qt_plugin_query_metadata"));
    QVERIFY2(query, library.error());
    const char *block = query();
    QVERIFY(block);
    QVERIFY(qstrncmp(block, "QTMETADATA", 10) == 0);
    QCOMPARE(query(), block);
#endif
}

void TestCloudDiskPlugin::oneInstance()
{
    QObject *first = m_loader.instance();
    QVERIFY2(first, qPrintable(m_loader.errorString()));
    QCOMPARE(m_loader.instance(), first);
    QCOMPARE(first->metaObject()->className(), "CloudDiskPlugin");
    QVERIFY(qobject_cast<ExtensionSystem::IPlugin *>(first));
    QVERIFY(!first->parent());

    const LoadedLibrary library(kPluginPath);
    using InstanceFunction = QObject *(*)();
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);
    QCOMPARE(instance(), first);
    QCOMPARE(instance(), first);
}

void TestCloudDiskPlugin::shutdownBeforeInitializeDoesNothing()
{
    const QList<QObject *> before = ExtensionSystem::PluginManager::allObjects();
    QCOMPARE(plugin()->aboutToShutdown(), ExtensionSystem::IPlugin::SynchronousShutdown);
    // Runs pending deleteLater() calls, so that an object scheduled for deletion by the shutdown
    // would be missing from the comparison below.
    flushDeferredDeletes();
    QCOMPARE(ExtensionSystem::PluginManager::allObjects(), before);
    QVERIFY(plugin());
}

void TestCloudDiskPlugin::initializePutsManagerIntoPool()
{
    const QList<QObject *> before = ExtensionSystem::PluginManager::allObjects();
    const QStringList arguments{QStringLiteral("-unused")};
    QString error = QStringLiteral("untouched");
    QVERIFY(plugin()->initialize(arguments, &error));
    QCOMPARE(error, QStringLiteral("untouched"));
    // The manager and the object the pages' failures reach the host through.
    const QList<QObject *> added = newPoolObjects(before);
    QCOMPARE(added.size(), 2);
    QObject *events = added.first();
    QObject *manager = added.last();
    QCOMPARE(manager->metaObject()->className(), "CloudDiskWidgetMgr");
    QVERIFY(qobject_cast<ICloudDiskMgr *>(manager));
    QVERIFY(!manager->parent());
    QCOMPARE(ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>(),
             qobject_cast<ICloudDiskMgr *>(manager));
    QVERIFY(qobject_cast<CloudDiskEvents *>(events));
    QVERIFY(!events->parent());
    QCOMPARE(ExtensionSystem::PluginManager::getObject<CloudDiskEvents>(),
             qobject_cast<CloudDiskEvents *>(events));

    plugin()->extensionsInitialized();
    QCOMPARE(newPoolObjects(before), added);
}

void TestCloudDiskPlugin::shutdownRemovesAndDeletesManager()
{
    QPointer<ICloudDiskMgr> manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    QVERIFY(manager);
    QPointer<CloudDiskEvents> events = ExtensionSystem::PluginManager::getObject<CloudDiskEvents>();
    QVERIFY(events);
    QWidget host;
    QPointer<QWidget> panel = manager->createCloudDisk(&host);
    QVERIFY(panel);

    QCOMPARE(plugin()->aboutToShutdown(), ExtensionSystem::IPlugin::SynchronousShutdown);
    QVERIFY(!ExtensionSystem::PluginManager::allObjects().contains(manager.data()));
    QVERIFY(!ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>());
    QVERIFY(!ExtensionSystem::PluginManager::allObjects().contains(events.data()));
    QVERIFY(!ExtensionSystem::PluginManager::getObject<CloudDiskEvents>());
    // Deleted later, not at once.
    QVERIFY(manager);
    QVERIFY(events);
    QVERIFY(panel);

    QTRY_VERIFY(manager.isNull());
    QTRY_VERIFY(events.isNull());
    QTRY_VERIFY(panel.isNull());
}

void TestCloudDiskPlugin::deletingPluginLeavesManager()
{
    const QList<QObject *> before = ExtensionSystem::PluginManager::allObjects();
    // The error text is never written, so the host may pass none.
    QVERIFY(plugin()->initialize(QStringList(), nullptr));
    const QList<QObject *> added = newPoolObjects(before);
    QCOMPARE(added.size(), 2);
    QPointer<QObject> events = added.first();
    QPointer<QObject> manager = added.last();

    delete m_loader.instance();
    flushDeferredDeletes();
    QVERIFY(manager);
    QVERIFY(ExtensionSystem::PluginManager::allObjects().contains(manager.data()));
    QVERIFY(events);
    QVERIFY(ExtensionSystem::PluginManager::allObjects().contains(events.data()));

    // A fresh instance comes up once the old one is gone.
    QVERIFY(plugin());
    QCOMPARE(plugin()->metaObject()->className(), "CloudDiskPlugin");

    ExtensionSystem::PluginManager::removeObject(manager);
    delete manager.data();
    ExtensionSystem::PluginManager::removeObject(events);
    delete events.data();
}

void TestCloudDiskPlugin::imagesUnregisteredByUnloadingTheLibrary()
{
    // The program's own copy of the images went at the first test, so only
    // the library registers them.
    const QString image = QStringLiteral(":/clouddisk/images/close.png");
    QVERIFY(m_loader.isLoaded());
    QVERIFY(QFile::exists(image));
    QVERIFY2(m_loader.unload(), qPrintable(m_loader.errorString()));
    // The images live exactly as long as the library. Built against Qt 6, GCC
    // gives the library unique symbols (Qt's inline meta-type data), and the
    // system then keeps it mapped for good.
    const bool mapped = LoadedLibrary(kPluginPath).isLoaded();
    QCOMPARE(mapped, QT_VERSION >= QT_VERSION_CHECK(6, 0, 0));
    QCOMPARE(QFile::exists(image), mapped);
    QCOMPARE(QFile::exists(QStringLiteral(":/clouddisk/images/reload-hover.png")), mapped);
}

QTEST_MAIN(TestCloudDiskPlugin)
#include "tst_clouddiskplugin.moc"
