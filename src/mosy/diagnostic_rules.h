// How mosy counts each libsmi diagnostic: by what it breaks in the module, not by
// libsmi's severity alone.
#ifndef KVQO_MOSY_DIAGNOSTIC_RULES_H_
#define KVQO_MOSY_DIAGNOSTIC_RULES_H_

#include <string_view>

namespace mosy {

enum class Breaks {
  // A rule check after which the module's tree is whole: a warning, the .DEFS is
  // written.
  kNothing,
  // A label the module never defines: whole when every use is as a member of a group,
  // notification or compliance clause, an error when an OID hangs below it. The module's
  // nodes are safe to walk to find out.
  kUnknownLabel,
  // A second object at an OID that an object of the module registered before: whole when
  // both have the same kind and syntax (the first keeps the OID, as in the .MIB), an
  // error when they differ, since the object at that OID is then uncertain. Needs the
  // module's nodes, as kUnknownLabel does.
  kSecondRegistration,
  // The tree is incomplete or wrong, or libsmi's node list may be unsafe to walk (a
  // parse that stopped early): an error, no .DEFS.
  kModule,
};

// libsmi's severities 0 and 1 are errors, 2 and 3 warnings; the lower ones (style and
// the like) are not reported.
inline constexpr int kLastErrorSeverity = 1;
inline constexpr int kLastReportedSeverity = 3;

// What the diagnostic with libsmi's `tag` and `severity` breaks: the table's entry for
// the tag, else libsmi's severity decides (an error breaks the module).
Breaks WhatItBreaks(std::string_view tag, int severity);

}  // namespace mosy

#endif  // KVQO_MOSY_DIAGNOSTIC_RULES_H_
