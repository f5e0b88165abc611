// What telling the host a request's tab costs: a page's signal relayed to the
// panel's and on to the manager's, up to a receiver that reads the disk, with
// and without the disk's two extra connections. Results only; nothing here
// passes or fails on time.

#include "clouddiskevents.h"
#include "clouddiskwidget.h"
#include "orusettings.h"
#include "pagesignalrelay.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const int kRequests = 1000;

// Stands for the panel and for the manager: a signal that relays the page's.
class Relay : public QObject
{
    Q_OBJECT
signals:
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl);
};

// The host's end: reads the disk as its receiver does.
class Receiver : public QObject
{
    Q_OBJECT
public:
    explicit Receiver(const CloudDiskEvents *events)
        : m_events(events)
    { }
    int calls = 0;
    int diskSum = 0;

public slots:
    void pdfShowRequested(QString, QString, QString)
    {
        ++calls;
        diskSum += m_events->signalDisk();
    }

private:
    const CloudDiskEvents *m_events;
};

} // namespace

class BenchSignalRelay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void relay_data();
    void relay();

private:
    QTemporaryDir m_dir;
};

void BenchSignalRelay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
}

void BenchSignalRelay::relay_data()
{
    QTest::addColumn<bool>("withDisk");
    QTest::newRow("1000 requests, relay only") << false;
    QTest::newRow("1000 requests, with the tab's disk") << true;
}

void BenchSignalRelay::relay()
{
    QFETCH(bool, withDisk);
    CloudDiskEvents events;
    CloudDiskWidget page(nullptr);
    Relay panel;
    Relay manager;
    Receiver receiver(&events);
    relayWithDisk(&page, &CloudDiskWidget::pdfShowRequested, &panel, &Relay::pdfShowRequested,
                  withDisk ? &events : nullptr, [] { return int(COMPANY_CLOUD_DISK); });
    QObject::connect(&panel, &Relay::pdfShowRequested, &manager, &Relay::pdfShowRequested);
    QObject::connect(&manager, &Relay::pdfShowRequested, &receiver, &Receiver::pdfShowRequested);
    const QString id = QStringLiteral("f5");
    const QString name = QStringLiteral("Notes.pdf");
    const QString url = QStringLiteral("files/notes.pdf");
    QBENCHMARK
    {
        for (int i = 0; i < kRequests; ++i)
            emit page.pdfShowRequested(id, name, url);
    }
    QVERIFY(receiver.calls >= kRequests);
    QCOMPARE(receiver.diskSum, withDisk ? receiver.calls * int(COMPANY_CLOUD_DISK) : 0);
}

QTEST_MAIN(BenchSignalRelay)
#include "bench_signalrelay.moc"
