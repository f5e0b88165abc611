// The plugin's entry object: what it puts into the host's object pool.
#include "clouddiskplugin.h"

#include "clouddiskevents.h"
#include "clouddiskwidgetmgr.h"
#include "pluginmanager.h"

CloudDiskPlugin::CloudDiskPlugin()
    : m_cloudDiskMgr(nullptr)
    , m_events(nullptr)
{ }

// aboutToShutdown has already handed the manager and the event object to
// deleteLater; deleting them here as well would free them twice.
CloudDiskPlugin::~CloudDiskPlugin() = default;

bool CloudDiskPlugin::initialize(const QStringList &, QString *)
{
    // The event object first: a host that looks for it once the manager is
    // there finds it, and the manager's pages report through it from their
    // first load.
    m_events = new CloudDiskEvents;
    ExtensionSystem::PluginManager::addObject(m_events);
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
    // The pages that report through it go with the manager.
    if (m_events) {
        ExtensionSystem::PluginManager::removeObject(m_events);
        m_events->deleteLater();
        m_events = nullptr;
    }
    return SynchronousShutdown;
}
