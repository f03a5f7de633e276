#pragma once
#include "client/View.h"
#include "datamodel/Record.h"
