#pragma once
// Date extension: the time of day used in request keys.

// Seconds, with fraction, since the last midnight UTC (the platform clock's wall time).
double timeIntervalSinceToday();
