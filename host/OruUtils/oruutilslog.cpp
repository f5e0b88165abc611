// The utilities library's logging category.
#include "oruutilslog.h"

Q_LOGGING_CATEGORY(lcUtils, "classroom.utils")
