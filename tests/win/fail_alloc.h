// Allocation failure on demand: the test executable replaces operator new,
// and an armed countdown makes the n-th allocation from now throw. The
// replacement also counts the bytes that operator new holds right now.
#pragma once

// 0 = never fail; n = the n-th allocation from now throws std::bad_alloc
// (and the countdown stops).
void FailAllocationAfter(long n);

// The bytes allocated through operator new and not yet deleted.
long long HeldBytes();
