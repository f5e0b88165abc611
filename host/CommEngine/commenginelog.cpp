/*
 * Defines the category object that the library's qCInfo(lcCommEngine) calls log to.
 */
#include "commenginelog.h"

Q_LOGGING_CATEGORY(lcCommEngine, "classroom.commengine")
