#pragma once
// Named points where a test can make the program die at once, as a power cut or kill -9
// would: the environment variable CRONARCA_FAULT_POINT names the point. Without it (always,
// outside those tests) a point costs one look-up of a cached value.

void faultPoint(const char *name);

// A named point where a test makes a call fail as a full disk would: it answers ENOSPC when
// CRONARCA_FAULT_POINT names it, else 0.
int faultError(const char *name);
