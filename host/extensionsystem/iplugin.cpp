#include "iplugin.h"
