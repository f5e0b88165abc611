/*
 * Defines the category, which lets info lines and above through by default.
 */
#include "clouddisklog.h"

Q_LOGGING_CATEGORY(lcCloudDisk, "classroom.clouddisk", QtInfoMsg)
