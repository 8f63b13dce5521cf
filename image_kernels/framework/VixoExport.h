#ifndef VIXO_FRAMEWORK_VIXO_EXPORT_H
#define VIXO_FRAMEWORK_VIXO_EXPORT_H

// The library is built with hidden visibility; this marks what callers outside may use.
#define VIXO_EXPORT __attribute__((visibility("default")))

#endif
