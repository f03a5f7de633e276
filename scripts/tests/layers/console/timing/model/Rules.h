#pragma once
#include <QtWidgets/QWidget>
#include "client/View.h"
#include "console/timing/Page.h"
