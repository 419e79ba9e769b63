// The program's version, shown by --version and recorded in mib-report.json.
#ifndef KVQO_DRIVER_VERSION_H_
#define KVQO_DRIVER_VERSION_H_

inline constexpr const char* kVersion = "1.0.0";

#endif  // KVQO_DRIVER_VERSION_H_
