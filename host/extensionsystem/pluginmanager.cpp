// Loads the plugin libraries of a folder, runs their life cycle and keeps the object pool.
#include "pluginmanager.h"
#include "extensionsystemlog.h"

#include "iplugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QJsonValue>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QPointer>

#include <algorithm>

namespace ExtensionSystem {

namespace {

// The pool is process-wide, as the host's components share it; the manager
// only announces its changes.
struct ObjectPool
{
    // Guards objects. It is not recursive, so no signal may be emitted while it is held: a slot
    // that calls allObjects() would deadlock.
    QMutex mutex;
    // Plain pointers that the pool neither owns nor tracks; an object has to be removed before it
    // is deleted, or the list keeps a dangling pointer.
    QList<QObject *> objects;
};

ObjectPool &pool()
{
    // Built on first use, so the pool exists whenever a caller needs it, with or without a
    // manager.
    static ObjectPool instance;
    return instance;
}

QPointer<PluginManager> &currentManager()
{
    // The QPointer clears itself when the manager is destroyed; instance() then returns null, and
    // the pool goes on working without announcements.
    static QPointer<PluginManager> manager;
    return manager;
}

// Empty when the metadata describes a host plugin; otherwise why not.
QString metaDataProblem(const QJsonObject &metaData)
{
    const QString iid = metaData.value(QStringLiteral("IID")).toString();
    if (iid != QLatin1String(ExtensionSystem_IPlugin_iid))
        return QStringLiteral("wrong IID \"%1\", expected \"%2\"")
            .arg(iid, QLatin1String(ExtensionSystem_IPlugin_iid));
    const QJsonValue own = metaData.value(QStringLiteral("MetaData"));
    if (!own.isObject())
        return QStringLiteral("missing MetaData");
    // toString() gives an empty text for a value that is not a string, so a Name such as 5 is
    // rejected like a missing one.
    if (own.toObject().value(QStringLiteral("Name")).toString().isEmpty())
        return QStringLiteral("missing MetaData Name");
    return QString();
}

} // namespace

PluginManager::PluginManager()
{
    // The manager created last becomes the one that announces the pool's changes.
    currentManager() = this;
}

PluginManager::~PluginManager()
{
    // Does nothing if the host has already shut the plugins down. It runs in the destructor's
    // body, while m_plugins and the loaders, which are children of this object, still exist.
    shutdown();
}

PluginManager *PluginManager::instance()
{
    return currentManager();
}

// Tries the folder's libraries one after another and returns how many this call accepted. The
// arguments are kept until initializePlugins() passes them on. Clearing m_shutDown makes the next
// shutdown() take effect again, even after an earlier one.
int PluginManager::loadPlugins(const QString &directory, const QStringList &arguments)
{
    m_arguments = arguments;
    m_shutDown = false;
    const QDir dir(directory);
    // Sorted by name, which fixes the order of loading and so of initialising; shutdown() goes
    // through it backwards.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    int accepted = 0;
    for (const QFileInfo &entry : entries) {
        // Judges by the file name's suffix alone; whether the file really is a plugin shows in
        // loadPlugin().
        if (!QLibrary::isLibrary(entry.fileName()))
            continue;
        emit pluginCodeRunning(QStringLiteral("loading"), entry.absoluteFilePath());
        if (loadPlugin(entry.absoluteFilePath()))
            ++accepted;
    }
    // Two empty texts tell listeners that no plugin's code is running any more.
    emit pluginCodeRunning(QString(), QString());
    qCInfo(lcExtensionSystem) << accepted << "plugin(s) loaded from" << dir.absolutePath();
    return accepted;
}

// Checks in order of cost: the metadata, which Qt reads without running the library's code, then
// the instance, then its type. Only a library that passes them all enters m_plugins, so the other
// methods use an entry's plugin and loader without testing for null.
bool PluginManager::loadPlugin(const QString &fileName)
{
    // Said before the library's own code first runs: if its initialisers crash
    // or hang, the log names the file.
    qCInfo(lcExtensionSystem).noquote() << "loading" << fileName;
    auto *loader = new QPluginLoader(fileName, this);
    // Deleting a QPluginLoader does not unload its library, so unload() comes first. The callers
    // build the reason before the loader goes, as it may hold the loader's errorString().
    auto rejectWith = [&](const QString &reason) {
        loader->unload();
        delete loader;
        reject(fileName, reason);
        return false;
    };

    const QJsonObject metaData = loader->metaData();
    if (metaData.isEmpty()) {
        // metaData() says nothing why; load() does.
        loader->load();
        return rejectWith(QStringLiteral("load error: %1").arg(loader->errorString()));
    }
    const QString problem = metaDataProblem(metaData);
    if (!problem.isEmpty())
        return rejectWith(problem);

    QObject *instance = loader->instance();
    if (!instance)
        return rejectWith(QStringLiteral("load error: %1").arg(loader->errorString()));
    auto *plugin = qobject_cast<IPlugin *>(instance);
    if (!plugin)
        return rejectWith(QStringLiteral("the instance is not an ExtensionSystem::IPlugin"));

    PluginSpec entry;
    entry.fileName = fileName;
    entry.metaData = metaData.value(QStringLiteral("MetaData")).toObject();
    entry.name = entry.metaData.value(QStringLiteral("Name")).toString();
    // Optional, unlike Name: without it the version is empty.
    entry.version = entry.metaData.value(QStringLiteral("Version")).toString();
    entry.plugin = plugin;
    entry.loader = loader;
    m_plugins.append(entry);
    qCInfo(lcExtensionSystem) << "loaded" << entry.name << entry.version << "from" << fileName;
    return true;
}

void PluginManager::reject(const QString &fileName, const QString &reason)
{
    qCWarning(lcExtensionSystem).noquote()
        << "rejected" << QFileInfo(fileName).fileName() << "-" << reason;
    // Recorded before the signal, so a slot that reads rejectedPlugins() already finds this entry.
    m_rejected.append({fileName, reason});
    emit pluginRejected(fileName, reason);
}

// Runs three passes, so that every plugin's initialize() has been tried before the first
// extensionsInitialized(). With A, B and C where B fails, the calls are initialize on A, B, C,
// then extensionsInitialized on A, C, then delayedInitialize on A, C. B stays in the list, and a
// later call tries it again.
void PluginManager::initializePlugins()
{
    for (PluginSpec &entry : m_plugins) {
        if (entry.initialized)
            continue;
        QString error;
        emit pluginCodeRunning(QStringLiteral("initialising"), entry.fileName);
        entry.initialized = entry.plugin->initialize(m_arguments, &error);
        if (!entry.initialized)
            qCWarning(lcExtensionSystem).noquote()
                << entry.name << "failed to initialize:" << error;
    }
    for (const PluginSpec &entry : qAsConst(m_plugins)) {
        if (!entry.initialized)
            continue;
        emit pluginCodeRunning(QStringLiteral("initialising"), entry.fileName);
        entry.plugin->extensionsInitialized();
    }
    for (const PluginSpec &entry : qAsConst(m_plugins)) {
        if (!entry.initialized)
            continue;
        emit pluginCodeRunning(QStringLiteral("initialising"), entry.fileName);
        entry.plugin->delayedInitialize();
    }
    emit pluginCodeRunning(QString(), QString());
}

void PluginManager::shutdown()
{
    if (m_shutDown)
        return;
    // Set before any plugin is called, so a plugin that calls shutdown() from here returns at
    // once.
    m_shutDown = true;
    // Last loaded, first told. All plugins hear of the shutdown before any is deleted, so they can
    // still reach each other here.
    for (auto it = m_plugins.crbegin(); it != m_plugins.crend(); ++it)
        it->plugin->aboutToShutdown();
    // Plugins hand their services to deleteLater; those deletions run now,
    // while the plugins' code is still loaded (the event loop may be gone).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The instances go before their libraries.
    for (auto it = m_plugins.crbegin(); it != m_plugins.crend(); ++it)
        delete it->plugin;
    for (auto it = m_plugins.crbegin(); it != m_plugins.crend(); ++it) {
        it->loader->unload();
        delete it->loader;
    }
    m_plugins.clear();
}

QList<PluginSpec> PluginManager::plugins() const
{
    return m_plugins;
}

QList<RejectedPlugin> PluginManager::rejectedPlugins() const
{
    return m_rejected;
}

void PluginManager::addObject(QObject *object)
{
    if (!object) {
        qCWarning(lcExtensionSystem) << "cannot add a null object to the pool";
        return;
    }
    {
        QMutexLocker lock(&pool().mutex);
        if (pool().objects.contains(object)) {
            lock.unlock();
            qCWarning(lcExtensionSystem) << "object already in the pool, ignored:" << object;
            return;
        }
        pool().objects.append(object);
    }
    // The lock's block has ended, so slots may use the pool, and they find the object already in
    // it.
    if (PluginManager *manager = instance())
        emit manager->objectAdded(object);
}

void PluginManager::removeObject(QObject *object)
{
    {
        QMutexLocker lock(&pool().mutex);
        // A null pointer ends here as well, since addObject() never lets one in.
        if (!pool().objects.contains(object)) {
            lock.unlock();
            qCWarning(lcExtensionSystem) << "object not in the pool, ignored:" << object;
            return;
        }
    }
    // Announced while the object is still in the pool and with the mutex free, so slots can look
    // it up a last time; only then is it taken out.
    if (PluginManager *manager = instance())
        emit manager->aboutToRemoveObject(object);
    QMutexLocker lock(&pool().mutex);
    pool().objects.removeAll(object);
}

QList<QObject *> PluginManager::allObjects()
{
    QMutexLocker lock(&pool().mutex);
    // The caller gets its own copy of the list and can go through it without the lock, but the
    // copy does not keep the objects alive.
    return pool().objects;
}

} // namespace ExtensionSystem
