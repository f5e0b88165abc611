#ifndef COMMENGINELOG_H
#define COMMENGINELOG_H

#include <QLoggingCategory>

// The library's one logging category ("classroom.commengine"): the classroom model's requests to
// open files. A host filters it with QT_LOGGING_RULES or QLoggingCategory::setFilterRules.
Q_DECLARE_LOGGING_CATEGORY(lcCommEngine)

#endif // COMMENGINELOG_H
