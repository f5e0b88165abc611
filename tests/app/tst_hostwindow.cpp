// The classroom host's window at run time, in process: the real plugin's
// panel on a small test page, driven through the window's own controls.
#include "testdesktop.h"
#include "eventdocs.h"
#include "desktoplinks.h"
#include "eventlog.h"
#include "hostrecording.h"
#include "hostwindow.h"
#include "clouddisksignals.h"
#include "managersignals.h"
#include "panelhost.h"
#include "uilanguage.h"

#include "coreengine.h"
#include "iclouddiskmgr.h"
#include "model.h"
#include "orumessagebox.h"
#include "orudesktophandoffs.h"
#include "orusettings.h"
#include "oruwebpage.h"
#include "oruwebview.h"
#include "pluginmanager.h"

#include <QtTest>

#include <QComboBox>
#include <QJsonDocument>
#include <QListView>
#include <QMetaMethod>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

// Settings key that the policy box is expected to write; the policy test reads it back through
// OruSettings to see what was really stored.
const char kPolicyKey[] = "Courseware/ClouddiskPolicy";
// An upper bound for polling page loads and script results, not a fixed delay: each wait ends as
// soon as its condition holds.
const int kLoadTimeoutMs = 20000;

// Tells the pages apart by the "type" item of their address: "window.html?type=4" gives 4. An
// address without that item gives 0, since an empty string converts to 0.
int pageType(const OruWebView *view)
{
    return QUrlQuery(view->url()).queryItemValue(QStringLiteral("type")).toInt();
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void storedPolicyDecidesWhetherARequestHidesThePanel_data();
    void storedPolicyDecidesWhetherARequestHidesThePanel();
    void dropThenOpenBuildsAFreshPanel();
    void languageAppliesAtTheNextOpen();
    void switchButtonsBringADiskToTheFront();
    void engineButtonsReachThePages();
    void listShowsWhatTheHostReceived();
    void burstOfRequestsReachesTheListCompleteAndInOrder();
    void listTellsWhenItHasPaintedEveryLine();
    void linksGoToTheDesktopOnlyInANormalRun_data();
    void linksGoToTheDesktopOnlyInANormalRun();
    void eventLogKeepsLongTextsWhole();
    void managerSignalsAreTheManagersOwn();

private:
    // Finds a control by its object name. The result is null when no child has both that name and
    // type T, so renaming a control in the window breaks the tests that use it.
    template<typename T>
    T *control(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    void click(const char *buttonName) const;
    // Asked afresh on each call, because dropping the panel deletes the widget and a kept pointer
    // would dangle.
    QWidget *panel() const { return m_panelHost->panel(); }
    QStringList tabTitles() const;
    OruWebView *viewOf(int type) const;
    void runInPage(int type, const QString &script) const;
    QList<QJsonObject> signalsNamed(const QString &name) const;
    QList<QJsonObject> eventsOfKind(const QString &kind) const;
    QStringList openedByBrowser() const;
    QStringList listLines() const;

    QTemporaryDir m_dir;
    ExtensionSystem::PluginManager *m_plugins = nullptr;
    ICloudDiskMgr *m_manager = nullptr;
    UiLanguage m_language;
    EventLog m_log;
    ManagerSignals m_managerSignals;
    HostWindow *m_window = nullptr;
    PanelHost *m_panelHost = nullptr;
    // Events recorded since the last init(), oldest first.
    QList<QJsonObject> m_events;
};

void TestHostWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A stand-in browser that only notes the addresses it is given.
    QVERIFY(TestDesktop::installRecordingOpener(m_dir.path(), QStringLiteral("opened.txt")));

    // Keeps the policy and language choices made by the tests in the temporary directory, so this
    // is set before anything below stores a setting.
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("host.ini")));
    UiLanguage::setTranslationsDir(QStringLiteral(CLASSROOM_BUILD_DIR "/translations"));
    m_language.apply(QStringLiteral("en"));

    Model *model = Model::getInstance();
    // With role 0 and school 0 the panel shows both the company disk and the own disk. Several
    // tests count on these two tabs; dropThenOpenBuildsAFreshPanel changes the role to get only
    // one.
    model->setLocalRole(MessageProcessor::eIdentity(0));
    model->setSchoolId(0);
    model->setCourseId(3);
    model->setClassroomId(4);
    OruEngine::CoreEngine *engine = OruEngine::CoreEngine::instance();
    // The pages are a local HTML file, so loading them needs no server. The panel's views still
    // differ in the "type" of their address.
    engine->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/window.html")).toString());
    engine->setCloudDiskUrlPrefix(QStringLiteral("http://files.test/"));
    OruMessageBox::setAutoClose(true);

    // Connected before the plugin is loaded, so that events from its start are caught too. The
    // window joins the same signal further down, once it exists.
    connect(&m_log, &EventLog::recorded, this,
            [this](const QJsonObject &event) { m_events.append(event); });
    HostRecording::recordHostCalls(&m_log);

    m_plugins = new ExtensionSystem::PluginManager;
    // Exactly one plugin must load from the directory; a second one there fails the run here,
    // before a manager is looked up.
    QCOMPARE(m_plugins->loadPlugins(QStringLiteral(CLASSROOM_PLUGIN_DIR)), 1);
    m_plugins->initializePlugins();
    m_manager = ExtensionSystem::PluginManager::getObject<ICloudDiskMgr>();
    QVERIFY(m_manager);
    QString error;
    // Connecting reports a failure through its return value and text, so a signal that cannot be
    // connected stops the run here with a reason, not later as a timeout in some test.
    QVERIFY2(m_managerSignals.connectTo(m_manager, &error), qPrintable(error));
    HostRecording::recordManagerSignals(&m_managerSignals, &m_log);

    m_window = new HostWindow(&m_language);
    connect(&m_log, &EventLog::recorded, m_window, &HostWindow::addEvent);
    // The two objects need each other: the panel host takes the window when it is made, and the
    // window gets the panel host afterwards. The buttons are used only after both steps.
    m_panelHost = new PanelHost(m_manager, m_window, &m_log, this);
    m_window->setPanelHost(m_panelHost);
    // A hide request is acted on as well as logged. The policy test checks both sides: the
    // "hideCloudDisk" event and the panel's visibility.
    connect(&m_managerSignals, &ManagerSignals::hideRequested, m_panelHost, &PanelHost::hide);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestHostWindow::cleanupTestCase()
{
    // The panel goes first, while its manager and plugin are still loaded. QtTest calls this slot
    // even when initTestCase failed, so the pointers may still be null here.
    if (m_manager)
        m_manager->destroyCloudDisk();
    // No event loop runs between here and the plugin's shutdown, so objects waiting in
    // deleteLater() are deleted now, while the plugin they may come from is still in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_window;
    if (m_plugins)
        m_plugins->shutdown();
    delete m_plugins;
    // The handler is static and would outlast this object, so it is cleared before the members are
    // destroyed.
    OruMessageBox::setShownHandler(nullptr);
}

// Every test starts with the panel shown and its pages loaded.
void TestHostWindow::init()
{
    // Each case starts with no hand-off behind it.
    OruDesktopHandOffs::forApplication()->forget();
    // Covers both states a test can leave behind: a dropped panel is built anew, and one hidden by
    // a page's request is shown again.
    if (!panel() || !panel()->isVisible())
        click("openButton");
    QVERIFY(panel());
    QVERIFY(panel()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_panelHost->allPagesLoaded(), kLoadTimeoutMs);
    // Cleared last, after the pages have loaded, so that events from opening and loading do not
    // enter the counts a test makes.
    m_events.clear();
}

// The click is delivered before this returns, so callers can check direct effects at once. A
// failed check leaves only this helper: the test is marked as failed, but its next statement still
// runs.
void TestHostWindow::click(const char *buttonName) const
{
    QPushButton *button = control<QPushButton>(buttonName);
    QVERIFY2(button, buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Titles from left to right, or an empty list when there is no panel or it has no tab widget.
QStringList TestHostWindow::tabTitles() const
{
    QStringList titles;
    if (QTabWidget *tabs = panel() ? panel()->findChild<QTabWidget *>() : nullptr) {
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
    }
    return titles;
}

// Needs an existing panel, which init() provides. Type 4 is the own disk's page and 5 the
// company's; the result is null if no view shows the wanted type.
OruWebView *TestHostWindow::viewOf(int type) const
{
    for (OruWebView *view : panel()->findChildren<OruWebView *>()) {
        if (pageType(view) == type)
            return view;
    }
    return nullptr;
}

void TestHostWindow::runInPage(int type, const QString &script) const
{
    OruWebView *view = viewOf(type);
    QVERIFY(view);
    // The script waits for the page's webBridgeReady promise, because the objects it calls depend
    // on the bridge. runJavaScript() returns before the script has run, so callers must poll for
    // its effect.
    view->page()->runJavaScript(
        QStringLiteral("webBridgeReady.then(function () { %1; });").arg(script));
}

QList<QJsonObject> TestHostWindow::eventsOfKind(const QString &kind) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &event : m_events) {
        if (event.value(QLatin1String("event")).toString() == kind)
            found.append(event);
    }
    return found;
}

// Narrows the "signal" events to one signal name, keeping their order. The arguments stay in the
// "args" array of each event.
QList<QJsonObject> TestHostWindow::signalsNamed(const QString &name) const
{
    QList<QJsonObject> found;
    for (const QJsonObject &event : eventsOfKind(QStringLiteral("signal"))) {
        if (event.value(QLatin1String("name")).toString() == name)
            found.append(event);
    }
    return found;
}

// Reads the text through the view's model, so lines scrolled out of sight are included.
QStringList TestHostWindow::listLines() const
{
    QStringList lines;
    const QListView *list = control<QListView>("receivedList");
    if (!list || !list->model())
        return lines;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        lines.append(list->model()->index(row, 0).data().toString());
    return lines;
}

// One address per line; a file that does not exist yet means that no browser has been started and
// gives an empty list.
QStringList TestHostWindow::openedByBrowser() const
{
    QFile file(m_dir.filePath(QStringLiteral("opened.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestHostWindow::storedPolicyDecidesWhetherARequestHidesThePanel_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<bool>("hides");

    // The null string stands for "no value stored", which must act like AlwaysClose. No Alt key is
    // pressed in any row, so HoldAltToClose stays and HoldAltToStay closes.
    QTest::newRow("nothing stored") << QString() << true;
    QTest::newRow("AlwaysClose") << QStringLiteral("AlwaysClose") << true;
    QTest::newRow("AlwaysStay") << QStringLiteral("AlwaysStay") << false;
    QTest::newRow("HoldAltToClose, no Alt") << QStringLiteral("HoldAltToClose") << false;
    QTest::newRow("HoldAltToStay, no Alt") << QStringLiteral("HoldAltToStay") << true;
}

void TestHostWindow::storedPolicyDecidesWhetherARequestHidesThePanel()
{
    QFETCH(QString, policy);
    QFETCH(bool, hides);

    QComboBox *policies = control<QComboBox>("policyBox");
    QVERIFY(policies);
    // The entry for "nothing stored" is the first one, so it is taken by position; the others are
    // found by their data.
    const int index = policy.isEmpty() ? 0 : policies->findData(policy);
    QVERIFY(index >= 0);
    // Through another entry first, so that the wanted one is a change.
    policies->setCurrentIndex(index == 0 ? 1 : 0);
    // A combo box signals only a real change of index. For index 0 the steps are 1, then 0; for
    // index 2 they are 0, then 2; so the wanted entry is stored even if it was already selected.
    policies->setCurrentIndex(index);
    const QVariant stored = OruSettings::instance()->getSetting(QLatin1String(kPolicyKey));
    QCOMPARE(stored.toString(), policy);
    // A missing key and a stored empty string both read as "". Only isValid() tells them apart,
    // and choosing the first entry must remove the key, not blank it.
    QCOMPARE(stored.isValid(), !policy.isEmpty());

    runInPage(4,
              QStringLiteral("myCloudDiskWindow.getPdfFile('pdf-1', 'Notes.pdf', 'notes/n.pdf')"));
    QTRY_COMPARE_WITH_TIMEOUT(signalsNamed(QStringLiteral("pdfShowRequested")).size(), 1,
                              kLoadTimeoutMs);
    // Neither check waits, so the hide must already be logged and carried out when the pdf request
    // is seen. A policy that hides the panel too late fails here.
    QCOMPARE(signalsNamed(QStringLiteral("hideCloudDisk")).size(), hides ? 1 : 0);
    QCOMPARE(panel()->isVisible(), !hides);
}

void TestHostWindow::dropThenOpenBuildsAFreshPanel()
{
    const QString company = QStringLiteral("Company CloudDisk");
    const QString mine = QStringLiteral("My CloudDisk");
    // A QPointer turns null when the widget is deleted. Comparing addresses would not do, since a
    // new panel could be given the old one's address.
    QPointer<QWidget> first = panel();
    QCOMPARE(tabTitles(), (QStringList{company, mine}));

    // A teacher without a school sees only the own disk, once the panel is rebuilt.
    QComboBox *roles = control<QComboBox>("roleBox");
    roles->setCurrentIndex(roles->findData(1));
    QCOMPARE(int(Model::getInstance()->getLocalRole()->role()), 1);
    // Opening while a panel exists must show that same panel with its old tabs; the new role
    // counts only once a panel is built.
    click("openButton");
    QCOMPARE(panel(), first.data());
    QCOMPARE(tabTitles(), (QStringList{company, mine}));

    click("dropButton");
    QTRY_VERIFY(first.isNull());
    QVERIFY(!panel());
    click("openButton");
    QVERIFY(panel());
    QVERIFY(panel()->isVisible());
    QCOMPARE(tabTitles(), QStringList{mine});
    const QList<QJsonObject> panels = eventsOfKind(QStringLiteral("panel"));
    // One event for each of the two clicks on openButton in this test: the first for the old
    // panel, the second for the fresh one.
    QCOMPARE(panels.size(), 2);
    QCOMPARE(panels.last().value(QLatin1String("tabs")).toArray(), QJsonArray{mine});
    // The fresh panel's page asked for its address and loads.
    QTRY_VERIFY_WITH_TIMEOUT(m_panelHost->allPagesLoaded(), kLoadTimeoutMs);

    // Puts back the first role and drops the one-tab panel, so that the next init() builds one
    // with both disks.
    roles->setCurrentIndex(roles->findData(0));
    click("dropButton");
    QTRY_VERIFY(!panel());
}

void TestHostWindow::languageAppliesAtTheNextOpen()
{
    QComboBox *languages = control<QComboBox>("languageBox");
    languages->setCurrentIndex(languages->findData(QStringLiteral("zh_CN")));
    // The host's own window follows as soon as the language change arrives.
    QTRY_COMPARE(control<QPushButton>("openButton")->text(), QStringLiteral("打开云盘"));
    QCOMPARE(OruSettings::instance()->getUiLocaleLang().language(), QLocale::Chinese);

    click("dropButton");
    QTRY_VERIFY(!panel());
    click("openButton");
    QVERIFY(panel());
    QCOMPARE(tabTitles(), (QStringList{QStringLiteral("机构云盘"), QStringLiteral("我的云盘")}));
    QTabBar *bar = panel()->findChild<QTabWidget *>()->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        QCOMPARE(bar->tabRect(i).width(), 80);

    // Changing the language back is not enough, because an existing panel keeps its titles. It is
    // dropped as well, so that the next test finds the English tab names it compares with.
    languages->setCurrentIndex(languages->findData(QStringLiteral("en")));
    QTRY_COMPARE(control<QPushButton>("openButton")->text(), QStringLiteral("Open cloud disk"));
    click("dropButton");
    QTRY_VERIFY(!panel());
}

void TestHostWindow::switchButtonsBringADiskToTheFront()
{
    QTabWidget *tabs = panel()->findChild<QTabWidget *>();
    // Whichever tab is in front at first, the second click has to move the selection, because the
    // first has just brought the other disk forward.
    click("switchMyButton");
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("My CloudDisk"));
    click("switchCompanyButton");
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Company CloudDisk"));
}

void TestHostWindow::engineButtonsReachThePages()
{
    OruWebView *mine = viewOf(4);
    OruWebView *company = viewOf(5);
    QVERIFY(mine && company);
    QTRY_COMPARE(mine->title(), QStringLiteral("page-4"));
    QTRY_COMPARE(company->title(), QStringLiteral("page-5"));

    // A lost connection leaves every page counted as not loaded ...
    click("breakdownButton");
    QVERIFY(!mine->isLoadedFinished());
    QVERIFY(!company->isLoadedFinished());
    // ... and its return loads each of them again.
    click("reconnectedButton");
    // The first argument of a "pageUrl" event is the page type. A set is compared, so order and
    // repeats do not matter, but the check does not wait: both pages must have asked for their
    // address within the click.
    QSet<int> reloaded;
    for (const QJsonObject &event : eventsOfKind(QStringLiteral("pageUrl")))
        reloaded.insert(event.value(QLatin1String("args")).toArray().at(0).toInt());
    QCOMPARE(reloaded, (QSet<int>{4, 5}));
    QTRY_VERIFY_WITH_TIMEOUT(m_panelHost->allPagesLoaded(), kLoadTimeoutMs);

    // A refresh of a loaded page runs the page's own refresh(), on that page only.
    click("refreshMyButton");
    QTRY_COMPARE(mine->title(), QStringLiteral("refreshed-4"));
    // Checked before the company page gets its own refresh; afterwards an unwanted refresh from
    // the first click could no longer be told apart.
    QCOMPARE(company->title(), QStringLiteral("page-5"));
    click("refreshCompanyButton");
    QTRY_COMPARE(company->title(), QStringLiteral("refreshed-5"));
}

void TestHostWindow::listShowsWhatTheHostReceived()
{
    // The window and its list live for the whole run and init() clears only m_events, so lines
    // from earlier tests are skipped by their number.
    const int before = listLines().size();
    const QString data = QStringLiteral("data:image/png;base64,") + QString(5000, QLatin1Char('A'));
    runInPage(4, QStringLiteral("myCloudDiskWindow.openImgViewer('%1')").arg(data));
    QTRY_COMPARE_WITH_TIMEOUT(signalsNamed(QStringLiteral("imageShowRequested")).size(), 1,
                              kLoadTimeoutMs);
    // The log has the whole text; the list a short line.
    QCOMPARE(signalsNamed(QStringLiteral("imageShowRequested"))
                 .first()
                 .value(QLatin1String("args"))
                 .toArray(),
             QJsonArray{data});
    // The list fills later than the log, so the line is polled for even though the event has
    // already arrived.
    QTRY_COMPARE(listLines().mid(before).filter(QStringLiteral("imageShowRequested(")).size(), 1);
    const QString shown =
        listLines().mid(before).filter(QStringLiteral("imageShowRequested(")).first();
    QVERIFY2(shown.size() < 200, qPrintable(shown));
    // The prefix has 22 characters and the filler 5000, so the short line must name the length
    // 5022 in place of the data.
    QVERIFY2(shown.contains(QString::number(data.size())), qPrintable(shown));
}

// The list adds events in batches; none may be lost or reordered on the way.
void TestHostWindow::burstOfRequestsReachesTheListCompleteAndInOrder()
{
    const int burst = 600;
    QComboBox *policies = control<QComboBox>("policyBox");
    // The policy box keeps its choice from earlier tests, so the burst sets the one it needs:
    // under a closing policy the first request would hide the panel.
    policies->setCurrentIndex(policies->findData(QStringLiteral("AlwaysStay")));
    runInPage(4,
              QStringLiteral("for (var i = 0; i < %1; ++i) "
                             "myCloudDiskWindow.getPdfFile('burst-' + i, 'Book.pdf', 'b.pdf')")
                  .arg(burst));
    QTRY_COMPARE_WITH_TIMEOUT(signalsNamed(QStringLiteral("pdfShowRequested")).size(), burst,
                              kLoadTimeoutMs);
    QStringList expected;
    for (int i = 0; i < burst; ++i)
        expected.append(QStringLiteral("pdfShowRequested(\"burst-%1\"").arg(i));
    const auto shownBurst = [this] {
        QStringList found;
        for (const QString &line : listLines()) {
            // From a line holding pdfShowRequested("burst-7", ... this keeps
            // pdfShowRequested("burst-7", cut before the first comma. Searching for the burst
            // prefix also passes over pdf requests from earlier tests.
            const int at = line.indexOf(QLatin1String("pdfShowRequested(\"burst-"));
            if (at >= 0)
                found.append(line.mid(at, line.indexOf(QLatin1Char(','), at) - at));
        }
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shownBurst().size(), burst, kLoadTimeoutMs);
    // The wait above covers only the number of lines; comparing the full lists also shows a
    // swapped line, or a lost one made up for by a duplicate.
    QCOMPARE(shownBurst(), expected);
    // The view follows the newest line.
    const QListView *list = control<QListView>("receivedList");
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    QTRY_VERIFY(list->viewport()->rect().intersects(list->visualRect(last)));
}

// A scripted run ends once the list has painted what it was given: queued
// lines are not painted, lines added but not painted yet neither.
void TestHostWindow::listTellsWhenItHasPaintedEveryLine()
{
    QTRY_VERIFY(m_window->listPainted());
    m_window->addSummary(QStringLiteral("first of two"));
    m_window->addSummary(QStringLiteral("second of two"));
    QVERIFY(!m_window->listPainted());
    m_window->showQueuedEvents();
    // Added at once, without the batch's wait, but not painted yet.
    QCOMPARE(listLines().filter(QStringLiteral("of two")).size(), 2);
    QVERIFY(!m_window->listPainted());
    QTRY_VERIFY(m_window->listPainted());
}

void TestHostWindow::linksGoToTheDesktopOnlyInANormalRun_data()
{
    QTest::addColumn<bool>("scripted");
    QTest::newRow("scripted run") << true;
    QTest::newRow("normal run") << false;
}

void TestHostWindow::linksGoToTheDesktopOnlyInANormalRun()
{
    QFETCH(bool, scripted);
    // Removes what an earlier row wrote, so that only links opened in this row are counted.
    QFile::remove(m_dir.filePath(QStringLiteral("opened.txt")));
    const QString link =
        QStringLiteral("https://help.example.org/cloud-disk?from=%1").arg(scripted ? 1 : 2);
    {
        // Both rows must log the link; the second argument decides whether it also goes to the
        // desktop. The object lasts only for this block, so each row handles links with its own
        // setting.
        DesktopLinks links(&m_log, !scripted);
        // The page asks for the link in the desktop's browser.
        runInPage(4, QStringLiteral("myCloudDiskWindow.openBrowser('%1')").arg(link));
        QTRY_COMPARE_WITH_TIMEOUT(eventsOfKind(QStringLiteral("openUrl")).size(), 1,
                                  kLoadTimeoutMs);
        QCOMPARE(
            eventsOfKind(QStringLiteral("openUrl")).first().value(QLatin1String("url")).toString(),
            link);
    }
    if (scripted) {
        // Give a wrongly started browser the time to write.
        QTest::qWait(300);
        QCOMPARE(openedByBrowser(), QStringList());
    } else {
        QTRY_COMPARE(openedByBrowser(), QStringList{link});
    }
}

void TestHostWindow::eventLogKeepsLongTextsWhole()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("events.jsonl"));
    const QString big(3 * 1024 * 1024, QLatin1Char('x'));
    {
        EventLog log;
        QString error;
        QVERIFY2(log.open(fileName, &error), qPrintable(error));
        log.record({{QStringLiteral("event"), QStringLiteral("signal")},
                    {QStringLiteral("name"), QStringLiteral("imageShowRequested")},
                    {QStringLiteral("args"), QJsonArray{big}}});
        log.recordQuit(QStringLiteral("title"));
        log.record({{QStringLiteral("event"), QStringLiteral("late")}});
    }
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last newline
    QVERIFY(lines.at(0).startsWith("{\"event\":\"signal\","));
    QCOMPARE(QJsonDocument::fromJson(lines.at(0))
                 .object()
                 .value(QLatin1String("args"))
                 .toArray()
                 .at(0)
                 .toString(),
             big);
    QCOMPARE(EventDocs::timeless(lines.at(1)),
             QByteArray("{\"event\":\"quit\",\"reason\":\"title\",\"ms\":0}"));
    QVERIFY(lines.at(2).isEmpty());
}

// The host connects the SDK's table of signatures to the slots of the SDK's
// receiver, which ManagerSignals derives from and overrides: they are the
// manager's thirteen signals, in the manager's order, and the host declares
// no slot of its own that a connection by signature could find first.
void TestHostWindow::managerSignalsAreTheManagersOwn()
{
    QStringList managerSignals;
    QStringList hostSlots;
    const QMetaObject *meta = m_manager->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            managerSignals << QString::fromLatin1(meta->method(i).methodSignature());
    }
    const QMetaObject &host = ManagerSignals::staticMetaObject;
    QCOMPARE(host.superClass(), &CloudDiskSignalReceiver::staticMetaObject);
    for (int i = host.methodOffset(); i < host.methodCount(); ++i)
        QVERIFY2(host.method(i).methodType() != QMetaMethod::Slot,
                 host.method(i).methodSignature());
    const QMetaObject &receiver = CloudDiskSignalReceiver::staticMetaObject;
    for (int i = receiver.methodOffset(); i < receiver.methodCount(); ++i) {
        const QMetaMethod method = receiver.method(i);
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public)
            hostSlots << QString::fromLatin1(method.methodSignature());
    }
    QStringList table;
    for (const char *signature : CloudDiskSignals::kSignatures)
        table << QLatin1String(signature);
    QCOMPARE(managerSignals.size(), 13);
    QCOMPARE(table, managerSignals);
    QCOMPARE(hostSlots, managerSignals);
}

// Makes a QApplication before the tests run, which the widgets and web views need.
QTEST_MAIN(TestHostWindow)
#include "tst_hostwindow.moc"
