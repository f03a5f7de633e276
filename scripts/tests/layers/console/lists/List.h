#pragma once
#include "client/View.h"
