#include "iclouddiskmgr.h"
