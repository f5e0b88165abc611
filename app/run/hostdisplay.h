#ifndef HOSTDISPLAY_H
#define HOSTDISPLAY_H

#include <QString>

// Whether the window system Qt is about to open is there. Without one Qt
// ends the process with an abort and a text about reinstalling; the host
// says instead what is missing and how to get a display.
namespace HostDisplay {

const int MissingExitCode = 7;

// False, with the reason in one line, when Qt's X11 platform would find no
// display, or Qt 5's offscreen one, on which the web engine needs it too.
// Other platforms, and a platform named on the command line, are left to Qt.
bool available(int argc, char **argv, QString *why);

} // namespace HostDisplay

#endif // HOSTDISPLAY_H
