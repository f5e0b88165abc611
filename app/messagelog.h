#ifndef MESSAGELOG_H
#define MESSAGELOG_H

#include <QString>

// The host's log: every message of the host and its plugins through Qt's
// message logger, one line each with time, level, source file, line and
// function.
namespace MessageLog {

// An empty name keeps standard error. Returns false when the file cannot
// be opened.
bool install(const QString &fileName, QString *error);

} // namespace MessageLog

#endif // MESSAGELOG_H
