// Generated anniversaries with the mix a real user's file has: yearly solar dates (some
// without a year), one-off dates around this year, lunar dates, Korean titles and categories,
// some memos and alarms. The same count and year always give the same records.
#pragma once

#include "DDayItem.h"

#include <list>

std::list<DDayItem> SamplePlan(int count, int thisYear);
