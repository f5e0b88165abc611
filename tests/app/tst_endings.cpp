// How a run of the host ends, and that every end says why on stderr in one
// line: a screenshot of a panel whose server is away (the notice counts as
// finished), a time-out and what it was waiting for, a start without a
// display, page addresses the host does not take, options echoed as typed.
#include "hostprocess.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The runs' own limit; the test waits longer only to see the host end.
const int kHostTimeoutMs = 60000;
const QRgb kNoticeFill = qRgb(0x40, 0x42, 0x4b);

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QStringList stdErr;
    QString log;
};

// environment: changes to the host's environment; an empty value removes
// the variable.
Run runHost(const QStringList &arguments, const QHash<QString, QString> &environment = {})
{
    const HostProcess::Result result = HostProcess::run(arguments, environment, kHostTimeoutMs);
    Run run;
    run.finished = result.finished;
    run.exitCode = result.exitCode;
    // The host's own lines; the web engine may add lines of its own.
    for (const QString &line : result.stdErr.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("classroom-host: ")))
            run.stdErr << line;
    }
    run.log = result.log;
    return run;
}

QString dump(const Run &run)
{
    return QStringLiteral("exit %1\nstderr: %2\nlog: %3")
        .arg(run.exitCode)
        .arg(run.stdErr.join(QLatin1Char('\n')), run.log.right(2000));
}

// A loopback port that no server listens on: the school's server away.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestEndings : public QObject
{
    Q_OBJECT
private slots:
    void endsSayingWhy_data();
    void endsSayingWhy();
    void screenshotOfTheNotice();
};

void TestEndings::endsSayingWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    // NAME=VALUE sets a variable of the host's environment, NAME alone
    // removes it.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");

    const QString away = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    QTest::newRow("time-out waiting for the pages")
        << QStringList{"--page-url", away, "--exit-when-loaded", "--timeout", "4000"}
        << QStringList() << 3
        << "^classroom-host: the time-out of 4000 ms \\(--timeout\\) ran out while waiting "
           "for every page to load \\(2 of 2 not loaded\\)$";
    QTest::newRow("time-out waiting for a title")
        << QStringList{"--exit-on-title", "never", "--timeout", "4000"} << QStringList() << 3
        << "^classroom-host: the time-out of 4000 ms \\(--timeout\\) ran out while waiting "
           "for a page's title to become 'never'$";
    QTest::newRow("every page loaded") << QStringList{"--exit-when-loaded"} << QStringList() << 0
                                       << "^classroom-host: every page has loaded$";
    QTest::newRow("no display") << QStringList{"--exit-when-loaded"}
                                << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"} << 7
                                << "^classroom-host: no display to show the panel on "
                                   "\\(DISPLAY is not set\\); run it under xvfb-run -a, or "
                                   "through scripts/with-display from the source tree$";
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QTest::newRow("offscreen platform, no display")
        << QStringList{"--exit-when-loaded"}
        << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY", "WAYLAND_DISPLAY"} << 7
        << "^classroom-host: no display to show the panel on \\(DISPLAY is not set, which Qt "
           "5's web engine needs even on QT_QPA_PLATFORM=offscreen\\); run it under xvfb-run -a, "
           "or through scripts/with-display from the source tree$";
#else
    // Qt 6's web engine draws there by itself.
    QTest::newRow("offscreen platform, no display")
        << QStringList{"--exit-when-loaded"}
        << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY", "WAYLAND_DISPLAY"} << 0
        << "^classroom-host: every page has loaded$";
#endif
    // With a display, Qt 5's too.
    QTest::newRow("offscreen platform")
        << QStringList{"--exit-when-loaded"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << 0
        << "^classroom-host: every page has loaded$";
    QTest::newRow("a server without its scheme")
        << QStringList{"--page-url", "localhost:8000"} << QStringList() << 2
        << "^classroom-host: option --page-url: 'localhost:8000' is not an http, https, file or "
           "qrc address, nor a file that exists \\(for a server, write http://localhost:8000\\)$";
    QTest::newRow("a name and path without the scheme")
        << QStringList{"--page-url", "www.school.example/disk"} << QStringList() << 2
        << "^classroom-host: option --page-url: 'www.school.example/disk' is not an http, "
           "https, file or qrc address.*write http://www.school.example/disk\\)$";
    QTest::newRow("address of another scheme")
        << QStringList{"--page-url", "data:text/html,<p>hi</p>"} << QStringList() << 2
        << "^classroom-host: option --page-url: 'data:text/html,<p>hi</p>' is not an http, "
           "https, file or qrc address, nor a file that exists$";
    QTest::newRow("one dash") << QStringList{"-v"} << QStringList() << 2
                              << "^classroom-host: option -v: no such option \\(see --help\\)$";
    QTest::newRow("one dash, bad value")
        << QStringList{"-role", "teacher"} << QStringList() << 2
        << "^classroom-host: option -role: 'teacher' is not a number from 0 to 255$";
    QTest::newRow("one dash, no value") << QStringList{"-role"} << QStringList() << 2
                                        << "^classroom-host: option -role: needs a value "
                                           "\\(-role N\\)$";
}

void TestEndings::endsSayingWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, line);

    QHash<QString, QString> changes;
    for (const QString &change : environment)
        changes.insert(change.section(QLatin1Char('='), 0, 0), change.section(QLatin1Char('='), 1));
    const Run run = runHost(arguments, changes);
    QVERIFY2(run.finished, qPrintable(dump(run)));
    QCOMPARE(run.exitCode, exitCode);
    // One line of the host's, and only the one, on stderr (the log goes to
    // its file).
    QCOMPARE(run.stdErr.size(), 1);
    QVERIFY2(QRegularExpression(line).match(run.stdErr.first()).hasMatch(), qPrintable(dump(run)));
}

void TestEndings::screenshotOfTheNotice()
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("away.png"));
    const Run run = runHost({QStringLiteral("--page-url"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()),
                             QStringLiteral("--screenshot"), shot});
    QVERIFY2(run.finished, qPrintable(dump(run)));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(
        run.stdErr,
        QStringList{
            QStringLiteral("classroom-host: the screenshot of the cloud disk panel is saved to ") +
            shot});

    // The panel under the notice: its fill across the page area, the notice's
    // text in its middle.
    const QImage image(shot);
    QVERIFY(!image.isNull());
    const QRect page(image.width() / 8, image.height() / 6, image.width() * 3 / 4,
                     image.height() * 2 / 3);
    int fill = 0;
    int light = 0;
    for (int y = page.top(); y <= page.bottom(); y += 2) {
        for (int x = page.left(); x <= page.right(); x += 2) {
            const QRgb pixel = image.pixel(x, y);
            if ((pixel & 0xffffff) == (kNoticeFill & 0xffffff))
                ++fill;
            else if (qGray(pixel) > 160)
                ++light;
        }
    }
    const int sampled = (page.width() / 2) * (page.height() / 2);
    QVERIFY2(fill > sampled * 8 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(fill).arg(sampled)));
    QVERIFY2(light > 100, qPrintable(QString::number(light)));
}

QTEST_GUILESS_MAIN(TestEndings)
#include "tst_endings.moc"
