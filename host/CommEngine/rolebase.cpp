#include "rolebase.h"
