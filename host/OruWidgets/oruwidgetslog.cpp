// The widgets library's logging category.
#include "oruwidgetslog.h"

Q_LOGGING_CATEGORY(lcWebView, "classroom.webview")
