#pragma once
#include "console/shell/Frame.h"
