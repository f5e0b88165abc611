// The classroom host's own logging category.
#include "hostlogging.h"

Q_LOGGING_CATEGORY(lcHost, "classroom.host")
