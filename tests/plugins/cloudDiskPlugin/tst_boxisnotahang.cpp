// While a box runs its loop (the plugin's themed box inside a call from the
// page, or a page's own alert), the web engine delivers nothing else to the
// GUI thread, so no renderer can answer the hang probe: none is ended, and a
// refresh that comes meanwhile is carried out once the box has gone.
#include "clouddiskpagetest.h"
#include "clouddisktabwidget.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "testhttpserver.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString kDiskPage = QStringLiteral("slow-disk.html");
// Well past the shortened hang verdict the pages get below.
const int kBoxOpenMs = 4000;

} // namespace

using namespace CloudDiskObjects;
using namespace CloudDiskPageTest;

class TestBoxIsNotAHang : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void refreshWhileBoxIsOpen_data();
    void refreshWhileBoxIsOpen();

private:
    CloudDiskWidget *page(int index) const
    {
        return qobject_cast<CloudDiskWidget *>(m_tabs->widget(index));
    }
    static OruWebView *viewOf(CloudDiskWidget *page) { return page->findChild<OruWebView *>(); }
    static qint64 rendererOf(CloudDiskWidget *page)
    {
        return viewOf(page)->page()->renderProcessPid();
    }

    QTemporaryDir m_settingsDir;
    TestHttp::LocalHttpServer m_server{QStringLiteral(TEST_DATA_DIR)};
    QScopedPointer<CloudDiskTabWidget> m_panel;
    QTabWidget *m_tabs = nullptr;
};

void TestBoxIsNotAHang::initTestCase()
{
    qRegisterMetaType<CLOUD_DISK_TYPE>();
    QVERIFY(m_settingsDir.isValid());
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    // The box must not hide the panel through the close policy.
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        QStringLiteral("AlwaysStay"));
    QVERIFY(m_server.start());
}

void TestBoxIsNotAHang::cleanupTestCase()
{
    OruMessageBox::setShownHandler(nullptr);
}

void TestBoxIsNotAHang::cleanup()
{
    OruMessageBox::setShownHandler(nullptr);
    m_panel.reset();
    m_tabs = nullptr;
    Model::getInstance()->setMasterClassroom(false);
    flushDeferredDeletes();
}

void TestBoxIsNotAHang::refreshWhileBoxIsOpen_data()
{
    QTest::addColumn<bool>("themedBox");
    QTest::newRow("the plugin's themed box") << true;
    QTest::newRow("the shown page's own alert") << false;
}

void TestBoxIsNotAHang::refreshWhileBoxIsOpen()
{
    QFETCH(bool, themedBox);

    resetHost(m_server.url(kDiskPage).toString());
    // In a master classroom an image by address is refused with a themed box.
    Model::getInstance()->setMasterClassroom(themedBox);
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    m_tabs = m_panel->findChild<QTabWidget *>();
    m_panel->resize(700, 500);
    m_panel->loadCloudDiskPages();
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
    for (int i = 0; i < 2; ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(viewOf(page(i))->page(), QStringLiteral("typeof myCloudDiskWindow")),
            QVariant(QStringLiteral("object")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(rendererOf(page(i)) > 0, 10000);
        viewOf(page(i))->page()->runJavaScript(
            QStringLiteral("window.refresh = function () { document.title = 'refreshed'; }"));
    }
    const qint64 shownRenderer = rendererOf(page(0));
    const qint64 hiddenRenderer = rendererOf(page(1));
    QSignalSpy addresses(OruEngine::CoreEngine::instance(),
                         &OruEngine::CoreEngine::cloudDiskPageUrlRequested);

    // What happens while the box is up happens from this timer, inside the
    // box's own loop: both tabs are refreshed once it is up, and it is
    // closed well after a renderer would have been judged hung.
    QElapsedTimer boxUp;
    bool closed = false;
    qint64 shownWhileOpen = 0;
    qint64 hiddenWhileOpen = 0;
    QString titleWhileOpen;
    QTimer watcher;
    watcher.setInterval(100);
    connect(&watcher, &QTimer::timeout, this, [&]() {
        QWidget *box = themedBox ? static_cast<QWidget *>(m_panel->findChild<OruMessageBox *>())
                                 : static_cast<QWidget *>(m_panel->findChild<QDialog *>(
                                       QStringLiteral("OruWebPageDialog")));
        if (!box || !box->isVisible() || closed)
            return;
        if (!boxUp.isValid()) {
            boxUp.start();
            // The probe and the hang verdict come sooner than outside the
            // tests, from now on: while the box is up they would long have
            // ended a renderer taken for hung. Before, on a busy machine, a
            // probe of the page that has not yet asked for the box could
            // run out of so short a time and end a renderer that was only
            // slow.
            for (int i = 0; i < 2; ++i) {
                page(i)->findChild<QTimer *>(QStringLiteral("answerTimeOut"))->setInterval(300);
                page(i)->findChild<QTimer *>(QStringLiteral("loadTimeOut"))->setInterval(1500);
            }
            m_panel->refreshCloudDisk(COMPANY_CLOUD_DISK);
            m_panel->refreshCloudDisk(MY_CLOUD_DISK);
        } else if (boxUp.elapsed() > kBoxOpenMs) {
            shownWhileOpen = rendererOf(page(0));
            hiddenWhileOpen = rendererOf(page(1));
            titleWhileOpen = viewOf(page(1))->title();
            closed = true;
            if (auto *themed = qobject_cast<OruMessageBox *>(box))
                themed->button(OruMessageBox::Ok)->click();
            else
                box->close();
        }
    });
    watcher.start();
    viewOf(page(0))->page()->runJavaScript(
        themedBox ? QStringLiteral("setTimeout(function () { myCloudDiskWindow.getUrl('img-1', "
                                   "'https://files.example/a.png'); }, 0)")
                  : QStringLiteral("setTimeout(function () { alert('Saved'); }, 0)"));
    QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
    watcher.stop();

    QCOMPARE(shownWhileOpen, shownRenderer);
    QCOMPARE(hiddenWhileOpen, hiddenRenderer);
    QVERIFY(titleWhileOpen != QLatin1String("refreshed"));
    // The refreshes were carried out after the box, in the same documents.
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page(1))->title(), QStringLiteral("refreshed"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page(0))->title(), QStringLiteral("refreshed"), 10000);
    QTest::qWait(2500);
    QCOMPARE(rendererOf(page(0)), shownRenderer);
    QCOMPARE(rendererOf(page(1)), hiddenRenderer);
    QCOMPARE(addresses.count(), 0);
}

QTEST_MAIN(TestBoxIsNotAHang)
#include "tst_boxisnotahang.moc"
