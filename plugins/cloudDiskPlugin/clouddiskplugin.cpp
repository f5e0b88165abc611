#include "clouddiskplugin.h"

#include "clouddiskwidgetmgr.h"
#include "pluginmanager.h"

CloudDiskPlugin::CloudDiskPlugin()
    : m_cloudDiskMgr(nullptr)
{ }

// aboutToShutdown has already handed the manager to deleteLater; deleting it
// here as well would free it twice.
CloudDiskPlugin::~CloudDiskPlugin() = default;

bool CloudDiskPlugin::initialize(const QStringList &, QString *)
{
    m_cloudDiskMgr = new CloudDiskWidgetMgr;
    ExtensionSystem::PluginManager::addObject(m_cloudDiskMgr);
    return true;
}

void CloudDiskPlugin::extensionsInitialized() { }

ExtensionSystem::IPlugin::ShutdownFlag CloudDiskPlugin::aboutToShutdown()
{
    if (m_cloudDiskMgr) {
        ExtensionSystem::PluginManager::removeObject(m_cloudDiskMgr);
        m_cloudDiskMgr->deleteLater();
        m_cloudDiskMgr = nullptr;
    }
    return SynchronousShutdown;
}
