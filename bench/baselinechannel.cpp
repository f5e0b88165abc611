// The bare web engine doing what the classroom host does for its pages: one
// QWebEngineView per page in tabs, the first one shown, each with a
// QWebChannel that publishes an object with the bridge's slots as
// window.myCloudDiskWindow. No plugin, no host libraries.
//   bench-baseline URL VIEWS [exit-when-loaded]
// Loads URL in VIEWS views, as the host orders its pages: the last tab with
// type=4 ("My CloudDisk"), the ones before it type=5, 6, ..., the first
// shown (with two views "Company CloudDisk", as in the host). Prints the page's
// "bench-result" console lines to standard output and quits when a page's
// title becomes "bench-done", printing "end-clock <ms since the epoch>" then;
// the profile is a fresh one in memory, as the host's; with exit-when-loaded it prints
// "bench-loaded" and quits after the work queued when every view had loaded, as the host records
// its "quit".
#include "barechannelobject.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <chrono>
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

    // Shown before its views are made, as the host shows its own window
    // before it opens the panel: Qt 6's views start sooner with a window of
    // the program on screen.
    QTabWidget window;
    window.resize(900, 600);
    window.show();
    // The host's kind of profile: a fresh one in memory, its cache too.
    auto *profile = new QWebEngineProfile(&app);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    int loaded = 0;
    for (int i = views - 1; i >= 0; --i) {
        auto *view = new QWebEngineView(&window);
        auto *page = new ConsolePage(profile, view);
        view->setPage(page);
        auto *channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("myCloudDiskWindow"), new BareChannelObject(page));
        page->setWebChannel(channel);
        page->scripts().insert(channelScript());
        QObject::connect(page, &QWebEnginePage::titleChanged, &app, [](const QString &title) {
            if (title != QLatin1String("bench-done"))
                return;
            // The point where the host, with nothing to write or paint,
            // would stop its end clock.
            const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
            std::printf(
                "end-clock %.3f\n",
                double(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count()) /
                    1000);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, &app, [&, views](bool) {
            if (++loaded != views || !exitWhenLoaded)
                return;
            // Where the host writes its last record, "quit" for "loaded".
            QTimer::singleShot(0, &app, [&app] {
                QTimer::singleShot(0, &app, [] {
                    std::printf("bench-loaded\n");
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            });
        });
        QUrl url = base;
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("type"), QString::number(4 + i));
        url.setQuery(query);
        view->load(url);
        window.addTab(view, QString::number(4 + i));
    }
    // The first tab shown, as the host's panel shows its first.
    window.setCurrentIndex(0);
    return app.exec();
}
