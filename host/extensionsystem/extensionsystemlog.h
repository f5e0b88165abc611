#ifndef EXTENSIONSYSTEMLOG_H
#define EXTENSIONSYSTEMLOG_H

#include <QLoggingCategory>

// The library's one logging category ("classroom.extensionsystem"): the plugin manager's loading,
// rejections and object pool. A host filters it with QT_LOGGING_RULES or
// QLoggingCategory::setFilterRules.
Q_DECLARE_LOGGING_CATEGORY(lcExtensionSystem)

#endif // EXTENSIONSYSTEMLOG_H
