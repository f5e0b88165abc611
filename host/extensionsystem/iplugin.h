#ifndef EXTENSIONSYSTEM_IPLUGIN_H
#define EXTENSIONSYSTEM_IPLUGIN_H

#include <QObject>
#include <QStringList>

// The base class of every plugin library's main object, and the interface
// identifier that each library declares in its Q_PLUGIN_METADATA.
#define ExtensionSystem_IPlugin_iid "org.classroom.ExtensionSystem.IPlugin/1.0"

namespace ExtensionSystem {

// Base class of every plugin library's main object.
class IPlugin : public QObject
{
    Q_OBJECT
public:
    enum ShutdownFlag {
        SynchronousShutdown = 0, // the plugin is done when aboutToShutdown returns
        AsynchronousShutdown = 1 // the plugin emits asynchronousShutdownFinished later
    };

    IPlugin();
    ~IPlugin() override;

    virtual bool initialize(const QStringList &arguments, QString *errorString) = 0;
    virtual void extensionsInitialized() = 0;
    virtual bool delayedInitialize();
    virtual ShutdownFlag aboutToShutdown();
    // A second start of the host passes its arguments to the running one.
    virtual QObject *remoteCommand(const QStringList &options, const QString &workingDirectory,
                                   const QStringList &arguments);

signals:
    void asynchronousShutdownFinished();
};

} // namespace ExtensionSystem

#endif // EXTENSIONSYSTEM_IPLUGIN_H
