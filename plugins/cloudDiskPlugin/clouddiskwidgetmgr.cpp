#include "clouddiskwidgetmgr.h"
