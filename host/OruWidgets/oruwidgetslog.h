#ifndef ORUWIDGETSLOG_H
#define ORUWIDGETSLOG_H

#include <QLoggingCategory>

// The library's one logging category ("classroom.webview"): the web page's link decisions and the
// web view's bridge set-up. A host filters it with QT_LOGGING_RULES or
// QLoggingCategory::setFilterRules.
Q_DECLARE_LOGGING_CATEGORY(lcWebView)

#endif // ORUWIDGETSLOG_H
