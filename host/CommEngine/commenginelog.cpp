// The classroom engine library's logging category.
#include "commenginelog.h"

Q_LOGGING_CATEGORY(lcCommEngine, "classroom.commengine")
