#ifndef HOSTPATHS_H
#define HOSTPATHS_H

#include <QString>

// Where the host finds the plugins and translations it loads, relative to
// its own program, so that a build tree and an installed tree (also one
// moved as a whole) both work: the installed layout beside bin/ if it is
// there, the build tree's folders otherwise.
namespace HostPaths {
QString pluginDir();
QString translationsDir();
} // namespace HostPaths

#endif // HOSTPATHS_H
