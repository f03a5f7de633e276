#include "client/View.h"
#include "server/results/ResultTable.h"
#include "server/shell/tests/ServerTestSupport.h"
