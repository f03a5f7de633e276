#include "client/View.h"
