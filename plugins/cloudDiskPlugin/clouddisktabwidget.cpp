#include "clouddisktabwidget.h"
