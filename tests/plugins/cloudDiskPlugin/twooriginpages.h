#ifndef TWOORIGINPAGES_H
#define TWOORIGINPAGES_H

// The set-up of the tests of what a page and its frames of another origin can
// do: the test pages served from two loopback origins (home and foreign), the
// host's one hand-off of http(s) links to the desktop, and a shown page
// widget loaded with one of the pages.

#include "clouddiskpagetest.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "orudesktophandoffs.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "testdesktop.h"
#include "testhttpserver.h"

#include <QScopedPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>

namespace CloudDiskPageTest {

const int kLoadTimeoutMs = 20000;

class TwoOriginPages
{
protected:
    // For initTestCase: settings of the test's own, both origins serving
    // TEST_DATA_DIR, and the hand-off taking http(s) links.
    bool startOrigins(QObject *owner)
    {
        if (!m_dir.isValid())
            return false;
        OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
        m_home = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), owner);
        m_foreign = new TestHttp::LocalHttpServer(QStringLiteral(TEST_DATA_DIR), owner);
        if (!m_home->start() || !m_foreign->start())
            return false;
        m_handOff.reset(
            new TestDesktop::LinkCatcher({QStringLiteral("http"), QStringLiteral("https")}));
        return true;
    }

    // For cleanupTestCase.
    void stopHandOff() { m_handOff.reset(); }

    // For init: each case starts with no hand-off behind it.
    void forgetHandOffs()
    {
        OruDesktopHandOffs::forApplication()->forget();
        m_handOff->links.clear();
    }

    // For cleanup.
    void dropWidget()
    {
        delete m_widget;
        m_widget = nullptr;
        m_view = nullptr;
        CloudDiskObjects::flushDeferredDeletes();
    }

    // Loads page into a fresh, shown page widget and waits until its title
    // satisfies until; beforeLoad, if given, is called with the view just
    // before the load is asked for.
    void loadPage(const QUrl &page, const std::function<bool(const QString &)> &until,
                  const std::function<void()> &beforeLoad = nullptr)
    {
        resetHost(page.toString(QUrl::FullyEncoded));
        m_widget = new CloudDiskWidget(nullptr);
        m_widget->resize(640, 480);
        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget));
        m_view = m_widget->findChild<OruWebView *>();
        QVERIFY(m_view);
        if (beforeLoad)
            beforeLoad();
        m_widget->setCloudDiskType(CLOUD_DISK_TYPE(4));
        QTRY_VERIFY2_WITH_TIMEOUT(until(m_view->title()), qPrintable(m_view->title()),
                                  kLoadTimeoutMs);
    }

    QTemporaryDir m_dir;
    TestHttp::LocalHttpServer *m_home = nullptr;
    TestHttp::LocalHttpServer *m_foreign = nullptr;
    // The host's one hand-off to the desktop: the links it was given.
    QScopedPointer<TestDesktop::LinkCatcher> m_handOff;
    CloudDiskWidget *m_widget = nullptr;
    OruWebView *m_view = nullptr;
};

} // namespace CloudDiskPageTest

#endif // TWOORIGINPAGES_H
