// Soak run of the cloud disk panel: a page on each tab sends a steady mix of
// every file request while the host breaks and restores its connection,
// asks for refreshes, the panel is switched, dropped and created again, and
// the pages' renderers are killed now and then. At the end every request of
// a page that was still alive must have arrived exactly once with the right
// arguments, every document must have had the host's bridge, memory must
// have levelled off and none of the renderers the engine named may be left.
// Renderers are counted by the process ids the engine gives the pages.
//
// Usage: soak_clouddisk [seconds]   (default 120; run under an X server)

#include "clouddiskpagetest.h"
#include "clouddisktabwidget.h"
#include "clouddiskwidget.h"
#include "processstatus.h"
#include "clouddiskwidgetmgr.h"
#include "coreengine.h"
#include "model.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "renderprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtTest>

#include <cstdio>

namespace {

const char kPrefix[] = "https://files.soak/";

// The slide size as the page widget bounds it: width into [210, 640], the
// height scaled with it.
QSize boundedSlide(int w, int h)
{
    if (w > 640)
        return QSize(640, int(qint64(h) * 640 / w));
    if (w < 210)
        return QSize(210, int(qint64(h) * 210 / w));
    return QSize(w, h);
}

// What the host must receive for the request with token t and number s of
// the soak page (see soak-page.html).
QPair<QString, QVariantList> expected(const QString &t, int s)
{
    const QString n = QStringLiteral("n") + t;
    const QString u = QStringLiteral("u") + t;
    const QString prefix = QString::fromLatin1(kPrefix);
    const int w = 100 + s % 900;
    const int h = 100 + s % 500;
    const int pages = 1 + s % 50;
    switch (s % 13) {
    case 0:
        return {QStringLiteral("ppt"), {t, n, boundedSlide(w, h), pages}};
    case 1:
        return {s % 2 ? QStringLiteral("pptV8") : QStringLiteral("h5ppt"),
                {t, n, boundedSlide(w, h), pages}};
    case 2:
        return {QStringLiteral("video"), {t, n, u, s % 3 == 0 ? QSize(200, 120) : QSize(w, h)}};
    case 3:
        return {QStringLiteral("audio"), {t, n, u, QStringLiteral("ti") + t}};
    case 4:
        return {QStringLiteral("pdf"), {t, n, u}};
    case 5:
        return {QStringLiteral("text"), {t, n, u}};
    case 6:
        return {QStringLiteral("thirdParty"),
                {t, n, QStringLiteral("a") + t, u, QStringLiteral("800x600,400x300")}};
    case 7:
        return {QStringLiteral("edurl"), {t, n, QStringLiteral("c") + t}};
    case 8:
        return {QStringLiteral("image"), {prefix + QStringLiteral("img/") + t}};
    case 9:
        return {QStringLiteral("imageData"), {QStringLiteral("d") + t}};
    case 10:
        return {QStringLiteral("edb"), {t, prefix + QStringLiteral("edb/") + t, QString()}};
    case 11:
        return {QStringLiteral("edb"), {t, prefix + QStringLiteral("edb2/") + t, n}};
    default:
        return {QStringLiteral("edt"), {prefix + QStringLiteral("edt/") + t}};
    }
}

class Receiver
{
public:
    void record(const QString &kind, const QVariantList &args)
    {
        ++received;
        const QString first = args.value(0).toString();
        const QString prefix = QString::fromLatin1(kPrefix);
        QString token = first;
        if (kind == QLatin1String("image"))
            token = first.mid(prefix.size() + 4);
        else if (kind == QLatin1String("edt"))
            token = first.mid(prefix.size() + 4);
        else if (kind == QLatin1String("imageData"))
            token = first.mid(1);
        const int dash = token.lastIndexOf(QLatin1Char('-'));
        bool ok = false;
        const int seq = token.mid(dash + 1).toInt(&ok);
        if (dash <= 0 || !ok || seq < 0) {
            ++wrong;
            return;
        }
        const QPair<QString, QVariantList> want = expected(token, seq);
        if (want.first != kind || want.second != args) {
            if (wrong++ < 5)
                fprintf(stderr, "soak: wrong request %s for %s\n", qPrintable(kind),
                        qPrintable(token));
            return;
        }
        ++seen[token.left(dash)][seq];
    }

    qint64 received = 0;
    qint64 wrong = 0;
    // Per page document: how often each request number arrived.
    QHash<QString, QHash<int, int>> seen;
};

struct Figures
{
    qint64 sent = 0;
    qint64 lost = 0;
    qint64 duplicated = 0;
    qint64 cutOff = 0;
};

class Soak : public QObject
{
public:
    Soak(int seconds)
        : m_seconds(seconds)
    {
        connectManager();
    }

    int run();

private:
    void connectManager();
    void createPanel();
    QList<CloudDiskWidget *> pages() const
    {
        return m_panel ? m_panel->findChildren<CloudDiskWidget *>() : QList<CloudDiskWidget *>();
    }
    static OruWebView *viewOf(CloudDiskWidget *page) { return page->findChild<OruWebView *>(); }
    void tick();
    void noteRenderers();
    int renderersAlive() const;
    bool settle();
    Figures judge(const QHash<QString, qint64> &finalSent) const;

    const int m_seconds;
    CloudDiskWidgetMgr m_manager;
    QWidget m_hostWindow;
    QPointer<QWidget> m_panel;
    Receiver m_receiver;
    QHash<QString, qint64> m_reportedSent;
    // The documents that told their title, and those without the bridge.
    QSet<QString> m_documents;
    QSet<QString> m_bridgeless;
    // Views connected once each (lambdas cannot be unique connections).
    QSet<QObject *> m_watchedViews;
    // Every renderer process id the engine gave a page.
    QSet<qint64> m_rendererPids;
    int m_tick = 0;
    int m_renderersEnded = 0;
    int m_renderersStarted = 0;
    int m_kills = 0;
    int m_drops = 0;
};

void Soak::connectManager()
{
    CloudDiskWidgetMgr *m = &m_manager;
    Receiver *r = &m_receiver;
    auto slide = [r](const char *kind) {
        return [r, kind](QString id, QString name, QSize size, int pages) {
            r->record(QLatin1String(kind), {id, name, size, pages});
        };
    };
    connect(m, &CloudDiskWidgetMgr::pptShowWindowRequested, this, slide("ppt"));
    connect(m, &CloudDiskWidgetMgr::h5pptShowWindowRequested, this, slide("h5ppt"));
    connect(m, &CloudDiskWidgetMgr::pptV8ShowWindowRequested, this, slide("pptV8"));
    connect(m, &CloudDiskWidgetMgr::videoShowRequested, this,
            [r](QString a, QString b, QString c, QSize d) {
                r->record(QStringLiteral("video"), {a, b, c, d});
            });
    connect(m, &CloudDiskWidgetMgr::audioShowRequested, this,
            [r](QString a, QString b, QString c, QString d) {
                r->record(QStringLiteral("audio"), {a, b, c, d});
            });
    connect(m, &CloudDiskWidgetMgr::pdfShowRequested, this, [r](QString a, QString b, QString c) {
        r->record(QStringLiteral("pdf"), {a, b, c});
    });
    connect(m, &CloudDiskWidgetMgr::textShowRequested, this, [r](QString a, QString b, QString c) {
        r->record(QStringLiteral("text"), {a, b, c});
    });
    connect(m, &CloudDiskWidgetMgr::thirdPartyShowRequested, this,
            [r](QString a, QString b, QString c, QString d, QString e) {
                r->record(QStringLiteral("thirdParty"), {a, b, c, d, e});
            });
    connect(m, &CloudDiskWidgetMgr::edurlShowRequested, this, [r](QString a, QString b, QString c) {
        r->record(QStringLiteral("edurl"), {a, b, c});
    });
    connect(m, &CloudDiskWidgetMgr::edtShowRequested, this,
            [r](QString a) { r->record(QStringLiteral("edt"), {a}); });
    connect(m, &CloudDiskWidgetMgr::imageShowRequested, this,
            [r](QString a) { r->record(QStringLiteral("imageData"), {a}); });
    connect(Model::getInstance(), &Model::imageShown, this,
            [r](const QString &a) { r->record(QStringLiteral("image"), {a}); });
    connect(Model::getInstance(), &Model::edbShown, this,
            [r](const QString &a, const QString &b, const QString &c) {
                r->record(QStringLiteral("edb"), {a, b, c});
            });
}

void Soak::createPanel()
{
    m_panel = m_manager.createCloudDisk(&m_hostWindow);
    m_panel->resize(700, 500);
    m_panel->show();
    for (CloudDiskWidget *page : pages()) {
        OruWebView *view = viewOf(page);
        if (m_watchedViews.contains(view))
            continue;
        m_watchedViews.insert(view);
        connect(view, &QObject::destroyed, this, [this, view] { m_watchedViews.remove(view); });
        connect(view->page(), &QWebEnginePage::renderProcessTerminated, this,
                [this] { ++m_renderersEnded; });
        // The page writes "soak <run> <sent> <bridged>" into its title now
        // and then.
        connect(view, &QWebEngineView::titleChanged, this, [this](const QString &title) {
            const QStringList parts = title.split(QLatin1Char(' '));
            if (parts.size() == 4 && parts.at(0) == QLatin1String("soak")) {
                qint64 &sent = m_reportedSent[parts.at(1)];
                sent = qMax(sent, parts.at(2).toLongLong());
                m_documents.insert(parts.at(1));
                if (parts.at(3) != QLatin1String("1"))
                    m_bridgeless.insert(parts.at(1));
            }
        });
    }
    noteRenderers();
}

void Soak::noteRenderers()
{
    for (CloudDiskWidget *page : pages()) {
        const qint64 pid = viewOf(page)->page()->renderProcessPid();
        if (pid > 0 && !m_rendererPids.contains(pid)) {
            m_rendererPids.insert(pid);
            ++m_renderersStarted;
        }
    }
}

// The engine's renderers that still run: ours, and not a zombie.
int Soak::renderersAlive() const
{
    int alive = 0;
    for (const qint64 pid : m_rendererPids) {
        // A pid the system has given to another program since is no renderer.
        if (pid == QCoreApplication::applicationPid() || !RenderProcess::isOurDescendant(pid))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int end = line.lastIndexOf(')');
        if (end > 0 && end + 2 < line.size() && line.at(end + 2) != 'Z')
            ++alive;
    }
    return alive;
}

void Soak::tick()
{
    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    const int t = m_tick++;
    noteRenderers();
    if (t % 60 == 30) {
        m_manager.destroyCloudDisk();
        ++m_drops;
        return;
    }
    if (!m_panel) {
        if (t % 60 == 32)
            createPanel();
        return;
    }
    if (t % 4 == 0)
        m_manager.switchCloudDisk((t / 4) % 2 ? MY_CLOUD_DISK : COMPANY_CLOUD_DISK);
    if (t % 12 == 3)
        engine->raiseBasicBreakdown();
    if (t % 12 == 5)
        engine->raiseBasicReconnected();
    if (t % 16 == 7)
        engine->raiseRefreshCloudDisk((t / 16) % 2 ? MY_CLOUD_DISK : COMPANY_CLOUD_DISK);
    if (t % 28 == 9) {
        const QList<CloudDiskWidget *> all = pages();
        if (!all.isEmpty() && RenderProcess::kill(viewOf(all.at((t / 28) % all.size()))->page()))
            ++m_kills;
    }
    if (t % 40 == 20)
        m_manager.createCloudDisk(&m_hostWindow); // reloads every page of the panel
}

// Brings every page of a panel back to a live, sending document.
bool Soak::settle()
{
    if (!m_panel)
        createPanel();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        bool allLive = true;
        for (CloudDiskWidget *page : pages()) {
            OruWebView *view = viewOf(page);
            if (!view->isLoadedFinished() ||
                !CloudDiskPageTest::evaluate(view->page(), QStringLiteral("soakState().sent > 0"))
                     .toBool()) {
                allLive = false;
                // A tab change checks the page and reloads it if need be.
                m_manager.switchCloudDisk(MY_CLOUD_DISK);
                m_manager.switchCloudDisk(COMPANY_CLOUD_DISK);
                break;
            }
        }
        if (allLive)
            return true;
        QTest::qWait(2000);
    }
    return false;
}

Figures Soak::judge(const QHash<QString, qint64> &finalSent) const
{
    Figures f;
    for (auto it = m_receiver.seen.constBegin(); it != m_receiver.seen.constEnd(); ++it) {
        int highest = -1;
        for (auto s = it.value().constBegin(); s != it.value().constEnd(); ++s) {
            highest = qMax(highest, s.key());
            f.duplicated += s.value() - 1;
        }
        const bool live = finalSent.contains(it.key());
        // A document that went may have had requests on their way; those
        // after the last one that arrived went with it.
        const qint64 sent = live ? finalSent.value(it.key())
                                 : qMax<qint64>(highest + 1, m_reportedSent.value(it.key()));
        const qint64 judged = live ? sent : highest + 1;
        for (int s = 0; s < judged; ++s) {
            if (!it.value().contains(s))
                ++f.lost;
        }
        f.cutOff += sent - judged;
        f.sent += sent;
    }
    for (auto it = finalSent.constBegin(); it != finalSent.constEnd(); ++it) {
        if (!m_receiver.seen.contains(it.key())) {
            f.lost += it.value();
            f.sent += it.value();
        }
    }
    return f;
}

int Soak::run()
{
    createPanel();
    if (!settle()) {
        fprintf(stderr, "soak: the pages never came up\n");
        return 1;
    }
    const qint64 rssStart = ProcessStatus::residentKiB();
    qint64 rssMiddle = 0;
    QList<qint64> rssEachMinute;
    QTextStream progress(stdout);
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    ticker.setInterval(250);
    connect(&ticker, &QTimer::timeout, this, [this] { tick(); });
    ticker.start();
    while (clock.elapsed() < qint64(m_seconds) * 1000) {
        QTest::qWait(100);
        if (!rssMiddle && clock.elapsed() >= qint64(m_seconds) * 500)
            rssMiddle = ProcessStatus::residentKiB();
        if (clock.elapsed() >= (rssEachMinute.size() + 1) * 60000LL) {
            rssEachMinute << ProcessStatus::residentKiB();
            progress << "soak: minute " << rssEachMinute.size() << ", resident memory "
                     << rssEachMinute.last() / 1024 << " MiB\n";
            progress.flush();
        }
    }
    ticker.stop();
    const double elapsed = clock.elapsed() / 1000.0;

    bool ok = settle();
    QHash<QString, qint64> finalSent;
    for (CloudDiskWidget *page : pages()) {
        const QVariantMap state =
            CloudDiskPageTest::evaluate(viewOf(page)->page(), QStringLiteral("soakStop()")).toMap();
        finalSent.insert(state.value(QStringLiteral("run")).toString(),
                         state.value(QStringLiteral("sent")).toLongLong());
    }
    // The last requests of the live pages are still on their way.
    (void)QTest::qWaitFor(
        [&] {
            for (auto it = finalSent.constBegin(); it != finalSent.constEnd(); ++it) {
                if (m_receiver.seen.value(it.key()).size() < it.value())
                    return false;
            }
            return true;
        },
        20000);
    QTest::qWait(500);
    const qint64 rssEnd = ProcessStatus::residentKiB();

    m_manager.destroyCloudDisk();
    QTest::qWait(100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)QTest::qWaitFor([this] { return renderersAlive() == 0; }, 20000);
    const int renderersLeft = renderersAlive();

    const Figures f = judge(finalSent);
    // Memory has levelled off when the second half grew it by at most half
    // of what the first half did (and by more than noise, 16 MiB): a steady
    // growth grows both halves alike.
    const qint64 firstHalf = rssMiddle - rssStart;
    const qint64 secondHalf = rssEnd - rssMiddle;
    const bool levelled = secondHalf <= qMax<qint64>(16 * 1024, firstHalf / 2);
    const double rate = f.sent / elapsed;
    QTextStream out(stdout);
    out << "soak: " << QString::number(elapsed, 'f', 1) << " s, " << finalSent.size()
        << " live pages at the end, " << m_receiver.seen.size() << " page documents\n"
        << "requests sent: " << f.sent << " (" << QString::number(rate, 'f', 0) << " a second)\n"
        << "requests received: " << m_receiver.received << "\n"
        << "lost: " << f.lost << "\n"
        << "duplicated: " << f.duplicated << "\n"
        << "wrong arguments: " << m_receiver.wrong << "\n"
        << "went with their page (in flight at a kill, reload or drop): " << f.cutOff << "\n"
        << "renderer kills: " << m_kills << ", renderer ends: " << m_renderersEnded
        << ", renderers started: " << m_renderersStarted << ", panel drops: " << m_drops << "\n"
        << "documents: " << m_documents.size() << ", without a bridge: " << m_bridgeless.size()
        << "\n"
        << "resident memory (MiB): start " << rssStart / 1024 << ", middle " << rssMiddle / 1024
        << ", end " << rssEnd / 1024 << (levelled ? " (levelled off)" : " (still growing)") << "\n"
        << "renderer processes left: " << renderersLeft << "\n";
    out << "resident memory each minute (MiB):";
    for (const qint64 kib : rssEachMinute)
        out << ' ' << kib / 1024;
    out << "\n";
    ok = ok && f.lost == 0 && f.duplicated == 0 && m_receiver.wrong == 0 && levelled &&
        renderersLeft == 0 && m_bridgeless.isEmpty() && rate >= 200;
    out << (ok ? "soak: passed\n" : "soak: FAILED\n");
    out.flush();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 120;
    if (seconds <= 0) {
        fprintf(stderr, "usage: soak_clouddisk [seconds]\n");
        return 2;
    }
    QTemporaryDir settingsDir;
    OruSettings::setFilePath(settingsDir.filePath(QStringLiteral("settings.ini")));
    // The panel stays open after a request; boxes never wait for a click.
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        QStringLiteral("AlwaysStay"));
    OruMessageBox::setAutoClose(true);
    // The page widgets log every request; the soak's own figures are what count.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    Model::getInstance()->setSchoolId(0);
    OruEngine::CoreEngine::instance()->setCloudDiskUrlPrefix(QString::fromLatin1(kPrefix));
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(SOAK_PAGE)).toString());
    Soak soak(seconds);
    return soak.run();
}
