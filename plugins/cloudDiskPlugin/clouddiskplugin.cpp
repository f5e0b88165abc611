#include "clouddiskplugin.h"
