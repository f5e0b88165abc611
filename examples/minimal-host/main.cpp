// A host of one's own in a few lines: loads the installed cloud disk plugin,
// shows its panel and prints the requests it receives. The page's address is
// the first argument (a real host's core engine knows its own).
#include "classroomhost_version.h"
#include "clouddisksignals.h"
#include "coreengine.h"
#include "iclouddiskmgr.h"
#include "pluginmanager.h"

#include <QApplication>
#include <QTextStream>
#include <QWidget>

// Overrides the signals this host handles; override checks their types.
class Receiver : public CloudDiskSignalReceiver
{
public:
    QWidget *panel = nullptr;
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl) override
    {
        QTextStream(stdout) << "pdfShowRequested " << fileId << ' ' << filename << ' ' << pdfFileUrl
                            << '\n';
    }
    // The panel asks to be hidden after a file was opened; this host has
    // nothing else to show, so it ends.
    void hideCloudDisk() override
    {
        panel->hide();
        QCoreApplication::quit();
    }
};

int main(int argc, char **argv)
{
    // The web engine shares OpenGL contexts: set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc > 1)
        OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(QString::fromLocal8Bit(argv[1]));

    ExtensionSystem::PluginManager plugins;
    plugins.loadPlugins(QStringLiteral(CLASSROOMHOST_PLUGIN_DIR));
    plugins.initializePlugins();
    auto *manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    Receiver receiver;
    if (!manager || !CloudDiskSignals::connectManager(manager, &receiver))
        return 2;

    receiver.panel = manager->createCloudDisk(nullptr);
    receiver.panel->resize(860, 580); // the panel's own size hint is far smaller
    receiver.panel->show();
    QTextStream(stdout) << "minimal-host " CLASSROOMHOST_VERSION_STR " shows the cloud disk"
                        << '\n';
    const int status = app.exec();

    // The panel goes before the plugin's library is unloaded.
    manager->destroyCloudDisk();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    plugins.shutdown();
    return status;
}
