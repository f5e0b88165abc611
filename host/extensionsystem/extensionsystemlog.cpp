// The plugin system's logging category.
#include "extensionsystemlog.h"

Q_LOGGING_CATEGORY(lcExtensionSystem, "classroom.extensionsystem")
