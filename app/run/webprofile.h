#ifndef WEBPROFILE_H
#define WEBPROFILE_H

#include <QString>

class QObject;
class QWebEngineProfile;
struct HostOptions;

// Where the cloud disk views keep what pages leave behind (HTTP cache,
// cookies, local storage). A scripted run gets a fresh profile of its own in
// memory, so that it always fetches the page anew and shares nothing with
// another host; --profile DIR keeps one on disk in DIR; otherwise the web
// engine's default profile (the user's). --no-cache keeps the HTTP cache of
// any of them in memory, so that nothing cached outlives the run.
namespace WebProfile {

// Makes the profile the options ask for as a child of application, where
// the views find it, and says in the host's log where it keeps its files.
// Returns the profile made, or nullptr when the views use the default one.
QWebEngineProfile *setUp(const HostOptions &options, QObject *application);

} // namespace WebProfile

#endif // WEBPROFILE_H
