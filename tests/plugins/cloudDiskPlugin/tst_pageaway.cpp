// A page that never comes: a server that takes the request and never
// answers counts as away (the notice, the retries, a loadFailed line), and a
// page that hangs on every load rests under the notice after its third hang
// instead of being ended and loaded again for ever.
#include "clouddiskpagetest.h"
#include "clouddisktabwidget.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "cloudretryseries.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "pageunreachablenotice.h"
#include "testhttpserver.h"
#include "testlog.h"
#include "waitingspinnerwidget.h"

#include <QPushButton>
#include <QScopedPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString kDiskPage = QStringLiteral("slow-disk.html");
const QString kHungPage = QStringLiteral("hung-disk.html");
// Shortened from the 3 s and 10 s outside the tests.
const int kAnswerMs = 300;
const int kLoadTimeoutMs = 1500;

} // namespace

using namespace CloudDiskObjects;
using namespace CloudDiskPageTest;

class TestPageAway : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void silentServerIsAway();
    void pageThatHangsEveryLoadRests();

private:
    void openPanel(const QString &address);
    CloudDiskWidget *shown() const { return qobject_cast<CloudDiskWidget *>(m_tabs->widget(0)); }
    static OruWebView *viewOf(CloudDiskWidget *page) { return page->findChild<OruWebView *>(); }
    static bool noticeShown(CloudDiskWidget *page)
    {
        return page->findChild<PageUnreachableNotice *>()->isVisible();
    }
    static bool spinnerIdle(CloudDiskWidget *page)
    {
        const WaitingSpinnerWidget *spinner = page->findChild<WaitingSpinnerWidget *>();
        return !spinner->isSpinning() && spinner->isHidden();
    }

    QTemporaryDir m_settingsDir;
    TestHttp::LocalHttpServer m_server{QStringLiteral(TEST_DATA_DIR)};
    QScopedPointer<CloudDiskTabWidget> m_panel;
    QTabWidget *m_tabs = nullptr;
};

void TestPageAway::initTestCase()
{
    qRegisterMetaType<CLOUD_DISK_TYPE>();
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    QVERIFY(m_server.start());
}

void TestPageAway::cleanup()
{
    m_panel.reset();
    m_tabs = nullptr;
    m_server.delayMs = 0;
    flushDeferredDeletes();
}

void TestPageAway::openPanel(const QString &address)
{
    resetHost(address);
    m_server.requests.clear();
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    m_tabs = m_panel->findChild<QTabWidget *>();
    m_panel->resize(700, 500);
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *page = qobject_cast<CloudDiskWidget *>(m_tabs->widget(i));
        page->findChild<QTimer *>(QStringLiteral("answerTimeOut"))->setInterval(kAnswerMs);
        page->findChild<QTimer *>(QStringLiteral("loadTimeOut"))->setInterval(kLoadTimeoutMs);
    }
    m_panel->loadCloudDiskPages();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
}

void TestPageAway::silentServerIsAway()
{
    TestLog::LogLines failures(QStringLiteral("loadFailed {"), {QtWarningMsg});
    // Taken and held far longer than the test runs.
    m_server.delayMs = 600000;
    openPanel(m_server.url(kDiskPage).toString());

    // The load's time-out, its one reload's time-out, then the notice.
    QTRY_VERIFY_WITH_TIMEOUT(noticeShown(shown()), 4 * kLoadTimeoutMs + 10000);
    QCOMPARE(failures.lines.size(), 1);
    QVERIFY2(failures.lines.first().contains(QLatin1String("\"error\":\"no answer\"")),
             qPrintable(failures.lines.first()));
    QVERIFY(shown()->findChild<CloudRetrySeries *>()->isRetryWaiting());
    QVERIFY(spinnerIdle(shown()));
}

void TestPageAway::pageThatHangsEveryLoadRests()
{
    TestLog::LogLines rests(QStringLiteral("resting"), {QtWarningMsg});
    QUrl hung = m_server.url(kHungPage);
    hung.setQuery(QStringLiteral("hang=head"));
    openPanel(hung.toString());
    // Both tabs' pages hang, each in a renderer of its own; the hidden one
    // rests in its own time. What is counted here is the shown one's.
    const QString disk = QStringLiteral("\"disk\":%1").arg(int(shown()->cloudDiskType()));
    const auto shownRests = [&rests, &disk]() {
        return rests.lines.filter(disk).size();
    };
    const QString type = QStringLiteral("type=%1").arg(int(shown()->cloudDiskType()));
    const auto shownLoads = [this, &type]() {
        int count = 0;
        for (const QUrl &target : m_server.requestsFor(kHungPage))
            count += target.query().contains(type) ? 1 : 0;
        return count;
    };
    CloudRetrySeries *retries = shown()->findChild<CloudRetrySeries *>();
    // The first pause of the rest would end within the test otherwise.
    retries->setRetryPauseScale(100);

    QTRY_VERIFY_WITH_TIMEOUT(noticeShown(shown()), 60000);
    QCOMPARE(shownRests(), 1);
    QVERIFY(retries->isRetryWaiting());
    QVERIFY(spinnerIdle(shown()));
    // Its renderer is gone and no new load asks for the page.
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(shown())->page()->renderProcessPid(), qint64(0), 10000);
    const int loads = shownLoads();
    QVERIFY2(loads >= 3, qPrintable(QString::number(loads)));
    QTest::qWait(3 * kLoadTimeoutMs);
    QCOMPARE(shownLoads(), loads);
    QVERIFY(spinnerIdle(shown()));

    // Retry tries once more, and the page rests again at its next hang.
    shown()->findChild<PageUnreachableNotice *>()->findChild<QPushButton *>()->click();
    QTRY_COMPARE_WITH_TIMEOUT(shownLoads(), loads + 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shownRests(), 2, 4 * kLoadTimeoutMs + 10000);
    QTRY_VERIFY_WITH_TIMEOUT(noticeShown(shown()), 10000);
    QVERIFY(shownLoads() <= loads + 2);
}

QTEST_MAIN(TestPageAway)
#include "tst_pageaway.moc"
