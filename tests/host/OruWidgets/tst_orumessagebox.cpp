/*
 * Tests OruMessageBox with no user at hand. A handler records what each box shows, and a box is
 * answered either by the auto-close mode or by a zero timer that fires inside exec(). Handler and
 * mode are static and outlive a box, so init installs the handler and cleanup resets both for the
 * next case.
 */
#include "orumessagebox.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// One box as the handler was told of it, with the icon as a plain number for the comparisons.
struct Shown
{
    int icon;
    QString title;
    QString text;
};

QStringList buttonTexts(const OruMessageBox &box)
{
    QStringList texts;
    // Kept in the order in which findChildren meets the buttons; buildsItsParts compares that
    // order too.
    for (QPushButton *button : box.findChildren<QPushButton *>())
        texts << button->text();
    return texts;
}

// The theme is protected; the host's own boxes pick it.
class LightBox : public OruMessageBox
{
public:
    using OruMessageBox::OruMessageBox;
    void useLightTheme() { initTheme(LightTheme); }
};

} // namespace

class TestOruMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buildsItsParts();
    void autoCloseAnswersTheDefault_data();
    void autoCloseAnswersTheDefault();
    void clickedButtonIsTheResult();
    void closingOtherwiseIsNoButton();
    void themeChangesTheStyle();

private:
    QList<Shown> m_shown;
};

void TestOruMessageBox::init()
{
    m_shown.clear();
    // The handler holds this object, so cleanup has to take it away again.
    OruMessageBox::setShownHandler(
        [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            m_shown.append({int(icon), title, text});
        });
}

void TestOruMessageBox::cleanup()
{
    OruMessageBox::setShownHandler(nullptr);
    // Left on, the mode could answer the boxes of later cases before their timers do.
    OruMessageBox::setAutoClose(false);
}

void TestOruMessageBox::buildsItsParts()
{
    OruMessageBox box(nullptr, QStringLiteral("Warning"), QStringLiteral("Disk full"),
                      OruMessageBox::Yes | OruMessageBox::No | OruMessageBox::Cancel,
                      OruMessageBox::No);
    box.setIcon(QMessageBox::Warning);
    QCOMPARE(box.windowTitle(), QStringLiteral("Warning"));
    QCOMPARE(box.icon(), QMessageBox::Warning);
    QCOMPARE(buttonTexts(box), QStringList({"Yes", "No", "Cancel"}));
    QVERIFY(box.button(OruMessageBox::No)->isDefault());
    QVERIFY(!box.button(OruMessageBox::Yes)->isDefault());
    // A button that was not asked for gives a null pointer.
    QCOMPARE(box.button(OruMessageBox::Ok), nullptr);
    QCOMPARE(box.theme(), OruMessageBox::DarkTheme);
    QVERIFY(!box.styleSheet().isEmpty());

    bool textShown = false;
    bool iconShown = false;
    // The labels are searched by content, not by name: one has to hold the text with wrapping on,
    // and one has to hold a picture.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        textShown = textShown || (label->text() == QLatin1String("Disk full") && label->wordWrap());
        iconShown = iconShown || !label->pixmap(Qt::ReturnByValue).isNull();
    }
    QVERIFY(textShown);
    QVERIFY(iconShown);
}

void TestOruMessageBox::autoCloseAnswersTheDefault_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");
    QTest::newRow("default") << int(OruMessageBox::Save | OruMessageBox::Cancel)
                             << int(OruMessageBox::Cancel) << int(OruMessageBox::Cancel);
    // Without a default the only button, Ok, is the answer.
    QTest::newRow("no default") << int(OruMessageBox::Ok) << int(OruMessageBox::NoButton)
                                << int(OruMessageBox::Ok);
}

void TestOruMessageBox::autoCloseAnswersTheDefault()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, result);
    OruMessageBox::setAutoClose(true);
    QVERIFY(OruMessageBox::autoClose());

    OruMessageBox box(nullptr, QStringLiteral("Information"), QStringLiteral("Saved"),
                      OruMessageBox::StandardButtons(buttons),
                      static_cast<OruMessageBox::StandardButton>(defaultButton));
    box.setIcon(QMessageBox::Information);
    QCOMPARE(box.exec(), result);
    QVERIFY(!box.isVisible());
    // The handler is told of a box even when the box closes by itself.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).icon, int(QMessageBox::Information));
    QCOMPARE(m_shown.at(0).title, QStringLiteral("Information"));
    QCOMPARE(m_shown.at(0).text, QStringLiteral("Saved"));
}

void TestOruMessageBox::clickedButtonIsTheResult()
{
    OruMessageBox box(nullptr, QStringLiteral("Question"), QStringLiteral("Keep it?"),
                      OruMessageBox::Yes | OruMessageBox::No, OruMessageBox::Yes);
    // The timer cannot fire before exec() runs its event loop, so the click meets an open box. It
    // clicks No while Yes is the default, so the result cannot come from the default.
    QTimer::singleShot(0, &box, [&box] { box.button(OruMessageBox::No)->click(); });
    QCOMPARE(box.exec(), int(OruMessageBox::No));
    QCOMPARE(m_shown.size(), 1);
    // setIcon was not called, so the handler hears NoIcon.
    QCOMPARE(m_shown.at(0).icon, int(QMessageBox::NoIcon));
}

void TestOruMessageBox::closingOtherwiseIsNoButton()
{
    OruMessageBox box(nullptr, QStringLiteral("Question"), QStringLiteral("Keep it?"),
                      OruMessageBox::Yes | OruMessageBox::No, OruMessageBox::Yes);
    // A rejected dialog reports NoButton and not its default, Yes, so a caller can tell that no
    // choice was made.
    QTimer::singleShot(0, &box, &QDialog::reject);
    QCOMPARE(box.exec(), int(OruMessageBox::NoButton));
}

void TestOruMessageBox::themeChangesTheStyle()
{
    LightBox box(nullptr, QString(), QString(), OruMessageBox::Ok, OruMessageBox::Ok);
    // Only a difference between the two style sheets is checked, not what they contain.
    const QString dark = box.styleSheet();
    box.useLightTheme();
    QCOMPARE(box.theme(), OruMessageBox::LightTheme);
    QVERIFY(box.styleSheet() != dark);
}

QTEST_MAIN(TestOruMessageBox)
#include "tst_orumessagebox.moc"
