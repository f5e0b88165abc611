// The host's command line read into HostOptions: each option as the table
// of known options (knownoptions.cpp) stores it, and one line for what is
// wrong. What the options name is checked in hostoptioncheck.cpp, the
// --help text written in hostoptionhelp.cpp.
#include "hostoptions.h"

#include "knownoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// The option named name as the command line spells it: "-role" or
// "--role", without any "=value"; "--name" where it is not found.
QString typedName(const QStringList &arguments, const QString &name)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        const QString typed = argument.section(QLatin1Char('='), 0, 0);
        int dashes = 0;
        while (dashes < typed.size() && dashes < 2 && typed.at(dashes) == QLatin1Char('-'))
            ++dashes;
        if (typed.mid(dashes) == name)
            return typed;
    }
    return QStringLiteral("--") + name;
}

} // namespace

bool HostOptions::isScripted() const
{
    return !eventsFile.isEmpty() || hasExitTitle || exitWhenLoaded || timeoutMs > 0 ||
        !screenshotFile.isEmpty();
}

bool HostOptions::parse(const QStringList &arguments, HostOptions *options, QString *error)
{
    QCommandLineParser parser;
    // One dash or two: every option is a word; none is a letter, but -h
    // asks for help as everywhere.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const KnownOption &known : KnownOptions()) {
        QStringList names{QLatin1String(known.name)};
        if (names.first() == QLatin1String("help"))
            names << QStringLiteral("h");
        parser.addOption(known.valueName
                             ? QCommandLineOption(names, QString(), QLatin1String(known.valueName))
                             : QCommandLineOption(names));
    }
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            *error = KnownOptions::error(typedName(arguments, unknown.first()),
                                         QStringLiteral("no such option (see --help)"));
            return false;
        }
        // The parser's own text names the option in quotes; say it our way.
        static const QRegularExpression quoted(QStringLiteral("'-{1,2}([^'=]+)'"));
        const QString name = quoted.match(parser.errorText()).captured(1);
        const KnownOption *known = KnownOptions::find(name);
        if (!known)
            *error = parser.errorText();
        else if (known->valueName)
            *error = KnownOptions::error(
                typedName(arguments, name),
                QStringLiteral("needs a value (%1 %2)")
                    .arg(typedName(arguments, name), QLatin1String(known->valueName)));
        else
            *error = KnownOptions::error(typedName(arguments, name),
                                         QStringLiteral("takes no value"));
        return false;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        *error = QStringLiteral("argument '%1': not an option (options begin with --)")
                     .arg(positional.first());
        return false;
    }

    HostOptions result;
    for (const KnownOption &known : KnownOptions()) {
        const QString name = QLatin1String(known.name);
        if (!parser.isSet(name))
            continue;
        // A value given twice: each is checked, the last one counts.
        const QStringList values = known.valueName ? parser.values(name) : QStringList{QString()};
        for (const QString &value : values) {
            if (!known.apply(&result, value)) {
                *error = KnownOptions::notWhatItTakes(typedName(arguments, name), value,
                                                      QLatin1String(known.expected));
                return false;
            }
        }
    }
    *options = result;
    return true;
}
