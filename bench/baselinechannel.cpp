// The bare web engine doing what the classroom host does for its pages: one
// QWebEngineView per page, each with a QWebChannel that publishes one plain
// object as window.myCloudDiskWindow. No plugin, no host libraries.
//   bench-baseline URL VIEWS [exit-when-loaded]
// Loads URL in VIEWS views (the first with type=4, the others type=5, 6, …).
// Prints the page's "bench-result" console lines to standard output and
// quits when a page's title becomes "bench-done", or, with exit-when-loaded,
// once every view has loaded.
#include "barechannelobject.h"

#include <QApplication>
#include <QFile>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>

namespace {

// The same client set-up as the host's web view: Qt's channel script and a
// promise that resolves once the objects are published on window.
QWebEngineScript channelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    file.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(QString::fromUtf8(file.readAll()) + QStringLiteral(R"JS(
window.webBridgeReady = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
        for (var name in channel.objects)
            window[name] = channel.objects[name];
        resolve(channel.objects);
    });
});
)JS"));
    return script;
}

class ConsolePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (message.startsWith(QLatin1String("bench-result "))) {
            std::printf("%s\n", qPrintable(message));
            std::fflush(stdout);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: bench-baseline URL VIEWS [exit-when-loaded]\n");
        return 2;
    }
    const QUrl base(arguments.at(1));
    const int views = arguments.at(2).toInt();
    const bool exitWhenLoaded = arguments.value(3) == QLatin1String("exit-when-loaded");

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    int loaded = 0;
    for (int i = 0; i < views; ++i) {
        auto *view = new QWebEngineView(&window);
        auto *page = new ConsolePage(view);
        view->setPage(page);
        auto *channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("myCloudDiskWindow"), new BareChannelObject(page));
        page->setWebChannel(channel);
        page->scripts().insert(channelScript());
        QObject::connect(page, &QWebEnginePage::titleChanged, &app, [](const QString &title) {
            if (title == QLatin1String("bench-done"))
                QCoreApplication::quit();
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, &app, [&, views](bool) {
            if (++loaded == views && exitWhenLoaded)
                QCoreApplication::quit();
        });
        QUrl url = base;
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("type"), QString::number(4 + i));
        url.setQuery(query);
        view->load(url);
        layout->addWidget(view);
    }
    window.resize(900, 600);
    window.show();
    return app.exec();
}
