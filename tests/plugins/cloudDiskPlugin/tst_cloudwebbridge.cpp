/*
 * Tests the object through which a web page's script talks to the cloud disk widget, from both
 * ends: by direct C++ calls and by script run in a loaded page. Each case gets a new widget
 * against a local test page, and the bridge is looked up in that widget's object tree. A call is
 * judged by what it leaves behind: the widget's signals, the "@@@@@" lines in the log, or
 * variables that the page's script has set. Cases that use the page must run loadBridgePage()
 * first, and must poll for results, since page and host answer each other asynchronously. Direct
 * calls are checked at once.
 */
#include "clouddiskpagetest.h"
#include "clouddiskwidget.h"
#include "cloudwebbridge.h"
#include "coreengine.h"
#include "model.h"
#include "oruwebview.h"
#include "testdesktop.h"
#include "testlog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <limits>

namespace {

// The entry line a request slot writes for these arguments.
QString entryLine(const QVariantList &arguments)
{
    QString line;
    {
        // The inner block ends the stream's life before the text is trimmed below, so that nothing
        // can still write to it by then.
        QDebug stream(&line);
        stream << "@@@@@";
        for (const QVariant &argument : arguments) {
            // QDebug quotes a QString but writes numbers and booleans bare, so the variant's own
            // type has to pick the overload: {"h5", 300, false} becomes @@@@@ "h5" 300 false. A
            // number turned into text first would gain quotes and no longer match the log.
            if (argument.userType() == QMetaType::Bool)
                stream << argument.toBool();
            else if (argument.userType() == QMetaType::Int)
                stream << argument.toInt();
            else
                stream << argument.toString();
        }
    }
    // QDebug puts a space after the last item too. One character is enough to drop, and blanks
    // inside a text stay untouched, because a text argument ends in its closing quote.
    if (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

// Lets the role table hold plain ints although the setter takes the enum. The cast checks nothing,
// so numbers such as 130 pass through as they are.
MessageProcessor::eIdentity asIdentity(int value)
{
    return static_cast<MessageProcessor::eIdentity>(value);
}

} // namespace

using namespace CloudDiskPageTest;

// Qt Test calls init() and cleanup() around each row of each test, so a change to the widget in
// one row cannot reach the next. A slot ending in _data fills the table for the test of the same
// name.
class TestCloudWebBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void metaObjectTable_data();
    void metaObjectTable();
    void metaCast();

    void lessonInfo_data();
    void lessonInfo();
    void lessonInfoIsReadAfresh();

    void forwardsSynchronously();
    void bridgeWithoutPageWidgetDoesNothing();

    void pageTalksToBridgeWhenReady();
    void pageReceivesAlerts();
    void pageReachesRequestSlots_data();
    void pageReachesRequestSlots();
    void pageSlideDataErrorComesBackAsAlert();
    void pageReachesSaveInfoAndBrowser();

    void textsOverTheBoundAreRefused_data();
    void textsOverTheBoundAreRefused();
    void pageCallOverTheBoundIsRefused();

private:
    void loadBridgePage();
    // Searched for on each call, because the widget and its children are replaced for every case
    // and a stored pointer would dangle. The result is null when the widget has no such child;
    // metaCast() checks for that.
    CloudWebBridge *bridge() const { return m_widget->findChild<CloudWebBridge *>(); }
    QVariant pageValue(const QString &expression) const
    {
        return evaluate(m_widget->findChild<OruWebView *>()->page(), expression);
    }

    QScopedPointer<CloudDiskWidget> m_widget;
    QScopedPointer<QSignalSpy> m_showMyDisk;
    // Unlike the two members above, this one lives for the whole run, from initTestCase() to
    // cleanupTestCase(). It therefore has to be cleared for each case, and again wherever earlier
    // lines must not count.
    QScopedPointer<TestLog::LogLines> m_entryLines;
};

void TestCloudWebBridge::initTestCase()
{
    // A type must be known to Qt's meta-type system before its values can be stored by a signal
    // spy or carried by a queued connection.
    qRegisterMetaType<CLOUD_DISK_TYPE>();
    m_entryLines.reset(new TestLog::LogLines(QStringLiteral("@@@@@")));
}

void TestCloudWebBridge::cleanupTestCase()
{
    m_entryLines.reset();
}

void TestCloudWebBridge::init()
{
    // The host is set up before the widget is built, and the log is cleared last, so that nothing
    // written during the set-up counts for the case.
    resetHost(localPage("bridge-script.html"));
    m_widget.reset(new CloudDiskWidget(nullptr));
    m_showMyDisk.reset(new QSignalSpy(m_widget.data(), &CloudDiskWidget::signalShowMyClouddisk));
    m_entryLines->clear();
}

void TestCloudWebBridge::cleanup()
{
    // The spy goes before the widget it watches, so that nothing the widget emits while it is
    // being destroyed is recorded.
    m_showMyDisk.reset();
    m_widget.reset();
}

// Brings the widget to the state the page tests start from: shown, with a disk chosen, and with
// the test page's title reading "bridged". The title is polled for up to 20 seconds, since loading
// goes on in the event loop.
void TestCloudWebBridge::loadBridgePage()
{
    m_widget->resize(640, 480);
    m_widget->show();
    m_widget->setCloudDiskType(MY_CLOUD_DISK);
    QTRY_COMPARE_WITH_TIMEOUT(pageValue(QStringLiteral("document.title")).toString(),
                              QStringLiteral("bridged"), 20000);
}

void TestCloudWebBridge::metaObjectTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<bool>("isSignal");
    QTest::addColumn<QByteArray>("returnType");

    struct Row
    {
        const char *signature;
        const char *parameters;
    };
    // The position in this table is the method's index within the class. moc numbers signals
    // before slots, each in the order of declaration, so a method added or moved in the class
    // needs the same change here, and in the two index tests below.
    const Row rows[] = {
        {"alertSystem(QString)", "text"},
        {"widgetUpdate()", ""},
        {"getPptId(QString,QString,QString,QString,QString)",
         "pptId,pptName,width,height,totalPage"},
        {"getH5PptId(QString,QString,int,int,int,bool,QString)",
         "pptId,pptName,width,pptHeight,totalPage,byClick,version"},
        {"getVideoFile(QString,QString,QString,QString,QString)",
         "fileId,filename,fileUrl,duration,resolution"},
        {"getAudioFile(QString,QString,QString,QString,QString)",
         "fileId,filename,fileUrl,duration,title"},
        {"getPdfFile(QString,QString,QString)", "fileId,filename,pdfFileUrl"},
        {"getTextFile(QString,QString,QString)", "fileId,filename,textFileUrl"},
        {"getThirdPartyFile(QString,QString,QString,QString,QString)",
         "fileId,filename,appUrl,fileUrl,widgetSize"},
        {"openEdurl(QString,QString,QString)", "fileId,filename,content"},
        {"getUrl(QString,QString)", "fileId,url"},
        {"openImgViewer(QString)", "imageData"},
        {"getEdbUrl(QString,QString)", "fileId,url"},
        {"getEdbInfo(QString)", "json"},
        {"getEdtUrl(QString)", "url"},
        {"getSaveInfo(QString,QString)", "destId,fileName"},
        {"selectEdbSavePath()", ""},
        {"openBrowser(QString)", "url"},
        {"folderListIsEmpty()", ""},
        {"lessonInfo()", ""},
    };
    int index = 0;
    for (const Row &row : rows) {
        // The index decides both remaining columns: rows 0 and 1 are the signals, and row 19,
        // lessonInfo(), is the one that returns a QString. Row 2, getPptId, thus expects a slot
        // returning void.
        QTest::newRow(row.signature)
            << index << QByteArray(row.signature) << QByteArray(row.parameters) << (index < 2)
            << QByteArray(index == 19 ? "QString" : "void");
        ++index;
    }
}

void TestCloudWebBridge::metaObjectTable()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, parameters);
    QFETCH(bool, isSignal);
    QFETCH(QByteArray, returnType);

    const QMetaObject &meta = CloudWebBridge::staticMetaObject;
    // methodCount() includes what the base classes declare and methodOffset() is the number of
    // those, so the difference is the class's own share. It must equal the number of rows above. A
    // default argument on a slot would raise it, as moc adds an entry for each shorter form.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 20);
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    QCOMPARE(method.methodSignature(), signature);
    // moc takes these names from the class declaration, so renaming a parameter there fails this
    // check even if its type stays the same.
    QCOMPARE(method.parameterNames().join(','), parameters);
    QCOMPARE(method.methodType(), isSignal ? QMetaMethod::Signal : QMetaMethod::Slot);
    QCOMPARE(method.access(), QMetaMethod::Public);
    QCOMPARE(QByteArray(method.typeName()), returnType);
}

void TestCloudWebBridge::metaCast()
{
    CloudWebBridge *webBridge = bridge();
    QVERIFY(webBridge);
    QCOMPARE(QByteArray(webBridge->metaObject()->className()), QByteArray("CloudWebBridge"));
    QCOMPARE(QByteArray(CloudWebBridge::staticMetaObject.superClass()->className()),
             QByteArray("OruWebBridge"));
    QCOMPARE(webBridge->qt_metacast("CloudWebBridge"), static_cast<void *>(webBridge));
    // The pointer is cast to the base first and to void after that, because a base part may lie at
    // another address than the whole object. The name lookup has to return the address of that
    // part.
    QCOMPARE(webBridge->qt_metacast("OruWebBridge"),
             static_cast<void *>(static_cast<OruWebBridge *>(webBridge)));
    QCOMPARE(webBridge->qt_metacast("QObject"),
             static_cast<void *>(static_cast<QObject *>(webBridge)));
    QCOMPARE(webBridge->qt_metacast("CloudDiskWidget"), static_cast<void *>(nullptr));
    QCOMPARE(webBridge->qt_metacast(nullptr), static_cast<void *>(nullptr));
    QCOMPARE(qobject_cast<CloudWebBridge *>(static_cast<QObject *>(webBridge)), webBridge);
    // The widget as parent also owns the bridge, which is deleted along with it.
    QCOMPARE(webBridge->parent(), m_widget.data());
}

void TestCloudWebBridge::lessonInfo_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<quint64>("schoolId");
    QTest::addColumn<QString>("expected");

    // The largest 64-bit value shows that the id is written out as whole decimal text. A JSON
    // number read as a double is exact only up to 2 to the power of 53.
    const quint64 largest = std::numeric_limits<quint64>::max();
    const struct
    {
        int role;
        const char *identity;
    } roles[] = {{0, "1"}, {1, "2"}, {2, "1"}, {128, "1"}, {129, "2"}, {130, "1"}};
    for (const auto &entry : roles) {
        QTest::newRow(qPrintable(QStringLiteral("role %1, school 0").arg(entry.role)))
            << entry.role << quint64(0)
            << QStringLiteral("{\"identity\":\"%1\",\"sid\":\"0\"}")
                   .arg(QLatin1String(entry.identity));
        QTest::newRow(qPrintable(QStringLiteral("role %1, largest school").arg(entry.role)))
            << entry.role << largest
            << QStringLiteral("{\"identity\":\"%1\",\"sid\":\"18446744073709551615\"}")
                   .arg(QLatin1String(entry.identity));
    }
}

void TestCloudWebBridge::lessonInfo()
{
    QFETCH(int, role);
    QFETCH(quint64, schoolId);
    QFETCH(QString, expected);
    Model::getInstance()->setLocalRole(asIdentity(role));
    Model::getInstance()->setSchoolId(schoolId);
    QCOMPARE(bridge()->lessonInfo(), expected);
}

void TestCloudWebBridge::lessonInfoIsReadAfresh()
{
    // No role is set before the first question, so the expected identity "1" rests on the state
    // init() left. The same bridge is then asked again after each change to the model, and an
    // answer kept from an earlier call would fail.
    Model::getInstance()->setSchoolId(42);
    QCOMPARE(bridge()->lessonInfo(), QStringLiteral("{\"identity\":\"1\",\"sid\":\"42\"}"));
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityTeacher);
    QCOMPARE(bridge()->lessonInfo(), QStringLiteral("{\"identity\":\"2\",\"sid\":\"42\"}"));
    // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold. Passed
    // through one, it would come back ending in 992.
    Model::getInstance()->setSchoolId(9007199254740993ULL);
    QCOMPARE(bridge()->lessonInfo(),
             QStringLiteral("{\"identity\":\"2\",\"sid\":\"9007199254740993\"}"));
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityAssistant);
    QCOMPARE(bridge()->lessonInfo(),
             QStringLiteral("{\"identity\":\"1\",\"sid\":\"9007199254740993\"}"));
}

void TestCloudWebBridge::forwardsSynchronously()
{
    QSignalSpy saved(m_widget.data(), &CloudDiskWidget::edbPathChanged);
    // The blanks around the number, the quotes and the non-ASCII letter must all arrive unchanged.
    // The checks follow with no event loop run between, so the signal has to be emitted before the
    // call returns.
    const QString folder = QStringLiteral(" 17 ");
    const QString name = QStringLiteral("näme \"x\".edb");
    bridge()->getSaveInfo(folder, name);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), folder);
    QCOMPARE(saved.at(0).at(1).toString(), name);

    bridge()->folderListIsEmpty();
    QCOMPARE(m_showMyDisk->count(), 1);
    QVERIFY(m_widget->isFolderListEmpty());
    // The folder list is already marked empty by the first report, so a second one emits nothing
    // and the count stays at 1.
    bridge()->folderListIsEmpty();
    QCOMPARE(m_showMyDisk->count(), 1);

    // Null texts are logged as empty quoted ones, so the line expected is @@@@@ "" "" 300 200 4
    // false "".
    bridge()->getH5PptId(QString(), QString(), 300, 200, 4, false, QString());
    QCOMPARE(m_entryLines->lines,
             QStringList(entryLine({QString(), QString(), 300, 200, 4, false, QString()})));
}

void TestCloudWebBridge::bridgeWithoutPageWidgetDoesNothing()
{
    // The owner is a plain QObject instead of the widget. It is declared before the bridge so that
    // the bridge is destroyed first; the other way round, the owner would try to delete a child
    // that lives on the stack.
    QObject owner;
    OruWebView *view = m_widget->findChild<OruWebView *>();
    CloudWebBridge loose(view, &owner);
    QSignalSpy saved(m_widget.data(), &CloudDiskWidget::edbPathChanged);
    loose.getSaveInfo(QStringLiteral("1"), QStringLiteral("a"));
    loose.folderListIsEmpty();
    loose.getPdfFile(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"));
    loose.selectEdbSavePath();
    QCOMPARE(saved.count(), 0);
    QCOMPARE(m_showMyDisk->count(), 0);
    QVERIFY(m_entryLines->lines.isEmpty());

    // With neither view nor owner, requests still have to return quietly. lessonInfo() answers
    // even so, because its values come from the model.
    CloudWebBridge orphan(nullptr, nullptr);
    orphan.getSaveInfo(QStringLiteral("1"), QStringLiteral("a"));
    orphan.openBrowser(QStringLiteral("https://example.org/"));
    QCOMPARE(orphan.lessonInfo(), QStringLiteral("{\"identity\":\"1\",\"sid\":\"0\"}"));
    QVERIFY(m_entryLines->lines.isEmpty());
}

void TestCloudWebBridge::pageTalksToBridgeWhenReady()
{
    // The model is filled before the page loads, since the page asks for the lesson by itself once
    // it is ready.
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityTeacherSecondDevice);
    Model::getInstance()->setSchoolId(std::numeric_limits<quint64>::max());
    loadBridgePage();

    QTRY_COMPARE(pageValue(QStringLiteral("lesson")).toString(),
                 QStringLiteral("{\"identity\":\"2\",\"sid\":\"18446744073709551615\"}"));
    // selectEdbSavePath made the widget run widgetUpdate() in the page.
    QTRY_COMPARE(pageValue(QStringLiteral("widgetUpdateCalls")).toInt(), 1);
    QCOMPARE(m_showMyDisk->count(), 1);
    QVERIFY(m_widget->isFolderListEmpty());

    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityStudent);
    Model::getInstance()->setSchoolId(5);
    // The comma makes the expression yield 0 whatever askLesson() returns. The lesson itself
    // reaches the page later, hence the polling for a second answer, the first being the one from
    // the load.
    QCOMPARE(pageValue(QStringLiteral("askLesson(), 0")).toInt(), 0);
    QTRY_COMPARE(pageValue(QStringLiteral("lessonCalls")).toInt(), 2);
    QCOMPARE(pageValue(QStringLiteral("lesson")).toString(),
             QStringLiteral("{\"identity\":\"1\",\"sid\":\"5\"}"));
    // An invalid QVariant means that bridgeError holds no value in the page after all these calls.
    QCOMPARE(pageValue(QStringLiteral("bridgeError")), QVariant());
}

void TestCloudWebBridge::pageReceivesAlerts()
{
    loadBridgePage();
    // The text looks like a script call but must arrive as plain text. Two alerts are sent without
    // a pause, and both have to come in, in their order.
    const QString text = QStringLiteral("alertSystem('ppt data error!')");
    m_widget->emitAlertSystem(text);
    m_widget->emitAlertSystem(QStringLiteral("second \"one\" ü"));
    QTRY_COMPARE(pageValue(QStringLiteral("alerts.length")).toInt(), 2);
    QCOMPARE(pageValue(QStringLiteral("alerts[0]")).toString(), text);
    QCOMPARE(pageValue(QStringLiteral("alerts[1]")).toString(), QStringLiteral("second \"one\" ü"));
}

void TestCloudWebBridge::pageReachesRequestSlots_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariantList>("arguments");

    // This text carries outer blanks, quotes, a comma and a non-ASCII letter, any of which could
    // break on the way through script and JSON. The rows put it in different positions.
    const QString odd = QStringLiteral(" quoted \"x\", ü ");
    QTest::newRow("getPptId") << "getPptId" << QVariantList{"p1", odd, "800", "600", "12"};
    QTest::newRow("getH5PptId") << "getH5PptId" << QVariantList{"h5", odd, 800, 600, 3, true, "i8"};
    QTest::newRow("getH5PptId, no click, no version")
        << "getH5PptId" << QVariantList{"h5", "deck", 300, 200, 4, false, ""};
    QTest::newRow("getVideoFile") << "getVideoFile"
                                  << QVariantList{"v1", odd, "v.mp4", "61", "640x360"};
    QTest::newRow("getAudioFile") << "getAudioFile" << QVariantList{"a1", "song", "a.mp3", "", odd};
    QTest::newRow("getPdfFile") << "getPdfFile" << QVariantList{"d1", odd, "d.pdf"};
    QTest::newRow("getTextFile") << "getTextFile" << QVariantList{"t1", "notes", odd};
    QTest::newRow("getThirdPartyFile")
        << "getThirdPartyFile" << QVariantList{"3p", odd, "app://x", "f.bin", "100x200,300x400"};
    QTest::newRow("openEdurl") << "openEdurl" << QVariantList{"e1", "link", odd};
    QTest::newRow("getUrl") << "getUrl" << QVariantList{"i1", "img/a.png"};
    QTest::newRow("openImgViewer") << "openImgViewer" << QVariantList{odd};
    QTest::newRow("getEdbUrl") << "getEdbUrl" << QVariantList{"b1", "b.edb"};
    QTest::newRow("getEdbInfo") << "getEdbInfo"
                                << QVariantList{"{\"fileId\":\"b2\",\"fileUrl\":\"b.edb\"}"};
    QTest::newRow("getEdtUrl") << "getEdtUrl" << QVariantList{"t.edt"};
}

void TestCloudWebBridge::pageReachesRequestSlots()
{
    QFETCH(QString, slot);
    QFETCH(QVariantList, arguments);
    loadBridgePage();
    m_entryLines->clear();

    // A compact JSON array is also a valid script literal, and the spread below turns its elements
    // into separate arguments: getUrl(...["i1","img/a.png"]). Quotes inside texts are escaped by
    // the JSON writer, while numbers and booleans keep their type.
    const QString list = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromVariantList(arguments)).toJson(QJsonDocument::Compact));
    pageValue(QStringLiteral("window.myCloudDiskWindow.%1(...%2), 0").arg(slot, list));
    QTRY_VERIFY(!m_entryLines->lines.isEmpty());
    // One call of the widget's slot, with the page's values as they were.
    QTest::qWait(100);
    QCOMPARE(m_entryLines->lines, QStringList(entryLine(arguments)));
}

void TestCloudWebBridge::pageSlideDataErrorComesBackAsAlert()
{
    loadBridgePage();
    QSignalSpy shown(m_widget.data(), &CloudDiskWidget::pptShowRequested);
    // A width of 0 makes the slide data unusable. The request is still logged on entry, but no
    // show request follows, and the page hears of it through the alert signal.
    pageValue(QStringLiteral("window.myCloudDiskWindow.getPptId('p', 'n', '0', '600', '3'), 0"));
    QTRY_COMPARE(pageValue(QStringLiteral("alerts.length")).toInt(), 1);
    QCOMPARE(pageValue(QStringLiteral("alerts[0]")).toString(),
             QStringLiteral("alertSystem('ppt data error!')"));
    QCOMPARE(m_entryLines->lines, QStringList(entryLine({"p", "n", "0", "600", "3"})));
    QCOMPARE(shown.count(), 0);
}

void TestCloudWebBridge::pageReachesSaveInfoAndBrowser()
{
    // Catches https links handed to the desktop, so that the test can read them and no browser
    // opens.
    TestDesktop::LinkCatcher catcher({QStringLiteral("https")});
    loadBridgePage();
    QSignalSpy saved(m_widget.data(), &CloudDiskWidget::edbPathChanged);

    pageValue(
        QStringLiteral("window.myCloudDiskWindow.openBrowser('https://example.org/a?b=1'), 0"));
    QTRY_COMPARE(catcher.links.count(), 1);
    QCOMPARE(catcher.links.at(0), QUrl(QStringLiteral("https://example.org/a?b=1")));

    pageValue(QStringLiteral("window.myCloudDiskWindow.getSaveInfo('123', 'ü \"x\".edb'), 0"));
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("123"));
    QCOMPARE(saved.at(0).at(1).toString(), QStringLiteral("ü \"x\".edb"));
    QCOMPARE(catcher.links.count(), 1);
}

namespace {
// The bound on one call's texts that the page reference documents.
const int kCallBound = 8700000;

// The sizes named by the refused events among lines.
QList<qint64> refusedSizes(const QStringList &lines)
{
    QList<qint64> sizes;
    for (const QString &line : lines) {
        // The event's JSON starts at the first brace. A line without one fails to parse, gives an
        // empty object and adds nothing to the list.
        const int at = line.indexOf(QLatin1Char('{'));
        const QJsonObject event = QJsonDocument::fromJson(line.mid(at).toUtf8()).object();
        if (event.contains(QLatin1String("size")))
            sizes << qint64(event.value(QLatin1String("size")).toDouble());
    }
    return sizes;
}
} // namespace

void TestCloudWebBridge::textsOverTheBoundAreRefused_data()
{
    QTest::addColumn<int>("idLength");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("urlLength");
    QTest::addColumn<bool>("refused");

    QTest::newRow("one text just over") << 1 << 1 << kCallBound - 1 << true;
    // The bound applies to the sum of the texts: 4350000 + 4349999 + 2 is 8700001, one too many,
    // although each text alone is far below it.
    QTest::newRow("three texts just over") << kCallBound / 2 << kCallBound / 2 - 1 << 2 << true;
    QTest::newRow("well over") << 1 << 1 << 2 * kCallBound << true;
    // 1 + 1 + 8699998 makes exactly 8700000, so the bound itself is still allowed.
    QTest::newRow("just under") << 1 << 1 << kCallBound - 2 << false;
}

// A call over the bound that reached the bridge all the same goes no
// further than its refusal: no entry line, no request.
void TestCloudWebBridge::textsOverTheBoundAreRefused()
{
    QFETCH(int, idLength);
    QFETCH(int, nameLength);
    QFETCH(int, urlLength);
    QFETCH(bool, refused);

    m_widget->setCloudDiskType(MY_CLOUD_DISK);
    TestLog::LogLines refusals(QStringLiteral("refused {"), {QtWarningMsg},
                               TestLog::LogLines::HoldBack);
    QSignalSpy shown(m_widget.data(), &CloudDiskWidget::pdfShowRequested);
    {
        // The texts can reach 17400002 characters together, so they live only in this block and
        // are freed before the checks.
        const QString id(idLength, QLatin1Char('i'));
        const QString name(nameLength, QLatin1Char('n'));
        const QString url(urlLength, QLatin1Char('u'));
        m_entryLines->clear();
        bridge()->getPdfFile(id, name, url);
    }
    // Just the number of lines is kept. The line of an accepted call repeats its whole text, so
    // the log is emptied before going on.
    const int entries = m_entryLines->lines.size();
    m_entryLines->clear();
    if (!refused) {
        QCOMPARE(entries, 1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(refusals.lines, QStringList());
        return;
    }
    QCOMPARE(entries, 0);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(refusals.lines.size(), 1);
    QCOMPARE(refusedSizes(refusals.lines),
             QList<qint64>{qint64(idLength) + nameLength + urlLength});
    const QJsonObject event =
        QJsonDocument::fromJson(
            refusals.lines.first().mid(refusals.lines.first().indexOf(QLatin1Char('{'))).toUtf8())
            .object();
    QCOMPARE(event.value(QLatin1String("reason")).toString(),
             QStringLiteral("longer than the bound on one call"));
    QCOMPARE(event.value(QLatin1String("disk")).toInt(), int(MY_CLOUD_DISK));
}

// The page's call over the bound never reaches the host: its refused event
// names its length; the page's next call goes as ever.
void TestCloudWebBridge::pageCallOverTheBoundIsRefused()
{
    loadBridgePage();
    TestLog::LogLines refusals(QStringLiteral("refused {"), {QtWarningMsg},
                               TestLog::LogLines::HoldBack);
    QSignalSpy shown(m_widget.data(), &CloudDiskWidget::pdfShowRequested);
    m_entryLines->clear();
    // The long text is built inside the page, which keeps the script sent there short.
    pageValue(QStringLiteral("window.myCloudDiskWindow.getPdfFile('f', 'n', 'u'.repeat(%1)), 0")
                  .arg(kCallBound + 1));
    // This call is the marker for the one before. Once its show request arrives, the count of 1
    // and the text "after" together show that the long call did not get through.
    pageValue(QStringLiteral("window.myCloudDiskWindow.getPdfFile('f', 'n', 'after'), 0"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 120000);
    QVERIFY(shown.first().at(2).toString().endsWith(QLatin1String("after")));
    QCOMPARE(m_entryLines->lines, QStringList(entryLine({"f", "n", "after"})));
    // The refusal's console line travels apart from the channel.
    QTRY_COMPARE_WITH_TIMEOUT(refusedSizes(refusals.lines).size(), 1, 120000);
    const qint64 size = refusedSizes(refusals.lines).first();
    // The size reported here is that of the whole message, not just of its texts, so it lies a
    // little above the 8700001 letters. A window is checked because the exact extra depends on how
    // the call is wrapped.
    QVERIFY2(size > kCallBound + 1 && size < kCallBound + 200, qPrintable(QString::number(size)));
}

QTEST_MAIN(TestCloudWebBridge)
#include "tst_cloudwebbridge.moc"
