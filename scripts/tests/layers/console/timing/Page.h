#pragma once
#include "console/lists/List.h"
#include "console/shell/Frame.h"
