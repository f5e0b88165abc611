// When the panel's pages load and give their renderers back: the engine's
// loads wait for the panel's first frame (or the fallback for a panel that is
// not shown) while the host still sees its calls in their order, and a panel
// hidden long enough discards its pages and loads them again, bridge and all,
// when it is shown.
#include "clouddisktabwidget.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "clouddiskwidgetmgr.h"
#include "coreengine.h"
#include "model.h"
#include "orusettings.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "testlog.h"
#include "waitingspinnerwidget.h"

#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QtTest>

using namespace CloudDiskObjects;

namespace {

const int kLoadTimeoutMs = 20000;

// Writes "paint" into a shared record for each paint of the panel and
// "load" for each load a page's view begins, so that their order shows.
class Order : public QObject
{
public:
    explicit Order(QStringList *record)
        : m_record(record)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            *m_record << QStringLiteral("paint");
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList *m_record;
};

QList<OruWebView *> viewsOf(QWidget *panel)
{
    QList<OruWebView *> views;
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        views << tabs->widget(i)->findChild<OruWebView *>();
    return views;
}

// Whether the page widget has handed a load to its view at all: the view's
// page takes its home address from every load.
bool handedToEngine(OruWebView *view)
{
    return !view->webPage()->homeUrl().isEmpty();
}

} // namespace

class TestPanelPageLoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsBeginAfterFirstPaint();
    void hiddenPanelLoadsAfterFallback();
    void createAfterFirstPaintLoadsAtOnce();
    void hiddenPanelDiscardsAndComesBack();
    void shortHideKeepsPages();

private:
    QTemporaryDir m_settingsDir;
    QScopedPointer<CloudDiskWidgetMgr> m_manager;
};

void TestPanelPageLoads::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        QStringLiteral("AlwaysStay"));
}

void TestPanelPageLoads::init()
{
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityStudent);
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/requests-page.html")).toString());
    m_manager.reset(new CloudDiskWidgetMgr);
}

void TestPanelPageLoads::cleanup()
{
    m_manager.reset();
    flushDeferredDeletes();
    qunsetenv("CLOUDDISK_HIDDEN_DISCARD_MS");
}

void TestPanelPageLoads::loadsBeginAfterFirstPaint()
{
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    QWidget *panel = m_manager->createCloudDisk(nullptr);
    // The host sees its calls inside createCloudDisk, in their order.
    QCOMPARE(requestedTypes(requests), (QList<int>{5, 4}));
    const QList<OruWebView *> views = viewsOf(panel);
    QCOMPARE(views.size(), 2);
    for (OruWebView *view : views)
        QVERIFY(!handedToEngine(view));

    // Out of the way: this case is about the panel that is shown.
    QTimer *fallback = panel->findChild<QTimer *>(QStringLiteral("firstLoadFallback"));
    QVERIFY(fallback);
    QVERIFY(fallback->isActive());
    QCOMPARE(fallback->interval(), 300);
    fallback->stop();
    QCoreApplication::processEvents();
    for (OruWebView *view : views)
        QVERIFY(!handedToEngine(view));

    QStringList record;
    Order order(&record);
    panel->installEventFilter(&order);
    for (OruWebView *view : views) {
        connect(view, &QWebEngineView::loadStarted, &order,
                [&record]() { record << QStringLiteral("load"); });
    }
    panel->resize(600, 400);
    panel->show();
    for (OruWebView *view : views)
        QTRY_VERIFY_WITH_TIMEOUT(view->isLoadedFinished(), kLoadTimeoutMs);
    QVERIFY(!record.isEmpty());
    QCOMPARE(record.first(), QStringLiteral("paint"));
    QCOMPARE(record.count(QStringLiteral("load")), 2);
    // The same addresses, asked for once each.
    QCOMPARE(requestedTypes(requests), (QList<int>{5, 4}));
    panel->removeEventFilter(&order);
}

void TestPanelPageLoads::hiddenPanelLoadsAfterFallback()
{
    QWidget *panel = m_manager->createCloudDisk(nullptr);
    QStringList record;
    Order order(&record);
    panel->installEventFilter(&order);
    const QList<OruWebView *> views = viewsOf(panel);
    for (OruWebView *view : views)
        QVERIFY(!handedToEngine(view));
    for (OruWebView *view : views)
        QTRY_VERIFY_WITH_TIMEOUT(view->isLoadedFinished(), kLoadTimeoutMs);
    QVERIFY(!panel->isVisible());
    QVERIFY(record.isEmpty());
    panel->removeEventFilter(&order);
}

void TestPanelPageLoads::createAfterFirstPaintLoadsAtOnce()
{
    QWidget *panel = m_manager->createCloudDisk(nullptr);
    panel->show();
    const QList<OruWebView *> views = viewsOf(panel);
    for (OruWebView *view : views)
        QTRY_VERIFY_WITH_TIMEOUT(view->isLoadedFinished(), kLoadTimeoutMs);

    // A repeated create is the host asking for fresh pages: the engine gets
    // them inside the call.
    const QString other =
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/panel-page.html")).toString();
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(other);
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    QCOMPARE(m_manager->createCloudDisk(nullptr), panel);
    QCOMPARE(requestedTypes(requests), (QList<int>{5, 4}));
    for (OruWebView *view : views) {
        QVERIFY2(view->webPage()->homeUrl().toString().startsWith(other),
                 qPrintable(view->webPage()->homeUrl().toString()));
    }
}

void TestPanelPageLoads::hiddenPanelDiscardsAndComesBack()
{
#if QT_VERSION < QT_VERSION_CHECK(5, 14, 0)
    QSKIP("The engine discards pages from Qt 5.14 on.");
#else
    qputenv("CLOUDDISK_HIDDEN_DISCARD_MS", "200");
    QWidget *panel = m_manager->createCloudDisk(nullptr);
    QCOMPARE(panel->findChild<QTimer *>(QStringLiteral("hiddenDiscard"))->interval(), 200);
    panel->resize(600, 400);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const QList<OruWebView *> views = viewsOf(panel);
    for (OruWebView *view : views) {
        QTRY_VERIFY_WITH_TIMEOUT(view->isLoadedFinished(), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("bridge ready"), kLoadTimeoutMs);
    }

    TestLog::LogLines events(QString(), {QtWarningMsg});
    panel->hide();
    for (OruWebView *view : views) {
        QTRY_COMPARE_WITH_TIMEOUT(view->page()->lifecycleState(),
                                  QWebEnginePage::LifecycleState::Discarded, kLoadTimeoutMs);
        QVERIFY(!view->isLoadedFinished());
    }
    // Each page given back is an event line that names its tab.
    QSet<int> discardedDisks;
    for (const QString &line : events.startingWith(QStringLiteral("renderer "))) {
        const QJsonObject event = QJsonDocument::fromJson(line.mid(9).toUtf8()).object();
        QCOMPARE(event.value(QStringLiteral("action")).toString(), QStringLiteral("discarded"));
        QCOMPARE(event.value(QStringLiteral("why")).toString(), QStringLiteral("hidden"));
        discardedDisks.insert(event.value(QStringLiteral("disk")).toInt());
    }
    QCOMPARE(discardedDisks, (QSet<int>{4, 5}));
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    for (OruWebView *view : views)
        QTRY_COMPARE_WITH_TIMEOUT(view->page()->renderProcessPid(), qint64(0), kLoadTimeoutMs);
#endif

    // Shown again: the shown page comes back under the spinner from a fresh
    // address, and its script reaches the bridge again.
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    QSignalSpy pdfs(m_manager.data(), &CloudDiskWidgetMgr::pdfShowRequested);
    panel->show();
    QCOMPARE(requestedTypes(requests), QList<int>{5});
    OruWebView *shown = views.first();
    WaitingSpinnerWidget *spinner = shown->parentWidget()->findChild<WaitingSpinnerWidget *>();
    QVERIFY(spinner->isSpinning());
    QTRY_VERIFY_WITH_TIMEOUT(shown->isLoadedFinished(), kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(shown->title(), QStringLiteral("bridge ready"), kLoadTimeoutMs);
    QCOMPARE(shown->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    QTRY_VERIFY(!spinner->isSpinning());
    shown->page()->runJavaScript(QStringLiteral(
        "window.myCloudDiskWindow.getPdfFile('f1', 'Worksheet.pdf', 'http://127.0.0.1/w.pdf')"));
    QTRY_COMPARE_WITH_TIMEOUT(pdfs.count(), 1, kLoadTimeoutMs);
    QCOMPARE(pdfs.first().at(0).toString(), QStringLiteral("f1"));

    // The hidden tab stays discarded until it is chosen.
    OruWebView *other = views.at(1);
    QCOMPARE(other->page()->lifecycleState(), QWebEnginePage::LifecycleState::Discarded);
    panel->findChild<QTabWidget *>()->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(other->isLoadedFinished(), kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(other->title(), QStringLiteral("bridge ready"), kLoadTimeoutMs);
    QCOMPARE(requestedTypes(requests), (QList<int>{5, 4}));
#endif
}

void TestPanelPageLoads::shortHideKeepsPages()
{
    // The default: nothing is discarded within a lesson's short hides.
    QWidget *panel = m_manager->createCloudDisk(nullptr);
    QTimer *discard = panel->findChild<QTimer *>(QStringLiteral("hiddenDiscard"));
    QCOMPARE(discard->interval(), 10 * 60 * 1000);
    panel->show();
    const QList<OruWebView *> views = viewsOf(panel);
    for (OruWebView *view : views)
        QTRY_VERIFY_WITH_TIMEOUT(view->isLoadedFinished(), kLoadTimeoutMs);
    panel->hide();
    QVERIFY(discard->isActive());
    panel->show();
    QVERIFY(!discard->isActive());
    for (OruWebView *view : views) {
        QVERIFY(view->isLoadedFinished());
        QCOMPARE(int(view->page()->lifecycleState()), int(QWebEnginePage::LifecycleState::Active));
    }
}

QTEST_MAIN(TestPanelPageLoads)
#include "tst_panelpageloads.moc"
