#ifndef PLUGINEXITGUARD_H
#define PLUGINEXITGUARD_H

#include <QString>

// Tells when a plugin library ends the host from its own code (exit(),
// quick_exit()) while it is being loaded or initialised: the host would end
// with the library's code and an empty event log, as if nothing had
// happened. Instead a line "a plugin ended the host while <phase>: <file>"
// goes to standard error and into the host's log, and the host ends with
// ExitCode.
namespace PluginExitGuard {

const int ExitCode = 6;

// Once, after the host's log is open; logToStderr says whether that log is
// standard error itself (the line is written there once).
void install(bool logIsStderr);
// The plugin code now running: the phase ("loading", "initialising") and
// the library's file; an empty phase once none runs.
void setRunning(const QString &phase, const QString &fileName);

} // namespace PluginExitGuard

#endif // PLUGINEXITGUARD_H
