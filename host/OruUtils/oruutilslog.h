#ifndef ORUUTILSLOG_H
#define ORUUTILSLOG_H

#include <QLoggingCategory>

// The library's one logging category ("classroom.utils"): the settings service
// and the checked connection to the cloud disk manager's signals.
// A host filters it with QT_LOGGING_RULES or QLoggingCategory::setFilterRules.
Q_DECLARE_LOGGING_CATEGORY(lcUtils)

#endif // ORUUTILSLOG_H
