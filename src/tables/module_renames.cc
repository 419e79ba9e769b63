#include "tables/module_renames.h"

namespace tables {
namespace {

struct Rename {
  const char* written;
  const char* replacement;
};

// Old module names from the RFC history of the SNMP modules (a module renamed when its
// RFC was revised), and the misspellings that real vendor sources import from.
constexpr Rename kRenames[] = {
    // Misspelled names of the SMIv1 base modules and of MIB-II.
    {"RFC-1213", "RFC1213-MIB"},
    {"RFC1213", "RFC1213-MIB"},
    {"RFC-1213-MIB", "RFC1213-MIB"},
    {"RFC1212", "RFC-1212"},
    {"RFC1212-MIB", "RFC-1212"},
    {"RFC1215", "RFC-1215"},
    {"RFC1215-MIB", "RFC-1215"},
    {"RFC1155", "RFC1155-SMI"},
    {"RFC-1155-SMI", "RFC1155-SMI"},
    // Modules first published under their RFC number, renamed by a later RFC.
    {"RFC1231-MIB", "TOKENRING-MIB"},        // RFC 1743
    {"RFC1243-MIB", "APPLETALK-MIB"},        // RFC 1742
    {"RFC1253-MIB", "OSPF-MIB"},             // RFC 1850
    {"RFC1271-MIB", "RMON-MIB"},             // RFC 1757
    {"RFC1304-MIB", "SIP-MIB"},              // RFC 1694
    {"RFC1315-MIB", "FRAME-RELAY-DTE-MIB"},  // RFC 2115
    {"RFC1316-MIB", "CHARACTER-MIB"},        // RFC 1658
    {"RFC1317-MIB", "RS-232-MIB"},           // RFC 1659
    {"RFC1318-MIB", "PARALLEL-MIB"},         // RFC 1660
    {"RFC1389-MIB", "RIPv2-MIB"},            // RFC 1724
    {"RFC1398-MIB", "EtherLike-MIB"},        // RFC 1643
    {"RFC1406-MIB", "DS1-MIB"},              // RFC 2495
    {"RFC1407-MIB", "DS3-MIB"},              // RFC 2496
    // An RFC's number taken for the name of the module it defines under another name.
    {"RFC1493-MIB", "BRIDGE-MIB"},     // RFC 1493
    {"RFC1573-MIB", "IF-MIB"},         // RFC 1573
    {"RFC1643-MIB", "EtherLike-MIB"},  // RFC 1643
    {"RFC1757-MIB", "RMON-MIB"},       // RFC 1757
};

}  // namespace

const char* ModuleReplacement(std::string_view name) {
  for (const Rename& r : kRenames) {
    if (name == r.written) return r.replacement;
  }
  return nullptr;
}

}  // namespace tables
