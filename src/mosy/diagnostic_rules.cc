/*
 * Maps each libsmi diagnostic tag to what it breaks in the module being compiled. kTagRules pairs
 * every tag met so far with a Breaks value and a reason. WhatItBreaks looks the tag up there and
 * falls back to libsmi's severity only when the tag is absent. The table therefore overrides the
 * severity both ways: a listed tag reported as an error may count for nothing, and a listed tag
 * reported as a warning may still break the module.
 */
#include "mosy/diagnostic_rules.h"

namespace mosy {
namespace {

// One row of the table: a tag, what it breaks, and a reason for that choice.
struct TagRule {
  // libsmi's tag text, matched exactly and case-sensitively against the reported tag.
  const char* tag;
  // The answer WhatItBreaks gives for this tag, whatever severity libsmi reported it with.
  Breaks breaks;
  // Why the module's tree is whole, or not, after this diagnostic, in a few words.
  const char* reason;
};

// Every tag libsmi reports on the modules we have met. The reason says why the module's
// tree is whole (or not) after the diagnostic.
constexpr TagRule kTagRules[] = {
    // libsmi severity 0 and 1.
    {"internal-other", Breaks::kModule,
     "syntax errors: the parser flushed what it could not read, the node list may be broken"},
    {"lexical", Breaks::kModule, "characters skipped to the line end: definitions may be lost"},
    {"module-not-found", Breaks::kModule, "an imported module is missing: its symbols are unknown"},
    {"object-identifier-unknown", Breaks::kUnknownLabel,
     "a label never defined: an error only when an OID depends on it"},
    {"oid-registered", Breaks::kSecondRegistration,
     "an OID registered twice: the first object keeps it when both are alike"},
    {"last-subid-zero", Breaks::kNothing, "a zero sub-identifier is still an OID"},
    {"keyword-illegal-in-mib", Breaks::kNothing,
     "an SPPI construct (Unsigned64 and the like) in a MIB is parsed all the same"},
    {"keyword-illegal", Breaks::kNothing,
     "a forbidden ASN.1 keyword (MAX, TRUE, ...) is skipped; when skipping it breaks the "
     "grammar, the syntax error that follows stays an error"},
    {"type-not-allowed", Breaks::kNothing,
     "a type defined outside the base modules is defined all the same"},
    {"index-illegal-basetype", Breaks::kNothing, "an index element's type does not move an OID"},
    {"index-element-enum-negative", Breaks::kNothing,
     "negative enumerations of an index element do not move an OID"},
    {"index-element-range-negative", Breaks::kNothing,
     "a negative range of an index element does not move an OID"},
    {"index-and-augments", Breaks::kNothing, "a row with both INDEX and AUGMENTS keeps its OID"},
    // libsmi severity 2 and 3: rule checks on types, clauses, dates and revisions.
    {"access-in-smiv2", Breaks::kNothing, "SMIv1 ACCESS keyword in SMIv2"},
    {"access-row-illegal", Breaks::kNothing, "access of a row"},
    {"augment-no-row", Breaks::kNothing, "AUGMENTS of a non-row"},
    {"basetype-not-imported", Breaks::kNothing, "a base type used without import"},
    {"basetype-unknown", Breaks::kNothing, "syntax only: the object keeps its OID"},
    {"defval-basetype", Breaks::kNothing, "DEFVAL value"},
    {"defval-syntax", Breaks::kNothing, "DEFVAL value"},
    {"enum-zero", Breaks::kNothing, "enumeration value zero"},
    {"group-member-invalid", Breaks::kNothing, "group membership"},
    {"identifier-redefined", Breaks::kNothing, "name reused: the first definition stays"},
    {"import-failed", Breaks::kNothing,
     "a symbol the imported module lacks: its uses are reported where they break"},
    {"index-element-no-range", Breaks::kNothing, "index range restriction"},
    {"index-element-no-size", Breaks::kNothing, "index size restriction"},
    {"invalid-format", Breaks::kNothing, "DISPLAY-HINT text"},
    {"macro-not-imported", Breaks::kNothing, "a macro used without import"},
    {"module-identity-missing", Breaks::kNothing, "MODULE-IDENTITY missing"},
    {"module-identity-not-first", Breaks::kNothing, "MODULE-IDENTITY placement"},
    {"notification-object-access", Breaks::kNothing, "notification object access"},
    {"notification-object-type", Breaks::kNothing, "notification object kind"},
    {"parent-column", Breaks::kNothing, "column parent kind"},
    {"range-bounds", Breaks::kNothing, "range limits"},
    {"range-exchanged", Breaks::kNothing, "range limits"},
    {"refinement-not-listed", Breaks::kNothing, "compliance refinement"},
    {"revision-after-update", Breaks::kNothing, "revision dates"},
    {"revision-missing", Breaks::kNothing, "revision dates"},
    {"revision-not-descending", Breaks::kNothing, "revision dates"},
    {"sequence-missing-column", Breaks::kNothing, "SEQUENCE type against the columns"},
    {"sequence-no-column", Breaks::kNothing, "SEQUENCE type against the columns"},
    {"sequence-type-mismatch", Breaks::kNothing, "SEQUENCE type against the columns"},
    {"size-illegal", Breaks::kNothing, "size restriction"},
    {"status-invalid-smiv2", Breaks::kNothing, "SMIv1 status in SMIv2"},
    {"subtype-enumeration-illegal", Breaks::kNothing, "sub-typing"},
    {"subtype-illegal", Breaks::kNothing, "sub-typing"},
    {"table-type", Breaks::kNothing, "table syntax"},
    {"textual-convention-nested", Breaks::kNothing, "textual convention built on another"},
    {"type-unknown", Breaks::kNothing, "syntax only: the object keeps its OID"},
    {"variation-creation", Breaks::kNothing, "AGENT-CAPABILITIES variation"},
    {"variation-defval", Breaks::kNothing, "AGENT-CAPABILITIES variation"},
    {"variation-syntax", Breaks::kNothing, "AGENT-CAPABILITIES variation"},
    {"variation-writesyntax", Breaks::kNothing, "AGENT-CAPABILITIES variation"},
    // Vendor forms that our libsmi patches read as the vendor means them (vendor_*.patch).
    {"defval-keyword", Breaks::kNothing,
     "DEFVAL { TRUE } or { FALSE } is read as the label true or false: a default only"},
    {"trailing-comma", Breaks::kNothing, "a comma that ends a list separates nothing"},
    {"comment-dashes-unpaired", Breaks::kNothing,
     "a line of dashes is read as comment to its end: only comment text is dropped"},
    {"enum-label-uppercase", Breaks::kNothing, "an enumeration label names a number, no OID"},
    {"label-begins-with-digit", Breaks::kNothing, "a label taken as written"},
    {"access-read-create-smiv1", Breaks::kNothing,
     "SMIv1 read-create taken as SMIv2's: writable, as the vendor means"},
};

}  // namespace

// With the table's rows, "last-subid-zero" counts as kNothing even at severity 1, and "lexical" as
// kModule even at severity 3. An unlisted tag goes by severity alone.
Breaks WhatItBreaks(std::string_view tag, int severity) {
  // A linear scan in the table's written order; the first row whose tag matches decides.
  for (const TagRule& r : kTagRules) {
    // string_view compares the whole text, so a tag that merely starts with a listed one, or
    // differs from it in case, is not matched.
    if (tag == r.tag) return r.breaks;
  }
  // Fallback for tags the table lacks: severity 1 or lower breaks the module, while 2 and above
  // count as nothing. So an unknown tag at severity 1 gives kModule, and at severity 3 kNothing.
  return severity <= kLastErrorSeverity ? Breaks::kModule : Breaks::kNothing;
}

}  // namespace mosy
