#include "hostoptions.h"


namespace {

struct KnownOption
{
    const char *name;
    const char *valueName; // nullptr: a flag without a value
    const char *help;
};

const KnownOption kOptions[] = {
    {"plugins", "DIR",
     "directory of the plugin libraries (default: " CLASSROOM_PLUGINS_FROM_BIN
     " or ../plugins beside the program)"},
    {"role", "N", "local role, 0..255 (1 teacher, 129 teacher on a second device)"},
    {"school-id", "N", "school id, unsigned 64-bit"},
    {"classroom-type", "N", "classroom type (2, 6 and 102 load pages without lesson ids)"},
    {"course-id", "N", "course id, unsigned 64-bit"},
    {"classroom-id", "N", "classroom id, unsigned 64-bit"},
    {"master-classroom", nullptr, "the master classroom of a double-teacher class"},
    {"policy", "TEXT", "store TEXT as Courseware/ClouddiskPolicy before start"},
    {"lang", "NAME", "UI language, e.g. zh_CN or en"},
    {"page-url", "URL", "base address of every cloud disk page (default: the built-in page)"},
    {"prefix", "TEXT", "prefix the cloud disk puts before relative file addresses"},
    {"settings", "FILE", "INI file of the host's settings"},
    {"company-empty", nullptr, "the company disk's page reports an empty folder list"},
    {"switch", "TYPE", "call switchCloudDisk(TYPE) after creating the panel (4, 5 or 6)"},
    {"events", "FILE", "write the event log (one JSON object per line) to FILE, - for stdout"},
    {"auto-close-boxes", nullptr, "close every message box as soon as it is shown"},
    {"exit-on-title", "TEXT", "quit with exit code 0 when a cloud disk page's title becomes TEXT"},
    {"timeout", "MS", "quit after MS milliseconds with exit code 3"},
    {"screenshot", "FILE", "save a PNG of the panel once every page has loaded, then quit"},
    {"log", "FILE", "write the host's log to FILE (default: standard error)"},
    {"help", nullptr, "show this help"},
};

bool toUInt64(const QString &text, quint64 *value)
{
    bool ok = false;
    *value = text.toULongLong(&ok, 10);
    return ok && !text.startsWith(QLatin1Char('+'));
}

bool toInt(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok, 10);
    if (!ok || number < min || number > max)
        return false;
    *value = int(number);
    return true;
}

} // namespace

bool HostOptions::isScripted() const
{
    return !eventsFile.isEmpty() || hasExitTitle || timeoutMs > 0 || !screenshotFile.isEmpty();
}

bool HostOptions::parse(const QStringList &arguments, HostOptions *options, QString *error)
{
    HostOptions result;
    for (int i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            *error =
                QStringLiteral("unexpected argument '%1' (options begin with --)").arg(argument);
            return false;
        }
        QString name = argument.mid(2);
        QString value;
        bool inlineValue = false;
        const int equals = name.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            inlineValue = true;
        }
        const KnownOption *known = nullptr;
        for (const KnownOption &candidate : kOptions) {
            if (name == QLatin1String(candidate.name))
                known = &candidate;
        }
        if (!known) {
            *error = QStringLiteral("unknown option --%1 (see --help)").arg(name);
            return false;
        }
        if (known->valueName && !inlineValue) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("option --%1 needs a value %2")
                             .arg(name, QLatin1String(known->valueName));
                return false;
            }
            value = arguments.at(++i);
        } else if (!known->valueName && inlineValue) {
            *error = QStringLiteral("option --%1 takes no value").arg(name);
            return false;
        }

        const auto badNumber = [&](const char *what) {
            *error =
                QStringLiteral("option --%1: '%2' is not %3").arg(name, value, QLatin1String(what));
            return false;
        };
        bool ok = true;
        if (name == QLatin1String("plugins")) {
            result.pluginDir = value;
        } else if (name == QLatin1String("role")) {
            if (!toInt(value, 0, 255, &result.role))
                return badNumber("a number from 0 to 255");
        } else if (name == QLatin1String("school-id")) {
            ok = toUInt64(value, &result.schoolId);
        } else if (name == QLatin1String("classroom-type")) {
            if (!toInt(value, -2147483647 - 1, 2147483647, &result.classroomType))
                return badNumber("a whole number");
        } else if (name == QLatin1String("course-id")) {
            ok = toUInt64(value, &result.courseId);
        } else if (name == QLatin1String("classroom-id")) {
            ok = toUInt64(value, &result.classroomId);
        } else if (name == QLatin1String("master-classroom")) {
            result.masterClassroom = true;
        } else if (name == QLatin1String("policy")) {
            result.hasPolicy = true;
            result.policy = value;
        } else if (name == QLatin1String("lang")) {
            if (value.isEmpty())
                return badNumber("a language name");
            result.lang = value;
        } else if (name == QLatin1String("page-url")) {
            result.pageUrl = value;
        } else if (name == QLatin1String("prefix")) {
            result.hasPrefix = true;
            result.prefix = value;
        } else if (name == QLatin1String("settings")) {
            result.settingsFile = value;
        } else if (name == QLatin1String("company-empty")) {
            result.companyEmpty = true;
        } else if (name == QLatin1String("switch")) {
            if (!toInt(value, 4, 6, &result.switchType))
                return badNumber("a cloud disk type (4, 5 or 6)");
        } else if (name == QLatin1String("events")) {
            result.eventsFile = value;
        } else if (name == QLatin1String("auto-close-boxes")) {
            result.autoCloseBoxes = true;
        } else if (name == QLatin1String("exit-on-title")) {
            result.hasExitTitle = true;
            result.exitOnTitle = value;
        } else if (name == QLatin1String("timeout")) {
            if (!toInt(value, 1, 2147483647, &result.timeoutMs))
                return badNumber("a positive number of milliseconds");
        } else if (name == QLatin1String("screenshot")) {
            result.screenshotFile = value;
        } else if (name == QLatin1String("log")) {
            result.logFile = value;
        } else if (name == QLatin1String("help")) {
            result.help = true;
        }
        if (!ok)
            return badNumber("an unsigned 64-bit number");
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
        text += left.leftJustified(26) + QLatin1String(known.help) + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit codes: 0 done, 2 bad start (options, plugins), 3 time-out.\n");
    return text;
}
