/*
 * Tests CloudDiskTabWidget from the outside: its window and child widgets, which disk tabs it
 * builds, when it asks for page URLs, what it relays, and what it paints. State comes from
 * process-wide singletons (Model, OruSettings, CoreEngine), which are reset before each test and
 * must be set before the panel is built. Tests find child widgets by type or object name, act on
 * them, and read the result from signal spies, tab indexes, geometry or a grabbed image. Page
 * loads are observed through the core engine's cloudDiskPageUrlRequested signal, so a spy is
 * created or cleared just before the step whose requests matter.
 */
#include "clouddisktabwidget.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidget.h"
#include "coreengine.h"
#include "model.h"
#include "movable.h"
#include "orusettings.h"
#include "oruwebview.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace CloudDiskObjects;

// Makes the list type known to QVariant, which is how the types column of tabSet_data is stored
// and how QFETCH reads it back.
Q_DECLARE_METATYPE(QList<int>)

class TestCloudDiskTabWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the tests, and init before every test function and
    // again before every data row, so no row inherits the role, school or language of the row
    // before it.
    void initTestCase();
    void init();

    void windowAndChildren();
    // A slot whose name ends in _data fills the table for the test of the same name, which then
    // runs once per row; renaming one without the other breaks that link.
    void signalsAndSlots_data();
    void signalsAndSlots();
    void tabStyleSheet();
    void tabSet_data();
    void tabSet();
    void switchCloudDisk_data();
    void switchCloudDisk();
    void emptyCompanyFolderList();
    void refreshCloudDisk();
    void tabChangeAndShowCheckCurrentPage();
    void relaysPageSignals_data();
    void relaysPageSignals();
    void closeButtonAsksToHide();
    void reloadButtonBlocksRepeatedClicks();
    void tabSizeByUiLanguage_data();
    void tabSizeByUiLanguage();
    void buttonPositions_data();
    void buttonPositions();
    void dragOnTabBarMovesPanel();
    void buttonImages_data();
    void buttonImages();
    void paintsBackgroundInsideShadowBand_data();
    void paintsBackgroundInsideShadowBand();
    void styleSheets_data();
    void styleSheets();
    void grabbedPanelColours();

private:
    // The returned pointer is borrowed: m_panel keeps ownership, and the pointer dangles after the
    // next makePanel() or init().
    CloudDiskTabWidget *makePanel();

    // Members are destroyed in reverse order, so the panel goes before the temporary directory
    // that holds the settings file is removed.
    QTemporaryDir m_settingsDir;
    QScopedPointer<CloudDiskTabWidget> m_panel;
};

void TestCloudDiskTabWidget::initTestCase()
{
    // Stop here if the directory could not be created, since the settings path is built from it.
    QVERIFY(m_settingsDir.isValid());
    // The path is set before init() first calls OruSettings::instance(), so the tests write to a
    // throwaway file and not to the settings of the user running them.
    OruSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("settings.ini")));
    // Pages are served from a local test file, so loading them needs no server.
    OruEngine::CoreEngine::instance()->setCloudDiskPageBaseUrl(
        QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/panel-page.html")).toString());
}

void TestCloudDiskTabWidget::init()
{
    // The old panel is deleted before the singletons change, so it cannot react to values meant
    // for the next test.
    m_panel.reset();
    // Student without a school is the default, and it gives both tabs: company at index 0 and the
    // user's own at index 1. Many tests below rely on those positions without setting a role.
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityStudent);
    Model::getInstance()->setSchoolId(0);
    // English gives 135 pixel wide tabs, the width that styleSheets_data and grabbedPanelColours
    // expect; tests that need another language set it before makePanel().
    OruSettings::instance()->setUiLocaleLang(QLocale(QLocale::English, QLocale::UnitedStates));
}

CloudDiskTabWidget *TestCloudDiskTabWidget::makePanel()
{
    // The panel is built without a parent, so m_panel is its sole owner. Role, school and language
    // must be set by now, because the tab list and the style sheets are checked as they stand
    // after construction.
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    return m_panel.data();
}

void TestCloudDiskTabWidget::windowAndChildren()
{
    CloudDiskTabWidget *panel = makePanel();
    // Qt::Tool is made of several bits that it shares with other window types, so the masked value
    // is compared with the whole mask; testing for nonzero would also accept a plain dialog or
    // popup.
    QCOMPARE(panel->windowFlags() & (Qt::FramelessWindowHint | Qt::Tool),
             Qt::FramelessWindowHint | Qt::Tool);
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(panel->isWindow());

    QWidget *content = panel->findChild<QWidget *>(QStringLiteral("clouddiskContentWidget"));
    QVERIFY(content);
    QCOMPARE(content->parentWidget(), panel);
    // These 4 pixels on each side are the band in which the shadow is painted;
    // paintsBackgroundInsideShadowBand reads the same four columns and rows.
    QCOMPARE(panel->layout()->contentsMargins(), QMargins(4, 4, 4, 4));
    QCOMPARE(panel->layout()->indexOf(content), 0);
    QCOMPARE(content->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(content->layout()->indexOf(tabs), 0);

    QPushButton *reload = panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"));
    QPushButton *close = panel->findChild<QPushButton *>(QStringLiteral("closeBtn"));
    // QVERIFY leaves the function on failure, so the lines below can dereference both pointers.
    QVERIFY(reload && close);
    QCOMPARE(reload->parentWidget(), panel);
    QCOMPARE(close->parentWidget(), panel);
    QCOMPARE(reload->text(), QStringLiteral("Reload"));
    QVERIFY(close->text().isEmpty());
    // The fixed sizes go with the positions in buttonPositions_data and with the paddings in the
    // style sheets; changing one means changing the others.
    QCOMPARE(reload->size(), QSize(80, 24));
    QCOMPARE(close->size(), QSize(24, 24));

    Movable *movable = panel->findChild<Movable *>();
    QVERIFY(movable);
    QCOMPARE(movable->moveType(), Movable::MoveBySignal);

    // Nothing is loaded and no tab change has run before the manager asks.
    QCOMPARE(tabs->currentIndex(), 0);
}

// The manager relays these signals by name; the host's core engine and the
// panel's own children reach the slots.
void TestCloudDiskTabWidget::signalsAndSlots_data()
{
    const QMetaMethod::MethodType slot = QMetaMethod::Slot;
    // The relayed signals come from the shared helper list, and only the panel's slots are added
    // here. Each entry gives the normalized signature, the parameter names, the kind of method and
    // its access, so renaming a parameter or moving a slot between public and private needs a
    // change here too.
    QVector<OwnMethod> methods = pageRequestSignals();
    methods << OwnMethod{"reloadClouddisk()", "", slot, QMetaMethod::Public}
            << OwnMethod{"refreshCloudDisk(CLOUD_DISK_TYPE)", "type", slot, QMetaMethod::Public}
            << OwnMethod{"reloadBtnClickSlot()", "", slot, QMetaMethod::Public}
            << OwnMethod{"showMyClouddisk()", "", slot, QMetaMethod::Public}
            << OwnMethod{"onTabCurrentChanged(int)", "index", slot, QMetaMethod::Private}
            << OwnMethod{"onMouseMove(int,int)", "dx,dy", slot, QMetaMethod::Private};
    addOwnMethodRows(methods);
}

void TestCloudDiskTabWidget::signalsAndSlots()
{
    // The static meta-object is enough for this check, so no panel is built.
    checkOwnMethod(CloudDiskTabWidget::staticMetaObject);
}

void TestCloudDiskTabWidget::tabStyleSheet()
{
    // Chinese selects the narrow 80 pixel tabs. It has to be set before makePanel(), as the width
    // is already in the style sheet of the new panel.
    OruSettings::instance()->setUiLocaleLang(QLocale(QLocale::Chinese, QLocale::China));
    const QString styleSheet = makePanel()->findChild<QTabWidget *>()->styleSheet();
    // A percent sign left in the text would mean that a placeholder was never filled in.
    QVERIFY(!styleSheet.contains(QLatin1Char('%')));
    // The size occurs once in each of the three rules for currentIndex 0, 1 and 2; a count of 2
    // would mean that one rule missed the width.
    QCOMPARE(styleSheet.count(QStringLiteral("width: 80px; height: 24px;")), 3);
    QVERIFY(styleSheet.startsWith(QLatin1String(
        "QTabWidget:pane{background-color: #35363D; border: none;border-radius:3px;}"
        "QTabWidget::tab-bar{alignment:left;}"
        "QTabBar[currentIndex='0']:tab{background-color: #35363D; width: 80px; height: 24px; ")));
}

void TestCloudDiskTabWidget::tabSet_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<quint64>("schoolId");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("types");

    const QStringList both{QStringLiteral("Company CloudDisk"), QStringLiteral("My CloudDisk")};
    const QStringList mineOnly{QStringLiteral("My CloudDisk")};
    // The types are listed in tab order: 5 is the company disk at index 0 and 4 is the user's own
    // at index 1, matching the order of the titles.
    const QList<int> bothTypes{5, 4};
    const QList<int> mineType{4};
    const int roles[] = {0, 1, 2, 128, 129, 130};
    for (int role : roles) {
        // Only roles 1 and 129 (128 + 1) lose the company tab, and only when the school id is 0.
        // Role 129 with no school expects one title and {4}; role 129 with school 4711 expects
        // both titles and {5, 4}.
        const bool teacher = role == 1 || role == 129;
        // The cast to quint64 matters: Qt Test requires each value to have exactly the type of its
        // column, and a bare 0 would be an int.
        QTest::addRow("role %d, no school", role)
            << role << quint64(0) << (teacher ? mineOnly : both)
            << (teacher ? mineType : bothTypes);
        QTest::addRow("role %d, school", role) << role << quint64(4711) << both << bothTypes;
    }
}

void TestCloudDiskTabWidget::tabSet()
{
    QFETCH(int, role);
    QFETCH(quint64, schoolId);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, types);

    Model::getInstance()->setLocalRole(static_cast<MessageProcessor::eIdentity>(role));
    Model::getInstance()->setSchoolId(schoolId);
    CloudDiskTabWidget *panel = makePanel();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();

    QStringList shown;
    for (int i = 0; i < tabs->count(); ++i) {
        shown << tabs->tabText(i);
        QVERIFY(qobject_cast<CloudDiskWidget *>(tabs->widget(i)));
    }
    QCOMPARE(shown, titles);

    // The tab list is fixed at construction: a later change of role does not
    // alter which page loads which disk.
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityStudent);
    // The spy starts after construction, so it records only the requests made by
    // loadCloudDiskPages(). For role 1 without a school the panel has one tab; the role is now
    // student, which would give two, yet the expected list is still {4}.
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    panel->loadCloudDiskPages();
    QCOMPARE(requestedTypes(requests), types);
}

void TestCloudDiskTabWidget::switchCloudDisk_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expectedIndex");

    // Each two-tab row starts on the tab it should not end on, so a switch that does nothing
    // fails. Types without a tab of their own, 6 and 0 here, go to index 0.
    QTest::newRow("two tabs, mine") << 0 << 0 << 4 << 1;
    QTest::newRow("two tabs, company") << 0 << 1 << 5 << 0;
    QTest::newRow("two tabs, library has no tab") << 0 << 1 << 6 << 0;
    QTest::newRow("two tabs, unknown type") << 0 << 1 << 0 << 0;
    // Role 1 with the school id 0 set by init() builds a single tab, so index 0 is the user's own
    // disk and a request for the company disk ends there as well.
    QTest::newRow("one tab, company falls back") << 1 << 0 << 5 << 0;
    QTest::newRow("one tab, mine") << 1 << 0 << 4 << 0;
}

void TestCloudDiskTabWidget::switchCloudDisk()
{
    QFETCH(int, role);
    QFETCH(int, startIndex);
    QFETCH(int, type);
    QFETCH(int, expectedIndex);

    Model::getInstance()->setLocalRole(static_cast<MessageProcessor::eIdentity>(role));
    CloudDiskTabWidget *panel = makePanel();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    tabs->setCurrentIndex(startIndex);
    // QTabWidget ignores an index that is out of range, so this confirms that the row really
    // starts where it says.
    QCOMPARE(tabs->currentIndex(), startIndex);

    panel->switchCloudDisk(static_cast<CLOUD_DISK_TYPE>(type));
    QCOMPARE(tabs->currentIndex(), expectedIndex);
}

void TestCloudDiskTabWidget::emptyCompanyFolderList()
{
    CloudDiskTabWidget *panel = makePanel();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    // With the default role, tab 0 is the company disk; the cast also proves that the page is of
    // the expected type before it is used.
    auto *company = qobject_cast<CloudDiskWidget *>(tabs->widget(0));
    QVERIFY(company);
    QCOMPARE(tabs->currentIndex(), 0);

    // The page's report sends the user to their own disk at once.
    company->folderListIsEmpty();
    QCOMPARE(tabs->currentIndex(), 1);

    // From now on the empty school disk is not brought forward.
    panel->switchCloudDisk(COMPANY_CLOUD_DISK);
    QCOMPARE(tabs->currentIndex(), 1);
    // Asking for the library still selects index 0, so the empty report blocks requests for the
    // company disk but does not disable its tab.
    panel->switchCloudDisk(LIBRARY_CLOUD_DISK);
    QCOMPARE(tabs->currentIndex(), 0);
    // Asked for while its tab is already in front, the empty company disk stays there: the request
    // is ignored, not redirected to the user's own disk.
    panel->switchCloudDisk(COMPANY_CLOUD_DISK);
    QCOMPARE(tabs->currentIndex(), 0);
    panel->switchCloudDisk(MY_CLOUD_DISK);
    QCOMPARE(tabs->currentIndex(), 1);
}

void TestCloudDiskTabWidget::refreshCloudDisk()
{
    CloudDiskTabWidget *panel = makePanel();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    panel->loadCloudDiskPages();
    // Created after the first load, so the two initial requests are not counted.
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);

    // A page that has not finished loading reloads on a refresh; only the named disk does.
    OruEngine::CoreEngine::instance()->raiseRefreshCloudDisk(MY_CLOUD_DISK);
    QCOMPARE(requestedTypes(requests), QList<int>{4});
    // A refresh reloads the user's own disk in the background and leaves the company tab in front.
    QCOMPARE(tabs->currentIndex(), 0);

    requests.clear();
    // Unlike switchCloudDisk(), which falls back to index 0, a refresh for a disk without a tab
    // does nothing at all.
    OruEngine::CoreEngine::instance()->raiseRefreshCloudDisk(LIBRARY_CLOUD_DISK);
    QCOMPARE(requests.count(), 0);
    QCOMPARE(tabs->currentIndex(), 0);
}

void TestCloudDiskTabWidget::tabChangeAndShowCheckCurrentPage()
{
    CloudDiskTabWidget *panel = makePanel();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    panel->loadCloudDiskPages();
    for (int i = 0; i < tabs->count(); ++i) {
        OruWebView *view = tabs->widget(i)->findChild<OruWebView *>();
        // Both pages have to finish first, otherwise the reset below would hit loads that are
        // still under way. The macro runs the event loop while it waits, up to 20 seconds per
        // page.
        QTRY_VERIFY_WITH_TIMEOUT(view->isLoadedFinished(), 20000);
    }
    // As after a breakdown of the host's connection.
    for (int i = 0; i < tabs->count(); ++i)
        qobject_cast<CloudDiskWidget *>(tabs->widget(i))->resetClouddisk();
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);

    // The page that comes into view is not loaded: it is loaded again.
    tabs->setCurrentIndex(1);
    QCOMPARE(requestedTypes(requests), QList<int>{4});
    // The style sheet selects its rules by this property, as in QTabBar[currentIndex='1'], so it
    // has to follow the current tab. It is compared as text, the form the selector uses.
    QCOMPARE(tabs->tabBar()->property("currentIndex").toString(), QStringLiteral("1"));

    // The load that tab change started is still under way when the panel is
    // shown: it is left to finish, so each page is asked for once.
    requests.clear();
    // Going back to tab 0 asks for the company page, which was reset too. Showing the panel checks
    // the current page again but must not add a second 5 to the list.
    tabs->setCurrentIndex(0);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(requestedTypes(requests), (QList<int>{5}));
    // Both pages have been requested again by now, so switching back and forth adds nothing and
    // the list stays {5}.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    QCOMPARE(requestedTypes(requests), (QList<int>{5}));
    QCOMPARE(tabs->tabBar()->property("currentIndex").toString(), QStringLiteral("0"));
}

void TestCloudDiskTabWidget::relaysPageSignals_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QVariantList>("args");

    // The values differ within a row, so swapping two arguments of the same type while relaying
    // would show; the quotes in the name check that such text arrives unaltered.
    const QString id = QStringLiteral("file-17");
    const QString name = QStringLiteral("Lesson \"one\".pptx");
    QTest::newRow("ppt") << QByteArray("pptShowRequested(QString,QString,QSize,int)")
                         << QVariantList{id, name, QSize(640, 360), 12};
    QTest::newRow("h5ppt") << QByteArray("h5PptShowRequested(QString,QString,QSize,int)")
                           << QVariantList{id, name, QSize(210, 118), 1};
    QTest::newRow("pptv8") << QByteArray("pptV8ShowRequested(QString,QString,QSize,int)")
                           << QVariantList{id, name, QSize(320, 240), 3};
    QTest::newRow("video") << QByteArray("videoShowRequested(QString,QString,QString,QSize)")
                           << QVariantList{id, QStringLiteral("v.mp4"),
                                           QStringLiteral("http://h/v.mp4"), QSize(1280, 720)};
    QTest::newRow("audio") << QByteArray("audioShowRequested(QString,QString,QString,QString)")
                           << QVariantList{id, QStringLiteral("a.mp3"),
                                           QStringLiteral("http://h/a.mp3"),
                                           QStringLiteral("Song")};
    QTest::newRow("pdf") << QByteArray("pdfShowRequested(QString,QString,QString)")
                         << QVariantList{id, QStringLiteral("p.pdf"),
                                         QStringLiteral("http://h/p.pdf")};
    QTest::newRow("text") << QByteArray("textShowRequested(QString,QString,QString)")
                          << QVariantList{id, QStringLiteral("t.txt"),
                                          QStringLiteral("http://h/t")};
    QTest::newRow("thirdParty")
        << QByteArray("thirdPartyShowRequested(QString,QString,QString,QString,QString)")
        << QVariantList{id, QStringLiteral("x.app"), QStringLiteral("http://app"),
                        QStringLiteral("http://h/x"), QStringLiteral("800*600")};
    QTest::newRow("edurl") << QByteArray("edurlShowRequested(QString,QString,QString)")
                           << QVariantList{id, QStringLiteral("link"), QStringLiteral("{\"a\":1}")};
    QTest::newRow("edbPath") << QByteArray("edbPathChanged(QString,QString)")
                             << QVariantList{QStringLiteral("dest-3"), QStringLiteral("board.edb")};
    QTest::newRow("edt") << QByteArray("edtShowRequested(QString)")
                         << QVariantList{QStringLiteral("http://h/e.edt")};
    QTest::newRow("image") << QByteArray("imageShowRequested(QString)")
                           << QVariantList{QStringLiteral("[{\"url\":\"i.png\"}]")};
    QTest::newRow("hide") << QByteArray("hideCloudDisk()") << QVariantList{};
}

void TestCloudDiskTabWidget::relaysPageSignals()
{
    QFETCH(QByteArray, signature);
    QFETCH(QVariantList, args);

    CloudDiskTabWidget *panel = makePanel();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    QCOMPARE(tabs->count(), 2);
    // QSignalSpy takes the text that SIGNAL() would produce, which is the signature with a code
    // digit in front; for the last row that is "2hideCloudDisk()". Building it by hand lets the
    // table name the signal.
    const QByteArray spySignal = QByteArray::number(QSIGNAL_CODE) + signature;
    QSignalSpy relayed(panel, spySignal.constData());
    // An invalid spy means the panel has no signal with this signature; without the check, the
    // failure would only show as a count of 0.
    QVERIFY(relayed.isValid());

    // Every page is tried in turn, because each has its own connections to the panel. Clearing the
    // spy first makes a count of 1 mean that this page was relayed exactly once.
    for (int i = 0; i < tabs->count(); ++i) {
        relayed.clear();
        QVERIFY(emitSignal(tabs->widget(i), signature, args));
        QCOMPARE(relayed.count(), 1);
        QCOMPARE(relayed.at(0), args);
    }
}

void TestCloudDiskTabWidget::closeButtonAsksToHide()
{
    CloudDiskTabWidget *panel = makePanel();
    panel->resize(600, 400);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QSignalSpy hide(panel, &CloudDiskTabWidget::hideCloudDisk);

    QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("closeBtn")), Qt::LeftButton);
    QCOMPARE(hide.count(), 1);
    // The click only emits the request. The panel must not hide itself, as that is left to whoever
    // receives the signal.
    QVERIFY(panel->isVisible());
}

void TestCloudDiskTabWidget::reloadButtonBlocksRepeatedClicks()
{
    CloudDiskTabWidget *panel = makePanel();
    QTabWidget *tabs = panel->findChild<QTabWidget *>();
    panel->resize(600, 400);
    panel->loadCloudDiskPages();
    tabs->setCurrentIndex(1);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QPushButton *reload = panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"));

    // Started after the load, the tab change and the showing of the panel, so only requests caused
    // by clicks are recorded.
    QSignalSpy requests(OruEngine::CoreEngine::instance(),
                        &OruEngine::CoreEngine::cloudDiskPageUrlRequested);
    // The first click requests the page and disables the button; the second then lands on a
    // disabled button and is dropped, which leaves one entry in the list.
    QTest::mouseClick(reload, Qt::LeftButton);
    QTest::mouseClick(reload, Qt::LeftButton);
    // Only the current page, and only once.
    QCOMPARE(requestedTypes(requests), QList<int>{4});
    QVERIFY(!reload->isEnabled());

    // The button comes back without further input. The click after it shows that it works again
    // and is not merely drawn as enabled.
    QTRY_VERIFY_WITH_TIMEOUT(reload->isEnabled(), 5000);
    requests.clear();
    QTest::mouseClick(reload, Qt::LeftButton);
    QCOMPARE(requestedTypes(requests), QList<int>{4});
}

void TestCloudDiskTabWidget::tabSizeByUiLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("width");

    // Two Chinese locales with different countries expect the same 80 pixels, so the width must
    // follow the language and not the country.
    QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << 80;
    QTest::newRow("Chinese, Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << 80;
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << 135;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << 135;
}

void TestCloudDiskTabWidget::tabSizeByUiLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(int, width);

    OruSettings::instance()->setUiLocaleLang(locale);
    CloudDiskTabWidget *panel = makePanel();
    panel->resize(600, 400);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    // The tab rectangles are read after the window is exposed, when layout and style sheet have
    // taken effect.
    QTabBar *bar = panel->findChild<QTabWidget *>()->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        QCOMPARE(bar->tabRect(i).size(), QSize(width, 24));
}

void TestCloudDiskTabWidget::buttonPositions_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("reloadPos");
    QTest::addColumn<QPoint>("closePos");

    // Both buttons keep their distance from the right edge. At 600 wide, Close spans 567 to 591,
    // leaving 9 pixels, and Reload spans 479 to 559, leaving 8 before Close; at 900 both positions
    // grow by 300. The y of 4 is the top margin.
    QTest::newRow("600 wide") << QSize(600, 400) << QPoint(479, 4) << QPoint(567, 4);
    QTest::newRow("900 wide") << QSize(900, 500) << QPoint(779, 4) << QPoint(867, 4);
}

void TestCloudDiskTabWidget::buttonPositions()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, reloadPos);
    QFETCH(QPoint, closePos);

    CloudDiskTabWidget *panel = makePanel();
    panel->resize(size);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"))->pos(), reloadPos);
    QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("closeBtn"))->pos(), closePos);
}

void TestCloudDiskTabWidget::dragOnTabBarMovesPanel()
{
    CloudDiskTabWidget *panel = makePanel();
    panel->resize(600, 400);
    panel->move(200, 150);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // Read back after the window is shown, since a window manager may place it elsewhere than at
    // 200, 150.
    const QPoint start = panel->pos();
    QTabBar *bar = panel->findChild<QTabWidget *>()->tabBar();

    // QTest's widget mouse move warps the cursor without the button held, so
    // the move of the drag is sent as the event the window system would give.
    const QPoint grip = bar->tabRect(0).center();
    const QPoint to = grip + QPoint(30, 20);
    // Tab 0 is already current, so the press starts a drag without changing tabs.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
    // For a move, the button that caused the event is none, while the set of held buttons contains
    // the left one; that set tells a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QCOMPARE(panel->pos(), start + QPoint(30, 20));
    // The tab bar moved with the panel, so the cursor is over the grip again.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grip);

    // The same move with no button held must leave the panel where it is, so the release has to
    // have ended the drag.
    QMouseEvent hover(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &hover);
    QCOMPARE(panel->pos(), start + QPoint(30, 20));
}

void TestCloudDiskTabWidget::buttonImages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");

    // The image sizes follow from the 24 pixel Close button and its padding: 24 - 2 * 6 = 12
    // normally and 24 - 2 * 7 = 10 on hover, so each image fits its box without scaling.
    QTest::newRow("close") << ":/clouddisk/images/close.png" << QSize(12, 12) << QColor("#A7A7AA");
    QTest::newRow("close-hover") << ":/clouddisk/images/close-hover.png" << QSize(10, 10)
                                 << QColor("#1CBA77");
    QTest::newRow("reload") << ":/clouddisk/images/reload.png" << QSize(12, 12)
                            << QColor("#CCCCCC");
    QTest::newRow("reload-hover") << ":/clouddisk/images/reload-hover.png" << QSize(12, 12)
                                  << QColor("#31BA77");
}

void TestCloudDiskTabWidget::buttonImages()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);

    const QPixmap pixmap(path);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), size);
    QVERIFY(pixmap.hasAlphaChannel());

    // Opaque pixels carry the mark's colour; the rest of the square is see-through.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Partly transparent pixels, such as smoothed edges, are counted in neither group and their
    // colour is not checked.
    int opaque = 0;
    int clear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                QCOMPARE(pixel.rgb(), colour.rgb());
                ++opaque;
            } else if (pixel.alpha() == 0) {
                ++clear;
            }
        }
    }
    QVERIFY(opaque > 0);
    // More than a third must be fully transparent: at least 49 of the 144 pixels of a 12 by 12
    // image, or 34 of the 100 of a 10 by 10 one. An image with a filled background fails here.
    QVERIFY(clear > image.width() * image.height() / 3);
}

void TestCloudDiskTabWidget::paintsBackgroundInsideShadowBand_data()
{
    QTest::addColumn<bool>("withShadow");
    QTest::newRow("host shadow") << true;
    QTest::newRow("no shadow image") << false;
}

void TestCloudDiskTabWidget::paintsBackgroundInsideShadowBand()
{
    QFETCH(bool, withShadow);

    const QString shadowPath = QStringLiteral(":/SharingWidget/images/SharingWidget/shadow.png");
    // Loaded before the resource may be taken away, because the image is kept in memory and its
    // size is needed in both rows.
    const QImage shadow = QImage(shadowPath).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!shadow.isNull());
    // Unregistering the resource makes the shadow path resolve to nothing, so the panel has to
    // paint without it. This must happen before makePanel().
    if (!withShadow)
        Q_CLEANUP_RESOURCE(oruwidgets);
    // A failed check returns early, so the resource is registered again by a scope guard;
    // otherwise the tests that follow would run without the shadow.
    auto restore = qScopeGuard([withShadow] {
        if (!withShadow)
            Q_INIT_RESOURCE(oruwidgets);
    });
    // Confirms that the setup took effect, so the row without a shadow cannot pass with the image
    // still present.
    QCOMPARE(QPixmap(shadowPath).isNull(), !withShadow);

    CloudDiskTabWidget *panel = makePanel();
    panel->resize(600, 400);
    // Only the panel's own painting is left when its content is out of the way.
    panel->findChild<QWidget *>(QStringLiteral("clouddiskContentWidget"))->hide();
    panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"))->hide();
    panel->findChild<QPushButton *>(QStringLiteral("closeBtn"))->hide();
    const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // grab() scales with the device pixel ratio; at a ratio of 2 the image would be 1200 by 800
    // and the fixed coordinates below would miss their targets.
    QCOMPARE(image.size(), QSize(600, 400));

    // The band: the shadow's border, stretched along the sides, or nothing.
    const int midRow = shadow.height() / 2;
    // Each step checks one pixel in from all four sides: i = 0 reads columns 0 and 599 and rows 0
    // and 399, i = 3 reads 3, 596 and 396. All four are compared with the left border of the
    // shadow, so the image has to be symmetrical.
    for (int i = 0; i < 4; ++i) {
        const int expected = withShadow ? qAlpha(shadow.pixel(i, midRow)) : 0;
        QCOMPARE(qAlpha(image.pixel(i, 200)), expected);
        QCOMPARE(qAlpha(image.pixel(599 - i, 200)), expected);
        QCOMPARE(qAlpha(image.pixel(300, i)), expected);
        QCOMPARE(qAlpha(image.pixel(300, 399 - i)), expected);
    }
    // Equality alone would also hold for a fully transparent shadow, so the innermost band pixel
    // must be visible.
    if (withShadow)
        QVERIFY(qAlpha(image.pixel(3, 200)) > 0);

    // Inside: the dark fill, rounded at the corners.
    const QRgb fill = QColor(QStringLiteral("#393b42")).rgba();
    // 4 and 595 are the first and last columns inside the band, 4 and 395 the first and last rows.
    // The point 7, 7 lies just inside the rounded corner and must already have the full fill.
    for (const QPoint &p : {QPoint(300, 200), QPoint(4, 200), QPoint(595, 200), QPoint(300, 4),
                            QPoint(300, 395), QPoint(7, 7)}) {
        QCOMPARE(image.pixel(p), fill);
    }
    // The outermost corner pixels of the filled area must be less than half opaque, which a square
    // fill would fail; the limit leaves room for smoothing.
    for (const QPoint &p : {QPoint(4, 4), QPoint(595, 4), QPoint(4, 395), QPoint(595, 395)})
        QVERIFY(qAlpha(image.pixel(p)) < 128);
}

// Every style sheet of the panel, whole: a changed colour, image or size in
// any rule, the hover states included, fails here.
void TestCloudDiskTabWidget::styleSheets_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("styleSheet");

    // The tab widget is looked up by type, so this row carries no object name. The 135 pixel width
    // comes from the English locale set in init(); tabStyleSheet covers the 80 pixel variant.
    QTest::newRow("tabs")
        << QString()
        << QStringLiteral(
               "QTabWidget:pane{background-color: #35363D; border: none;border-radius:3px;}"
               "QTabWidget::tab-bar{alignment:left;}"
               "QTabBar[currentIndex='0']:tab{background-color: #35363D; width: 135px; "
               "height: 24px; color: #cccccc; font-size: 12px; border-top-left-radius: 3px;"
               "border-top-right-radius: 0px;}"
               "QTabBar[currentIndex='1']:tab{background-color: #35363D; width: 135px; "
               "height: 24px; color: #cccccc; font-size: 12px; border-top-left-radius: 3px;"
               "border-top-right-radius: 0px;}"
               "QTabBar[currentIndex='2']:tab{background-color: #35363D; width: 135px; "
               "height: 24px; color: #cccccc; font-size: 12px; border-top-left-radius: 3px;"
               "border-top-right-radius: 0px;}"
               "QTabBar[currentIndex='0']:tab:selected{background-color: #3E414A; "
               "color: #30ba78; border-top-left-radius: 3px; border-top-right-radius: 0px;}"
               "QTabBar[currentIndex='1']:tab:selected{background-color: #3E414A; "
               "color: #30ba78; border-radius: 0px;}"
               "QTabBar[currentIndex='2']:tab:selected{background-color: #3E414A; "
               "color: #30ba78; border-radius: 0px;}");
    QTest::newRow("content")
        << QStringLiteral("clouddiskContentWidget")
        << QStringLiteral(
               "QWidget#clouddiskContentWidget{background-color: #35363D;border-radius: 3px;}");
    QTest::newRow("reload")
        << QStringLiteral("reloadBtn")
        << QStringLiteral(
               "QPushButton#reloadBtn {font-size:12px;border:none;color:#ccc;padding-left: 20px;"
               "background: url(:/clouddisk/images/reload.png) no-repeat left center;}"
               "QPushButton#reloadBtn:hover {color: #00bb75;"
               "background: url(:/clouddisk/images/reload-hover.png) no-repeat left center;}");
    QTest::newRow("close") << QStringLiteral("closeBtn")
                           << QStringLiteral("QPushButton#closeBtn {border: none;padding: 6px;"
                                             "image: url(:/clouddisk/images/close.png);}"
                                             "QPushButton#closeBtn:hover {padding: 7px;"
                                             "image: url(:/clouddisk/images/close-hover.png);}");
}

void TestCloudDiskTabWidget::styleSheets()
{
    QFETCH(QString, objectName);
    QFETCH(QString, styleSheet);

    CloudDiskTabWidget *panel = makePanel();
    // The panel itself has no style sheet; each styled child has its own.
    QCOMPARE(panel->styleSheet(), QString());
    QWidget *styled = objectName.isEmpty() ? panel->findChild<QTabWidget *>()
                                           : panel->findChild<QWidget *>(objectName);
    QVERIFY(styled);
    // Rule by rule, so that a failure names the rule that differs.
    QCOMPARE(styled->styleSheet().split(QLatin1Char('}')), styleSheet.split(QLatin1Char('}')));
}

namespace {

// The panel-coordinate rectangle of a tab.
QRect tabRectInPanel(QWidget *panel, int index)
{
    // tabRect() is relative to the tab bar, so its corner is mapped up to the panel to match the
    // coordinates of a grabbed image. The panel must be an ancestor of the bar, and both must be
    // laid out already.
    QTabBar *bar = panel->findChild<QTabWidget *>()->tabBar();
    const QRect rect = bar->tabRect(index);
    return QRect(bar->mapTo(panel, rect.topLeft()), rect.size());
}

// Counts exact matches, alpha included, so blended edge pixels of smoothed text are left out.
// QRect::bottom() and right() are the last row and column inside the rectangle, hence the <= in
// the loops: 24 rows starting at 4 end at 27. The rectangle must lie within the image.
int pixelsOfColour(const QImage &image, const QRect &rect, const QColor &colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixel(x, y) == colour.rgba())
                ++count;
        }
    }
    return count;
}

} // namespace

// What a person sees: the colours of the tabs, their titles and the content
// behind the tab bar, read from the rendered panel.
void TestCloudDiskTabWidget::grabbedPanelColours()
{
    CloudDiskTabWidget *panel = makePanel();
    panel->resize(700, 400);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->findChild<QTabWidget *>()->count(), 2);
    const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // As in the shadow test, this ensures that one image pixel is one panel pixel before any
    // coordinates are used.
    QCOMPARE(image.size(), QSize(700, 400));

    const QRect selected = tabRectInPanel(panel, 0);
    const QRect other = tabRectInPanel(panel, 1);
    QCOMPARE(selected.size(), QSize(135, 24));
    const QColor selectedText(QStringLiteral("#30ba78"));
    const QColor otherText(QStringLiteral("#cccccc"));

    // Tab backgrounds, above the titles and away from the rounded corner.
    QCOMPARE(QColor(image.pixel(selected.topLeft() + QPoint(selected.width() / 2, 2))),
             QColor(QStringLiteral("#3E414A")));
    QCOMPARE(QColor(image.pixel(other.topLeft() + QPoint(other.width() / 2, 2))),
             QColor(QStringLiteral("#35363D")));
    // Titles: the selected one in green, the other in grey.
    QVERIFY(pixelsOfColour(image, selected, selectedText) > 0);
    QCOMPARE(pixelsOfColour(image, selected, otherText), 0);
    QVERIFY(pixelsOfColour(image, other, otherText) > 0);
    QCOMPARE(pixelsOfColour(image, other, selectedText), 0);

    // Right of the tabs, left of the Reload button: the content's background.
    const QPoint gap(other.right() + 20, other.center().y());
    QVERIFY(gap.x() < panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"))->x());
    QCOMPARE(QColor(image.pixel(gap)), QColor(QStringLiteral("#35363D")));

    // The shadow band around it all.
    const QImage shadow = QImage(QStringLiteral(":/SharingWidget/images/SharingWidget/shadow.png"))
                              .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!shadow.isNull());
    // Row 200 is half the panel's height, so it is compared with the middle row of the shadow
    // image, away from its corners.
    QCOMPARE(qAlpha(image.pixel(1, 200)), qAlpha(shadow.pixel(1, shadow.height() / 2)));
    QVERIFY(qAlpha(image.pixel(3, 200)) > 0);
}

// Supplies main(), which creates the application object first and the test object after it, so the
// last panel is destroyed while the application still exists. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCloudDiskTabWidget)
#include "tst_clouddisktabwidget.moc"
