#ifndef MESSAGELOG_H
#define MESSAGELOG_H

#include <QString>

#include <string>

// The host's log: every message of the host and its plugins through Qt's
// message logger, one line each with time, level, source file, line and
// function.
namespace MessageLog {

// An empty name keeps standard error. A file gets a keeper when
// keeperProgram names one (see KeptLog). Returns false when the file cannot
// be opened.
bool install(const QString &fileName, QString *error,
             const std::string &keeperProgram = std::string());

// Waits until the file holds every line so far, then tells whether one
// could not be written in full (a full disk, a closed pipe); the first
// failure is reported on standard error.
bool writeFailed();

} // namespace MessageLog

#endif // MESSAGELOG_H
