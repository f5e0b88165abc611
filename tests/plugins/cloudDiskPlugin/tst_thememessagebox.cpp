// The themed boxes: what they show, what they log and what they return.

#include "orumessagebox.h"
#include "testlog.h"
#include "thememessagebox.h"

#include <QScopedPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// Puts up themed boxes under a real parent widget and checks them from three sides: what a handler
// saw while the box was up, what the call returned and which info lines were logged. A static box
// is gone once its call returns, so the handler set in initTestCase() copies its properties into
// m_shown during the call, and the tests compare that copy afterwards. init() empties m_shown and
// m_info before each test function and data row, so counts start at zero. The declaration below
// lets an icon travel through the data table to QFETCH.
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

typedef ThemeMessageBox<OruMessageBox::DarkTheme> DarkBox;

// How a box looked when it was shown.
struct Shown
{
    int count = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    OruMessageBox::StandardButtons buttons;
    // The starting values of defaultButton, theme and parent differ from what staticBox() expects
    // (NoButton, DarkTheme, m_parent). If the handler finds no box, those comparisons fail instead
    // of passing on untouched defaults.
    OruMessageBox::StandardButton defaultButton = OruMessageBox::Cancel;
    OruMessageBox::Theme theme = OruMessageBox::LightTheme;
    QWidget *parent = nullptr;
};

} // namespace

class TestThemeMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void staticBox_data();
    void staticBox();
    void closedWithoutButton();
    void constructorAppliesThemeAndLogsOnce();

private:
    OruMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &title,
                                          const QString &text);

    QWidget *m_parent = nullptr;
    Shown m_shown;
    QScopedPointer<TestLog::LogLines> m_info;
};

void TestThemeMessageBox::initTestCase()
{
    m_info.reset(new TestLog::LogLines(QString(), {QtInfoMsg}, TestLog::LogLines::HoldBack));
    m_parent = new QWidget;
    // The handler outlives this function and uses m_parent and m_shown through the captured this,
    // so the parent is made first and cleanupTestCase() takes the handler out before deleting it.
    OruMessageBox::setShownHandler(
        [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            ++m_shown.count;
            m_shown.icon = icon;
            m_shown.title = title;
            m_shown.text = text;
            // The box being shown is the modal child of the parent.
            if (auto *box = m_parent->findChild<OruMessageBox *>()) {
                m_shown.buttons = box->standardButtons();
                m_shown.defaultButton = box->defaultButton();
                m_shown.theme = box->theme();
                m_shown.parent = box->parentWidget();
            }
        });
}

void TestThemeMessageBox::cleanupTestCase()
{
    OruMessageBox::setShownHandler(nullptr);
    m_info.reset();
    delete m_parent;
}

void TestThemeMessageBox::init()
{
    // closedWithoutButton() turns this off. Without turning it on again here, a later static box
    // would wait for someone to close it.
    OruMessageBox::setAutoClose(true);
    m_shown = Shown();
    m_info->clear();
}

// Warning picks the static warning() call; any other icon goes to information(). The default
// button is passed as NoButton, which staticBox() expects to find unchanged on the box even though
// OK is its only button.
OruMessageBox::StandardButton TestThemeMessageBox::showBox(QMessageBox::Icon icon,
                                                           const QString &title,
                                                           const QString &text)
{
    const OruMessageBox::StandardButtons ok(OruMessageBox::Ok);
    return icon == QMessageBox::Warning
        ? DarkBox::warning(m_parent, title, text, ok, OruMessageBox::NoButton)
        : DarkBox::information(m_parent, title, text, ok, OruMessageBox::NoButton);
}

void TestThemeMessageBox::staticBox_data()
{
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("warning") << QMessageBox::Warning << QStringLiteral("Warning")
                             << QStringLiteral("Unable to open file Game, parameter error!");
    QTest::newRow("information") << QMessageBox::Information << QStringLiteral("Information")
                                 << QStringLiteral(
                                        "Cannot open edb file in double teacher master classroom.");
}

void TestThemeMessageBox::staticBox()
{
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // Closed by the box itself with OK, the only button it has.
    QCOMPARE(showBox(icon, title, text), OruMessageBox::Ok);

    QCOMPARE(m_shown.count, 1);
    QCOMPARE(m_shown.icon, icon);
    QCOMPARE(m_shown.title, title);
    QCOMPARE(m_shown.text, text);
    QCOMPARE(m_shown.buttons, OruMessageBox::StandardButtons(OruMessageBox::Ok));
    QCOMPARE(m_shown.defaultButton, OruMessageBox::NoButton);
    QCOMPARE(m_shown.theme, OruMessageBox::DarkTheme);
    QCOMPARE(m_shown.parent, m_parent);
    // A box lives only as long as its call.
    QVERIFY(!m_parent->findChild<OruMessageBox *>());

    // One line comes from building the box, as constructorAppliesThemeAndLogsOnce() shows, so the
    // static call accounts for the second. Both must carry the title and the text.
    QCOMPARE(m_info->lines.size(), 2);
    for (const QString &line : qAsConst(m_info->lines)) {
        QVERIFY2(line.contains(title) && line.contains(text), qPrintable(line));
    }
}

// The user closing the box another way than with a button.
void TestThemeMessageBox::closedWithoutButton()
{
    OruMessageBox::setAutoClose(false);
    // showBox() does not return while the box is up, so the closing is queued beforehand and runs
    // from the event loop that serves the box.
    QTimer::singleShot(0, [this]() {
        if (auto *box = m_parent->findChild<OruMessageBox *>())
            box->reject();
    });
    QCOMPARE(showBox(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("gone")),
             OruMessageBox::NoButton);
    QCOMPARE(m_shown.count, 1);
}

void TestThemeMessageBox::constructorAppliesThemeAndLogsOnce()
{
    // Built but not shown: the handler's count stays 0 and there is one log line, against two for
    // a static call. The box is a local, so it is destroyed before cleanupTestCase() deletes
    // m_parent.
    ThemeMessageBox<OruMessageBox::LightTheme> box(
        m_parent, QStringLiteral("Question"), QStringLiteral("Built only"),
        OruMessageBox::StandardButtons(OruMessageBox::Yes | OruMessageBox::No), OruMessageBox::Yes);
    QCOMPARE(box.theme(), OruMessageBox::LightTheme);
    QCOMPARE(box.standardButtons(), OruMessageBox::Yes | OruMessageBox::No);
    QCOMPARE(box.defaultButton(), OruMessageBox::Yes);
    QCOMPARE(box.title(), QStringLiteral("Question"));
    QCOMPARE(box.text(), QStringLiteral("Built only"));
    QCOMPARE(m_shown.count, 0);
    QCOMPARE(m_info->lines.size(), 1);
    QVERIFY(m_info->lines.first().contains(QLatin1String("Question")));
    QVERIFY(m_info->lines.first().contains(QLatin1String("Built only")));
}

QTEST_MAIN(TestThemeMessageBox)
#include "tst_thememessagebox.moc"
