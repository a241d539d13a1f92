#pragma once

// Counts calls of the global operator new in a benchmark binary (AllocCounter.cpp replaces it).
long AllocationCount();
