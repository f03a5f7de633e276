#pragma once
#include "server/results/ResultTable.h"
