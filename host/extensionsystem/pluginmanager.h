#ifndef EXTENSIONSYSTEM_PLUGINMANAGER_H
#define EXTENSIONSYSTEM_PLUGINMANAGER_H

// The plugin manager: loads the plugin libraries of a folder, runs their life cycle and keeps the
// object pool.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QPluginLoader;

namespace ExtensionSystem {

class IPlugin;

// What the manager knows of one accepted plugin library.
struct PluginSpec
{
    QString fileName; // absolute path of the library
    QJsonObject metaData; // the "MetaData" object of the plugin
    QString name; // MetaData "Name"
    QString version; // MetaData "Version"
    IPlugin *plugin = nullptr;
    QPluginLoader *loader = nullptr;
    bool initialized = false;
};

// A library that was not accepted, and why.
struct RejectedPlugin
{
    QString fileName;
    QString reason;
};

// Loads the plugin libraries of a directory, runs their life cycle and keeps
// the object pool through which plugins and the host find each other's
// services. One instance per application; the pool functions are static.
class PluginManager : public QObject
{
    Q_OBJECT
public:
    PluginManager();
    ~PluginManager() override;

    static PluginManager *instance();

    // Loads every library in the directory (in file name order), keeping the
    // accepted ones. Returns the number of accepted plugins.
    int loadPlugins(const QString &directory, const QStringList &arguments = QStringList());
    // initialize, extensionsInitialized, delayedInitialize, in load order.
    void initializePlugins();
    // aboutToShutdown in reverse order, then the instances are deleted and the
    // libraries unloaded.
    void shutdown();

    QList<PluginSpec> plugins() const;
    QList<RejectedPlugin> rejectedPlugins() const;

    // Object pool.
    static void addObject(QObject *object);
    static void removeObject(QObject *object);
    static QList<QObject *> allObjects();

    template<typename T>
    static T *getObject()
    {
        const QList<QObject *> all = allObjects();
        for (QObject *object : all) {
            if (T *result = qobject_cast<T *>(object))
                return result;
        }
        return nullptr;
    }

signals:
    void objectAdded(QObject *object);
    void aboutToRemoveObject(QObject *object);
    void pluginRejected(const QString &fileName, const QString &reason);
    // Emitted directly before the library's own code runs: "loading" (its
    // initialisers, its instance) or "initialising" (its initialize,
    // extensionsInitialized, delayedInitialize); an empty phase once no
    // plugin code runs for the manager any more.
    void pluginCodeRunning(const QString &phase, const QString &fileName);

private:
    bool loadPlugin(const QString &fileName);
    void reject(const QString &fileName, const QString &reason);

    QStringList m_arguments;
    QList<PluginSpec> m_plugins;
    QList<RejectedPlugin> m_rejected;
    bool m_shutDown = false;
};

} // namespace ExtensionSystem

#endif // EXTENSIONSYSTEM_PLUGINMANAGER_H
