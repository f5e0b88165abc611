// The panel goes away while one of its pages shows a themed box: the box
// goes with it, the page's call returns, and the host carries on.
#include "clouddiskpagetest.h"
#include "clouddisktesthelpers.h"
#include "testlog.h"
#include "clouddiskwidget.h"
#include "clouddiskwidgetmgr.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "oruwebview.h"
#include "testlog.h"

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace CloudDiskPageTest;

namespace {
const int kLoadTimeoutMs = 20000;

enum class Drop { DestroyCloudDisk, DeleteParent, DeleteParentLater };
} // namespace
// QTest can only carry a Drop through a data column and QFETCH if it is a declared metatype, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Drop)

class TestPanelGoesWhileBoxOpen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void panelDroppedInsideBox_data();
    void panelDroppedInsideBox();

private:
    QTemporaryDir m_dir;
    CloudDiskWidgetMgr *m_manager = nullptr;
    // Becomes null by itself when a row deletes the parent inside the box, so cleanup() can delete
    // it without checking and the test can tell whether it needs a new one.
    QPointer<QWidget> m_parent;
    int m_shown = 0;
    // Run by the shown handler for each box; the test puts a different action here for its first
    // and its second box.
    std::function<void()> m_onShown;
};

void TestPanelGoesWhileBoxOpen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    // Installed once for all rows: the handler counts every box and leaves the reaction to
    // whatever m_onShown holds at that moment.
    OruMessageBox::setShownHandler([this](QMessageBox::Icon, const QString &, const QString &) {
        ++m_shown;
        if (m_onShown)
            m_onShown();
    });
}

void TestPanelGoesWhileBoxOpen::cleanupTestCase()
{
    OruMessageBox::setShownHandler(nullptr);
    Model::getInstance()->setMasterClassroom(false);
}

void TestPanelGoesWhileBoxOpen::init()
{
    resetHost(localPage("page-plain.html"));
    m_shown = 0;
    m_onShown = nullptr;
    m_manager = new CloudDiskWidgetMgr;
    m_parent = new QWidget;
    m_parent->resize(800, 600);
    m_parent->show();
}

void TestPanelGoesWhileBoxOpen::cleanup()
{
    // The hook refers to locals of the test function that has just returned, so it is dropped
    // before the teardown below can run anything.
    m_onShown = nullptr;
    delete m_parent.data();
    delete m_manager;
    CloudDiskObjects::flushDeferredDeletes();
}

void TestPanelGoesWhileBoxOpen::panelDroppedInsideBox_data()
{
    QTest::addColumn<bool>("master");
    QTest::addColumn<QString>("call");
    QTest::addColumn<Drop>("drop");

    const QString image = QStringLiteral(
        "myCloudDiskWindow.getUrl('img-1', 'https://files.example/a.png')");
    const QString thirdParty = QStringLiteral("myCloudDiskWindow.getThirdPartyFile('app-1', "
                                              "'Tool', 'https://apps.example/', 'f.json', 'big')");
    const struct
    {
        const char *name;
        Drop drop;
    } drops[] = {{"destroyCloudDisk", Drop::DestroyCloudDisk},
                 {"parent deleted", Drop::DeleteParent},
                 {"parent deleted later", Drop::DeleteParentLater}};
    for (const auto &d : drops) {
        // Two boxes times three ways to drop the panel give six rows; the master flag goes with
        // the script call that is meant to bring up that box.
        QTest::addRow("master classroom box, %s", d.name) << true << image << d.drop;
        QTest::addRow("third-party warning, %s", d.name) << false << thirdParty << d.drop;
    }
}

void TestPanelGoesWhileBoxOpen::panelDroppedInsideBox()
{
    QFETCH(bool, master);
    QFETCH(QString, call);
    QFETCH(Drop, drop);

    // The close policy must not hide the panel before the box: the drop is
    // what the test makes happen.
    OruSettings::instance()->setSetting(QStringLiteral("Courseware/ClouddiskPolicy"),
                                        QStringLiteral("AlwaysStay"));
    Model::getInstance()->setMasterClassroom(master);
    QPointer<QWidget> panel = m_manager->createCloudDisk(m_parent);
    QVERIFY(panel);
    CloudDiskWidget *page = panel->findChild<CloudDiskWidget *>();
    QVERIFY(page);
    OruWebView *view = page->findChild<OruWebView *>();
    QVERIFY(view);
    // The script call further down needs this object, so the page is polled until it exists.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view->page(), QStringLiteral("typeof myCloudDiskWindow")),
                              QVariant(QStringLiteral("object")), kLoadTimeoutMs);

    // The box is open: its nested event loop runs the drop.
    QPointer<OruMessageBox> box;
    bool boxOfPage = false;
    // The findings go into variables because a failing QVERIFY in here would only leave the
    // lambda, not the test.
    m_onShown = [&] {
        box = page->findChild<OruMessageBox *>();
        boxOfPage = box && box->isModal() && box->isVisible();
        // Deferred by a zero timer so that the drop runs from the event loop, not while the box is
        // still calling its shown handler.
        QTimer::singleShot(0, [&] {
            switch (drop) {
            case Drop::DestroyCloudDisk:
                m_manager->destroyCloudDisk();
                break;
            case Drop::DeleteParent:
                delete m_parent.data();
                break;
            case Drop::DeleteParentLater:
                m_parent->deleteLater();
                break;
            }
        });
    };
    // Collects over both boxes: two lines are expected after the first and four after the second.
    TestLog::LogLines boxLines(QStringLiteral("ThemeMessageBox"));
    view->page()->runJavaScript(call);

    QTRY_COMPARE_WITH_TIMEOUT(m_shown, 1, kLoadTimeoutMs);
    QVERIFY(boxOfPage);
    QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), kLoadTimeoutMs);
    QTRY_VERIFY(box.isNull());
    QCOMPARE(m_manager->getCloudDisk(), nullptr);
    QCOMPARE(boxLines.lines.size(), 2);

    // The host goes on: a new panel loads and shows a box that closes as usual.
    if (!m_parent) {
        // Only destroyCloudDisk leaves the parent alive; after the other two drops the new panel
        // needs a new one, which cleanup() then deletes.
        m_parent = new QWidget;
        m_parent->show();
    }
    // Replaces the dropping hook before the second box. It captures page by reference, so it sees
    // the new panel's page assigned below, not the deleted one. With the box as the timer's
    // context, the click is cancelled if the box goes first.
    m_onShown = [&] {
        if (OruMessageBox *open = page->findChild<OruMessageBox *>())
            QTimer::singleShot(0, open, [open] { open->button(OruMessageBox::Ok)->click(); });
    };
    panel = m_manager->createCloudDisk(m_parent);
    QVERIFY(panel);
    page = panel->findChild<CloudDiskWidget *>();
    view = page->findChild<OruWebView *>();
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view->page(), QStringLiteral("typeof myCloudDiskWindow")),
                              QVariant(QStringLiteral("object")), kLoadTimeoutMs);
    view->page()->runJavaScript(call);
    // The counter is not reset between the boxes, so the second one makes it 2.
    QTRY_COMPARE_WITH_TIMEOUT(m_shown, 2, kLoadTimeoutMs);
    QTRY_COMPARE(boxLines.lines.size(), 4);
    QTRY_COMPARE(page->findChildren<OruMessageBox *>().size(), 0);
    QVERIFY(panel);
}

QTEST_MAIN(TestPanelGoesWhileBoxOpen)
#include "tst_panelgoeswhileboxopen.moc"
