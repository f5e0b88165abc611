// The requests of a cloud disk page on their way to the classroom host, end
// to end: each test starts the built host on a page, lets the page talk to
// the plugin, and reads what the host received from its event log (every
// kind of request, the master classroom's refusals, the panel's tabs, the
// built-in page's flows).
#include "hostrun.h"

#include <QImage>
#include <QSet>

// Starts the built host on a scripted page, waits for it to end and compares the records of its
// event log with what the page asked for. Most runs end when the page sets an agreed title, so
// exit code 0 is checked before the records are read. The tests of the built-in page share one run
// through defaultPageRun(), which makes it on first use; the other tests start hosts of their own.
// Records are picked by kind, or by signal name for the kind "signal", and their arguments are
// compared as whole JSON arrays, so order and types count too.
class TestHostRequests : public QObject
{
    Q_OBJECT

private slots:
    void requestsReachTheHost();
    void masterClassroomRefusesImages();
    void panelTabs_data();
    void panelTabs();
    void defaultPageFlows_data();
    void defaultPageFlows();
    void emptyCompanyDiskAndScreenshot();

private:
    const HostRun &defaultPageRun();
    HostRun m_defaultPageRun;
    // Kept apart from the run's result, so that a failed run counts as made too.
    bool m_defaultPageRan = false;
};

const HostRun &TestHostRequests::defaultPageRun()
{
    // Set before the run: if the host fails, each row reports that same run instead of starting
    // the host again and waiting once more.
    if (!m_defaultPageRan) {
        m_defaultPageRan = true;
        // The built-in page clicks each of its samples, then saves a board.
        m_defaultPageRun = runHost({QStringLiteral("--page-url"),
                                    QStringLiteral("qrc:/clouddisk-page/index.html?autoplay=all"),
                                    QStringLiteral("--auto-close-boxes"),
                                    QStringLiteral("--exit-on-title"),
                                    QStringLiteral("autoplay-done")});
    }
    return m_defaultPageRun;
}

void TestHostRequests::requestsReachTheHost()
{
    // The course id is 2^64 - 1, the largest unsigned 64-bit number. A signed integer cannot hold
    // it and a double would round it, so a conversion on the way would show.
    const HostRun run = runHost(
        {QStringLiteral("--page-url"), testPage("requests.html"), QStringLiteral("--prefix"),
         QStringLiteral("http://files.test/"), QStringLiteral("--role"), QStringLiteral("1"),
         QStringLiteral("--school-id"), QStringLiteral("77"), QStringLiteral("--course-id"),
         QStringLiteral("18446744073709551615"), QStringLiteral("--classroom-id"),
         QStringLiteral("34"), QStringLiteral("--auto-close-boxes"),
         QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.finished, qPrintable(run.dump()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    // The message can be evaluated even when the check passes; value(0) gives an empty text for an
    // empty list, where first() must not be called.
    QVERIFY2(run.badLines.isEmpty(), run.badLines.value(0).constData());

    const QList<QJsonObject> plugins = run.ofKind(QStringLiteral("plugin"));
    QCOMPARE(plugins.size(), 1);
    QCOMPARE(plugins.first().value(QLatin1String("name")).toString(),
             QStringLiteral("CloudDiskPlugin"));
    QCOMPARE(plugins.first().value(QLatin1String("version")).toString(), QStringLiteral("1.6.0"));

    const QList<QJsonObject> panels = run.ofKind(QStringLiteral("panel"));
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first().value(QLatin1String("objectName")).toString(),
             QStringLiteral("CloudDiscWidget"));
    // Role 1 shows both tabs here because a school id is given; without one, panelTabs() expects a
    // single tab.
    QCOMPARE(panels.first().value(QLatin1String("tabs")).toArray(),
             (QJsonArray{QStringLiteral("Company CloudDisk"), QStringLiteral("My CloudDisk")}));

    // Both pages asked for their address; the 64-bit course id comes whole.
    QList<QJsonArray> pageUrls;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("pageUrl")))
        pageUrls.append(args(event));
    // Searched for rather than counted, since a page may ask for its address more than once. The
    // last value is "0" as long as no folder is chosen; defaultPageFlows() has a case with a
    // folder's id there.
    QVERIFY(pageUrls.contains((QJsonArray{5, QStringLiteral("18446744073709551615"),
                                          QStringLiteral("34"), QStringLiteral("0")})));
    QVERIFY(pageUrls.contains((QJsonArray{4, QStringLiteral("18446744073709551615"),
                                          QStringLiteral("34"), QStringLiteral("0")})));

    const QList<QJsonObject> decks = run.signalsNamed(QStringLiteral("pptShowWindowRequested"));
    // The count matters as much as the content: a request passed on twice would open the deck
    // twice.
    QCOMPARE(decks.size(), 1);
    QCOMPARE(args(decks.first()),
             (QJsonArray{QStringLiteral("p1"), QStringLiteral("Deck"), size(640, 360), 12}));
    const QList<QJsonObject> videos = run.signalsNamed(QStringLiteral("videoShowRequested"));
    QCOMPARE(videos.size(), 1);
    QCOMPARE(args(videos.first()),
             (QJsonArray{QStringLiteral("v1"), QStringLiteral("Clip"),
                         QStringLiteral("videos/clip.mp4"), size(1920, 1080)}));

    const QList<QJsonObject> images = run.ofKind(QStringLiteral("showImage"));
    QCOMPARE(images.size(), 1);
    QCOMPARE(args(images.first()),
             (QJsonArray{QStringLiteral("http://files.test/pics/board.png")}));

    // The EDB file opens only after the close policy has hidden the panel.
    const QList<QJsonObject> edbs = run.ofKind(QStringLiteral("showEdb"));
    QCOMPARE(edbs.size(), 1);
    // The third value is the file's description, empty here; the "EDB description" row of
    // defaultPageFlows() has one filled in.
    QCOMPARE(args(edbs.first()),
             (QJsonArray{QStringLiteral("e1"), QStringLiteral("http://files.test/boards/b.edb"),
                         QString()}));
    // The size check above guarantees a showEdb record, so this is a valid index and a proper
    // bound for the loop.
    const int edbAt = run.indexOf(QStringLiteral("showEdb"));
    int hideBeforeEdb = -1;
    // Keeps the last hide before the EDB file, or -1 if there was none.
    for (int i = 0; i < edbAt; ++i) {
        if (run.events.at(i).value(QLatin1String("name")).toString() ==
            QLatin1String("hideCloudDisk"))
            hideBeforeEdb = i;
    }
    // The hide must also come after the video request, so that one caused by an earlier request
    // does not pass for it. With -1 the check fails, since the video's record is known to exist.
    QVERIFY2(hideBeforeEdb >
                 run.indexOf(QStringLiteral("signal"), QStringLiteral("videoShowRequested")),
             qPrintable(run.dump()));

    const QList<QJsonObject> boxes = run.ofKind(QStringLiteral("box"));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().value(QLatin1String("icon")).toString(), QStringLiteral("warning"));
    QCOMPARE(boxes.first().value(QLatin1String("text")).toString(),
             QStringLiteral("Unable to open file Tool, parameter error!"));
    QVERIFY(!boxes.first().value(QLatin1String("title")).toString().isEmpty());
    // The request with the bad parameter ends in the warning box alone; nothing of it may go out
    // to the host as well.
    QVERIFY(run.signalsNamed(QStringLiteral("thirdPartyShowRequested")).isEmpty());

    const QList<QJsonObject> links = run.ofKind(QStringLiteral("openUrl"));
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.first().value(QLatin1String("url")).toString(),
             QStringLiteral("https://example.org/help?x=1"));

    QStringList console;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("console")))
        console.append(event.value(QLatin1String("message")).toString());
    QVERIFY2(console.contains(QStringLiteral("page says hi")), qPrintable(run.dump()));
    // Shows that the run's options get as far as the page: the school id 77 arrives as the text
    // "77", and the run with role 1 gives the identity "2".
    QVERIFY2(console.contains(QStringLiteral("lesson {\"identity\":\"2\",\"sid\":\"77\"}")),
             qPrintable(run.dump()));

    // The quit record has to be the very last one, with nothing logged behind it.
    QCOMPARE(run.events.last(),
             (QJsonObject{{QStringLiteral("event"), QStringLiteral("quit")},
                          {QStringLiteral("reason"), QStringLiteral("title")}}));
}

void TestHostRequests::masterClassroomRefusesImages()
{
    // The same page as in requestsReachTheHost(), where it yields one showImage and one showEdb;
    // here both must turn into message boxes.
    const HostRun run = runHost({QStringLiteral("--page-url"), testPage("requests.html"),
                                 QStringLiteral("--master-classroom"),
                                 QStringLiteral("--auto-close-boxes"),
                                 QStringLiteral("--exit-on-title"), QStringLiteral("done")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    QVERIFY(run.ofKind(QStringLiteral("showImage")).isEmpty());
    QVERIFY(run.ofKind(QStringLiteral("showEdb")).isEmpty());
    QStringList texts;
    // Icon and text are joined, so that one lookup checks both: "information" followed by the
    // sentence.
    for (const QJsonObject &box : run.ofKind(QStringLiteral("box")))
        texts.append(box.value(QLatin1String("icon")).toString() + QLatin1Char(' ') +
                     box.value(QLatin1String("text")).toString());
    // Looked up one by one, because the page's other requests may bring boxes of their own.
    QVERIFY2(texts.contains(QStringLiteral(
                 "information Cannot open image file in double teacher master classroom.")),
             qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY(texts.contains(
        QStringLiteral("information Cannot open edb file in double teacher master classroom.")));
    // Requests without the test still go out.
    QCOMPARE(run.signalsNamed(QStringLiteral("pptShowWindowRequested")).size(), 1);
}

void TestHostRequests::panelTabs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("tabs");

    const QString company = QStringLiteral("Company CloudDisk");
    const QString mine = QStringLiteral("My CloudDisk");
    QTest::newRow("student") << QStringList() << QStringList{company, mine};
    QTest::newRow("teacher without school")
        << QStringList{QStringLiteral("--role"), QStringLiteral("1")} << QStringList{mine};
    // 129 is 128 + 1, the teacher's role of the row above with one more bit set. With a school id
    // the company tab must be there as well.
    QTest::newRow("teacher on a second device with school")
        << QStringList{QStringLiteral("--role"), QStringLiteral("129"),
                       QStringLiteral("--school-id"), QStringLiteral("5")}
        << QStringList{company, mine};
    // The titles are what the user reads, so this row also checks that the translation is loaded.
    QTest::newRow("chinese UI") << QStringList{QStringLiteral("--lang"), QStringLiteral("zh_CN")}
                                << QStringList{QStringLiteral("机构云盘"),
                                               QStringLiteral("我的云盘")};
    QTest::newRow("english UI") << QStringList{QStringLiteral("--lang"), QStringLiteral("en")}
                                << QStringList{company, mine};
}

void TestHostRequests::panelTabs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, tabs);
    // The row's options come first and the page and the ending title are the same for each row, so
    // a difference in tabs comes from the options alone.
    const HostRun run = runHost(arguments +
                                QStringList{QStringLiteral("--page-url"), testPage("ready.html"),
                                            QStringLiteral("--exit-on-title"),
                                            QStringLiteral("ready")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));
    const QList<QJsonObject> panels = run.ofKind(QStringLiteral("panel"));
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first().value(QLatin1String("tabs")).toArray(),
             QJsonArray::fromStringList(tabs));
    // Each tab's page asked for its address (showing the panel may ask again).
    QSet<int> types;
    // The first argument is the page's type. A set drops repeated requests: types 5, 4 and 4 count
    // as two, which matches two tabs.
    for (const QJsonObject &event : run.ofKind(QStringLiteral("pageUrl")))
        types.insert(args(event).at(0).toInt());
    QCOMPARE(types.size(), tabs.size());
}

void TestHostRequests::defaultPageFlows_data()
{
    QTest::addColumn<QString>("kind");
    // Empty for records that are a kind of their own, such as showImage; then the kind alone
    // selects them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonArray>("expected");

    const QString signal = QStringLiteral("signal");
    // This deck and the next are 16:9 and the i8 deck is 4:3 (640x480), so one size used for them
    // all would fail a row.
    QTest::newRow("slide deck") << signal << QStringLiteral("pptShowWindowRequested")
                                << QJsonArray{QStringLiteral("ppt-7001"),
                                              QStringLiteral("Waves and vibration"), size(640, 360),
                                              18};
    QTest::newRow("H5 deck") << signal << QStringLiteral("h5pptShowWindowRequested")
                             << QJsonArray{QStringLiteral("h5-7002"),
                                           QStringLiteral("Interactive wave lab"), size(640, 360),
                                           12};
    QTest::newRow("i8 deck") << signal << QStringLiteral("pptV8ShowWindowRequested")
                             << QJsonArray{QStringLiteral("i8-7003"),
                                           QStringLiteral("Pendulum quiz"), size(640, 480), 8};
    QTest::newRow("video")
        << signal << QStringLiteral("videoShowRequested")
        << QJsonArray{QStringLiteral("vid-8001"), QStringLiteral("Tuning fork in slow motion.mp4"),
                      QStringLiteral("https://media.example.org/tuning-fork.mp4"), size(1280, 720)};
    QTest::newRow("audio") << signal << QStringLiteral("audioShowRequested")
                           << QJsonArray{QStringLiteral("aud-8002"),
                                         QStringLiteral("Concert A 440 Hz.mp3"),
                                         QStringLiteral("https://media.example.org/a440.mp3"),
                                         QStringLiteral("Concert A")};
    // The pdf and text rows expect the relative address, files/..., whereas the EDT, image and EDB
    // rows expect the full qrc: one. Keep that difference when adding rows.
    QTest::newRow("pdf") << signal << QStringLiteral("pdfShowRequested")
                         << QJsonArray{QStringLiteral("pdf-7004"),
                                       QStringLiteral("Frequency worksheet.pdf"),
                                       QStringLiteral("files/frequency-worksheet.pdf")};
    QTest::newRow("text") << signal << QStringLiteral("textShowRequested")
                          << QJsonArray{QStringLiteral("txt-7005"),
                                        QStringLiteral("Reading notes.txt"),
                                        QStringLiteral("files/reading-notes.txt")};
    QTest::newRow("third-party application")
        << signal << QStringLiteral("thirdPartyShowRequested")
        << QJsonArray{QStringLiteral("app-8003"), QStringLiteral("Oscilloscope"),
                      QStringLiteral("https://apps.example.org/scope"),
                      QStringLiteral("files/scope-session.json"),
                      QStringLiteral("800x600,1024x768")};
    QTest::newRow("edurl") << signal << QStringLiteral("edurlShowRequested")
                           << QJsonArray{QStringLiteral("edu-8004"),
                                         QStringLiteral("Museum of sound"),
                                         QStringLiteral("https://museum.example.org/sound")};
    QTest::newRow("EDT") << signal << QStringLiteral("edtShowRequested")
                         << QJsonArray{
                                QStringLiteral("qrc:/clouddisk-page/files/geometry-template.edt")};
    // The folder 1101 chosen here returns in the last row, as the final argument of the page's new
    // address request.
    QTest::newRow("save destination")
        << signal << QStringLiteral("edbPathChanged")
        << QJsonArray{QStringLiteral("1101"), QStringLiteral("Board of today.edb")};
    QTest::newRow("image by address")
        << QStringLiteral("showImage") << QString()
        << QJsonArray{QStringLiteral("qrc:/clouddisk-page/files/sine-board.png")};
    // Two rows share the kind showImage, which is why defaultPageFlows() counts equal arguments
    // and not records of a kind.
    QTest::newRow("second image by address")
        << QStringLiteral("showImage") << QString()
        << QJsonArray{QStringLiteral("qrc:/clouddisk-page/files/solar-system.png")};
    QTest::newRow("EDB by address")
        << QStringLiteral("showEdb") << QString()
        << QJsonArray{QStringLiteral("edb-7007"),
                      QStringLiteral("qrc:/clouddisk-page/files/lesson-board.edb"), QString()};
    QTest::newRow("EDB description")
        << QStringLiteral("showEdb") << QString()
        << QJsonArray{QStringLiteral("edb-7008"),
                      QStringLiteral("qrc:/clouddisk-page/files/last-week.edb"),
                      QStringLiteral("Board from last week.edb")};
    // Course and classroom are "0" because this run is given neither; only the chosen folder sets
    // this record apart from the earlier requests for an address.
    QTest::newRow("page reloaded for the chosen folder")
        << QStringLiteral("pageUrl") << QString()
        << QJsonArray{4, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1101")};
}

void TestHostRequests::defaultPageFlows()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QJsonArray, expected);
    // Whichever row comes first pays for the run, so a single row picked on the command line works
    // too.
    const HostRun &run = defaultPageRun();
    QVERIFY2(run.exitCode == 0, qPrintable(run.dump()));

    QList<QJsonArray> received;
    for (const QJsonObject &event : name.isEmpty() ? run.ofKind(kind) : run.signalsNamed(name))
        received.append(args(event));
    // Exactly one equal record: 0 means that the request was lost or changed, 2 that it was sent
    // twice. Other records of the kind are allowed.
    QVERIFY2(received.count(expected) == 1, qPrintable(run.dump()));
}

void TestHostRequests::emptyCompanyDiskAndScreenshot()
{
    // The remaining flows of the built-in page, all in one run: image data,
    // the broken deck's alert, the two kinds of links, the empty company disk.
    const HostRun &run = defaultPageRun();
    const QList<QJsonObject> images = run.signalsNamed(QStringLiteral("imageShowRequested"));
    QCOMPARE(images.size(), 1);
    const QString data = args(images.first()).at(0).toString();
    QVERIFY(data.startsWith(QLatin1String("data:image/png;base64,")));
    // Decodes what follows the first comma. The prefix checked above is 22 characters long, so the
    // comma is at 21 and the data starts at 22.
    const QImage leaf = QImage::fromData(
        QByteArray::fromBase64(data.mid(data.indexOf(QLatin1Char(',')) + 1).toLatin1()), "PNG");
    // Data that cannot be decoded gives a null image of size 0 x 0, so this also catches a picture
    // cut short on its way into the log.
    QCOMPARE(leaf.size(), QSize(64, 64));

    QStringList console;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("console")))
        console.append(event.value(QLatin1String("message")).toString());
    // The built-in page answers the plugin's alert with a console message, and that is the trace
    // to look for.
    QVERIFY2(console.contains(QStringLiteral("alert: ppt data error!")), qPrintable(run.dump()));

    QStringList links;
    for (const QJsonObject &event : run.ofKind(QStringLiteral("openUrl")))
        links.append(event.value(QLatin1String("url")).toString());
    QVERIFY2(links.contains(QStringLiteral("https://help.example.org/classroom/cloud-disk")),
             qPrintable(run.dump()));
    QVERIFY2(links.contains(QStringLiteral("https://www.example.org/classroom/about")),
             qPrintable(run.dump()));

    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("panel.png"));
    // Needs a host of its own: the shared run has no empty company disk, and this one ends with
    // the screenshot instead of a title.
    const HostRun empty = runHost(
        {QStringLiteral("--company-empty"), QStringLiteral("--screenshot"), shot});
    QVERIFY2(empty.exitCode == 0, qPrintable(empty.dump()));
    // The company page reported its empty list: the panel turned to My CloudDisk.
    const QList<QJsonObject> tabs = empty.ofKind(QStringLiteral("tab"));
    // last() must not be called on an empty list, so this check has to stay in front of it.
    QVERIFY2(!tabs.isEmpty(), qPrintable(empty.dump()));
    // Only the final tab counts; the panel may have shown another one before the company page
    // reported.
    QCOMPARE(tabs.last().value(QLatin1String("title")).toString(), QStringLiteral("My CloudDisk"));
    QCOMPARE(empty.events.last().value(QLatin1String("reason")).toString(),
             QStringLiteral("screenshot"));
    // A missing or unreadable file gives a null image, so loading it also proves that the
    // screenshot was written before the host ended.
    QImage image(shot);
    QVERIFY(!image.isNull());
    // Lower bounds only, so that the panel's exact size can change without breaking the test.
    QVERIFY(image.width() >= 400 && image.height() >= 300);
}

QTEST_MAIN(TestHostRequests)
#include "tst_hostrequests.moc"
