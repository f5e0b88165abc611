#ifndef HOSTOPTIONS_H
#define HOSTOPTIONS_H

#include <QString>
#include <QStringList>
#include <QUrl>

// What the command line asks of the host. Numbers are checked here, so that
// the rest of the host only sees values it can use. The options themselves
// are listed once, in knownoptions.h; parse() is in hostoptions.cpp,
// check() and pageAddress() in hostoptioncheck.cpp, helpText() in
// hostoptionhelp.cpp.
struct HostOptions
{
    QString pluginDir;
    int role = 0;
    quint64 schoolId = 0;
    int classroomType = 0;
    quint64 courseId = 0;
    quint64 classroomId = 0;
    bool masterClassroom = false;
    bool hasPolicy = false;
    QString policy;
    QString lang;
    QString pageUrl;
    bool hasPrefix = false;
    QString prefix;
    QString settingsFile;
    bool companyEmpty = false;
    int switchType = 0; // 0: no switch after creating the panel
    QString eventsFile;
    bool autoCloseBoxes = false;
    bool hasExitTitle = false;
    QString exitOnTitle;
    bool exitWhenLoaded = false;
    int timeoutMs = 0; // 0: no time limit
    QString screenshotFile;
    QString logFile;
    QString profileDir; // empty: the run's own profile (scripted) or the user's
    bool noCache = false;
    bool help = false;
    bool version = false;

    // A run driven by a script rather than by a person: no browser is
    // started, and the settings go to a fresh file unless one is named.
    bool isScripted() const;

    // Parses the arguments (the program name first). On failure returns
    // false and sets error to one line that names the option.
    static bool parse(const QStringList &arguments, HostOptions *options, QString *error);
    // Checks what the options name outside the command line (languages,
    // files, folders, addresses), so that a run never fails half-way for a
    // reason it could have told at once. languages: the UI languages there
    // are ("en" first). Same errors as parse().
    bool check(const QStringList &languages, QString *error) const;
    static QString helpText(const QStringList &languages);
    // The page address the text of --page-url names: an http, https, file
    // or qrc address as written, or a file's path; invalid for anything else.
    static QUrl pageAddress(const QString &text);
};

#endif // HOSTOPTIONS_H
