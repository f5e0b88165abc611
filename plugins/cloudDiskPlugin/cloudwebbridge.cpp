#include "cloudwebbridge.h"
