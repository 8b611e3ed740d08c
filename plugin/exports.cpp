// The shared library's own unit: the entry points live in the core library, which is linked
// in whole; the export list keeps everything but them hidden.
