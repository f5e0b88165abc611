#include "pluginmanager.h"
