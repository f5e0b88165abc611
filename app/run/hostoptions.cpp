// The host's command line: parsing, checking and the --help text.
#include "hostoptions.h"

#include "clouddisksignals.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <limits>

namespace {

// The parsed policy is dropped; only whether the name is known matters here. The names spelled out
// in the option table have to follow what closePolicyFromName() accepts.
bool isPolicy(const QString &text)
{
    CloudDiskSignals::ClosePolicy policy;
    return CloudDiskSignals::closePolicyFromName(text, &policy);
}

// Every refusal reads "option --NAME: what is wrong", with the option as it
// was typed (-v stays -v).
QString optionError(const QString &name, const QString &what)
{
    // parse() passes the spelling found by typedName(), such as "-role", which is kept; check()
    // passes the bare name, so "lang" is shown as "--lang".
    const QString shown = name.startsWith(QLatin1Char('-')) ? name : QStringLiteral("--") + name;
    return QStringLiteral("option %1: %2").arg(shown, what);
}

// The option named name as the command line spells it: "-role" or
// "--role", without any "=value"; "--name" where it is not found.
QString typedName(const QStringList &arguments, const QString &name)
{
    // The first argument is the program's own name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // After a bare "--" the parser takes everything as positional, so no option can be spelled
        // there.
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        // "--role=300" is cut to "--role", so the value does not appear as part of the name.
        const QString typed = argument.section(QLatin1Char('='), 0, 0);
        int dashes = 0;
        // At most two dashes are taken off: "---role" leaves "-role", which does not match "role".
        while (dashes < typed.size() && dashes < 2 && typed.at(dashes) == QLatin1Char('-'))
            ++dashes;
        if (typed.mid(dashes) == name)
            return typed;
    }
    return QStringLiteral("--") + name;
}

QString notWhatItTakes(const QString &name, const QString &value, const QString &expected)
{
    // With 300 for role this reads "option --role: '300' is not a number from 0 to 255". Both
    // texts go in by one arg() call, so a "%2" inside the user's value is not replaced.
    return optionError(name, QStringLiteral("'%1' is not %2").arg(value, expected));
}

// A file the host is to write: it may exist (a writable file, pipe or
// device, but no folder), else its folder must exist and take new files.
bool isWritableFile(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (file.exists())
        return !file.isDir() && file.isWritable();
    // For a bare file name this is the current folder. Nothing is created or opened here; only the
    // permissions are asked for.
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool isPageAddress(const QString &text)
{
    // A plain path comes back as a file: address, so the file case below covers it too; text that
    // is neither gives an invalid address.
    const QUrl url = HostOptions::pageAddress(text);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("file"))
        return QFileInfo(url.toLocalFile()).isFile();
    // Qt's file classes know a resource by a leading colon: "qrc:/a/b.html" is looked up as
    // ":/a/b.html".
    if (scheme == QLatin1String("qrc"))
        return QFileInfo(QLatin1Char(':') + url.path()).isFile();
    // The schemes that pageAddress() lets through have all returned by now; one added there needs
    // its own case above or it is refused here.
    return false;
}

// What to say of an address the host does not take: "localhost:8000" reads
// as an address of the scheme "localhost", so the hint names the http one.
QString pageAddressRefusal(const QString &text)
{
    // Worded to follow "is not" in the sentence that notWhatItTakes() builds.
    QString refusal = QStringLiteral("an http, https, file or qrc address, nor a file that exists");
    static const QRegularExpression hostAndPath(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]+)?(/.*)?$"));
    // "localhost:8000" and "example.org/page" get the hint. A bare word such as "panel" matches
    // the pattern too, but without a dot or colon it looks more like a file name than a server, so
    // it gets none.
    if (!text.contains(QLatin1String("://")) && hostAndPath.match(text).hasMatch() &&
        (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(':'))))
        refusal += QStringLiteral(" (for a server, write http://%1)").arg(text);
    return refusal;
}

// *value is written even when the text is refused. parse() can afford that because it stores into
// a result of its own, which it drops on failure.
bool toUInt64(const QString &text, quint64 *value)
{
    bool ok = false;
    *value = text.toULongLong(&ok, 10);
    // toULongLong() accepts a leading plus sign, which this option type does not.
    return ok && !text.startsWith(QLatin1Char('+'));
}

// Both bounds are included, and *value is left alone when the text is refused.
bool toInt(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    // Read as 64 bits first, so that 3000000000 converts and is then refused by the range test
    // instead of being squeezed into an int.
    const qlonglong number = text.toLongLong(&ok, 10);
    if (!ok || number < min || number > max)
        return false;
    *value = int(number);
    return true;
}

// Stores one value of an option (for a flag: an empty text); false when the
// value is not what the option takes.
using Apply = bool (*)(HostOptions *options, const QString &value);

// Every option once: its name, its value's name (nullptr: a flag), its help,
// how it is stored, and what a bad value should have been.
struct KnownOption
{
    // Without dashes. It is the key by which parse() registers the option, asks for its values and
    // recognises it in the parser's error text.
    const char *name;
    // Being nullptr or not decides how the option is registered, how its values are read, which
    // error a wrong use gets and how the help shows it.
    const char *valueName;
    // May hold %1, which helpText() replaces with the list of languages.
    const char *help;
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it.
    Apply apply;
    // Completes "'value' is not ...". It is nullptr where apply accepts everything, so an apply
    // that starts to return false needs a text here.
    const char *expected;
};

// The order is that of the help text and also that in which parse() applies the options: with
// "--switch=9 --role=300" it is the role that gets refused, since it stands earlier here.
const KnownOption kOptions[] = {
    {"plugins", "DIR",
     "directory of the plugin libraries (default: " CLASSROOM_PLUGINS_FROM_BIN
     " or ../plugins beside the program)",
     [](HostOptions *o, const QString &v) {
         // Paths are only stored at this stage; whether they exist is tested by check().
         o->pluginDir = v;
         return true;
     },
     nullptr},
    {"role", "N", "local role, 0..255 (1 teacher, 129 teacher on a second device)",
     [](HostOptions *o, const QString &v) { return toInt(v, 0, 255, &o->role); },
     "a number from 0 to 255"},
    {"school-id", "N", "school id, unsigned 64-bit",
     [](HostOptions *o, const QString &v) { return toUInt64(v, &o->schoolId); },
     "an unsigned 64-bit number"},
    {"classroom-type", "N", "classroom type (2, 6 and 102 load pages without lesson ids)",
     [](HostOptions *o, const QString &v) {
         // Any int is accepted, negative ones included; only text that is no whole number or does
         // not fit is refused.
         return toInt(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                      &o->classroomType);
     },
     "a whole number"},
    {"course-id", "N", "course id, unsigned 64-bit",
     [](HostOptions *o, const QString &v) { return toUInt64(v, &o->courseId); },
     "an unsigned 64-bit number"},
    {"classroom-id", "N", "classroom id, unsigned 64-bit",
     [](HostOptions *o, const QString &v) { return toUInt64(v, &o->classroomId); },
     "an unsigned 64-bit number"},
    {"master-classroom", nullptr, "the master classroom of a double-teacher class",
     [](HostOptions *o, const QString &) {
         o->masterClassroom = true;
         return true;
     },
     nullptr},
    {"policy", "NAME",
     "store the close policy NAME as Courseware/ClouddiskPolicy before start: AlwaysClose "
     "(the default), AlwaysStay, HoldAltToClose or HoldAltToStay",
     [](HostOptions *o, const QString &v) {
         // Stored before it is tested, which does no harm: a false return makes parse() drop the
         // whole result.
         o->policy = v;
         o->hasPolicy = true;
         return isPolicy(v);
     },
     "a close policy (AlwaysClose, AlwaysStay, HoldAltToClose or HoldAltToStay)"},
    {"lang", "NAME", "UI language: %1",
     [](HostOptions *o, const QString &v) {
         // Whether the language exists is left to check(), which is given the list. An empty name
         // has to be refused here, because check() takes an empty lang as not given.
         o->lang = v;
         return !v.isEmpty();
     },
     "a language name"},
    {"page-url", "URL",
     "base address of every cloud disk page: an http://, https://, file: or qrc: "
     "address, or the path of a file (default: the built-in page)",
     [](HostOptions *o, const QString &v) {
         // An empty address passes here and in check(), and so counts as none given.
         o->pageUrl = v;
         return true;
     },
     nullptr},
    {"prefix", "TEXT", "prefix the cloud disk puts before relative file addresses",
     [](HostOptions *o, const QString &v) {
         o->prefix = v;
         // Tells an empty prefix that was asked for from no prefix at all.
         o->hasPrefix = true;
         return true;
     },
     nullptr},
    {"settings", "FILE", "INI file of the host's settings",
     [](HostOptions *o, const QString &v) {
         o->settingsFile = v;
         return true;
     },
     nullptr},
    {"company-empty", nullptr, "the company disk's page reports an empty folder list",
     [](HostOptions *o, const QString &) {
         o->companyEmpty = true;
         return true;
     },
     nullptr},
    {"switch", "TYPE", "call switchCloudDisk(TYPE) after creating the panel (4, 5 or 6)",
     [](HostOptions *o, const QString &v) { return toInt(v, 4, 6, &o->switchType); },
     "a cloud disk type (4, 5 or 6)"},
    {"events", "FILE", "write the event log (one JSON object per line) to FILE, - for stdout",
     [](HostOptions *o, const QString &v) {
         o->eventsFile = v;
         return true;
     },
     nullptr},
    {"auto-close-boxes", nullptr, "close every message box as soon as it is shown",
     [](HostOptions *o, const QString &) {
         o->autoCloseBoxes = true;
         return true;
     },
     nullptr},
    {"exit-on-title", "TEXT", "quit with exit code 0 when a cloud disk page's title becomes TEXT",
     [](HostOptions *o, const QString &v) {
         o->exitOnTitle = v;
         // An empty title can be waited for too, so isScripted() tests this flag and not the text.
         o->hasExitTitle = true;
         return true;
     },
     nullptr},
    {"exit-when-loaded", nullptr, "quit with exit code 0 once every cloud disk page has loaded",
     [](HostOptions *o, const QString &) {
         o->exitWhenLoaded = true;
         return true;
     },
     nullptr},
    {"timeout", "MS",
     "quit MS milliseconds after the start with exit code 3; exit code 4 if the start or "
     "the run hangs (the line on stderr says where)",
     [](HostOptions *o, const QString &v) {
         // Starts at 1 because isScripted() counts only a time-out above 0 as given.
         return toInt(v, 1, std::numeric_limits<int>::max(), &o->timeoutMs);
     },
     "a positive number of milliseconds"},
    {"screenshot", "FILE",
     "save a PNG of the panel once every page has loaded or failed (a failed page under its "
     "notice), then quit",
     [](HostOptions *o, const QString &v) {
         o->screenshotFile = v;
         return true;
     },
     nullptr},
    {"log", "FILE", "write the host's log to FILE (default: standard error)",
     [](HostOptions *o, const QString &v) {
         o->logFile = v;
         return true;
     },
     nullptr},
    {"profile", "DIR",
     "keep the web engine's profile (cache, cookies, storage) in DIR (default: a fresh one in "
     "memory for scripted runs, the user's own otherwise)",
     [](HostOptions *o, const QString &v) {
         o->profileDir = v;
         // Refused here, since check() would skip an empty folder name as not given.
         return !v.isEmpty();
     },
     "a folder"},
    {"no-cache", nullptr,
     "keep no HTTP cache beyond the run (only one in memory): every load, the panel's "
     "Reload included, fetches the pages and their files afresh",
     [](HostOptions *o, const QString &) {
         o->noCache = true;
         return true;
     },
     nullptr},
    {"help", nullptr, "show this help (also -h)",
     [](HostOptions *o, const QString &) {
         // parse() does not stop at this option, so a wrong option elsewhere on the line is still
         // refused.
         o->help = true;
         return true;
     },
     nullptr},
    {"version", nullptr, "show the version",
     [](HostOptions *o, const QString &) {
         o->version = true;
         return true;
     },
     nullptr},
};

} // namespace

QUrl HostOptions::pageAddress(const QString &text)
{
    // An address names its scheme; anything else is the path of a file.
    const QUrl url(text, QUrl::StrictMode);
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("file"), QStringLiteral("qrc")};
    // QUrl reads "localhost:8000" as valid with the scheme "localhost"; the list keeps such text
    // from passing as an address, and it is tried as a file name instead.
    if (url.isValid() && schemes.contains(url.scheme()))
        return url;
    // A relative path counts from the current folder; an absolute one is taken as it is.
    const QFileInfo file(QDir::current(), text);
    if (file.isFile())
        return QUrl::fromLocalFile(file.absoluteFilePath());
    // An empty QUrl is invalid, which is how isPageAddress() recognises the refusal.
    return QUrl();
}

bool HostOptions::isScripted() const
{
    // The help text lists these same options as the ones that make a run scripted, so a change
    // here belongs there too.
    return !eventsFile.isEmpty() || hasExitTitle || exitWhenLoaded || timeoutMs > 0 ||
        !screenshotFile.isEmpty();
}

// Registers the table with Qt's parser, rewords the parser's errors, refuses positional arguments
// and only then converts the values. The arguments have to begin with the program's name, as Qt's
// parser expects.
bool HostOptions::parse(const QStringList &arguments, HostOptions *options, QString *error)
{
    QCommandLineParser parser;
    // One dash or two: every option is a word; none is a letter, but -h
    // asks for help as everywhere.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const KnownOption &known : kOptions) {
        QStringList names{QLatin1String(known.name)};
        if (names.first() == QLatin1String("help"))
            names << QStringLiteral("h");
        // The description is left out, since the help comes from helpText() and not from the
        // parser.
        parser.addOption(known.valueName
                             ? QCommandLineOption(names, QString(), QLatin1String(known.valueName))
                             : QCommandLineOption(names));
    }
    // parse() reports failure to the caller; process() would print its own message and end the
    // program.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            *error = optionError(typedName(arguments, unknown.first()),
                                 QStringLiteral("no such option (see --help)"));
            return false;
        }
        // The parser's own text names the option in quotes; say it our way.
        static const QRegularExpression quoted(QStringLiteral("'-{1,2}([^'=]+)'"));
        // The pattern takes the name without dashes or value, so a quoted '--role' gives "role".
        // Without a match the name is empty, no table entry fits, and the parser's text is passed
        // on unchanged.
        const QString name = quoted.match(parser.errorText()).captured(1);
        const KnownOption *known = nullptr;
        for (const KnownOption &candidate : kOptions) {
            if (name == QLatin1String(candidate.name))
                known = &candidate;
        }
        // Unknown options have been dealt with above, so a known one that takes a value must lack
        // it, and a flag must have been given one.
        if (!known)
            *error = parser.errorText();
        else if (known->valueName)
            *error = optionError(
                typedName(arguments, name),
                QStringLiteral("needs a value (%1 %2)")
                    .arg(typedName(arguments, name), QLatin1String(known->valueName)));
        else
            *error = optionError(typedName(arguments, name), QStringLiteral("takes no value"));
        return false;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        *error = QStringLiteral("argument '%1': not an option (options begin with --)")
                     .arg(positional.first());
        return false;
    }

    // Filled from the defaults and copied out at the very end, so a refused command line leaves
    // the caller's options as they were.
    HostOptions result;
    for (const KnownOption &known : kOptions) {
        const QString name = QLatin1String(known.name);
        // Needed for the flags above all: their apply sets the flag whatever it is given, so
        // calling it for an absent one would switch it on.
        if (!parser.isSet(name))
            continue;
        // A value given twice: each is checked, the last one counts.
        const QStringList values = known.valueName ? parser.values(name) : QStringList{QString()};
        // A flag brings a list with one empty text, so its apply runs once, however often the flag
        // was typed.
        for (const QString &value : values) {
            if (!known.apply(&result, value)) {
                *error = notWhatItTakes(typedName(arguments, name), value,
                                        QLatin1String(known.expected));
                return false;
            }
        }
    }
    *options = result;
    return true;
}

// Stops at the first thing that is wrong and changes nothing in the options. An empty member
// counts as not given and is skipped.
bool HostOptions::check(const QStringList &languages, QString *error) const
{
    if (!lang.isEmpty() && !languages.contains(lang)) {
        *error = notWhatItTakes(QStringLiteral("lang"), lang,
                                QStringLiteral("a UI language there is (%1)")
                                    .arg(languages.join(QStringLiteral(", "))));
        return false;
    }
    if (!pageUrl.isEmpty() && !isPageAddress(pageUrl)) {
        *error = notWhatItTakes(QStringLiteral("page-url"), pageUrl, pageAddressRefusal(pageUrl));
        return false;
    }
    if (!pluginDir.isEmpty() && !QFileInfo(pluginDir).isDir()) {
        *error = notWhatItTakes(QStringLiteral("plugins"), pluginDir,
                                QStringLiteral("a folder that exists"));
        return false;
    }
    // Unlike the plugin folder, the profile folder may be missing; only something else of that
    // name, such as a file, is refused.
    if (!profileDir.isEmpty() && QFileInfo::exists(profileDir) && !QFileInfo(profileDir).isDir()) {
        *error = notWhatItTakes(QStringLiteral("profile"), profileDir, QStringLiteral("a folder"));
        return false;
    }
    // The files the run writes; "-" is standard output.
    const struct
    {
        const char *name;
        // Refers to the member itself; the table lives only as long as this call, so no copy is
        // needed.
        const QString &file;
    } written[] = {{"events", eventsFile},
                   {"log", logFile},
                   {"screenshot", screenshotFile},
                   {"settings", settingsFile}};
    for (const auto &entry : written) {
        // Only the event log may go to "-"; for the other three it is checked as an ordinary file
        // name.
        if (entry.file.isEmpty() ||
            (entry.file == QLatin1String("-") && qstrcmp(entry.name, "events") == 0))
            continue;
        if (!isWritableFile(entry.file)) {
            *error = notWhatItTakes(
                QLatin1String(entry.name), entry.file,
                QStringLiteral("a file that can be written (in a folder that exists)"));
            return false;
        }
    }
    return true;
}

namespace {

const int kHelpIndent = 26;
const int kHelpWidth = 80;

// One option's help: its text after left, broken at blanks to fit the width.
QString wrapped(const QString &left, const QString &help)
{
    QString text = left;
    int column = left.size();
    // Runs of blanks count as one break, so extra spaces in a table entry do not reach the output.
    const QStringList words = help.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool first = true;
    for (const QString &word : words) {
        if (!first && column + 1 + word.size() > kHelpWidth) {
            // The line break takes the place of the blank between two words, so no line ends in a
            // space.
            text += QLatin1Char('\n') + QString(kHelpIndent, QLatin1Char(' '));
            column = kHelpIndent;
        } else if (!first) {
            text += QLatin1Char(' ');
            ++column;
        }
        text += word;
        column += word.size();
        first = false;
    }
    return text + QLatin1Char('\n');
}

} // namespace

QString HostOptions::helpText(const QStringList &languages)
{
    QString text = QStringLiteral(
        "Usage: classroom-host [options]\n"
        "The classroom host: loads the cloud disk plugin and shows its panel.\n\n");
    for (const KnownOption &known : kOptions) {
        QString left = QStringLiteral("  --%1").arg(QLatin1String(known.name));
        if (known.valueName)
            left += QLatin1Char(' ') + QLatin1String(known.valueName);
        QString help = QLatin1String(known.help);
        if (help.contains(QLatin1String("%1")))
            help = help.arg(languages.join(QStringLiteral(", ")));
        // The longest entry of the table, "  --exit-on-title TEXT", has 22 characters and gets 4
        // blanks to reach 26. An entry of 26 or more would get none and run straight into its
        // help.
        text += wrapped(left.leftJustified(kHelpIndent), help);
    }
    text += QStringLiteral(
        "\nA run is scripted with --events, --exit-on-title, --exit-when-loaded, --timeout\n"
        "or --screenshot: no browser is started for links, and the settings and the web\n"
        "profile are fresh ones of its own unless --settings or --profile names them.\n"
        "\nExit codes:\n"
        "  0  done (the window was closed, or a scripted run ended as asked)\n"
        "  1  the screenshot could not be taken or saved\n"
        "  2  bad start: an option, the plugins, the event log or the log\n"
        "  3  time-out (--timeout)\n"
        "  4  the start or the run hung past --timeout (a line on stderr says where)\n"
        "  5  the event log or the host's log could not take a line\n"
        "  6  a plugin ended the host while loading or initialising (a line on stderr\n"
        "     and in the log names the file)\n"
        "  7  no display to show the panel on (run it under xvfb-run -a)\n"
        "Every end of a scripted run and every exit code but 0 says why on stderr, in one\n"
        "line.\n");
    return text;
}
