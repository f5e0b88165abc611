#include "orusettings.h"
