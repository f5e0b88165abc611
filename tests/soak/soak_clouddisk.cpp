// Soak run of the cloud disk panel: a page on each tab, served by a small
// HTTP server on 127.0.0.1 in a process of its own, sends a steady mix of
// every file request, images of 1 to 4 MiB among them, while the host breaks
// and restores its connection, asks for refreshes, the panel is switched,
// dropped and created again, and the pages' renderers are killed now and
// then. Every two minutes the page server is stopped for 40 s and started
// again on its port, the shown tab's renderer is killed twice (once while
// the server is away) and the shown page hangs for 12 s. At the end every
// request of a page that was still alive must have arrived exactly once with
// the right arguments, every document must have had the host's bridge, the
// host's memory must have levelled off and none of the renderers the engine
// named may be left. Renderers are counted by the process ids the engine
// gives the pages.
//
// The run is the host itself: what it records of the requests is a bit per
// request number, so that it does not grow the memory it measures.
//
// Usage: soak_clouddisk [seconds]   (default 120; run under an X server)
//        soak_clouddisk --serve DIR PORT   (the page server; PORT 0: any)

#include "clouddiskpagetest.h"
#include "clouddisktabwidget.h"
#include "clouddiskwidget.h"
#include "processstatus.h"
#include "clouddiskwidgetmgr.h"
#include "memorygrowth.h"
#include "coreengine.h"
#include "model.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "renderprocess.h"
#include "testhttpserver.h"

#include <QApplication>
#include <QBitArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtTest>

#include <cstdio>

#include <malloc.h>

namespace {

// Given to the engine as its cloud disk URL prefix in main, used in expected() to build the wanted
// addresses and in record() to cut tokens out of them, so all three places have to keep using the
// same text.
const char kPrefix[] = "https://files.soak/";

// The slide size as the page widget bounds it: width into [210, 640], the
// height scaled with it.
QSize boundedSlide(int w, int h)
{
    // Both branches truncate: 711x211 becomes 640x189, since 211 * 640 / 711 is 189.9. The product
    // is taken in 64 bits so that a large height cannot overflow. The divisor w must not be zero;
    // expected() passes widths from 100 to 999.
    if (w > 640)
        return QSize(640, int(qint64(h) * 640 / w));
    if (w < 210)
        return QSize(210, int(qint64(h) * 210 / w));
    return QSize(w, h);
}

// The image the soak page sends with its request number s (see
// soak-page.html): a data address of 1 to 4 MiB for every 260th request,
// none for the others. Checked where it lies, so that the soak keeps no copy.
bool imageMatches(const QString &picture, int s)
{
    if (s % 260 != 9)
        return picture.isNull();
    const QString head = QStringLiteral("data:image/png;base64,");
    const QString block = QStringLiteral(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk");
    if (picture.size() != (1 + (s / 260) % 4) * 1048576 || !picture.startsWith(head))
        return false;
    const QStringView all(picture);
    for (int at = head.size(); at < picture.size(); at += block.size()) {
        const int n = qMin(int(block.size()), int(picture.size()) - at);
        if (all.mid(at, n) != QStringView(block).left(n))
            return false;
    }
    return true;
}

// What the host must receive for the request with token t and number s of
// the soak page (see soak-page.html).
QPair<QString, QVariantList> expected(const QString &t, int s)
{
    // Everything is derived from the token and its number, so the host needs no list of what was
    // sent. For s = 611 the kind is 611 % 13 = 0, a ppt, with a raw size of 711x211, bounded to
    // 640x189, and 12 pages.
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
        // 13 is odd, so successive numbers of this kind change parity: 1 gives pptV8, 14 gives
        // h5ppt, 27 gives pptV8 again.
        return {s % 2 ? QStringLiteral("pptV8") : QStringLiteral("h5ppt"),
                {t, n, boundedSlide(w, h), pages}};
    case 2:
        // The size is expected unbounded here, unlike that of slides: number 2 wants 102x102.
        // Numbers divisible by 3, such as 15, want the fixed 200x120 instead.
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
        // Without its image, if it has one (see imageMatches()).
        return {QStringLiteral("imageData"), {QStringLiteral("d") + t}};
    case 10:
        // Same kind as the next case but with an empty third argument, so requests with and
        // without a name are both checked.
        return {QStringLiteral("edb"), {t, prefix + QStringLiteral("edb/") + t, QString()}};
    case 11:
        return {QStringLiteral("edb"), {t, prefix + QStringLiteral("edb2/") + t, n}};
    // Reached for remainder 12, as record() turns negative numbers away before calling expected().
    default:
        return {QStringLiteral("edt"), {prefix + QStringLiteral("edt/") + t}};
    }
}

// What arrived of one page document: a bit per request number, so that the
// record stays small however long the run.
struct DocumentRecord
{
    QBitArray seen;
    qint64 distinct = 0;
    qint64 duplicated = 0;
    int highest = -1;
};

class Receiver
{
public:
    void record(const QString &kind, QVariantList args)
    {
        ++received;
        const QString first = args.value(0).toString();
        // An image comes after the token and a semicolon.
        const int semicolon = kind == QLatin1String("imageData") ? first.indexOf(QLatin1Char(';'))
                                                                 : -1;
        const QString picture = semicolon > 0 ? first.mid(semicolon + 1) : QString();
        const QString prefix = QString::fromLatin1(kPrefix);
        QString token = first;
        if (kind == QLatin1String("image"))
            token = first.mid(prefix.size() + 4);
        else if (kind == QLatin1String("edt"))
            token = first.mid(prefix.size() + 4);
        else if (kind == QLatin1String("imageData"))
            token = first.mid(1, semicolon > 0 ? semicolon - 1 : -1);
        const int dash = token.lastIndexOf(QLatin1Char('-'));
        bool ok = false;
        const int seq = token.mid(dash + 1).toInt(&ok);
        // No page of a run this long sends ten million requests.
        if (dash <= 0 || !ok || seq < 0 || seq >= 10000000) {
            ++wrong;
            return;
        }
        if (kind == QLatin1String("imageData")) {
            if (!imageMatches(picture, seq)) {
                if (wrong++ < 5)
                    fprintf(stderr, "soak: wrong image of %d characters for %s\n",
                            int(picture.size()), qPrintable(token.left(80)));
                return;
            }
            if (!picture.isNull())
                ++images;
            args[0] = first.left(semicolon > 0 ? semicolon : -1);
        }
        const QPair<QString, QVariantList> want = expected(token, seq);
        if (want.first != kind || want.second != args) {
            if (wrong++ < 5)
                fprintf(stderr, "soak: wrong request %s for %s\n", qPrintable(kind),
                        qPrintable(token.left(80)));
            return;
        }
        DocumentRecord &document = documents[token.left(dash)];
        if (seq >= document.seen.size())
            document.seen.resize(qMax(seq + 1, document.seen.size() * 2));
        if (document.seen.testBit(seq)) {
            ++document.duplicated;
        } else {
            document.seen.setBit(seq);
            ++document.distinct;
        }
        document.highest = qMax(document.highest, seq);
    }

    // What the record takes, roughly: the bits and each document's name.
    qint64 recordBytes() const
    {
        qint64 bytes = 0;
        for (auto it = documents.constBegin(); it != documents.constEnd(); ++it)
            bytes += it.value().seen.size() / 8 + it.key().size() * 2 + 64;
        return bytes;
    }

    qint64 received = 0;
    qint64 wrong = 0;
    // Requests with an image of 1 MiB or more.
    qint64 images = 0;
    QHash<QString, DocumentRecord> documents;
};

// Totals over all page documents, filled by judge(). A missing request goes into lost when it
// should have arrived, or into cutOff when it came after the last arrival of a document that is
// gone.
struct Figures
{
    qint64 sent = 0;
    qint64 lost = 0;
    qint64 duplicated = 0;
    qint64 cutOff = 0;
};

// The page server, a process of its own that the soak stops (SIGKILL, as a
// machine that goes) and starts again on the same port.
class PageServer
{
public:
    explicit PageServer(const QString &root)
        : m_root(root)
    { }
    ~PageServer() { stop(); }

    // Starts the server, on the port it had before if it had one; false when
    // it does not come up.
    bool start()
    {
        if (m_process.state() != QProcess::NotRunning)
            return true;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--serve"), m_root, QString::number(m_port)});
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray line;
        QElapsedTimer clock;
        clock.start();
        while (!line.endsWith('\n') && m_process.state() == QProcess::Running &&
               clock.elapsed() < 20000) {
            if (m_process.waitForReadyRead(1000))
                line += m_process.readAll();
        }
        const quint16 port = line.trimmed().mid(5).toUShort();
        if (!line.startsWith("port ") || port == 0) {
            stop();
            return false;
        }
        m_port = port;
        ++starts;
        if (m_awayClock.isValid())
            m_awayMs += m_awayClock.elapsed();
        m_awayClock.invalidate();
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
        ++stops;
        m_awayClock.start();
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    // How long the server has been away in all.
    qint64 awayMs() const { return m_awayMs + (m_awayClock.isValid() ? m_awayClock.elapsed() : 0); }

    int starts = 0;
    int stops = 0;

private:
    const QString m_root;
    QProcess m_process;
    quint16 m_port = 0;
    QElapsedTimer m_awayClock;
    qint64 m_awayMs = 0;
};

// The resident sets of this program's descendants, the web engine's
// processes, in KiB (shared pages count in each), leaving out one pid.
qint64 descendantsResidentKiB(qint64 except)
{
    qint64 total = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == except || !RenderProcess::isOurDescendant(pid))
            continue;
        total += qMax<qint64>(0, ProcessStatus::fieldKiB("VmRSS", entry));
    }
    return total;
}

// The bytes malloc has given out and not had back (all arenas, and the
// blocks it mapped on their own).
qint64 heapInUseKiB()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
#else
    return -1;
#endif
}

// The resident set once malloc has handed the free pages it keeps back to
// the system: what is left of the end's figure without them. -1 where that
// cannot be done.
qint64 residentWithoutFreePagesKiB()
{
#if defined(__GLIBC__)
    malloc_trim(0);
    return ProcessStatus::residentKiB();
#else
    return -1;
#endif
}

class Soak : public QObject
{
public:
    Soak(int seconds, const QString &serverRoot)
        : m_seconds(seconds)
        , m_server(serverRoot)
    {
        connectManager();
    }

    int run();

private:
    void connectManager();
    bool startServer();
    void createPanel();
    QList<CloudDiskWidget *> pages() const
    {
        return m_panel ? m_panel->findChildren<CloudDiskWidget *>() : QList<CloudDiskWidget *>();
    }
    CloudDiskWidget *shownPage() const;
    static OruWebView *viewOf(CloudDiskWidget *page) { return page->findChild<OruWebView *>(); }
    void tick();
    void serverCycle(int c);
    void noteRenderer(qint64 pid);
    void noteRenderers();
    int renderersAlive() const;
    bool settle();
    Figures judge(const QHash<QString, qint64> &finalSent) const;

    const int m_seconds;
    PageServer m_server;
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
    int m_shownKills = 0;
    int m_hangs = 0;
    bool m_hungThisCycle = false;
    // The view of the page that hangs, and the tick up to which the soak
    // leaves it to the hang verdict.
    QPointer<OruWebView> m_hungView;
    int m_quietUntil = -1;
    int m_hangEnds = 0;
    int m_drops = 0;
    int m_serverFailures = 0;
};

void Soak::connectManager()
{
    CloudDiskWidgetMgr *m = &m_manager;
    Receiver *r = &m_receiver;
    // Builds one handler per slide signal, as the three differ only in the kind recorded. The kind
    // is kept as a bare pointer, so it must be a string literal or something else that outlives
    // the connection.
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
    // This signal is recorded as image data, whereas plain images and edb requests come through
    // Model below. Swapping the two kinds would make each such request count as wrong.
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
        // Every renderer the engine gives the page, however short its life.
        connect(view->page(), &QWebEnginePage::renderProcessPidChanged, this,
                [this](qint64 pid) { noteRenderer(pid); });
        connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, [this, view] {
            ++m_renderersEnded;
            // Only the watch ends a renderer while its page hangs.
            if (view == m_hungView && m_tick < m_quietUntil + 8) {
                ++m_hangEnds;
                m_hungView = nullptr;
            }
        });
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

void Soak::noteRenderer(qint64 pid)
{
    if (pid > 0 && !m_rendererPids.contains(pid)) {
        m_rendererPids.insert(pid);
        ++m_renderersStarted;
    }
}

void Soak::noteRenderers()
{
    for (CloudDiskWidget *page : pages())
        noteRenderer(viewOf(page)->page()->renderProcessPid());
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

CloudDiskWidget *Soak::shownPage() const
{
    const QList<CloudDiskWidget *> all = pages();
    for (CloudDiskWidget *page : all) {
        if (page->isVisible())
            return page;
    }
    return all.value(0);
}

bool Soak::startServer()
{
    if (m_server.start())
        return true;
    ++m_serverFailures;
    fprintf(stderr, "soak: the page server did not come up on port %d\n", int(m_server.port()));
    return false;
}

// Every two minutes (480 ticks): the server goes for 40 s, the shown tab's
// renderer is killed once while it is away and once after, and the shown
// page, once it sends again, hangs for 12 s.
void Soak::serverCycle(int c)
{
    if (c == 0)
        m_hungThisCycle = false;
    if (c == 40)
        m_server.stop();
    if (c == 200 || (c > 200 && !m_server.running() && c % 20 == 0))
        startServer();
    if (!m_panel)
        return;
    CloudDiskWidget *shown = shownPage();
    if (!shown)
        return;
    OruWebView *view = viewOf(shown);
    if ((c == 80 || c == 280) && RenderProcess::kill(view->page())) {
        ++m_kills;
        ++m_shownKills;
    }
    if (c >= 320 && !m_hungThisCycle && view->isLoadedFinished() &&
        view->title().startsWith(QLatin1String("soak "))) {
        view->page()->runJavaScript(QStringLiteral("soakHang(12000)"));
        ++m_hangs;
        m_hungThisCycle = true;
        m_hungView = view;
        m_quietUntil = m_tick + 56;
    }
}

void Soak::tick()
{
    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    const int t = m_tick++;
    noteRenderers();
    serverCycle(t % 480);
    // While a page hangs, nothing but tab changes comes between it and the
    // hang verdict (10 s): no drop, reload, kill or refresh.
    if (t < m_quietUntil) {
        if (m_panel && t % 4 == 0)
            m_manager.switchCloudDisk((t / 4) % 2 ? MY_CLOUD_DISK : COMPANY_CLOUD_DISK);
        return;
    }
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
    if (!m_server.running() && !startServer())
        return false;
    if (!m_panel)
        createPanel();
    QElapsedTimer clock;
    clock.start();
    int round = 0;
    while (clock.elapsed() < 90000) {
        bool allLive = true;
        for (CloudDiskWidget *page : pages()) {
            OruWebView *view = viewOf(page);
            if (!view->isLoadedFinished() ||
                !CloudDiskPageTest::evaluate(view->page(), QStringLiteral("soakState().sent > 0"))
                     .toBool()) {
                allLive = false;
                // A tab change checks the page and reloads it if need be; a
                // page under the away notice waits for its retry series, or
                // for the panel to be asked again.
                m_manager.switchCloudDisk(MY_CLOUD_DISK);
                m_manager.switchCloudDisk(COMPANY_CLOUD_DISK);
                if (++round % 5 == 0)
                    m_manager.createCloudDisk(&m_hostWindow);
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
    for (auto it = m_receiver.documents.constBegin(); it != m_receiver.documents.constEnd(); ++it) {
        const DocumentRecord &document = it.value();
        f.duplicated += document.duplicated;
        const bool live = finalSent.contains(it.key());
        // A document that went may have had requests on their way; those
        // after the last one that arrived went with it.
        const qint64 sent = live
            ? finalSent.value(it.key())
            : qMax<qint64>(document.highest + 1, m_reportedSent.value(it.key()));
        const qint64 judged = live ? sent : document.highest + 1;
        for (qint64 s = 0; s < judged; ++s) {
            if (s >= document.seen.size() || !document.seen.testBit(int(s)))
                ++f.lost;
        }
        f.cutOff += sent - judged;
        f.sent += sent;
    }
    for (auto it = finalSent.constBegin(); it != finalSent.constEnd(); ++it) {
        if (!m_receiver.documents.contains(it.key())) {
            f.lost += it.value();
            f.sent += it.value();
        }
    }
    return f;
}

int Soak::run()
{
    if (!startServer())
        return 1;
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QStringLiteral("http://127.0.0.1:%1/soak-page.html").arg(m_server.port()));
    createPanel();
    if (!settle()) {
        fprintf(stderr, "soak: the pages never came up\n");
        return 1;
    }
    const qint64 rssStart = ProcessStatus::residentKiB();
    // The host's resident set every 15 s, for the growth check.
    QList<MemoryGrowth::Sample> samples;
    // And what malloc has given out of it.
    QList<MemoryGrowth::Sample> heapSamples;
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
        if (clock.elapsed() >= samples.size() * 15000LL) {
            samples << qMakePair(clock.elapsed() / 1000.0, ProcessStatus::residentKiB());
            heapSamples << qMakePair(samples.last().first, heapInUseKiB());
        }
        if (clock.elapsed() >= (rssEachMinute.size() + 1) * 60000LL) {
            rssEachMinute << ProcessStatus::residentKiB();
            progress << "soak: minute " << rssEachMinute.size() << ", host "
                     << rssEachMinute.last() / 1024 << " MiB resident, " << heapInUseKiB() / 1024
                     << " MiB of it malloc'd; "
                     << "engine processes " << descendantsResidentKiB(m_server.pid()) / 1024
                     << " MiB; page server "
                     << qMax<qint64>(
                            0, ProcessStatus::fieldKiB("VmRSS", QString::number(m_server.pid()))) /
                    1024
                     << " MiB; the soak's record " << m_receiver.recordBytes() / 1024 << " KiB; "
                     << m_receiver.received << " requests so far\n";
            progress.flush();
        }
    }
    ticker.stop();
    const double elapsed = clock.elapsed() / 1000.0;
    // The pages cannot load while their server is away; the rate that counts
    // is the one of the time it was there.
    const double serverUp = elapsed - m_server.awayMs() / 1000.0;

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
                if (m_receiver.documents.value(it.key()).distinct < it.value())
                    return false;
            }
            return true;
        },
        20000);
    QTest::qWait(500);
    const qint64 rssEnd = ProcessStatus::residentKiB();
    const qint64 heapEnd = heapInUseKiB();
    const qint64 rssTrimmed = residentWithoutFreePagesKiB();

    m_manager.destroyCloudDisk();
    QTest::qWait(100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)QTest::qWaitFor([this] { return renderersAlive() == 0; }, 20000);
    const int renderersLeft = renderersAlive();

    const Figures f = judge(finalSent);
    // The rule is MemoryGrowth's (memorygrowth.h), over the host's
    // resident set every 15 s.
    const MemoryGrowth::Verdict growth = MemoryGrowth::judge(samples);
    const MemoryGrowth::Verdict heapGrowth = MemoryGrowth::judge(heapSamples);
    const bool levelled = MemoryGrowth::hostLevelled(growth, heapGrowth,
                                                     rssEachMinute.value(0, rssStart), rssTrimmed);
    const double rate = f.sent / elapsed;
    const double upRate = serverUp > 0 ? f.sent / serverUp : 0;
    QTextStream out(stdout);
    out << "soak: " << QString::number(elapsed, 'f', 1) << " s, " << finalSent.size()
        << " live pages at the end, " << m_receiver.documents.size() << " page documents\n"
        << "requests sent: " << f.sent << " (" << QString::number(rate, 'f', 0) << " a second; "
        << QString::number(upRate, 'f', 0) << " a second of the "
        << QString::number(serverUp, 'f', 0) << " s the page server was there)\n"
        << "requests received: " << m_receiver.received << ", " << m_receiver.images
        << " of them with an image of 1 to 4 MiB\n"
        << "lost: " << f.lost << "\n"
        << "duplicated: " << f.duplicated << "\n"
        << "wrong arguments: " << m_receiver.wrong << "\n"
        << "went with their page (in flight at a kill, reload or drop): " << f.cutOff << "\n"
        << "renderer kills: " << m_kills << " (" << m_shownKills << " of the shown tab), hangs of "
        << "12 s: " << m_hangs << " (" << m_hangEnds
        << " ended by the hang verdict), renderer ends: " << m_renderersEnded
        << ", renderers started: " << m_renderersStarted << ", panel drops: " << m_drops << "\n"
        << "page server stops: " << m_server.stops << ", starts: " << m_server.starts
        << ", failed starts: " << m_serverFailures << "\n"
        << "documents: " << m_documents.size() << ", without a bridge: " << m_bridgeless.size()
        << "\n"
        << "host resident memory (MiB): start " << rssStart / 1024 << ", end " << rssEnd / 1024
        << "; growth " << QString::number(growth.firstHalfKiBPerMinute / 1024, 'f', 2)
        << " MiB a minute in the first half, "
        << QString::number(growth.secondHalfKiBPerMinute / 1024, 'f', 2) << " in the second ("
        << (growth.levelled ? "levelled off" : "still growing") << ")\n"
        << "host malloc'd memory: growth "
        << QString::number(heapGrowth.firstHalfKiBPerMinute / 1024, 'f', 2)
        << " MiB a minute in the first half, "
        << QString::number(heapGrowth.secondHalfKiBPerMinute / 1024, 'f', 2) << " in the second ("
        << (heapGrowth.levelled ? "levelled off" : "still growing") << ")\n"
        << "host at the end: " << heapEnd / 1024 << " MiB malloc'd, " << rssTrimmed / 1024
        << " MiB resident once malloc has given its free pages back\n"
        << "host memory: " << (levelled ? "levelled off" : "still growing") << "\n"
        << "renderer processes left: " << renderersLeft << "\n";
    out << "host resident memory each minute (MiB):";
    for (const qint64 kib : rssEachMinute)
        out << ' ' << kib / 1024;
    out << "\n";
    ok = ok && f.lost == 0 && f.duplicated == 0 && m_receiver.wrong == 0 && levelled &&
        renderersLeft == 0 && m_bridgeless.isEmpty() && upRate >= 200 && m_serverFailures == 0;
    out << (ok ? "soak: passed\n" : "soak: FAILED\n");
    out.flush();
    return ok ? 0 : 1;
}

// The page server's process: serves dir on 127.0.0.1 and says its port.
int serve(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    TestHttp::LocalHttpServer server(QString::fromLocal8Bit(argv[2]));
    if (!server.start(quint16(QString::fromLocal8Bit(argv[3]).toUInt())))
        return 3;
    printf("port %d\n", int(server.serverPort()));
    fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);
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
    Soak soak(seconds, QStringLiteral(TEST_DATA_DIR));
    return soak.run();
}
