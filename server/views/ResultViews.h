// The views computed from result and merge tables, handed to the result manager's view
// catalogue. A program that runs a result manager calls RegisterResultViews once before its
// modules start; later calls change nothing.
#pragma once

void RegisterResultViews();
