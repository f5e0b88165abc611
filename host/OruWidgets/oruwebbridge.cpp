#include "oruwebbridge.h"
