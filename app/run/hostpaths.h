#ifndef HOSTPATHS_H
#define HOSTPATHS_H

#include <QString>

#include <string>

// Where the host finds the plugins, the translations and the log keeper,
// relative to its own program, so that a build tree and an installed tree
// (also one moved as a whole) both work: the installed layout beside bin/
// if it is there, the build tree's folders otherwise.
namespace HostPaths {
QString pluginDir();
QString translationsDir();
// The program that keeps the host's log files (see KeptLog); empty when it
// is not there, and the logs are written directly.
std::string logKeeper();
} // namespace HostPaths

#endif // HOSTPATHS_H
