// What frames of other origins, frames of no origin and the school's server
// can do to a page widget and to the host, with two loopback origins and
// clicks on the view: a frame moves the top document only after the user's
// click in it, none of its downloads ends the host, the server's redirects
// of the host's own load are followed in the view, and refused requests and
// a page's own boxes come in bounded numbers.
#include "orumessagebox.h"
#include "oruwebpage.h"
#include "pageunreachablenotice.h"
#include "testlog.h"
#include "twooriginpages.h"

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QtTest>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QWebEngineDownloadRequest>
#else
#include <QWebEngineDownloadItem>
#endif

#include <functional>
#include <memory>

using namespace CloudDiskPageTest;

namespace {
// Time given to anything that should not happen before the test says it did not.
const int kQuietMs = 1500;

enum class Input { None, HomeClick, FrameClick, BackButton, BackKeys };

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using Download = QWebEngineDownloadRequest;
#else
using Download = QWebEngineDownloadItem;
#endif
} // namespace

Q_DECLARE_METATYPE(Input)

class TestFramesAndServers : public QObject, private TwoOriginPages
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void framesMoveTheTop_data();
    void framesMoveTheTop();
    void hostLoadRedirects_data();
    void hostLoadRedirects();
    void refusedCallsBoxes_data();
    void refusedCallsBoxes();
    void pageReloadsItselfBetweenBoxes();
    void refusalLinesAreCut();
    void refusedMovesLeaveTheDocumentLoaded();
    void downloadsTheUserAsksFor_data();
    void downloadsTheUserAsksFor();
    void stoppedLoadsAreNoFailure_data();
    void stoppedLoadsAreNoFailure();
    void clickInOneOfTwoFrames_data();
    void clickInOneOfTwoFrames();
    void historySteps_data();
    void historySteps();
    void clickBesideAFrameWithoutOrigin_data();
    void clickBesideAFrameWithoutOrigin();

private:
    void clickAt(const QPoint &at, Qt::MouseButton button = Qt::LeftButton);
    void giveInput(Input input);
    // Loads a page of the home origin, then moves the top document on to
    // page by script, so that a step back has somewhere to go; or (byHost)
    // the host loads a page after the first (second=1), then page, so that
    // one step back lands on the second and two on the first.
    void loadAfterAnother(const QUrl &page, bool byHost = false);
    QUrl moverUrl(const QString &frame, const QString &how, const QUrl &href) const;
    // The home-origin document a frame moves the top to.
    QUrl landingUrl() const;
};

void TestFramesAndServers::initTestCase()
{
    QVERIFY(startOrigins(this));
}

void TestFramesAndServers::cleanupTestCase()
{
    stopHandOff();
}

void TestFramesAndServers::init()
{
    forgetHandOffs();
}

void TestFramesAndServers::cleanup()
{
    m_home->refuseHead = false;
    m_foreign->delayMs = 0;
    OruMessageBox::setAutoClose(false);
    OruMessageBox::setShownHandler(nullptr);
    dropWidget();
}

void TestFramesAndServers::clickAt(const QPoint &at, Qt::MouseButton button)
{
    QWidget *target = m_view->focusProxy();
    QVERIFY(target);
    // Qt 6's web engine finds the frame under the pointer from the pointer's
    // moves, a while after them; so the pointer moves there first.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseMove(target, at + QPoint(i, i));
        QTest::qWait(200);
    }
    QTest::mouseClick(target, button, Qt::NoModifier, at + QPoint(2, 2));
}

void TestFramesAndServers::giveInput(Input input)
{
    // The upper half of frame-mover.html is the top document's own, the
    // lower half the frame.
    const QRect shown = m_view->focusProxy()->rect();
    const QPoint home(shown.width() / 2, shown.height() / 4);
    switch (input) {
    case Input::None:
        break;
    case Input::HomeClick:
        clickAt(home);
        break;
    case Input::FrameClick:
        clickAt(QPoint(shown.width() / 2, shown.height() * 3 / 4));
        break;
    case Input::BackButton:
        clickAt(home, Qt::BackButton);
        break;
    case Input::BackKeys:
        clickAt(home);
        // The click's own second has passed: only the keys count.
        QTest::qWait(OruWebPage::userMoveWindowMs + 200);
        QTest::keyClick(m_view->focusProxy(), Qt::Key_Left, Qt::AltModifier);
        break;
    }
}

void TestFramesAndServers::loadAfterAnother(const QUrl &page, bool byHost)
{
    QUrl first = m_home->url(QStringLiteral("page-plain.html"));
    first.setQuery(QStringLiteral("first=1"));
    loadPage(first, [](const QString &title) { return title == QLatin1String("plain"); });
    QVERIFY(!QTest::currentTestFailed());
    // A script's move before the document's load event has ended takes
    // the document's place in the history instead of adding to it; the
    // title comes with the document's head, well before that end.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(m_view->page(), QStringLiteral("document.readyState")),
                              QVariant(QStringLiteral("complete")), kLoadTimeoutMs);
    if (byHost) {
        QUrl second = m_home->url(QStringLiteral("page-plain.html"));
        second.setQuery(QStringLiteral("second=1"));
        m_view->webPage()->loadFromHost(second);
        QTRY_COMPARE_WITH_TIMEOUT(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("second")),
                                  QStringLiteral("1"), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(m_view->page(), QStringLiteral("document.readyState")),
                                  QVariant(QStringLiteral("complete")), kLoadTimeoutMs);
        m_view->webPage()->loadFromHost(page);
    } else {
        m_view->page()->runJavaScript(
            QStringLiteral("location.href = '%1';").arg(page.toString(QUrl::FullyEncoded)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("ready"), kLoadTimeoutMs);
    QCOMPARE(evaluate(m_view->page(), QStringLiteral("history.length >= 2")), QVariant(true));
}

QUrl TestFramesAndServers::moverUrl(const QString &frame, const QString &how,
                                    const QUrl &href) const
{
    QUrl page = m_home->url(QStringLiteral("frame-mover.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("frame"), frame);
    query.addQueryItem(QStringLiteral("how"), how);
    query.addQueryItem(QStringLiteral("href"), href.toString());
    query.addQueryItem(QStringLiteral("other"),
                       m_foreign->url(QString()).adjusted(QUrl::StripTrailingSlash).toString());
    page.setQuery(query);
    return page;
}

QUrl TestFramesAndServers::landingUrl() const
{
    QUrl landing = m_home->url(QStringLiteral("page-plain.html"));
    landing.setQuery(QStringLiteral("chosen=by-frame"));
    return landing;
}

void TestFramesAndServers::framesMoveTheTop_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("how");
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("moves");

    const char *const frames[] = {"foreign", "data", "srcdoc-top", "srcdoc", "blank"};
    const char *const hows[] = {"location", "toplink", "download", "back"};
    const struct
    {
        const char *name;
        Input input;
    } inputs[] = {{"no input", Input::None},
                  {"click in the home document", Input::HomeClick},
                  {"click in the frame", Input::FrameClick}};
    for (const char *frame : frames) {
        for (const char *how : hows) {
            for (const auto &input : inputs) {
                const QString way = QLatin1String(how);
                // Only a click in the frame lets it move the top, and a
                // sandbox without allow-top-navigation never does; no
                // download and no step back moves it.
                const bool moves = input.input == Input::FrameClick &&
                    qstrcmp(frame, "srcdoc") != 0 &&
                    (way == QLatin1String("location") || way == QLatin1String("toplink"));
                QTest::addRow("%s %s %s", frame, how, input.name)
                    << QString::fromLatin1(frame) << way << input.input << moves;
            }
        }
    }
}

void TestFramesAndServers::framesMoveTheTop()
{
    QFETCH(QString, frame);
    QFETCH(QString, how);
    QFETCH(Input, input);
    QFETCH(bool, moves);

    if (QT_VERSION < QT_VERSION_CHECK(5, 14, 0))
        QSKIP("the engine names no initiator of a navigation before Qt 5.14");
    const QUrl landing = landingUrl();
    const QUrl mover = moverUrl(frame, how, landing);
    TestLog::LogLines refused(QStringLiteral("refused a"));
    TestLog::LogLines blocked(QStringLiteral("blocked a download"));
    if (how == QLatin1String("back")) {
        loadAfterAnother(mover);
        QVERIFY(!QTest::currentTestFailed());
    } else {
        loadPage(mover, [](const QString &title) { return title == QLatin1String("ready"); });
        QVERIFY(!QTest::currentTestFailed());
    }
    QCOMPARE(m_view->url().path(), QStringLiteral("/frame-mover.html"));

    giveInput(input);

    if (moves) {
        QTRY_COMPARE_WITH_TIMEOUT(m_view->url().query(), landing.query(), kLoadTimeoutMs);
        // The document the frame chose is of the home origin and gets the bridge.
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(m_view->page(), QStringLiteral("typeof myCloudDiskWindow")),
            QVariant(QStringLiteral("object")), kLoadTimeoutMs);
        return;
    }
    QElapsedTimer watched;
    watched.start();
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url().path(), QStringLiteral("/frame-mover.html"));
    QCOMPARE(m_view->title(), QStringLiteral("ready"));
    QCOMPARE(m_handOff->links, QList<QUrl>{});
    QCOMPARE(evaluate(m_view->page(), QStringLiteral("typeof myCloudDiskWindow")),
             QVariant(QStringLiteral("object")));
    // The frame tries ten times a second; its refusals come at most once a
    // second each.
    const int seconds = int(watched.elapsed() / 1000) + 2;
    QVERIFY2(refused.lines.size() <= 2 * seconds,
             qPrintable(refused.lines.join(QLatin1Char('\n'))));
    if (how != QLatin1String("download") && frame != QLatin1String("srcdoc"))
        QVERIFY2(!refused.lines.isEmpty(), "the refusal is told");
    // Qt 6's engine asks the page's interceptor about a frame's download as
    // if it were a document of the top frame; Qt 5's does not ask.
    if (QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && how == QLatin1String("download") &&
        frame == QLatin1String("foreign") && input != Input::FrameClick)
        QVERIFY2(!blocked.lines.isEmpty(), "the blocked download is told");
}

void TestFramesAndServers::hostLoadRedirects_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("followed");

    // Filled in by the test, which knows the servers' ports.
    QTest::newRow("same origin") << QStringLiteral("home") << true;
    QTest::newRow("other port") << QStringLiteral("foreign") << true;
    QTest::newRow("other host") << QStringLiteral("localhost") << true;
    QTest::newRow("to file:") << QStringLiteral("file") << false;
}

void TestFramesAndServers::hostLoadRedirects()
{
    QFETCH(QString, to);
    QFETCH(bool, followed);

    QUrl target;
    if (to == QLatin1String("home"))
        target = m_home->url(QStringLiteral("page-plain.html"));
    else if (to == QLatin1String("foreign"))
        target = m_foreign->url(QStringLiteral("page-plain.html"));
    else if (to == QLatin1String("localhost"))
        target = QUrl(
            QStringLiteral("http://localhost:%1/page-plain.html").arg(m_foreign->serverPort()));
    else
        target = QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/page-plain.html"));
    target.setQuery(QStringLiteral("redirected=1"));
    QUrl start = m_home->url(QStringLiteral("redirect"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("to"), target.toString(QUrl::FullyEncoded));
    start.setQuery(query);

    TestLog::LogLines followedLines(QStringLiteral("followed the server's redirect"));
    if (followed) {
        loadPage(start, [](const QString &title) { return title == QLatin1String("plain"); });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(m_view->url(), target);
        QCOMPARE(m_view->webPage()->homeUrl().port(), target.port());
        QCOMPARE(m_view->webPage()->homeUrl().host(), target.host());
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(m_view->page(), QStringLiteral("typeof myCloudDiskWindow")),
            QVariant(QStringLiteral("object")), kLoadTimeoutMs);
        QCOMPARE(m_handOff->links, QList<QUrl>{});
        QCOMPARE(followedLines.lines.size(), 1);
        QVERIFY2(followedLines.lines.first().contains(start.path()) &&
                     followedLines.lines.first().contains(target.host()),
                 qPrintable(followedLines.lines.first()));
        return;
    }
    loadPage(start, [](const QString &) { return true; });
    QVERIFY(!QTest::currentTestFailed());
    auto *notice = m_widget->findChild<PageUnreachableNotice *>();
    QVERIFY(notice);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kLoadTimeoutMs);
    QVERIFY(m_view->url().scheme() != QLatin1String("file"));
    QCOMPARE(m_handOff->links, QList<QUrl>{});
    QCOMPARE(followedLines.lines, QStringList{});
}

void TestFramesAndServers::refusedCallsBoxes_data()
{
    QTest::addColumn<bool>("closedAtOnce");
    QTest::newRow("each box closed at once") << true;
    QTest::newRow("each box left up a while") << false;
}

void TestFramesAndServers::refusedCallsBoxes()
{
    QFETCH(bool, closedAtOnce);
    const int calls = 50;

    TestLog::LogLines refusals(QStringLiteral("refused {"), {QtWarningMsg},
                               TestLog::LogLines::HoldBack);
    int boxes = 0;
    OruMessageBox::setAutoClose(closedAtOnce);
    OruMessageBox::setShownHandler([&](QMessageBox::Icon, const QString &, const QString &) {
        ++boxes;
        if (closedAtOnce)
            return;
        // The user reads the box a while, then closes it; the page's further
        // calls wait behind it.
        QTimer::singleShot(kQuietMs, m_widget, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
    });
    loadPage(m_home->url(QStringLiteral("page-plain.html")),
             [](const QString &title) { return title == QLatin1String("plain"); });
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(m_view->page(), QStringLiteral("typeof myCloudDiskWindow")),
                              QVariant(QStringLiteral("object")), kLoadTimeoutMs);
    m_view->page()->runJavaScript(
        QStringLiteral(
            "for (var i = 0; i < %1; ++i) "
            "myCloudDiskWindow.getThirdPartyFile('id', 'name ' + i, 'app', 'file', 'bad');")
            .arg(calls));
    QTRY_COMPARE_WITH_TIMEOUT(refusals.lines.size(), calls, kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), nullptr, kLoadTimeoutMs);
    QTest::qWait(200);
    // Each refusal is told; a box at a time, and two in a row at most.
    QCOMPARE(boxes, 2);
    QCOMPARE(refusals.lines.size(), calls);
    OruMessageBox::setShownHandler(nullptr);
}

void TestFramesAndServers::pageReloadsItselfBetweenBoxes()
{
    // The user reads each box for a second and says OK; the page's next
    // question comes after its reload.
    int boxes = 0;
    QList<QPointer<QDialog>> seen;
    auto *reader = new QTimer(this);
    connect(reader, &QTimer::timeout, this, [&boxes, &seen] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QDialog *>(widget);
            if (!box || !box->isVisible() || seen.contains(box) ||
                box->objectName() != QLatin1String("OruWebPageDialog"))
                continue;
            seen << box;
            ++boxes;
            QTimer::singleShot(1000, box, &QDialog::accept);
        }
    });
    reader->start(20);
    loadPage(m_home->url(QStringLiteral("reloading-boxes.html")),
             [](const QString &title) { return title.startsWith(QLatin1String("done")); });
    QVERIFY(!QTest::currentTestFailed());
    // The page asked six times across its reloads; from the third ask
    // within the repeat time on it got the cancel answer without a box.
    QCOMPARE(m_view->title(), QStringLiteral("done 6"));
    QCOMPARE(boxes, 2);
    QCOMPARE(evaluate(m_view->page(), QStringLiteral("sessionStorage.getItem('answered')")),
             QVariant(QStringLiteral("2")));

    // Only the host's own load starts the page's record afresh.
    evaluate(m_view->page(), QStringLiteral("sessionStorage.clear(); 1"));
    m_widget->reloadClouddisk();
    QTRY_COMPARE_WITH_TIMEOUT(boxes, 4, kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->title(), QStringLiteral("done 6"), kLoadTimeoutMs);
    QTest::qWait(kQuietMs);
    delete reader;
    QCOMPARE(boxes, 4);
}

void TestFramesAndServers::refusalLinesAreCut()
{
    if (QT_VERSION < QT_VERSION_CHECK(5, 14, 0))
        QSKIP("the engine names no initiator of a navigation before Qt 5.14");
    // A frame that tries to move the top ten times a second for ten seconds
    // leaves a line a second, the later ones with the count left out, and
    // the page's addresses with their controls escaped.
    QUrl landing = m_home->url(QStringLiteral("page-plain.html"));
    landing.setQuery(QStringLiteral("chosen=%E2%80%AEfrom-frame%C2%9B"));
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document by a frame"));
    loadPage(moverUrl(QStringLiteral("foreign"), QStringLiteral("location"), landing),
             [](const QString &title) { return title == QLatin1String("ready"); });
    QVERIFY(!QTest::currentTestFailed());
    QElapsedTimer watched;
    watched.start();
    QTRY_VERIFY_WITH_TIMEOUT(refused.lines.size() >= 3, kLoadTimeoutMs);
    const int seconds = int(watched.elapsed() / 1000) + 2;
    QVERIFY2(refused.lines.size() <= seconds, qPrintable(refused.lines.join(QLatin1Char('\n'))));
    QVERIFY2(refused.lines.last().contains(QLatin1String("more like it left out")),
             qPrintable(refused.lines.last()));
    for (const QString &line : refused.lines) {
        QVERIFY2(!line.contains(QChar(0x202e)) && !line.contains(QChar(0x9b)), qPrintable(line));
    }
}

void TestFramesAndServers::refusedMovesLeaveTheDocumentLoaded()
{
    if (QT_VERSION < QT_VERSION_CHECK(5, 14, 0))
        QSKIP("the engine names no initiator of a navigation before Qt 5.14");
    // A frame's refused moves end as failed loads of the top frame while its
    // document stays. They are no failure of the document, even from a
    // server that answers no HEAD request: the page is neither taken for an
    // error page nor loaded again, and a document that had loaded still has.
    m_home->refuseHead = true;
    loadPage(m_home->url(QStringLiteral("page-plain.html")),
             [](const QString &title) { return title == QLatin1String("plain"); });
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isLoadedFinished(), kLoadTimeoutMs);
    const int asked = m_home->requestsFor(QStringLiteral("page-plain.html")).size();

    // The loaded document then gets a foreign frame that tries to move it.
    const QUrl landing = landingUrl();
    QUrl frame = m_foreign->url(QStringLiteral("frame-mover.html"));
    QUrlQuery query(moverUrl(QStringLiteral("foreign"), QStringLiteral("location"), landing));
    query.addQueryItem(QStringLiteral("role"), QStringLiteral("frame"));
    frame.setQuery(query);
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document by a frame"));
    QSignalSpy errorStatus(m_view, &OruWebView::httpErrorLoaded);
    QSignalSpy failed(m_view, &OruWebView::loadFailed);
    evaluate(m_view->page(),
             QStringLiteral("var frame = document.createElement('iframe');"
                            "frame.src = '%1'; document.body.appendChild(frame); 1")
                 .arg(frame.toString(QUrl::FullyEncoded)));
    QTRY_VERIFY_WITH_TIMEOUT(!refused.lines.isEmpty(), kLoadTimeoutMs);
    QTest::qWait(2 * kQuietMs);
    QCOMPARE(errorStatus.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(m_home->requestsFor(QStringLiteral("page-plain.html")).size(), asked);
    QCOMPARE(m_view->url().path(), QStringLiteral("/page-plain.html"));
    QVERIFY2(!m_view->url().query().contains(QLatin1String("chosen")),
             qPrintable(m_view->url().toString()));
    QVERIFY(m_view->isLoadedFinished());
}

void TestFramesAndServers::downloadsTheUserAsksFor_data()
{
    QTest::addColumn<bool>("inFrame");
    QTest::newRow("a link of the home document") << false;
    QTest::newRow("a link of a foreign frame") << true;
}

void TestFramesAndServers::downloadsTheUserAsksFor()
{
    QFETCH(bool, inFrame);

    // The user clicks a link with the download attribute: the download is
    // cancelled, nothing reaches the disk, and one line says so. The
    // document stays as it was.
    QUrl page = m_home->url(QStringLiteral("download-links.html"));
    page.setQuery(QStringLiteral("other=") + m_foreign->url(QString()).toString());
    loadPage(page, [](const QString &title) { return title == QLatin1String("ready"); });
    QVERIFY(!QTest::currentTestFailed());
    QWebEngineProfile *profile = m_view->page()->profile();
    QList<QPointer<Download>> downloads;
    QStringList files;
    const QMetaObject::Connection seen = connect(
        profile, &QWebEngineProfile::downloadRequested, this, [&](Download *download) {
            files << QDir(download->downloadDirectory()).filePath(download->downloadFileName());
            downloads << download;
        });
    TestLog::LogLines cancelled(QStringLiteral("cancelled a download"));
    TestLog::LogLines blocked(QStringLiteral("blocked a download"));
    const QRect shown = m_view->focusProxy()->rect();
    clickAt(QPoint(shown.width() / 2, inFrame ? shown.height() * 3 / 4 : shown.height() / 4));
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.lines.size(), 1, kLoadTimeoutMs);
    QTest::qWait(kQuietMs);
    disconnect(seen);
    QCOMPARE(cancelled.lines.size(), 1);
    const QString asked = inFrame ? QStringLiteral("asked=frame") : QStringLiteral("asked=top");
    QVERIFY2(cancelled.lines.first().contains(asked), qPrintable(cancelled.lines.first()));
    QCOMPARE(blocked.lines, QStringList());
    // The engine drops a download that nobody accepted.
    QCOMPARE(downloads.size(), 1);
    QVERIFY(!downloads.first() || downloads.first()->state() == Download::DownloadCancelled);
    // Where it would have gone.
    QVERIFY2(files.first().endsWith(QLatin1String("/asked.txt")), qPrintable(files.first()));
    QVERIFY2(!QFileInfo::exists(files.first()), qPrintable(files.first()));
    QCOMPARE(m_view->url().path(), QStringLiteral("/download-links.html"));
    QCOMPARE(m_view->title(), QStringLiteral("ready"));
    QCOMPARE(m_handOff->links, QList<QUrl>{});
}

void TestFramesAndServers::stoppedLoadsAreNoFailure_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("stopped at the end of its parse") << QStringLiteral("parsed");
    QTest::newRow("stopped a little later") << QStringLiteral("later");
}

void TestFramesAndServers::stoppedLoadsAreNoFailure()
{
    QFETCH(QString, when);

    // A page that stops its own load while an image is still on its way,
    // from a server that answers no HEAD request: the engine ends the load
    // as failed, but the document is shown as far as it came. Its server is
    // not asked for its status, no error is told, and the page counts as
    // loaded, so that it is not loaded again when the panel shows it.
    m_home->refuseHead = true;
    m_foreign->delayMs = 5000;
    QUrl page = m_home->url(QStringLiteral("stopped-page.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("when"), when);
    query.addQueryItem(QStringLiteral("image"),
                       m_foreign->url(QStringLiteral("page-plain.html")).toString());
    page.setQuery(query);
    const auto heads = [this] {
        int found = 0;
        for (const QByteArray &head : m_home->heads)
            found += head.startsWith("HEAD ") ? 1 : 0;
        return found;
    };
    // The server keeps the requests of every row.
    const int headsBefore = heads();
    const int askedBefore = m_home->requestsFor(QStringLiteral("stopped-page.html")).size();
    std::unique_ptr<QSignalSpy> finished, errorStatus, failed;
    loadPage(
        page, [](const QString &title) { return title == QLatin1String("stopped"); },
        [&] {
            finished.reset(new QSignalSpy(m_view->page(), &QWebEnginePage::loadFinished));
            errorStatus.reset(new QSignalSpy(m_view, &OruWebView::httpErrorLoaded));
            failed.reset(new QSignalSpy(m_view, &OruWebView::loadFailed));
        });
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE_WITH_TIMEOUT(finished->size(), 1, kLoadTimeoutMs);
    // The stop is what ended the load, before the image came.
    QCOMPARE(finished->first().first(), QVariant(false));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isLoadedFinished(), kLoadTimeoutMs);

    // The panel shown again finds its page loaded.
    m_widget->checkLoadFinish();
    QTest::qWait(2 * kQuietMs);
    QCOMPARE(heads(), headsBefore);
    QCOMPARE(errorStatus->size(), 0);
    QCOMPARE(failed->size(), 0);
    QCOMPARE(m_home->requestsFor(QStringLiteral("stopped-page.html")).size(), askedBefore + 1);
    QCOMPARE(finished->size(), 1);
    QVERIFY(m_view->isLoadedFinished());
    QVERIFY(m_widget->showsLoadedPage());
}

void TestFramesAndServers::clickInOneOfTwoFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("clickInMover");
    QTest::addColumn<bool>("moves");

    // The mover is a frame of one origin, or a data: frame inside it; the
    // user clicks the other frame, of another origin, or the mover's.
    QTest::newRow("data: child, click in the other frame")
        << QStringLiteral("data") << false << false;
    QTest::newRow("data: child, click in its parent") << QStringLiteral("data") << true << true;
    QTest::newRow("foreign, click in the other frame")
        << QStringLiteral("foreign") << false << false;
    QTest::newRow("foreign, click in it") << QStringLiteral("foreign") << true << true;
}

void TestFramesAndServers::clickInOneOfTwoFrames()
{
    QFETCH(QString, frame);
    QFETCH(bool, clickInMover);
    QFETCH(bool, moves);

    if (QT_VERSION < QT_VERSION_CHECK(5, 14, 0))
        QSKIP("the engine names no initiator of a navigation before Qt 5.14");
    const QUrl landing = landingUrl();
    // The mover comes from localhost, the other frame from 127.0.0.1: two
    // origins, neither of them the home's.
    QUrl mover(QStringLiteral("http://localhost:%1/frame-mover.html").arg(m_foreign->serverPort()));
    QUrlQuery moverQuery;
    moverQuery.addQueryItem(QStringLiteral("role"), QStringLiteral("frame"));
    moverQuery.addQueryItem(QStringLiteral("frame"), frame);
    moverQuery.addQueryItem(QStringLiteral("how"), QStringLiteral("location"));
    moverQuery.addQueryItem(QStringLiteral("href"), landing.toString());
    mover.setQuery(moverQuery);
    QUrl page = m_home->url(QStringLiteral("two-frames.html"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("a"),
                       m_foreign->url(QStringLiteral("page-plain.html")).toString());
    query.addQueryItem(QStringLiteral("b"), mover.toString(QUrl::FullyEncoded));
    page.setQuery(query);
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document by a frame"));
    loadPage(page, [](const QString &title) { return title == QLatin1String("ready"); });
    QVERIFY(!QTest::currentTestFailed());

    // The strip above is the top document's, the left half below it the
    // other frame, the right half the mover.
    const QRect shown = m_view->focusProxy()->rect();
    clickAt(QPoint(clickInMover ? shown.width() * 3 / 4 : shown.width() / 4,
                   shown.height() * 65 / 100));
    if (moves) {
        QTRY_COMPARE_WITH_TIMEOUT(m_view->url().query(), landing.query(), kLoadTimeoutMs);
        return;
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url().path(), QStringLiteral("/two-frames.html"));
    QCOMPARE(m_view->title(), QStringLiteral("ready"));
    QVERIFY(!refused.lines.isEmpty());
}

void TestFramesAndServers::historySteps_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("topStep");
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("steps");

    // A foreign frame steps through the history (how), or the top document
    // steps itself (topStep, in its own world), or the user does with the
    // mouse's back button or Alt+Left. The engine takes a frame's step in
    // the same list as the top's, so each would step the top back. (A
    // frame's history.back() is in framesMoveTheTop.)
    QTest::newRow("frame's go(-1), no input")
        << QStringLiteral("go") << QString() << Input::None << false;
    QTest::newRow("frame's go(-1), click in the home document")
        << QStringLiteral("go") << QString() << Input::HomeClick << false;
    QTest::newRow("frame's go(-1), click in the frame")
        << QStringLiteral("go") << QString() << Input::FrameClick << false;
    QTest::newRow("frame forges the host's reports, no input")
        << QStringLiteral("forged") << QString() << Input::None << false;
    QTest::newRow("frame forges the host's reports, click in the home document")
        << QStringLiteral("forged") << QString() << Input::HomeClick << false;
    QTest::newRow("top's own back, no input")
        << QStringLiteral("none") << QStringLiteral("history.back()") << Input::None << true;
    QTest::newRow("top's own go(-1), no input")
        << QStringLiteral("none") << QStringLiteral("history.go(-1)") << Input::None << true;
    QTest::newRow("top's own back, its frame's click")
        << QStringLiteral("none") << QStringLiteral("history.back()") << Input::FrameClick << true;
    QTest::newRow("user's back button")
        << QStringLiteral("none") << QString() << Input::BackButton << true;
    QTest::newRow("user's Alt+Left")
        << QStringLiteral("none") << QString() << Input::BackKeys << true;
}

void TestFramesAndServers::historySteps()
{
    QFETCH(QString, how);
    QFETCH(QString, topStep);
    QFETCH(Input, input);
    QFETCH(bool, steps);

    const QUrl landing = landingUrl();
    TestLog::LogLines refused(QStringLiteral("refused a step through the history"));
    // The engine's own Back passes over a document that a script moved on
    // from without the user's input; the host moves on here.
    loadAfterAnother(moverUrl(QStringLiteral("foreign"), how, landing), true);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(m_view->url().path(), QStringLiteral("/frame-mover.html"));
    // The frame has loaded: the document holds one.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(m_view->page(), QStringLiteral("frames.length")),
                              QVariant(1), kLoadTimeoutMs);

    giveInput(input);
    if (!topStep.isEmpty())
        m_view->page()->runJavaScript(
            QStringLiteral("setTimeout(function () { %1; }, 0);").arg(topStep));
    if (steps) {
        // One step, to the second page: the plugin adds its own items to
        // the page's address, and a step taken twice would land on the first.
        QTRY_COMPARE_WITH_TIMEOUT(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("second")),
                                  QStringLiteral("1"), kLoadTimeoutMs);
        QTest::qWait(kQuietMs);
        QCOMPARE(QUrlQuery(m_view->url()).queryItemValue(QStringLiteral("second")),
                 QStringLiteral("1"));
        QCOMPARE(m_view->title(), QStringLiteral("plain"));
        QCOMPARE(refused.lines, QStringList{});
        return;
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url().path(), QStringLiteral("/frame-mover.html"));
    QCOMPARE(m_view->title(), QStringLiteral("ready"));
    QVERIFY2(!refused.lines.isEmpty(), "the refusal is told");
}

void TestFramesAndServers::clickBesideAFrameWithoutOrigin_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("inTheChild");
    QTest::addColumn<bool>("moves");

    // A foreign frame holds, in its right half, a frame without an origin
    // that tries to move the top; the user clicks that frame, or its
    // parent's own document beside it.
    const char *const frames[] = {"data", "srcdoc-top"};
    for (const char *frame : frames) {
        QTest::addRow("%s child, click in it", frame) << QString::fromLatin1(frame) << true << true;
        QTest::addRow("%s child, click in its parent beside it", frame)
            << QString::fromLatin1(frame) << false << false;
    }
}

void TestFramesAndServers::clickBesideAFrameWithoutOrigin()
{
    QFETCH(QString, frame);
    QFETCH(bool, inTheChild);
    QFETCH(bool, moves);

    if (QT_VERSION < QT_VERSION_CHECK(5, 14, 0))
        QSKIP("the engine names no initiator of a navigation before Qt 5.14");
    const QUrl landing = landingUrl();
    QUrl page = moverUrl(frame, QStringLiteral("location"), landing);
    QUrlQuery query(page);
    query.addQueryItem(QStringLiteral("child"), QStringLiteral("half"));
    page.setQuery(query);
    TestLog::LogLines refused(QStringLiteral("refused a move of the top document by a frame"));
    loadPage(page, [](const QString &title) { return title == QLatin1String("ready"); });
    QVERIFY(!QTest::currentTestFailed());

    // The frame is the lower half; its child the right half of that.
    const QRect shown = m_view->focusProxy()->rect();
    clickAt(QPoint(inTheChild ? shown.width() * 3 / 4 : shown.width() / 4, shown.height() * 3 / 4));
    if (moves) {
        QTRY_COMPARE_WITH_TIMEOUT(m_view->url().query(), landing.query(), kLoadTimeoutMs);
        return;
    }
    QTest::qWait(kQuietMs);
    QCOMPARE(m_view->url().path(), QStringLiteral("/frame-mover.html"));
    QCOMPARE(m_view->title(), QStringLiteral("ready"));
    QVERIFY2(!refused.lines.isEmpty(), "the refusal is told");
}

QTEST_MAIN(TestFramesAndServers)
#include "tst_framesandservers.moc"
