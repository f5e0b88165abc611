// A host of one's own: every step a host takes for the cloud disk plugin,
// in order. It loads the installed plugin, shows its panel over a main window
// and lists the files the panel's pages hand over: the manager's requests and
// the images and EDB files that arrive through the classroom model.
//
//   minimal-host [--unattended] [PAGE_URL [FILE_PREFIX]]
//
// Without PAGE_URL it shows a small page of its own (examplepage.h). With
// --unattended that page hands over a PDF, an image and an EDB file by
// itself, and the host ends once the three have arrived.
#include "classroomhost_paths.h"
#include "classroomhost_version.h"
#include "clouddisksignals.h"
#include "coreengine.h"
#include "iclouddiskmgr.h"
#include "model.h"
#include "orusettings.h"
#include "pluginmanager.h"

#include "examplepage.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>
#include <QUrlQuery>

namespace {

// What the host does with a file: here, list it in the window and on stdout.
// An unattended run ends after the example page's three files.
class FileList : public QPlainTextEdit
{
public:
    int expected = 0;
    void add(const QString &line)
    {
        appendPlainText(line);
        QTextStream(stdout) << line << '\n';
        if (expected > 0 && --expected == 0)
            QCoreApplication::quit();
    }
};

// Overrides the manager's signals this host handles (override checks their
// types); the rest do nothing.
class Receiver : public CloudDiskSignalReceiver
{
public:
    FileList *files = nullptr;
    QWidget *panel = nullptr;
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl) override
    {
        files->add(QStringLiteral("pdfShowRequested %1 %2 %3").arg(fileId, filename, pdfFileUrl));
    }
    void videoShowRequested(QString fileId, QString filename, QString fileUrl, QSize) override
    {
        files->add(QStringLiteral("videoShowRequested %1 %2 %3").arg(fileId, filename, fileUrl));
    }
    // The panel asks to be hidden once a file was opened.
    void hideCloudDisk() override { panel->hide(); }
};

// Step 2: the UI language stored in the host's settings, for the plugin's
// and the host libraries' texts (one file serves all their contexts).
void installTranslations(QCoreApplication *app)
{
    const QLocale locale = OruSettings::instance()->getUiLocaleLang();
    auto *translator = new QTranslator(app);
    if (translator->load(locale, QStringLiteral("classroom"), QStringLiteral("_"),
                         QStringLiteral(CLASSROOMHOST_TRANSLATIONS_DIR))) {
        QCoreApplication::installTranslator(translator);
        QTextStream(stdout) << "minimal-host: interface language " << locale.name() << '\n';
    } else {
        delete translator; // English, or no translation: the source texts
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Step 1, before the application exists: the web engine shares OpenGL
    // contexts; on Qt 5 the panel's @2x images need high-DPI pixmaps (Qt 6
    // always draws them).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("minimal-host"));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool unattended = arguments.removeAll(QStringLiteral("--unattended")) > 0;

    // The host's settings file, chosen before the first OruSettings::instance():
    // a later choice is ignored (the plugin reads the same settings).
    OruSettings::setFilePath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                             QStringLiteral("/minimal-host.ini"));
    installTranslations(&app);

    // Step 2: the page address and the prefix of the page's relative file
    // addresses. The own page lives in a temporary folder for the run.
    QTemporaryDir pageDir;
    QUrl page;
    if (!arguments.isEmpty()) {
        page = QUrl::fromUserInput(arguments.value(0));
    } else {
        QFile file(pageDir.filePath(QStringLiteral("page.html")));
        if (!pageDir.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(kExamplePage) != qint64(sizeof kExamplePage - 1))
            return 2;
        file.close();
        page = QUrl::fromLocalFile(file.fileName());
        if (unattended)
            page.setQuery(QStringLiteral("requests=auto"));
    }
    const QString prefix = arguments.size() > 1
        ? arguments.at(1)
        : page.resolved(QUrl(QStringLiteral("."))).adjusted(QUrl::RemoveQuery).toString();
    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    engine->setCloudDiskPageBaseUrl(page.toString(QUrl::FullyEncoded));
    engine->setCloudDiskUrlPrefix(prefix);

    // The classroom model: who the user is and which lesson is on. The pages
    // ask for them (lessonInfo); a teacher of no school sees only "My cloud
    // disk". Images by address and EDB files arrive as the model's signals.
    Model *model = Model::getInstance();
    model->setLocalRole(MessageProcessor::eIdentityTeacher);
    model->setSchoolId(1001);
    model->setCourseId(1);
    model->setClassroomId(1);

    QMainWindow window;
    window.setWindowTitle(QCoreApplication::translate("MinimalHost", "Minimal host"));
    auto *files = new FileList;
    files->setReadOnly(true);
    files->expected = unattended ? 3 : 0;
    window.setCentralWidget(files);
    QObject::connect(model, &Model::imageShown, files, [files](const QString &imageUrl) {
        files->add(QStringLiteral("imageShown ") + imageUrl);
    });
    QObject::connect(model, &Model::edbShown, files,
                     [files](const QString &fileId, const QString &fileUrl, const QString &name) {
                         files->add(QStringLiteral("edbShown %1 %2 %3").arg(fileId, fileUrl, name));
                     });

    // Steps 3 and 4: load the installed plugins and find the manager.
    ExtensionSystem::PluginManager plugins;
    plugins.loadPlugins(QStringLiteral(CLASSROOMHOST_PLUGIN_DIR));
    plugins.initializePlugins();
    auto *manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    // Step 5: every signal, or none.
    Receiver receiver;
    receiver.files = files;
    if (!manager || !CloudDiskSignals::connectManager(manager, &receiver)) {
        plugins.shutdown();
        return 2;
    }

    // Step 6: the panel, a tool window of the main window, at its own size.
    window.resize(960, 680);
    window.show();
    receiver.panel = manager->createCloudDisk(&window);
    receiver.panel->resize(860, 580); // the panel's own size hint is far smaller
    receiver.panel->move(window.geometry().topLeft() + QPoint(50, 50));
    receiver.panel->show();
    const QString cloudDisk = QCoreApplication::translate("MinimalHost", "Cloud disk");
    QToolBar *tools = window.addToolBar(cloudDisk);
    auto *open = new QPushButton(cloudDisk, tools);
    tools->addWidget(open);
    QObject::connect(open, &QPushButton::clicked, receiver.panel, &QWidget::show);
    QTextStream(stdout) << "minimal-host " CLASSROOMHOST_VERSION_STR " shows the cloud disk"
                        << '\n';
    const int status = app.exec();

    // Step 7: the panel goes before the plugin's library is unloaded.
    manager->destroyCloudDisk();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    plugins.shutdown();
    return status;
}
