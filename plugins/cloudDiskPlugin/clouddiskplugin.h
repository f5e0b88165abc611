#ifndef CLOUDDISKPLUGIN_H
#define CLOUDDISKPLUGIN_H

#include "iplugin.h"

// The plugin library's entry object: it only puts the cloud disk manager and
// the object that reports the pages' failures (CloudDiskEvents) into the
// host's object pool and takes them out again.
class CloudDiskPlugin : public ExtensionSystem::IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ExtensionSystem_IPlugin_iid FILE "CloudDiskPlugin.json")
public:
    CloudDiskPlugin();
    ~CloudDiskPlugin() override;

    bool initialize(const QStringList &arguments, QString *errorString) override;
    void extensionsInitialized() override;
    ShutdownFlag aboutToShutdown() override;

private:
    QObject *m_cloudDiskMgr;
    QObject *m_events;
};

#endif // CLOUDDISKPLUGIN_H
