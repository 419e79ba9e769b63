// libsmi's header, made usable from C++: one of its declarations names a parameter
// "class".
#ifndef KVQO_MOSY_SMI_API_H_
#define KVQO_MOSY_SMI_API_H_

#define class smi_class_
#include <smi.h>
#undef class

#endif  // KVQO_MOSY_SMI_API_H_
