// A page whose renderer hangs in its <head> while it loads, then the user's
// Reload: prints whether and when the renderer is ended, whether the page
// comes back, and the host's CPU meanwhile. Figures only, no target.
#include "clouddisktabwidget.h"
#include "clouddiskwidget.h"
#include "coreengine.h"
#include "model.h"
#include "oruwebview.h"
#include "testhttpserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <unistd.h>

namespace {

// Length of the sampling window in ms; it runs to its end even when the page comes back early, so
// the CPU use after the load gets measured too.
const int kWatchMs = 25000;

// CPU seconds this process has used, all threads.
double cpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    // The process name in parentheses may itself hold spaces or parentheses, so splitting starts
    // two characters past the last ')'. Index 0 is then the state, and 11 and 12 are user and
    // system time in clock ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

} // namespace

class BenchHungLoad : public QObject
{
    Q_OBJECT

private slots:
    void hungLoadThenReload();
};

void BenchHungLoad::hungLoadThenReload()
{
    TestHttp::LocalHttpServer server{QStringLiteral(TEST_DATA_DIR)};
    QVERIFY(server.start());
    Model::getInstance()->setClassroomType(0);
    QUrl hung = server.url(QStringLiteral("hung-disk.html"));
    // Must be set before loadCloudDiskPages(), so that the first load is the one that hangs.
    hung.setQuery(QStringLiteral("hang=head"));
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(hung.toString());

    CloudDiskTabWidget panel(nullptr);
    panel.resize(700, 500);
    panel.loadCloudDiskPages();
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *shown = qobject_cast<CloudDiskWidget *>(panel.findChild<QTabWidget *>()->widget(0));
    OruWebView *view = shown->findChild<OruWebView *>();
    QTRY_VERIFY_WITH_TIMEOUT(view->page()->renderProcessPid() > 0, 10000);
    // A pid only shows that the renderer exists; the extra second lets the load get under way
    // before Reload.
    QTest::qWait(1000);
    const qint64 renderer = view->page()->renderProcessPid();
    // Loads from now on are of a page that does not hang.
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        server.url(QStringLiteral("slow-disk.html")).toString());

    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("reloadBtn")), Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuSeconds();
    qint64 endedAtMs = -1;
    qint64 loadedAtMs = -1;
    double cpuAtLoad = 0.0;
    while (clock.elapsed() < kWatchMs) {
        QTest::qWait(200);
        // Any other pid counts as the end, whether 0 or that of a replacement. Only the first
        // change is kept, and sampling every 200 ms makes the time late by about that much.
        if (endedAtMs < 0 && view->page()->renderProcessPid() != renderer)
            endedAtMs = clock.elapsed();
        if (loadedAtMs < 0 && view->isLoadedFinished() && !view->url().isEmpty()) {
            loadedAtMs = clock.elapsed();
            cpuAtLoad = cpuSeconds();
        }
    }
    // Sums all threads of this process, so it can pass 100; the renderer's own CPU time is not in
    // it. For example, 5 CPU seconds over 25 s give 20 %.
    const double cpuShare = 100.0 * (cpuSeconds() - cpuStart) / (clock.elapsed() / 1000.0);
    if (loadedAtMs >= 0) {
        qInfo().noquote() << QStringLiteral("host CPU %1 % of a core until the page was back, "
                                            "%2 % after")
                                 .arg(100.0 * (cpuAtLoad - cpuStart) / (loadedAtMs / 1000.0), 0,
                                      'f', 1)
                                 .arg(100.0 * (cpuSeconds() - cpuAtLoad) /
                                          ((clock.elapsed() - loadedAtMs) / 1000.0),
                                      0, 'f', 1);
    }
    // The two-string arg() fills %1 and %2 in one pass; the later calls then take the lowest
    // number left, %3 and then %4, so their order matters. A time still at -1 prints as "no".
    qInfo().noquote() << QStringLiteral("renderer ended: %1; page loaded: %2; host CPU %3 % of a "
                                        "core over %4 s after Reload")
                             .arg(endedAtMs < 0
                                      ? QStringLiteral("no")
                                      : QStringLiteral("after %1 s").arg(endedAtMs / 1000.0),
                                  loadedAtMs < 0
                                      ? QStringLiteral("no")
                                      : QStringLiteral("after %1 s").arg(loadedAtMs / 1000.0))
                             .arg(cpuShare, 0, 'f', 1)
                             .arg(kWatchMs / 1000);
}

QTEST_MAIN(BenchHungLoad)
#include "hungload.moc"
