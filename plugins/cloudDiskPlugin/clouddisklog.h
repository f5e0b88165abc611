#ifndef CLOUDDISKLOG_H
#define CLOUDDISKLOG_H

#include <QLoggingCategory>

// The plugin's one logging category ("classroom.clouddisk"), so that a host
// can silence or raise the plugin's lines with QT_LOGGING_RULES. Debug-level
// lines are compiled out of the plugin (QT_NO_DEBUG_OUTPUT) and are off in
// the category as well.
Q_DECLARE_LOGGING_CATEGORY(lcCloudDisk)

#endif // CLOUDDISKLOG_H
