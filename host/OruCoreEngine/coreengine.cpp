#include "coreengine.h"
