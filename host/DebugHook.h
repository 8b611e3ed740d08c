// Debug hooks: an entry point pauses while a hook file of its own exists under "/tmp/", so
// that a developer can look at the arrays in the middle of a job.
#pragma once

// Waits while the file "/tmp/<name>" exists, polling every 3 ms; logs once that it waits.
// A file that is a symbolic link or belongs to neither root nor the user the process runs
// as does not count: /tmp is open to every local user. A null name returns at once.
void DebugWaitFor(const char *name);
