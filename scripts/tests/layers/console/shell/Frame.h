#pragma once
#include "console/timing/Page.h"
#include "controls/Button.h"
