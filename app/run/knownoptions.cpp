// The table of the host's options, and the conversions of their values.
#include "knownoptions.h"

#include "clouddisksignals.h"
#include "hostoptions.h"

#include <limits>

namespace {

// Only whether the name is known counts here: the parsed policy is dropped, and the option keeps
// its text.
bool isPolicy(const QString &text)
{
    CloudDiskSignals::ClosePolicy policy;
    return CloudDiskSignals::closePolicyFromName(text, &policy);
}

// Reads a decimal number. *value is written even when the result is false: 0 for text that is no
// number, and 5 for the refused "+5". Callers must therefore go by the result, not by the value.
bool toUInt64(const QString &text, quint64 *value)
{
    bool ok = false;
    *value = text.toULongLong(&ok, 10);
    return ok && !text.startsWith(QLatin1Char('+'));
}

// Both limits are included. Unlike toUInt64(), it leaves *value untouched when it refuses the
// text.
bool toInt(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    // Read as 64 bits so that the range is checked before the number is narrowed. Cast to int
    // first, 4294967301 would become 5 and pass as a switch type from 4 to 6.
    const qlonglong number = text.toLongLong(&ok, 10);
    // A failed conversion gives 0, which lies inside the range of role (0 to 255), so ok has to be
    // tested besides the limits.
    if (!ok || number < min || number > max)
        return false;
    *value = int(number);
    return true;
}

// Each row is filled in the field order of KnownOption. The lambdas capture nothing, which is what
// lets them convert to the plain function pointer Apply. Rows whose last field is nullptr have a
// lambda that always returns true; a row that can refuse its value needs a text there, because
// that text completes the error message.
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
         // Negative types are accepted; the limits only keep out what an int cannot hold, such as
         // 2147483648.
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
         // Stored before it is checked, so after a refusal the options already hold the bad name
         // and must not be used.
         o->policy = v;
         o->hasPolicy = true;
         return isPolicy(v);
     },
     "a close policy (AlwaysClose, AlwaysStay, HoldAltToClose or HoldAltToStay)"},
    {"lang", "NAME", "UI language: %1",
     [](HostOptions *o, const QString &v) {
         // Only an empty name is refused here, since the table does not know which languages
         // exist; HostOptions::check() is given that list.
         o->lang = v;
         return !v.isEmpty();
     },
     "a language name"},
    {"page-url", "URL",
     "base address of every cloud disk page: an http://, https://, file: or qrc: "
     "address, or the path of a file (default: the built-in page)",
     [](HostOptions *o, const QString &v) {
         o->pageUrl = v;
         return true;
     },
     nullptr},
    {"prefix", "TEXT", "prefix the cloud disk puts before relative file addresses",
     [](HostOptions *o, const QString &v) {
         o->prefix = v;
         // Tells an empty prefix that was asked for from no prefix option at all; the text alone
         // is empty in both cases.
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
         // Kept apart from the text, so that an empty title can be told from no title given.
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
         // Starts at 1 because a timeoutMs of 0 stands for no time limit; "0" is refused rather
         // than read as that.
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
         // An empty profileDir already means the default profile, so an empty value could not be
         // told from a missing option.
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

// begin() and end() are what a range-based for needs. They read only the static table, so any
// KnownOptions object, even a temporary one, gives the same rows.
const KnownOption *KnownOptions::begin() const
{
    return kOptions;
}

const KnownOption *KnownOptions::end() const
{
    // One past the last row. The count comes from the array itself, so a new row needs no change
    // here.
    return kOptions + sizeof(kOptions) / sizeof(kOptions[0]);
}

// Compares whole names, case included: "timeout" is found, "time" and "Timeout" are not. The
// result points into the static table, so it stays valid for the whole run and must not be
// deleted.
const KnownOption *KnownOptions::find(const QString &name)
{
    for (const KnownOption &known : KnownOptions()) {
        if (name == QLatin1String(known.name))
            return &known;
    }
    return nullptr;
}

// Every refusal reads "option --NAME: what is wrong", with the option as it
// was typed (-v stays -v).
QString KnownOptions::error(const QString &name, const QString &what)
{
    // A bare table name such as "role" becomes "--role"; a name that already starts with a dash is
    // left alone.
    const QString shown = name.startsWith(QLatin1Char('-')) ? name : QStringLiteral("--") + name;
    // Both texts go into one arg() call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the first text would be taken for a place to fill.
    return QStringLiteral("option %1: %2").arg(shown, what);
}

// For "role", "300" and "a number from 0 to 255" this gives "option --role: '300' is not a number
// from 0 to 255". The expected text therefore has to read on after "is not", article included.
QString KnownOptions::notWhatItTakes(const QString &name, const QString &value,
                                     const QString &expected)
{
    return error(name, QStringLiteral("'%1' is not %2").arg(value, expected));
}
