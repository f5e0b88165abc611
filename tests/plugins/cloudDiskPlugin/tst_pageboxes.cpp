// A page's own boxes (alert, confirm, prompt, the leave-page question), from
// its top document or from a frame of another origin, in the shown tab, a
// hidden tab or a hidden panel: they never hold the host. The panel's close
// button and Reload and the host's Drop, clicked through the window system as
// a user would, keep working while a box is up, and dropping the panel then
// takes the box with it.
#include "clouddiskpagetest.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "clouddiskwidgetmgr.h"
#include "orusettings.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "testhttpserver.h"
#include "testlog.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <functional>

using namespace CloudDiskPageTest;

namespace {
const int kLoadTimeoutMs = 20000;
// Time given to a box that should not come before the test says it did not.
const int kQuietMs = 1000;

enum class Shown { Panel, HiddenTab, HiddenPanel };

// The boxes shown at the moment, whoever made them.
QList<QDialog *> visibleBoxes()
{
    QList<QDialog *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QDialog *>(widget)) {
            if (box->isVisible())
                boxes << box;
        }
    }
    return boxes;
}

// A click that goes through the window system, where a modal box would stop it.
void clickThroughWindow(QWidget *widget)
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    QVERIFY(window);
    const QPoint at = widget->mapTo(top, widget->rect().center());
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

// What the page's script gets when its box is cancelled or never shown.
QString cancelAnswer(const QString &kind)
{
    if (kind == QLatin1String("alert"))
        return QStringLiteral("answered undefined");
    if (kind == QLatin1String("confirm"))
        return QStringLiteral("answered false");
    return QStringLiteral("answered null");
}
} // namespace
Q_DECLARE_METATYPE(Shown)

class TestPageBoxes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void boxNeverHoldsTheHost_data();
    void boxNeverHoldsTheHost();
    void pageThatKeepsAsking();

private:
    void openPanel(const QString &where, const QString &leave);
    void whileBoxUp(const std::function<void()> &steps);
    void dropThroughHost();
    OruWebView *viewAt(int tab) const;

    QTemporaryDir m_dir;
    TestHttp::LocalHttpServer *m_home = nullptr;
    TestHttp::LocalHttpServer *m_foreign = nullptr;
    CloudDiskWidgetMgr *m_manager = nullptr;
    QPointer<QWidget> m_host;
    QPointer<QPushButton> m_drop;
    QPointer<QWidget> m_panel;
};

void TestPageBoxes::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    m_home = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), this);
    m_foreign = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), this);
    QVERIFY(m_home->start());
    QVERIFY(m_foreign->start());
}

void TestPageBoxes::init()
{
    m_manager = new CloudDiskWidgetMgr;
    // The host's window with its Drop button.
    m_host = new QWidget;
    m_host->resize(800, 600);
    m_drop = new QPushButton(QStringLiteral("Drop panel"), m_host);
    m_drop->setGeometry(10, 10, 120, 30);
    connect(m_drop.data(), &QPushButton::clicked, m_manager, &CloudDiskWidgetMgr::destroyCloudDisk);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
}

void TestPageBoxes::cleanup()
{
    // Boxes left by a failed case must not hold the next one.
    for (QDialog *box : visibleBoxes())
        box->reject();
    delete m_host.data();
    delete m_manager;
    m_manager = nullptr;
    CloudDiskObjects::flushDeferredDeletes();
}

void TestPageBoxes::openPanel(const QString &where, const QString &leave)
{
    QUrl page = m_home->url(QStringLiteral("page-boxes.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("where"), where);
    query.addQueryItem(QStringLiteral("leave"), leave);
    query.addQueryItem(QStringLiteral("other"), m_foreign->url(QString()).toString());
    page.setQuery(query);
    resetHost(page.toString(QUrl::FullyEncoded));
    m_panel = m_manager->createCloudDisk(m_host);
    QVERIFY(m_panel);
    m_panel->resize(640, 480);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    for (int tab = 0; tab < 2; ++tab) {
        OruWebView *view = viewAt(tab);
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready 1"), kLoadTimeoutMs);
    }
}

OruWebView *TestPageBoxes::viewAt(int tab) const
{
    auto *tabs = m_panel ? m_panel->findChild<QTabWidget *>() : nullptr;
    QWidget *page = tabs ? tabs->widget(tab) : nullptr;
    return page ? page->findChild<OruWebView *>() : nullptr;
}

// A box's answer is waited for in an event loop of its own, so the steps run
// inside it, once the box is seen, as a user's clicks would. Boxes a failed
// step leaves are closed, so that the loop can end.
void TestPageBoxes::whileBoxUp(const std::function<void()> &steps)
{
    bool done = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (visibleBoxes().isEmpty())
            return;
        watch.stop();
        steps();
        if (QTest::currentTestFailed()) {
            for (QDialog *box : visibleBoxes())
                box->reject();
        }
        done = true;
    });
    watch.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(done, kLoadTimeoutMs);
}

void TestPageBoxes::dropThroughHost()
{
    clickThroughWindow(m_drop);
    QTRY_VERIFY_WITH_TIMEOUT(m_panel.isNull(), kLoadTimeoutMs);
    QTRY_COMPARE(visibleBoxes(), QList<QDialog *>{});
    QCOMPARE(m_manager->getCloudDisk(), nullptr);
}

void TestPageBoxes::boxNeverHoldsTheHost_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("where");
    QTest::addColumn<Shown>("shown");

    const struct
    {
        const char *name;
        Shown shown;
    } states[] = {{"panel shown", Shown::Panel},
                  {"hidden tab", Shown::HiddenTab},
                  {"panel hidden", Shown::HiddenPanel}};
    for (const char *kind : {"alert", "confirm", "prompt", "beforeunload"}) {
        for (const char *where : {"main", "frame"}) {
            for (const auto &state : states) {
                QTest::addRow("%s, %s, %s", kind, where, state.name)
                    << QString::fromLatin1(kind) << QString::fromLatin1(where) << state.shown;
            }
        }
    }
}

void TestPageBoxes::boxNeverHoldsTheHost()
{
    QFETCH(QString, kind);
    QFETCH(QString, where);
    QFETCH(Shown, shown);

    const bool leavePage = kind == QLatin1String("beforeunload");
    openPanel(where, leavePage ? QStringLiteral("ask") : QStringLiteral("no"));
    if (QTest::currentTestFailed())
        return;
    OruWebView *view = viewAt(shown == Shown::HiddenTab ? 1 : 0);
    QVERIFY(view);
    auto *close = m_panel->findChild<QPushButton *>(QStringLiteral("closeBtn"));
    auto *reload = m_panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"));
    QVERIFY(close && reload);
    QSignalSpy hideAsked(m_manager, &CloudDiskWidgetMgr::hideCloudDisk);
    // The engine asks a leave-page question only of a document the user has
    // touched.
    if (shown == Shown::Panel) {
        QWidget *target = view->focusProxy();
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    }
    if (shown == Shown::HiddenPanel)
        m_panel->hide();

    if (leavePage) {
        // Reload, by the panel's button or the manager, is never held.
        CloudDiskWidget *page = qobject_cast<CloudDiskWidget *>(view->parentWidget());
        QVERIFY(page);
        if (shown == Shown::Panel)
            clickThroughWindow(reload);
        else
            page->reloadClouddisk();
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready 2"), kLoadTimeoutMs);
        QCOMPARE(visibleBoxes(), QList<QDialog *>{});
        if (m_panel->isVisible())
            dropThroughHost();
        else
            m_manager->destroyCloudDisk();
        QTRY_VERIFY(m_panel.isNull());
        return;
    }

    view->page()->runJavaScript(QStringLiteral("ask('%1')").arg(kind));
    if (shown != Shown::Panel) {
        // No box at all, and the script goes on with the cancel answer.
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), cancelAnswer(kind), kLoadTimeoutMs);
        QCOMPARE(visibleBoxes(), QList<QDialog *>{});
        m_manager->destroyCloudDisk();
        QTRY_VERIFY(m_panel.isNull());
        return;
    }

    whileBoxUp([&] {
        // The box is up over the panel, and modal to nothing.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The panel's close button still asks the host to hide the panel.
        clickThroughWindow(close);
        QTRY_COMPARE(hideAsked.count(), 1);
        // Reload still loads the page afresh, and the old document's box goes.
        clickThroughWindow(reload);
    });
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready 2"), kLoadTimeoutMs);
    QCOMPARE(visibleBoxes(), QList<QDialog *>{});
    // The host's Drop while a box is up takes panel and box; the host goes on.
    view->page()->runJavaScript(QStringLiteral("ask('%1')").arg(kind));
    whileBoxUp([&] { dropThroughHost(); });
    if (QTest::currentTestFailed())
        return;
    openPanel(where, QStringLiteral("no"));
}

void TestPageBoxes::pageThatKeepsAsking()
{
    openPanel(QStringLiteral("main"), QStringLiteral("no"));
    OruWebView *view = viewAt(0);
    QVERIFY(view);
    TestLog::LogLines keepsAsking(QStringLiteral("keeps asking"));
    int boxes = 0;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&boxes] {
        for (QDialog *box : visibleBoxes()) {
            ++boxes;
            box->accept();
        }
    });
    answerer.start(20);
    view->page()->runJavaScript(QStringLiteral("ask('alert', 10)"));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("answered 10 times"), kLoadTimeoutMs);
    QCOMPARE(boxes, 2);
    QCOMPARE(keepsAsking.lines.size(), 1);
    QVERIFY(!view->webPage()->hasOpenDialog());

    // Loaded again, the page may ask again.
    answerer.stop();
    view->reload();
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready 2"), kLoadTimeoutMs);
    view->page()->runJavaScript(QStringLiteral("ask('confirm')"));
    whileBoxUp([&] {
        QVERIFY(view->webPage()->hasOpenDialog());
        visibleBoxes().first()->accept();
    });
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("answered true"), kLoadTimeoutMs);
    QVERIFY(!view->webPage()->hasOpenDialog());
}

QTEST_MAIN(TestPageBoxes)
#include "tst_pageboxes.moc"
