// Looks, before Qt opens its window system, whether the X display that
// DISPLAY names is there, and words what is missing when it is not.
#include "hostdisplay.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <cstring>

namespace {

const char kHowToGetOne[] = "; run it under xvfb-run -a, or through scripts/with-display "
                            "from the source tree";

// The X server's socket in the file system, or the abstract one that Linux
// lists in /proc/net/unix (servers in another mount namespace have only that).
bool listens(const QString &number)
{
    const QString path = QStringLiteral("/tmp/.X11-unix/X") + number;
    if (QFileInfo::exists(path))
        return true;
    QFile sockets(QStringLiteral("/proc/net/unix"));
    if (!sockets.open(QIODevice::ReadOnly))
        return true;
    const QByteArray abstract = " @" + path.toLatin1();
    // The table is read in bounded pieces, a line at a time.
    for (int lines = 0; lines < 100000 && !sockets.atEnd(); ++lines) {
        const QByteArray line = sockets.readLine(4096).trimmed();
        if (line.endsWith(abstract))
            return true;
    }
    return false;
}

} // namespace

bool HostDisplay::available(int argc, char **argv, QString *why)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return true;
    }
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = platform.isEmpty() || platform.startsWith(QLatin1String("xcb"));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5's web engine draws offscreen with the X display's OpenGL, and
    // aborts the host when there is none.
    const bool offscreen = platform.startsWith(QLatin1String("offscreen"));
#else
    const bool offscreen = false;
#endif
    if (!x11 && !offscreen)
        return true;
    const QString needed = offscreen ? QStringLiteral(", which Qt 5's web engine needs even on "
                                                      "QT_QPA_PLATFORM=%1")
                                           .arg(platform)
                                     : QString();
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        // A Wayland session without X11 is Qt's to try when nothing is named.
        if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return true;
        *why =
            QStringLiteral("no display to show the panel on (DISPLAY is not set%1)").arg(needed) +
            QLatin1String(kHowToGetOne);
        return false;
    }
    // A display of this machine (":1", ":1.0", "unix:1") listens on a socket
    // of its own; a display elsewhere is Qt's to reach.
    static const QRegularExpression local(QStringLiteral("^(unix)?:([0-9]+)(\\.[0-9]+)?$"));
    const QRegularExpressionMatch match = local.match(display);
    if (match.hasMatch() && !listens(match.captured(2))) {
        *why = QStringLiteral("no display to show the panel on (no X server listens on "
                              "DISPLAY=%1%2)")
                   .arg(display, needed) +
            QLatin1String(kHowToGetOne);
        return false;
    }
    return true;
}
