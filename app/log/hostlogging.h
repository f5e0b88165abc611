#ifndef HOSTLOGGING_H
#define HOSTLOGGING_H

#include <QLoggingCategory>

// The classroom host's own log lines; QT_LOGGING_RULES="classroom.host.info=false"
// silences them.
Q_DECLARE_LOGGING_CATEGORY(lcHost)

#endif // HOSTLOGGING_H
