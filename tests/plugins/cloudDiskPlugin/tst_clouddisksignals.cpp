/*
 * Checks the table of signal signatures in CloudDiskSignals against the meta-objects of the
 * manager and of the receiver base class, then connects pairs of objects through connectManager().
 * Matching pairs must deliver each signal once, to its counterpart and with its arguments. Pairs
 * with a gap must be refused as a whole: the missing signatures are reported and logged, and not
 * even the matching ones are connected. The close policy names are converted both ways at the end.
 * Each test builds its own objects, so the order of the tests does not matter.
 */
#include "clouddisksignals.h"
#include "clouddisktesthelpers.h"
#include "clouddiskwidgetmgr.h"
#include "testlog.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

// The SDK's table of the manager's signals against the plugin's meta-object,
// and the checked connection a host makes with it.
namespace {

// Starts at methodOffset(), which leaves out the methods inherited from base classes, and keeps
// the order of the meta-object, so that a comparison with the table checks the order as well.
QStringList ownMethods(const QMetaObject &meta, QMetaMethod::MethodType type)
{
    QStringList found;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == type && method.access() == QMetaMethod::Public)
            found << QString::fromLatin1(method.methodSignature());
    }
    return found;
}

QStringList table()
{
    QStringList signatures;
    for (const char *signature : CloudDiskSignals::kSignatures)
        signatures << QLatin1String(signature);
    return signatures;
}

// A manager as a plugin might get it wrong: one argument type differs and the
// last signal is missing.
class MismatchedManager : public ICloudDiskMgr
{
    Q_OBJECT
public:
    MismatchedManager()
        : ICloudDiskMgr(nullptr)
    { }
    QWidget *createCloudDisk(QWidget *) override { return nullptr; }
    void destroyCloudDisk() override { }
    QWidget *getCloudDisk() override { return nullptr; }
    void switchCloudDisk(CLOUD_DISK_TYPE) override { }

signals:
    void pptShowWindowRequested(QString, QString, QSize, int);
    void h5pptShowWindowRequested(QString, QString, QSize, int);
    void pptV8ShowWindowRequested(QString, QString, QSize, int);
    // The fourth argument is a QString where the table has a QSize, so the signature does not
    // match although the name does.
    void videoShowRequested(QString, QString, QString, QString);
    void audioShowRequested(QString, QString, QString, QString);
    void pdfShowRequested(QString, QString, QString);
    void textShowRequested(QString, QString, QString);
    void thirdPartyShowRequested(QString, QString, QString, QString, QString);
    void edurlShowRequested(QString, QString, QString);
    void edbPathChanged(QString, QString);
    void hideCloudDisk();
    // imageShowRequested(QString) would follow here and is the signal left out.
    void edtShowRequested(QString);
};

// A host's receiver that handles two of the signals.
class PdfReceiver : public CloudDiskSignalReceiver
{
public:
    // The class has no Q_OBJECT and adds no slots to the meta-object. The connection goes to the
    // slot of the base class, and the virtual call ends up in this override.
    void pdfShowRequested(QString fileId, QString filename, QString pdfFileUrl) override
    {
        pdfs << QStringList{fileId, filename, pdfFileUrl};
    }
    void hideCloudDisk() override { ++hides; }

    QList<QStringList> pdfs;
    int hides = 0;
};

// A receiver that has one matching slot and one of the wrong type.
class PartialReceiver : public QObject
{
    Q_OBJECT
public slots:
    void pdfShowRequested(QString, QString, QString) { ++calls; }
    void hideCloudDisk(int) { ++calls; }

public:
    // Counts both slots together, so a delivery to either of them shows up.
    int calls = 0;
};

} // namespace

class TestCloudDiskSignals : public QObject
{
    Q_OBJECT

private slots:
    void tableIsTheManagersSignals();
    void receiverHasASlotPerSignal();
    void everySignalReachesItsMatch_data();
    void everySignalReachesItsMatch();
    void overriddenSlotsReceiveTheArguments();
    void mismatchedManagerConnectsNothing();
    void mismatchedReceiverConnectsNothing();
    void closePolicyNames_data();
    void closePolicyNames();

private:
    // Expects connectManager() to fail with the signatures in expected, in that order, and named
    // in each warning. A failed check returns only from this helper; the calling test runs on and
    // is still recorded as failed.
    void checkRefused(const ICloudDiskMgr *manager, const QObject *receiver,
                      const QStringList &expected, const QString &named);
};

void TestCloudDiskSignals::tableIsTheManagersSignals()
{
    QCOMPARE(CloudDiskSignals::kCount, 13);
    // Everything the manager declares of its own, in order: thirteen signals.
    const QMetaObject &meta = CloudDiskWidgetMgr::staticMetaObject;
    // Counts methods of every kind, so a slot or invokable method added to the manager would fail
    // here even though the list of signals still agreed.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), CloudDiskSignals::kCount);
    QCOMPARE(ownMethods(meta, QMetaMethod::Signal), table());
    // Looking up a method by its text needs the normalized form, in which "const QString &" is
    // written "QString". An entry in any other form would not be found.
    for (const char *signature : CloudDiskSignals::kSignatures)
        QCOMPARE(QMetaObject::normalizedSignature(signature), QByteArray(signature));
}

// Compares order as well as content: the public slots of the receiver must be declared in the
// order of the table.
void TestCloudDiskSignals::receiverHasASlotPerSignal()
{
    QCOMPARE(ownMethods(CloudDiskSignalReceiver::staticMetaObject, QMetaMethod::Slot), table());
}

void TestCloudDiskSignals::everySignalReachesItsMatch_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariantList>("args");
    const QString id = QStringLiteral("id-1");
    const QString name = QStringLiteral("name.x");
    const QString url = QStringLiteral("http://files.test/a");
    // Row i belongs to kSignatures[i], so the rows must follow the order of the table and there
    // must be exactly kCount of them. The types have to fit as well: the empty row stands for a
    // signal without arguments.
    const QVariantList rows[] = {
        {id, name, QSize(640, 360), 12},
        {id, name, QSize(210, 118), 1},
        {id, name, QSize(320, 240), 3},
        {id, name, url, QSize(1280, 720)},
        {id, name, url, QStringLiteral("title")},
        {id, name, url},
        {id, name, url},
        {id, name, QStringLiteral("app://x"), url, QStringLiteral("300*200")},
        {id, name, QStringLiteral("content")},
        {QStringLiteral("dest"), name},
        {},
        {url},
        {QStringLiteral("data:image/png;base64,AA==")},
    };
    // The signature serves as the row name, so a failure tells which signal it concerns.
    for (int i = 0; i < CloudDiskSignals::kCount; ++i)
        QTest::newRow(CloudDiskSignals::kSignatures[i]) << i << rows[i];
}

// Connected to another object with the same thirteen signals, each signal of
// the plugin's manager arrives once, at its match, with its arguments.
void TestCloudDiskSignals::everySignalReachesItsMatch()
{
    QFETCH(int, index);
    QFETCH(QVariantList, args);
    CloudDiskWidgetMgr manager;
    // A second manager has the same signatures as signals instead of slots, so this connects
    // signal to signal and lets QSignalSpy watch the receiving end.
    CloudDiskWidgetMgr relay;
    QVERIFY(CloudDiskSignals::connectManager(&manager, &relay));

    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into
    // the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char *signature : CloudDiskSignals::kSignatures) {
        // Builds at run time what the SIGNAL() macro builds from a literal: the code digit
        // followed by the signature, such as "2hideCloudDisk()".
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signature;
        spies.emplace_back(new QSignalSpy(&relay, code.constData()));
        QVERIFY(spies.back()->isValid());
    }
    QVERIFY(CloudDiskObjects::emitSignal(&manager, CloudDiskSignals::kSignatures[index], args));
    // All the spies are checked, not just the expected one. With index 5, spy 5 must have counted
    // 1 and the others 0, which catches a crossed as well as a doubled connection.
    for (int i = 0; i < CloudDiskSignals::kCount; ++i)
        QCOMPARE(spies[size_t(i)]->count(), i == index ? 1 : 0);
    QCOMPARE(spies[size_t(index)]->at(0), args);
}

void TestCloudDiskSignals::overriddenSlotsReceiveTheArguments()
{
    CloudDiskWidgetMgr manager;
    PdfReceiver receiver;
    QVERIFY(CloudDiskSignals::connectManager(&manager, &receiver));
    emit manager.pdfShowRequested(QStringLiteral("f1"), QStringLiteral("a.pdf"),
                                  QStringLiteral("http://files.test/a.pdf"));
    emit manager.hideCloudDisk();
    // The slots it leaves to the base class take their signals and do nothing.
    emit manager.videoShowRequested(QString(), QString(), QString(), QSize());
    // Comparing the whole list also shows that the slot was called exactly once.
    QCOMPARE(receiver.pdfs,
             (QList<QStringList>{{QStringLiteral("f1"), QStringLiteral("a.pdf"),
                                  QStringLiteral("http://files.test/a.pdf")}}));
    QCOMPARE(receiver.hides, 1);
}

// connectManager refuses the pair: it reports exactly the expected
// signatures, with one warning of the library's category naming each.
void TestCloudDiskSignals::checkRefused(const ICloudDiskMgr *manager, const QObject *receiver,
                                        const QStringList &expected, const QString &named)
{
    // Has to exist before connectManager() is called, so that the warnings of that call are
    // collected.
    TestLog::LogLines warnings(QString(), {QtWarningMsg}, TestLog::LogLines::HoldBack);
    QStringList missing;
    // The connection type is spelled out only to reach the parameter after it, which receives the
    // missing signatures.
    QVERIFY(!CloudDiskSignals::connectManager(manager, receiver, Qt::AutoConnection, &missing));
    QCOMPARE(missing, expected);
    QCOMPARE(warnings.lines.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString &line = warnings.lines.at(i);
        // Warning i has to contain signature i, so the log must follow the order of the reported
        // list, and the text in named tells whether the manager or the receiver lacks it.
        QVERIFY2(line.contains(expected.at(i)) && line.contains(named), qPrintable(line));
        QCOMPARE(warnings.categories.at(i), QStringLiteral("classroom.utils"));
    }
}

void TestCloudDiskSignals::mismatchedManagerConnectsNothing()
{
    MismatchedManager manager;
    PdfReceiver receiver;
    // The wrongly typed signal counts as missing, just like the absent one, and both are listed
    // with the signature from the table.
    checkRefused(&manager, &receiver,
                 {QStringLiteral("videoShowRequested(QString,QString,QString,QSize)"),
                  QStringLiteral("imageShowRequested(QString)")},
                 QStringLiteral("MismatchedManager has no signal"));
    // The signals that do match were not connected either.
    emit manager.pdfShowRequested(QString(), QString(), QString());
    emit manager.hideCloudDisk();
    // Both emitted signals exist on either side with the right types, so silence here shows that
    // one gap is enough to hold back the whole connection.
    QVERIFY(receiver.pdfs.isEmpty());
    QCOMPARE(receiver.hides, 0);
}

void TestCloudDiskSignals::mismatchedReceiverConnectsNothing()
{
    CloudDiskWidgetMgr manager;
    PartialReceiver receiver;
    // Its hideCloudDisk(int) does not count as hideCloudDisk().
    QStringList expected = table();
    // Only the single matching slot is taken off the list. That leaves twelve of the thirteen
    // signatures, hideCloudDisk() among them.
    expected.removeOne(QStringLiteral("pdfShowRequested(QString,QString,QString)"));
    checkRefused(&manager, &receiver, expected, QStringLiteral("PartialReceiver has no slot"));
    emit manager.pdfShowRequested(QString(), QString(), QString());
    // The PDF signal has a matching slot, yet it must not arrive, because the other twelve have
    // none.
    QCOMPARE(receiver.calls, 0);

    // A null manager or receiver is answered with false.
    QVERIFY(!CloudDiskSignals::connectManager(nullptr, &receiver));
    QVERIFY(!CloudDiskSignals::connectManager(&manager, nullptr));
}

void TestCloudDiskSignals::closePolicyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("policy");
    using CloudDiskSignals::ClosePolicy;
    QTest::newRow("AlwaysClose") << "AlwaysClose" << true << int(ClosePolicy::AlwaysClose);
    QTest::newRow("AlwaysStay") << "AlwaysStay" << true << int(ClosePolicy::AlwaysStay);
    QTest::newRow("HoldAltToClose") << "HoldAltToClose" << true << int(ClosePolicy::HoldAltToClose);
    QTest::newRow("HoldAltToStay") << "HoldAltToStay" << true << int(ClosePolicy::HoldAltToStay);
    // Names are matched exactly, with neither case folding nor trimming. For an unknown name the
    // expected value is -1, the one the test puts in beforehand.
    QTest::newRow("other case") << "alwaysclose" << false << -1;
    QTest::newRow("trailing blank") << "AlwaysStay " << false << -1;
    QTest::newRow("empty") << "" << false << -1;
}

void TestCloudDiskSignals::closePolicyNames()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(int, policy);
    // Starts from a value that none of the rows with a known name expects, so an unknown name must
    // leave the output as it was and a known one must overwrite it.
    CloudDiskSignals::ClosePolicy found = CloudDiskSignals::ClosePolicy(-1);
    QCOMPARE(CloudDiskSignals::closePolicyFromName(name, &found), known);
    QCOMPARE(int(found), policy);
    // The way back is tested for known names only, since -1 does not stand for a policy.
    if (known)
        QCOMPARE(CloudDiskSignals::closePolicyName(found), name);
}

QTEST_MAIN(TestCloudDiskSignals)
#include "tst_clouddisksignals.moc"
