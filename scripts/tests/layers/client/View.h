#pragma once
#include <QString>
#include "datamodel/Record.h"
