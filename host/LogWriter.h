// The host framework's shared log writer: a log channel of the host's own, besides EvDebug,
// that the host hands to the plug-ins it loads through the global g_ptrLogWriter. The host
// defines the pointer; the plug-in only reads it. The reference is weak, so that the plug-in
// also loads into a host that defines none: HostLogWriter() is then null, as it is while the
// host has no writer.
#pragma once

class CLogWriterInterface {
  public:
    virtual ~CLogWriterInterface() = default;
    // The level up to which the writer writes; below 0 it writes nothing.
    virtual int GetLogLevel() = 0;
    virtual void WriteLog(int level, const char *format, ...)
        __attribute__((format(printf, 3, 4))) = 0;
};

extern CLogWriterInterface *g_ptrLogWriter __attribute__((weak));

// The host's writer, or null when it has none.
inline CLogWriterInterface *HostLogWriter() {
    return &g_ptrLogWriter ? g_ptrLogWriter : nullptr;
}
