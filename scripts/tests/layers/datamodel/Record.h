#pragma once
#include "client/View.h"
#include "kernel/Message.h"
