#include "hostlogging.h"

Q_LOGGING_CATEGORY(lcHost, "classroom.host")
