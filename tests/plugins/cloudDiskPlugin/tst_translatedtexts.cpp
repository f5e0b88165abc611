// Every text a person sees goes through the translator, in the context of the
// class that shows it, and placeholders are filled in after the look-up.

#include "clouddisktabwidget.h"
#include "clouddiskwidget.h"
#include "model.h"
#include "orumessagebox.h"
#include "orusettings.h"
#include "pageunreachablenotice.h"
#include "waitingspinnerwidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Both pointers refer to string literals, so an entry owns nothing and can be compared with the
// raw strings a translator receives.
struct SourceText
{
    const char *context;
    const char *source;
};

// Each entry has to match the looked-up text byte for byte, in UTF-8 and with its %1 and %2
// unfilled. A text that is reworded in a widget but not here comes back unmarked, and its row in
// shownTexts fails.
const SourceText kSourceTexts[] = {
    {"CloudDiskTabWidget", "Reload"},
    {"CloudDiskTabWidget", "My CloudDisk"},
    {"CloudDiskTabWidget", "Company CloudDisk"},
    {"CloudDiskTabWidget", "Cloud disk"},
    {"CloudDiskTabWidget", "Close cloud disk"},
    {"CloudDiskWidget", "Loading"},
    {"CloudDiskWidget", "Unable to open file %1, parameter error!"},
    {"CloudDiskWidget", "Cannot open image file in double teacher master classroom."},
    {"CloudDiskWidget", "Cannot open edb file in double teacher master classroom."},
    {"PageUnreachableNotice", "The school's cloud disk does not answer"},
    {"PageUnreachableNotice", "The school's cloud disk cannot be reached"},
    {"PageUnreachableNotice", "Trying again now…"},
    {"PageUnreachableNotice", "Details: %1 (%2)"},
    {"PageUnreachableNotice", "the server refused the connection"},
    {"PageUnreachableNotice", "No connection"},
    {"PageUnreachableNotice", "Retry"},
    {"PageUnreachableNotice", "Load the cloud disk page again"},
};

// Knows exactly the source texts above, each only in its own context, and
// marks its translations with angle brackets. A text looked up in another
// context, or after its %1 was filled, stays unmarked.
class MarkingTranslator : public QTranslator
{
public:
    // The base class reports itself empty as long as no translation file is loaded, and
    // installTranslator returns false for an empty translator, which would fail the check in
    // initTestCase.
    bool isEmpty() const override { return false; }

    // "Reload" asked for in CloudDiskTabWidget gives "<Reload>"; asked for in CloudDiskWidget it
    // matches no entry.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        for (const SourceText &known : kSourceTexts) {
            // Only the %1 of "<%1>" is replaced; a marker inside the inserted text survives.
            // "Details: %1 (%2)" thus becomes "<Details: %1 (%2)>", which the caller can still
            // fill in.
            if (qstrcmp(context, known.context) == 0 && qstrcmp(sourceText, known.source) == 0)
                return QStringLiteral("<%1>").arg(QString::fromUtf8(sourceText));
        }
        // A null string means "no translation here", so Qt goes on to the source text and the
        // widget shows it without brackets.
        return QString();
    }
};

// Each value selects one case of textsAt and has one row in shownTexts_data; a new value needs
// both.
enum Place {
    TabTitles,
    ReloadButton,
    AccessibleNames,
    SpinnerText,
    ThirdPartyBox,
    ImageBox,
    EdbBox,
    EdbInfoBox,
    UnreachableNotice
};

} // namespace

// Lets a Place travel through a test data column and QFETCH. The macro specializes a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Place)

class TestTranslatedTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void shownTexts_data();
    void shownTexts();
    void shippedTranslationIsComplete();

private:
    // Brings the widget into the state in which it shows the texts of the place, then returns them
    // in a fixed order that the rows of shownTexts_data repeat.
    QStringList textsAt(Place place);

    QTemporaryDir m_dir;
    MarkingTranslator m_translator;
    QScopedPointer<CloudDiskTabWidget> m_panel;
    QScopedPointer<CloudDiskWidget> m_page;
    // Filled by the handler set in initTestCase, and emptied at the start of each textsAt call.
    QStringList m_boxTexts;
};

void TestTranslatedTexts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OruSettings::setFilePath(m_dir.filePath(QStringLiteral("settings.ini")));
    // Installed before the widgets are built, so that texts they look up while being constructed
    // are marked too.
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
    // Nobody is there to click a box away during the test.
    OruMessageBox::setAutoClose(true);
    // Only the body text of a box is kept; its icon and the other string are ignored. The lambda
    // holds this, so cleanupTestCase takes the handler off again.
    OruMessageBox::setShownHandler(
        [this](QMessageBox::Icon, const QString &, const QString &text) { m_boxTexts << text; });

    // The role is set before the panel is built; the tab titles expected in shownTexts_data are
    // those of a panel created under this role.
    Model::getInstance()->setLocalRole(MessageProcessor::eIdentityStudent);
    m_panel.reset(new CloudDiskTabWidget(nullptr));
    m_page.reset(new CloudDiskWidget(nullptr));
}

// The handler goes first, since it writes into this object. The widgets go before the translator,
// so no living widget is left to react to the language change that its removal announces.
void TestTranslatedTexts::cleanupTestCase()
{
    OruMessageBox::setShownHandler(nullptr);
    Model::getInstance()->setMasterClassroom(false);
    m_page.reset();
    m_panel.reset();
    QCoreApplication::removeTranslator(&m_translator);
}

QStringList TestTranslatedTexts::textsAt(Place place)
{
    m_boxTexts.clear();
    // Set on every call, not just for the three refusals, so that a row never inherits the
    // classroom mode of the row before it.
    Model::getInstance()->setMasterClassroom(place == ImageBox || place == EdbBox ||
                                             place == EdbInfoBox);
    switch (place) {
    case TabTitles: {
        QTabWidget *tabs = m_panel->findChild<QTabWidget *>();
        QStringList titles;
        // Without a tab widget the list stays empty, and the comparison fails instead of the test
        // crashing.
        for (int i = 0; tabs && i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }
    case ReloadButton:
        return QStringList(m_panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"))->text());
    case AccessibleNames:
        return QStringList{
            m_panel->accessibleName(),
            m_panel->findChild<QPushButton *>(QStringLiteral("reloadBtn"))->accessibleName(),
            m_panel->findChild<QPushButton *>(QStringLiteral("closeBtn"))->accessibleName()};
    case SpinnerText:
        // The spinner's text is read after loading has been started, in the same call, without
        // waiting for a page.
        m_page->startLoading();
        return QStringList(m_page->findChild<WaitingSpinnerWidget *>()->text());
    case ThirdPartyBox:
        // A box of its own: the host loads the page afresh first.
        m_page->reloadClouddisk();
        // The name carries a %2 of its own on purpose. Filled into "<Unable to open file %1,
        // parameter error!>" it must come out as "Game %2"; a further round of filling in would
        // replace it.
        m_page->getThirdPartyFile(QStringLiteral("g1"), QStringLiteral("Game %2"),
                                  QStringLiteral("app://game"), QStringLiteral("g1.zip"),
                                  QStringLiteral("800x600"));
        break;
    case ImageBox:
        // A box of its own: the host loads the page afresh first.
        m_page->reloadClouddisk();
        m_page->getUrl(QStringLiteral("i1"), QStringLiteral("img/photo.png"));
        break;
    case EdbBox:
        // A box of its own: the host loads the page afresh first.
        m_page->reloadClouddisk();
        m_page->getEdbUrl(QStringLiteral("e1"), QStringLiteral("edb/board.edb"));
        break;
    case EdbInfoBox:
        // A box of its own: the host loads the page afresh first.
        m_page->reloadClouddisk();
        // Takes the file's address inside a JSON description, where getEdbUrl takes it as an
        // argument; both are expected to end in the same refusal.
        m_page->getEdbInfo(QStringLiteral("{\"fileUrl\":\"edb/board.edb\"}"));
        break;
    case UnreachableNotice: {
        PageUnreachableNotice *notice = m_page->findChild<PageUnreachableNotice *>();
        notice->showFailure(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        // Zero milliseconds left switches the countdown line to "Trying again now…", a fixed text
        // without a number of seconds to match.
        notice->countDownTo(0);
        const QPushButton *retry = notice->findChild<QPushButton *>();
        return QStringList{
            notice->accessibleName(),
            notice->findChild<QLabel *>(QStringLiteral("noticeMessage"))->text(),
            notice->findChild<QLabel *>(QStringLiteral("noticeCountdown"))->text(),
            notice->findChild<QLabel *>(QStringLiteral("noticeError"))->text(),
            notice->findChild<QLabel *>(QStringLiteral("noticeIcon"))->accessibleName(),
            retry->text(),
            retry->accessibleName(),
            retry->accessibleDescription()};
    }
    }
    // Reached by the four box cases only; the others return from the switch. The handler must have
    // run by now, because nothing here waits for a box.
    return m_boxTexts;
}

void TestTranslatedTexts::shownTexts_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QStringList>("texts");

    // The order counts: the company tab comes first.
    QTest::newRow("tab titles") << TabTitles
                                << QStringList{"<Company CloudDisk>", "<My CloudDisk>"};
    QTest::newRow("reload button") << ReloadButton << QStringList{"<Reload>"};
    QTest::newRow("accessible names")
        << AccessibleNames << QStringList{"<Cloud disk>", "<Reload>", "<Close cloud disk>"};
    QTest::newRow("spinner") << SpinnerText << QStringList{"<Loading>"};
    // The file name goes in after the look-up, and is not scanned again.
    QTest::newRow("third-party warning")
        << ThirdPartyBox << QStringList{"<Unable to open file Game %2, parameter error!>"};
    // A list of one text also demands that exactly one box was shown.
    QTest::newRow("image refusal")
        << ImageBox << QStringList{"<Cannot open image file in double teacher master classroom.>"};
    QTest::newRow("edb refusal")
        << EdbBox << QStringList{"<Cannot open edb file in double teacher master classroom.>"};
    QTest::newRow("edb description refusal")
        << EdbInfoBox << QStringList{"<Cannot open edb file in double teacher master classroom.>"};
    // The texts follow the order in which textsAt reads them. In the details line the reason is
    // looked up by itself, so it has its own brackets inside those of "<Details: %1 (%2)>", while
    // the engine's code is no translated text and stays bare, without its "net::".
    QTest::newRow("unreachable page notice")
        << UnreachableNotice
        << QStringList{"<The school's cloud disk cannot be reached>",
                       "<The school's cloud disk cannot be reached>",
                       "<Trying again now…>",
                       "<Details: <the server refused the connection> (ERR_CONNECTION_REFUSED)>",
                       "<No connection>",
                       "<Retry>",
                       "<Retry>",
                       "<Load the cloud disk page again>"};
}

void TestTranslatedTexts::shownTexts()
{
    QFETCH(Place, place);
    QFETCH(QStringList, texts);
    QCOMPARE(textsAt(place), texts);
}

namespace {

// The placeholders of a text, %1 to %99, in order and without repeats.
QStringList placeholders(const QString &text)
{
    QStringList found;
    // The optional second digit is taken greedily, so "%12" counts as 12 and not as 1. "%0" does
    // not match.
    const QRegularExpression marker(QStringLiteral("%([1-9][0-9]?)"));
    QRegularExpressionMatchIterator it = marker.globalMatch(text);
    while (it.hasNext()) {
        const QString number = it.next().captured(1);
        if (!found.contains(number))
            found << number;
    }
    // A translation may put its placeholders in another order than the source, so both lists are
    // sorted before they are compared. The sort is by text, "10" before "2", which does no harm as
    // both sides get the same.
    found.sort();
    return found;
}

} // namespace

// Every text of the Chinese translation that ships is translated, with the
// placeholders of its source: a text left out shows English to a Chinese
// teacher, a lost %1 drops what it stood for.
void TestTranslatedTexts::shippedTranslationIsComplete()
{
    QFile file(QStringLiteral(TRANSLATION_SOURCE));
    QVERIFY2(file.open(QIODevice::ReadOnly), TRANSLATION_SOURCE);
    QXmlStreamReader xml(&file);
    // Context and source are remembered from one element to the next: a translation element
    // belongs to the last name and the last source read before it.
    QString context;
    QString source;
    QStringList faults;
    QHash<QString, QString> translated;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // Read before the entry can be skipped, which moves the reader past the element in
            // either case. Child elements are included, since the reader would otherwise treat
            // them as an error.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            const QString where = context + QLatin1String(": ") + source;
            // These entries are kept in the file for texts the program no longer has, so they need
            // no translation.
            if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                continue;
            // An entry marked unfinished is a fault even when it has text. Faults are gathered
            // rather than checked one by one, so a single run names them all.
            if (type == QLatin1String("unfinished") || text.trimmed().isEmpty())
                faults << QStringLiteral("not translated: %1").arg(where);
            else if (placeholders(text) != placeholders(source))
                faults << QStringLiteral("placeholders differ: %1 -> %2").arg(where, text);
            translated.insert(context + QLatin1Char('|') + source, text);
        }
    }
    // The loop also ends when the XML is broken, as atEnd is true after an error. Without this
    // check a file cut short could pass with the entries read so far.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // The file was read through: texts of the plugin, the notice and the
    // host's boxes are there.
    QCOMPARE(translated.value(QStringLiteral("PageUnreachableNotice|Retry")),
             QStringLiteral("重试"));
    QCOMPARE(translated.value(QStringLiteral("CloudDiskTabWidget|Reload")), QStringLiteral("刷新"));
}

QTEST_MAIN(TestTranslatedTexts)
#include "tst_translatedtexts.moc"
