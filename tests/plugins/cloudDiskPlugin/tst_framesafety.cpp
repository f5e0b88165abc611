// What the documents in a page widget's view can start on the desktop and do
// to the top document, with pages from two loopback origins and real clicks:
// only http(s) ever reaches the desktop, only through the one hand-off (the
// handler the host installs), from a frame only after a click, and a frame
// cannot replace the top document without one.
#include "testdesktop.h"
#include "testlog.h"
#include "twooriginpages.h"

#include <QFile>
#include <QUrlQuery>
#include <QtTest>

#include <functional>

using namespace CloudDiskPageTest;

namespace {
// Time given to anything that should not happen before the test says it did not.
const int kQuietMs = 1000;
} // namespace

class TestFrameSafety : public QObject, private TwoOriginPages
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void whatReachesTheDesktop_data();
    void whatReachesTheDesktop();
    void burstOfWindows_data();
    void burstOfWindows();
    void foreignFrameMovesTopDocument_data();
    void foreignFrameMovesTopDocument();
    void bridgeUnreachableFromForeignFrames_data();
    void bridgeUnreachableFromForeignFrames();
    void foreignFrameMovesTop_data();
    void foreignFrameMovesTop();
    void topDocumentMovesToNoOrigin_data();
    void topDocumentMovesToNoOrigin();
    void topDocumentBlanksItselfAgain();
    void hostLoadsAboutBlank();
    void newWindowOfAboutBlank();

private:
    // Loads the actor page with the given query into a fresh page widget and
    // waits until it reports the title `until`.
    // With once, a document brought back in the view says "back" instead of
    // acting again.
    QUrl actorUrl(const QString &frame, const QString &how, const QString &when,
                  const QString &href, int count, bool once) const;
    void loadActor(const QString &frame, const QString &how, const QString &when,
                   const QString &href, int count, const QString &until, bool once = false);
    void clickInView();
    QStringList launchedOutsideHandOff() const;
};

void TestFrameSafety::initTestCase()
{
    QVERIFY(startOrigins(this));

    // Whatever reaches the desktop past the hand-off starts xdg-open.
    QVERIFY(TestDesktop::installRecordingOpener(m_dir.path(), QStringLiteral("launched.txt")));
}

void TestFrameSafety::cleanupTestCase()
{
    stopHandOff();
}

void TestFrameSafety::init()
{
    forgetHandOffs();
    QFile::remove(m_dir.filePath(QStringLiteral("launched.txt")));
}

void TestFrameSafety::cleanup()
{
    dropWidget();
}

QUrl TestFrameSafety::actorUrl(const QString &frame, const QString &how, const QString &when,
                               const QString &href, int count, bool once) const
{
    QUrl page = m_home->url(QStringLiteral("frame-actor.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("frame"), frame);
    query.addQueryItem(QStringLiteral("other"),
                       m_foreign->url(QString()).adjusted(QUrl::StripTrailingSlash).toString());
    query.addQueryItem(QStringLiteral("how"), how);
    query.addQueryItem(QStringLiteral("when"), when);
    query.addQueryItem(QStringLiteral("href"), href);
    query.addQueryItem(QStringLiteral("count"), QString::number(count));
    if (once)
        query.addQueryItem(QStringLiteral("once"), QStringLiteral("1"));
    page.setQuery(query);
    return page;
}

void TestFrameSafety::loadActor(const QString &frame, const QString &how, const QString &when,
                                const QString &href, int count, const QString &until, bool once)
{
    loadPage(actorUrl(frame, how, when, href, count, once),
             [until](const QString &title) { return title == until; });
}

void TestFrameSafety::clickInView()
{
    QWidget *target = m_view->focusProxy();
    QVERIFY(target);
    // Qt 6's web engine finds the frame under the pointer from the pointer's
    // moves, a while after them; a click that comes first goes to the top
    // document. So the pointer moves there as a user's would, and waits.
    const QPoint centre = target->rect().center();
    for (int i = 0; i < 3; ++i) {
        QTest::mouseMove(target, centre + QPoint(i, i));
        QTest::qWait(200);
    }
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, centre + QPoint(2, 2));
}

QStringList TestFrameSafety::launchedOutsideHandOff() const
{
    QFile launched(m_dir.filePath(QStringLiteral("launched.txt")));
    if (!launched.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(launched.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestFrameSafety::whatReachesTheDesktop_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("handed");

    const struct
    {
        const char *name;
        QString href;
        bool web;
    } schemes[] = {
        {"http", QString(), true}, // the foreign server, filled in below
        {"https", QStringLiteral("https://secure.example/doc"), true},
        {"mailto", QStringLiteral("mailto:teacher@school.example"), false},
        {"classroomx", QStringLiteral("classroomx://open?lesson=1"), false},
    };
    const char *const frames[] = {"main", "same", "cross"};
    const char *const hows[] = {"link", "open"};
    for (const auto &scheme : schemes) {
        const QString href = scheme.href.isEmpty()
            ? m_foreign->url(QStringLiteral("page-plain.html")).toString()
            : scheme.href;
        for (const char *frame : frames) {
            for (const char *how : hows) {
                for (const bool click : {true, false}) {
                    const bool isMain = qstrcmp(frame, "main") == 0;
                    const bool isLink = qstrcmp(how, "link") == 0;
                    // A link in a frame opens in that frame; the top
                    // document's own links go to the desktop even unasked,
                    // as its bridge could send them anyway; windows only
                    // come from a click.
                    const bool handed = scheme.web && (isLink ? isMain : click);
                    QTest::addRow("%s %s %s %s", scheme.name, frame, how,
                                  click ? "clicked" : "unasked")
                        << QString::fromLatin1(frame) << QString::fromLatin1(how) << click << href
                        << handed;
                }
            }
        }
    }
}

void TestFrameSafety::whatReachesTheDesktop()
{
    QFETCH(QString, frame);
    QFETCH(QString, how);
    QFETCH(bool, click);
    QFETCH(QString, href);
    QFETCH(bool, handed);

    const QString when = click ? QStringLiteral("click") : QStringLiteral("load");
    QString until = QStringLiteral("ready");
    if (!click)
        until = how == QLatin1String("open") ? QStringLiteral("opened 0") : QStringLiteral("acted");
    loadActor(frame, how, when, href, 1, until);
    if (click)
        clickInView();

    if (handed) {
        QTRY_COMPARE_WITH_TIMEOUT(m_handOff->links, QList<QUrl>{QUrl(href)}, kLoadTimeoutMs);
    } else {
        QTest::qWait(kQuietMs);
        QCOMPARE(m_handOff->links, QList<QUrl>{});
    }
    QCOMPARE(launchedOutsideHandOff(), QStringList{});
}

void TestFrameSafety::burstOfWindows_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("click");
    QTest::addColumn<int>("launches");

    for (const char *frame : {"main", "same", "cross"}) {
        QTest::addRow("%s clicked", frame) << QString::fromLatin1(frame) << true << 1;
        QTest::addRow("%s unasked", frame) << QString::fromLatin1(frame) << false << 0;
    }
}

void TestFrameSafety::burstOfWindows()
{
    QFETCH(QString, frame);
    QFETCH(bool, click);
    QFETCH(int, launches);

    const QString href = m_foreign->url(QStringLiteral("page-plain.html")).toString();
    loadActor(frame, QStringLiteral("open"),
              click ? QStringLiteral("click") : QStringLiteral("load"), href, 200,
              click ? QStringLiteral("ready") : QStringLiteral("opened 0"));
    if (click) {
        clickInView();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->title().startsWith(QLatin1String("opened ")),
                                 kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_handOff->links.size(), launches, kLoadTimeoutMs);
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(m_handOff->links.size(), launches);
    QCOMPARE(launchedOutsideHandOff(), QStringList{});
}

void TestFrameSafety::foreignFrameMovesTopDocument_data()
{
    QTest::addColumn<bool>("click");
    QTest::newRow("clicked") << true;
    QTest::newRow("unasked") << false;
}

void TestFrameSafety::foreignFrameMovesTopDocument()
{
    QFETCH(bool, click);

    // The foreign frame asks for a window at the home origin, at an address
    // of its choosing.
    QUrl landing = m_home->url(QStringLiteral("page-plain.html"));
    landing.setQuery(QStringLiteral("chosen=by-frame"));
    loadActor(QStringLiteral("cross"), QStringLiteral("open"),
              click ? QStringLiteral("click") : QStringLiteral("load"), landing.toString(), 1,
              click ? QStringLiteral("ready") : QStringLiteral("opened 0"));
    const QUrl top = m_view->url();
    if (click) {
        // After a click the window may replace the document, as a link could.
        clickInView();
        QTRY_COMPARE_WITH_TIMEOUT(m_view->url(), landing, kLoadTimeoutMs);
    } else {
        QTest::qWait(kQuietMs);
        QCOMPARE(m_view->url(), top);
        QCOMPARE(m_view->title(), QStringLiteral("opened 0"));
    }
    QCOMPARE(m_handOff->links, QList<QUrl>{});
}

void TestFrameSafety::bridgeUnreachableFromForeignFrames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reaches");
    // A frame of the home origin is the home's own content: it shows that
    // the probe finds the bridge where it can.
    QTest::newRow("same origin") << QStringLiteral("same") << true;
    for (const char *kind : {"cross", "sandboxed", "data", "srcdoc"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
}

void TestFrameSafety::bridgeUnreachableFromForeignFrames()
{
    QFETCH(QString, kind);
    QFETCH(bool, reaches);

    TestLog::LogLines intruders(QStringLiteral("intruder"));
    QUrl page = m_home->url(QStringLiteral("bridge-frames.html"));
    page.setQuery(QStringLiteral("kind=%1&other=%2")
                      .arg(kind, m_foreign->url(QString()).toString(QUrl::FullyEncoded)));
    // The page makes its frame only once it has reached the bridge itself.
    loadPage(page, [](const QString &title) { return title.startsWith(QLatin1String("probe ")); });
    if (reaches) {
        QTRY_COMPARE_WITH_TIMEOUT(intruders.lines.size(), 1, kLoadTimeoutMs);
        QVERIFY2(intruders.lines.first().contains(QLatin1String("top")),
                 qPrintable(intruders.lines.first()));
        return;
    }
    QVERIFY2(m_view->title() != QLatin1String("probe reached"), qPrintable(m_view->title()));
    QTest::qWait(kQuietMs);
    QCOMPARE(intruders.lines, QStringList{});
}

void TestFrameSafety::foreignFrameMovesTop_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("redirect");
    QTest::addColumn<bool>("click");

    const struct
    {
        const char *name;
        const char *how;
        bool redirect;
    } ways[] = {{"direct", "top", false},
                {"redirect", "top", true},
                {"form", "form", false},
                {"_top window", "topwindow", false}};
    for (const auto &way : ways) {
        for (const bool click : {false, true}) {
            QTest::addRow("%s %s", way.name, click ? "after a click" : "unasked")
                << QString::fromLatin1(way.how) << way.redirect << click;
        }
    }
}

void TestFrameSafety::foreignFrameMovesTop()
{
    QFETCH(QString, how);
    QFETCH(bool, redirect);
    QFETCH(bool, click);

    if (QT_VERSION < QT_VERSION_CHECK(5, 14, 0))
        QSKIP("the engine names no initiator of a navigation before Qt 5.14");
    // The frame picks an address of the home origin, or one of the home
    // origin's redirects to a foreign page (which would go to the desktop).
    QUrl landing = m_home->url(QStringLiteral("page-plain.html"));
    landing.setQuery(QStringLiteral("chosen=by-frame"));
    const QUrl foreignPage = m_foreign->url(QStringLiteral("page-plain.html"));
    QUrl href = landing;
    if (redirect) {
        href = m_home->url(QStringLiteral("redirect"));
        QUrlQuery to;
        to.addQueryItem(QStringLiteral("to"), foreignPage.toString());
        href.setQuery(to);
    }
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document"));
    loadActor(QStringLiteral("cross"), how,
              click ? QStringLiteral("click") : QStringLiteral("load"),
              href.toString(QUrl::FullyEncoded), 1,
              click ? QStringLiteral("ready") : QStringLiteral("acted"));
    const QUrl top = m_view->url();
    if (click) {
        // After the user's click the frame may move the top, as a link could.
        clickInView();
        if (redirect)
            QTRY_COMPARE_WITH_TIMEOUT(m_handOff->links, QList<QUrl>{foreignPage}, kLoadTimeoutMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_view->url().path(), landing.path(), kLoadTimeoutMs);
        return;
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url(), top);
    QCOMPARE(m_view->title(), QStringLiteral("acted"));
    QCOMPARE(m_handOff->links, QList<QUrl>{});
    // One line names the frame's origin; the top document keeps its bridge.
    QCOMPARE(refused.lines.size(), 1);
    QVERIFY2(refused.lines.first().contains(m_foreign->url(QString()).host()) &&
                 refused.lines.first().contains(QString::number(m_foreign->serverPort())),
             qPrintable(refused.lines.first()));
    QCOMPARE(evaluate(m_view->page(), QStringLiteral("typeof myCloudDiskWindow")),
             QVariant(QStringLiteral("object")));
}

void TestFrameSafety::topDocumentMovesToNoOrigin_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("href");
    // The engine shows about:blank without asking the page: the page brings
    // its document back.
    QTest::addColumn<bool>("broughtBack");

    QTest::newRow("data") << QStringLiteral("top")
                          << QStringLiteral("data:text/html,<title>moved</title>") << false;
    const struct
    {
        const char *name;
        const char *how;
    } ways[] = {{"location.href", "top"},
                {"location", "assign"},
                {"location.replace", "replace"},
                {"_top window", "topwindow"}};
    for (const auto &way : ways) {
        QTest::addRow("about:blank by %s", way.name)
            << QString::fromLatin1(way.how) << QStringLiteral("about:blank") << true;
    }
}

void TestFrameSafety::topDocumentMovesToNoOrigin()
{
    QFETCH(QString, how);
    QFETCH(QString, href);
    QFETCH(bool, broughtBack);

    TestLog::LogLines refused(QStringLiteral("refused a move of the top document"));
    loadActor(QStringLiteral("main"), how, QStringLiteral("load"), href, 1,
              broughtBack ? QStringLiteral("back") : QStringLiteral("acted"), true);
    const QUrl top = m_view->url();
    QCOMPARE(top.fileName(), QStringLiteral("frame-actor.html"));
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url(), top);
    if (broughtBack) {
        QCOMPARE(refused.lines.size(), 1);
        QVERIFY2(refused.lines.first().contains(href), qPrintable(refused.lines.first()));
    } else {
        // Qt 6's engine refuses a top move to data: itself, before the page is asked.
        QVERIFY2(refused.lines.size() <= 1, qPrintable(refused.lines.join(QLatin1Char('\n'))));
    }
    // The document has its bridge, and the bridge answers.
    QCOMPARE(evaluate(m_view->page(), QStringLiteral("typeof myCloudDiskWindow")),
             QVariant(QStringLiteral("object")));
    const QUrl asked(QStringLiteral("https://web.example/after-the-move"));
    evaluate(m_view->page(),
             QStringLiteral("myCloudDiskWindow.openBrowser('%1'), 0").arg(asked.toString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_handOff->links, QList<QUrl>{asked}, kLoadTimeoutMs);
}

void TestFrameSafety::topDocumentBlanksItselfAgain()
{
    // A home document that moves to about:blank each time it is shown comes
    // back once; it does not start a round of loads.
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document"));
    loadPage(actorUrl(QStringLiteral("main"), QStringLiteral("top"), QStringLiteral("load"),
                      QStringLiteral("about:blank"), 1, false),
             [](const QString &) { return true; });
    QTRY_VERIFY_WITH_TIMEOUT(!refused.lines.isEmpty(), kLoadTimeoutMs);
    QSignalSpy loads(m_view->page(), &QWebEnginePage::loadStarted);
    QTest::qWait(3 * kQuietMs);
    QVERIFY2(loads.size() <= 1, qPrintable(QString::number(loads.size())));
    QVERIFY2(refused.lines.size() <= 2, qPrintable(refused.lines.join(QLatin1Char('\n'))));
}

void TestFrameSafety::hostLoadsAboutBlank()
{
    // The host's own move to about:blank stays.
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document"));
    loadPage(m_home->url(QStringLiteral("page-plain.html")),
             [](const QString &title) { return !title.isEmpty(); });
    // The title comes before the page's load ends; that end must not be
    // taken for the end of the host's load below.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isLoadedFinished(), kLoadTimeoutMs);
    QSignalSpy finished(m_view->page(), &QWebEnginePage::loadFinished);
    m_view->loadHtml(QStringLiteral("about:blank"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kLoadTimeoutMs);
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url(), QUrl(QStringLiteral("about:blank")));
    QCOMPARE(refused.lines, QStringList{});
}

void TestFrameSafety::newWindowOfAboutBlank()
{
    // A window the home document opens on about:blank after a click is no
    // move of the top document.
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document"));
    loadActor(QStringLiteral("main"), QStringLiteral("open"), QStringLiteral("click"),
              QStringLiteral("about:blank"), 1, QStringLiteral("ready"));
    const QUrl top = m_view->url();
    clickInView();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->title().startsWith(QLatin1String("opened ")), kLoadTimeoutMs);
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url(), top);
    QCOMPARE(refused.lines, QStringList{});
    QCOMPARE(m_handOff->links, QList<QUrl>{});
}

QTEST_MAIN(TestFrameSafety)
#include "tst_framesafety.moc"
