/*
 * Reads the command line into a HostOptions and writes the help text, both from the one table
 * kOptions. parse() makes a parser option of each row, lets QCommandLineParser split the
 * arguments, then runs the apply function of each given option on a fresh HostOptions, which
 * reaches the caller only when every value was accepted. helpText() walks the same rows, so a new
 * row shows up in both places without further code. isScripted() looks at the stored fields and
 * not at the table.
 */
#include "hostoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <limits>

namespace {

// Base 10 is fixed, so "0x10" is refused and "010" is ten. A refused text still overwrites *value;
// parse() drops its half-filled result in that case.
bool toUInt64(const QString &text, quint64 *value)
{
    bool ok = false;
    *value = text.toULongLong(&ok, 10);
    // toULongLong() accepts a leading plus sign, so "+5" has to be refused here.
    return ok && !text.startsWith(QLatin1Char('+'));
}

// Both min and max are allowed values. *value keeps what it had when the text is refused.
bool toInt(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    // Read as 64 bits and compared before the cast: 4294967297 cast to a 32-bit int first would
    // become 1 and pass for a role.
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
    const char *name;
    const char *valueName;
    const char *help;
    Apply apply;
    // Ends the sentence "... is not ..." of parse()'s error; nullptr in the rows whose function
    // accepts whatever it is given.
    const char *expected;
};

// The order of the rows is the order of the help and the order in which parse() applies the
// options: of two bad values, the one whose row stands first is reported. The lambdas must stay
// without captures, or they no longer convert to the plain function pointer Apply.
const KnownOption kOptions[] = {
    {"plugins", "DIR",
     "directory of the plugin libraries (default: " CLASSROOM_PLUGINS_FROM_BIN
     " or ../plugins beside the program)",
     [](HostOptions *o, const QString &v) {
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
         // The whole range of int, so only a number that an int cannot hold is refused; negative
         // types pass.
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
    {"policy", "TEXT", "store TEXT as Courseware/ClouddiskPolicy before start",
     [](HostOptions *o, const QString &v) {
         o->policy = v;
         // Tells an empty TEXT from no --policy at all.
         o->hasPolicy = true;
         return true;
     },
     nullptr},
    {"lang", "NAME", "UI language, e.g. zh_CN or en",
     [](HostOptions *o, const QString &v) {
         o->lang = v;
         return !v.isEmpty();
     },
     "a language name"},
    {"page-url", "URL", "base address of every cloud disk page (default: the built-in page)",
     [](HostOptions *o, const QString &v) {
         o->pageUrl = v;
         return true;
     },
     nullptr},
    {"prefix", "TEXT", "prefix the cloud disk puts before relative file addresses",
     [](HostOptions *o, const QString &v) {
         o->prefix = v;
         // Kept apart from the text for the same reason as hasPolicy: an empty prefix can be given
         // on purpose.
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
         // isScripted() asks this flag and not the text, so waiting for an empty title counts as
         // well.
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
         // Begins at 1 because isScripted() takes a timeoutMs above 0 as the sign that the option
         // was given.
         return toInt(v, 1, std::numeric_limits<int>::max(), &o->timeoutMs);
     },
     "a positive number of milliseconds"},
    {"screenshot", "FILE", "save a PNG of the panel once every page has loaded, then quit",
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
    {"help", nullptr, "show this help",
     [](HostOptions *o, const QString &) {
         // Only noted here, as is --version. The other options are still checked, so "--help
         // --role 300" is an error.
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

// One of the five is enough. The file options count by their text: "--events -" does, an empty
// file name does not.
bool HostOptions::isScripted() const
{
    return !eventsFile.isEmpty() || hasExitTitle || exitWhenLoaded || timeoutMs > 0 ||
        !screenshotFile.isEmpty();
}

// On false *error holds the message and *options is untouched; on true *options is replaced as a
// whole. The first argument is taken for the program's name and skipped.
bool HostOptions::parse(const QStringList &arguments, HostOptions *options, QString *error)
{
    QCommandLineParser parser;
    // One dash or two: every option is a word; none is a letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const KnownOption &known : kOptions) {
        // A value name makes the parser demand a value; without one the option is a flag.
        parser.addOption(known.valueName ? QCommandLineOption(QLatin1String(known.name), QString(),
                                                              QLatin1String(known.valueName))
                                         : QCommandLineOption(QLatin1String(known.name)));
    }
    // parse() reports failure to its caller, where process() would print the error and end the
    // program itself.
    if (!parser.parse(arguments)) {
        // Empty for failures of another kind, such as a missing value; the parser's own text
        // describes those.
        const QStringList unknown = parser.unknownOptionNames();
        *error = unknown.isEmpty()
            ? parser.errorText()
            : QStringLiteral("unknown option --%1 (see --help)").arg(unknown.first());
        return false;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        *error = QStringLiteral("unexpected argument '%1' (options begin with --)")
                     .arg(positional.first());
        return false;
    }

    HostOptions result;
    for (const KnownOption &known : kOptions) {
        const QString name = QLatin1String(known.name);
        if (!parser.isSet(name))
            continue;
        // A value given twice: each is checked, the last one counts.
        const QStringList values = known.valueName ? parser.values(name) : QStringList{QString()};
        // A flag comes with one empty text, so its function runs once. "--role 300 --role 1" fails
        // at 300 although 1 would be the value that counts.
        for (const QString &value : values) {
            // The three texts go into the message in a single arg() call, so a "%1" inside the
            // user's value is not taken for a placeholder.
            if (!known.apply(&result, value)) {
                *error = QStringLiteral("option --%1: '%2' is not %3")
                             .arg(name, value, QLatin1String(known.expected));
                return false;
            }
        }
    }
    *options = result;
    return true;
}

QString HostOptions::helpText()
{
    QString text = QStringLiteral(
        "Usage: classroom-host [options]\n"
        "The classroom host: loads the cloud disk plugin and shows its panel.\n\n");
    for (const KnownOption &known : kOptions) {
        QString left = QStringLiteral("  --%1").arg(QLatin1String(known.name));
        if (known.valueName)
            left += QLatin1Char(' ') + QLatin1String(known.valueName);
        // Pads the left column to 26 characters: "  --role N" has 10 and gets 16 spaces. A longer
        // one would not be cut but would run into its help text.
        text += left.leftJustified(26) + QLatin1String(known.help) + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit codes: 0 done, 2 bad start (options, plugins), 3 time-out.\n");
    return text;
}
