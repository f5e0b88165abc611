#include "oruutils.h"
