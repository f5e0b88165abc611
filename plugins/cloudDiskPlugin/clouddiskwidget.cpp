#include "clouddiskwidget.h"
