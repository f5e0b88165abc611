// The host's --help text: every known option with its help, wrapped to the
// terminal's usual width, then scripted runs and the exit codes.
#include "hostoptions.h"

#include "knownoptions.h"

namespace {

// Column where the help text starts: helpText() pads the option to it and wrapped() indents the
// following lines by it, so changing it here keeps both aligned.
const int kHelpIndent = 26;
const int kHelpWidth = 80;

// One option's help: its text after left, broken at blanks to fit the width.
QString wrapped(const QString &left, const QString &help)
{
    QString text = left;
    // Counts the characters since the last line break, which presumes that left holds none.
    int column = left.size();
    const QStringList words = help.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool first = true;
    for (const QString &word : words) {
        // A line may fill the width exactly: at column 70 a word of 9 characters ends at 80 and
        // stays, one of 10 moves down. The first word stays beside the option whatever its length.
        if (!first && column + 1 + word.size() > kHelpWidth) {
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
    for (const KnownOption &known : KnownOptions()) {
        QString left = QStringLiteral("  --%1").arg(QLatin1String(known.name));
        if (known.valueName)
            left += QLatin1Char(' ') + QLatin1String(known.valueName);
        QString help = QLatin1String(known.help);
        // QString::arg() warns when the text has no place marker, so only a help text with %1 gets
        // the languages.
        if (help.contains(QLatin1String("%1")))
            help = help.arg(languages.join(QStringLiteral(", ")));
        // leftJustified() pads but does not cut, so an option longer than the indent keeps its
        // full name.
        text += wrapped(left.leftJustified(kHelpIndent), help);
    }
    // Kept by hand: exit code 7 has to agree with HostDisplay::MissingExitCode.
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
