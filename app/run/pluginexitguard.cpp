// Catches a plugin library that ends the host while loading or initialising.
#include "pluginexitguard.h"

#include "messagelog.h"
#include "wholewrite.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

std::mutex g_mutex;
// Made on first use and never deleted: it is read from exit(), after the
// destructors of statics made later have run.
std::string &pendingLine()
{
    static std::string *const line = new std::string;
    return *line;
}
std::atomic<bool> g_running(false);
bool g_logIsStderr = true;

// Runs from exit() or quick_exit() while the plugin's code is on the stack.
void pluginEndedHost()
{
    if (!g_running.exchange(false))
        return;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        line = pendingLine();
    }
    qCritical("%s", line.c_str());
    MessageLog::writeFailed();
    if (!g_logIsStderr)
        writeWhole(STDERR_FILENO, "classroom-host: " + line + "\n");
    _exit(PluginExitGuard::ExitCode);
}

} // namespace

namespace PluginExitGuard {

void install(bool logIsStderr)
{
    g_logIsStderr = logIsStderr;
    std::atexit(pluginEndedHost);
    std::at_quick_exit(pluginEndedHost);
}

void setRunning(const QString &phase, const QString &fileName)
{
    if (phase.isEmpty()) {
        g_running = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        pendingLine() = "a plugin ended the host while " + phase.toStdString() + ": " +
            fileName.toStdString();
    }
    g_running = true;
}

} // namespace PluginExitGuard
