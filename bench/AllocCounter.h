#pragma once

// Counts calls of the global operator new in a benchmark binary (AllocCounter.cpp replaces it).
long AllocationCount();
// The bytes those calls asked for, all together: an upper bound of what was held at once.
long AllocatedBytes();
