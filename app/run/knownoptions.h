#ifndef KNOWNOPTIONS_H
#define KNOWNOPTIONS_H

#include <QString>

struct HostOptions;

// One option of the host's command line: its name, its value's name
// (nullptr: a flag), its help, how a value is stored (for a flag: an empty
// text; false when the value is not what the option takes), and what a bad
// value should have been.
struct KnownOption
{
    using Apply = bool (*)(HostOptions *options, const QString &value);

    const char *name;
    const char *valueName;
    const char *help;
    Apply apply;
    const char *expected;
};

// Every option once, in the order --help lists them: parsing and the help
// text read the same table, so no option is known to one and not the other.
// Also the one wording of a refused option.
class KnownOptions
{
public:
    const KnownOption *begin() const;
    const KnownOption *end() const;
    // The option called name (without dashes); nullptr for none.
    static const KnownOption *find(const QString &name);

    // "option --NAME: what", with the option as it was typed.
    static QString error(const QString &name, const QString &what);
    // "option --NAME: 'value' is not expected".
    static QString notWhatItTakes(const QString &name, const QString &value,
                                  const QString &expected);
};

#endif // KNOWNOPTIONS_H
