// Allocation failure on demand: the test executable replaces operator new,
// and an armed countdown makes the n-th allocation from now throw.
#pragma once

// 0 = never fail; n = the n-th allocation from now throws std::bad_alloc
// (and the countdown stops).
void FailAllocationAfter(long n);
