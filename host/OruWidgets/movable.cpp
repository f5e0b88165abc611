#include "movable.h"
