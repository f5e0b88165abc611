// Whether the panel is asked to hide after a request: the host setting
// "Courseware/ClouddiskPolicy" and the Alt key, with the modifier state coming
// from key events that pass through the window system like real ones.

#include "clouddiskwidget.h"
#include "orusettings.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <QtTest>

Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

const char kPolicyKey[] = "Courseware/ClouddiskPolicy";

// The modifier key to hold for a modifier set, Alt taking precedence.
Qt::Key keyFor(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::AltModifier)
        return Qt::Key_Alt;
    if (modifiers & Qt::ControlModifier)
        return Qt::Key_Control;
    return Qt::Key_Shift;
}

} // namespace

class TestClosePolicy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void keyEventsReachModifierState_data();
    void keyEventsReachModifierState();
    void policy_data();
    void policy();
    void settingReadAtEveryRequest();

private:
    void setPolicy(const QString &policy);
    void hold(Qt::KeyboardModifiers modifiers);
    void release(Qt::KeyboardModifiers modifiers);
    int hidesAfterRequest();

    QTemporaryDir m_dir;
    QWidget *m_keyWindow = nullptr;
    CloudDiskWidget *m_widget = nullptr;
};

void TestClosePolicy::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    QCOMPARE(OruSettings::instance()->filePath(), m_dir.filePath(QStringLiteral("settings.ini")));

    m_keyWindow = new QWidget;
    m_keyWindow->resize(200, 100);
    m_keyWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_keyWindow));
    m_widget = new CloudDiskWidget(nullptr);
}

void TestClosePolicy::cleanupTestCase()
{
    delete m_widget;
    delete m_keyWindow;
}

void TestClosePolicy::cleanup()
{
    // Leave no key held for the next case, whatever the last one did.
    QTest::keyRelease(m_keyWindow->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
}

void TestClosePolicy::setPolicy(const QString &policy)
{
    if (policy.isNull())
        OruSettings::instance()->removeSetting(QLatin1String(kPolicyKey));
    else
        OruSettings::instance()->setSetting(QLatin1String(kPolicyKey), policy);
}

void TestClosePolicy::hold(Qt::KeyboardModifiers modifiers)
{
    if (modifiers != Qt::NoModifier)
        QTest::keyPress(m_keyWindow->windowHandle(), keyFor(modifiers), modifiers);
}

void TestClosePolicy::release(Qt::KeyboardModifiers modifiers)
{
    // A release event carries the modifiers left held, here none.
    if (modifiers != Qt::NoModifier)
        QTest::keyRelease(m_keyWindow->windowHandle(), keyFor(modifiers), Qt::NoModifier);
}

int TestClosePolicy::hidesAfterRequest()
{
    QSignalSpy hides(m_widget, &CloudDiskWidget::hideCloudDisk);
    QSignalSpy requests(m_widget, &CloudDiskWidget::pdfShowRequested);
    m_widget->getPdfFile(QStringLiteral("f1"), QStringLiteral("Notes.pdf"),
                         QStringLiteral("notes.pdf"));
    // -1 fails every comparison: the request itself must have gone out.
    return requests.count() == 1 ? hides.count() : -1;
}

void TestClosePolicy::keyEventsReachModifierState_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Control") << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Alt+Control") << (Qt::AltModifier | Qt::ControlModifier);
}

// The key events this test sends must be what changes the modifier state the
// policy reads, or the policy cases would prove nothing.
void TestClosePolicy::keyEventsReachModifierState()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::KeyboardModifiers(Qt::NoModifier));
    hold(modifiers);
    QCOMPARE(QGuiApplication::keyboardModifiers(), modifiers);
    release(modifiers);
    QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::KeyboardModifiers(Qt::NoModifier));
}

void TestClosePolicy::policy_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("hides");

    struct Row
    {
        const char *name;
        QString policy;
        int hidesWithoutAlt;
        int hidesWithAlt;
    };
    const Row rows[] = {
        {"no value", QString(), 1, 1},
        {"AlwaysClose", QStringLiteral("AlwaysClose"), 1, 1},
        {"AlwaysStay", QStringLiteral("AlwaysStay"), 0, 0},
        {"HoldAltToClose", QStringLiteral("HoldAltToClose"), 0, 1},
        {"HoldAltToStay", QStringLiteral("HoldAltToStay"), 1, 0},
        {"wrong case", QStringLiteral("alwaysclose"), 0, 0},
        {"trailing blank", QStringLiteral("AlwaysClose "), 0, 0},
        {"empty", QLatin1String(""), 0, 0},
    };
    struct Keys
    {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        bool alt;
    };
    const Keys keys[] = {
        {"no key", Qt::NoModifier, false},
        {"Alt", Qt::AltModifier, true},
        {"Shift", Qt::ShiftModifier, false},
        {"Control", Qt::ControlModifier, false},
        {"Alt+Control", Qt::AltModifier | Qt::ControlModifier, true},
    };
    for (const Row &row : rows) {
        for (const Keys &key : keys) {
            QTest::addRow("%s, %s", row.name, key.name)
                << row.policy << key.modifiers
                << (key.alt ? row.hidesWithAlt : row.hidesWithoutAlt);
        }
    }
}

void TestClosePolicy::policy()
{
    QFETCH(QString, policy);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, hides);

    setPolicy(policy);
    hold(modifiers);
    QCOMPARE(QGuiApplication::keyboardModifiers(), modifiers);
    const int hidden = hidesAfterRequest();
    release(modifiers);
    QCOMPARE(hidden, hides);
}

// Nothing is cached: a new value counts from the next request on.
void TestClosePolicy::settingReadAtEveryRequest()
{
    setPolicy(QStringLiteral("AlwaysStay"));
    QCOMPARE(hidesAfterRequest(), 0);
    setPolicy(QStringLiteral("AlwaysClose"));
    QCOMPARE(hidesAfterRequest(), 1);
    setPolicy(QStringLiteral("HoldAltToStay"));
    QCOMPARE(hidesAfterRequest(), 1);
    setPolicy(QString());
    QCOMPARE(hidesAfterRequest(), 1);
}

QTEST_MAIN(TestClosePolicy)
#include "tst_closepolicy.moc"
