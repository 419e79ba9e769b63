#include "tables/standard_modules.h"

namespace tables {
namespace {

struct StandardModule {
  const char* name;
  const char* source;  // "RFC n", or "IANA" for a module that IANA maintains
};

// The IETF and IANA modules of the collection of standard modules, each with the
// source its own text names: "this MIB module is part of RFC n", or its newest revision
// "published as RFC n" (own); its ORGANIZATION IANA (iana); its name RFCnnnn-MIB (name);
// or, for a module that says none of these, another module of the collection naming it
// "<module> defined in RFC n" (cited). Made by scripts/standard_modules.py; modules whose
// RFC their text does not tell are not listed.
constexpr StandardModule kStandardModules[] = {
    {"ADSL-LINE-EXT-MIB", "RFC 3440"},                        // own
    {"ADSL-LINE-MIB", "RFC 2662"},                            // own
    {"ADSL-TC-MIB", "RFC 2662"},                              // own
    {"ADSL2-LINE-MIB", "RFC 4706"},                           // own
    {"ADSL2-LINE-TC-MIB", "RFC 4706"},                        // own
    {"AGENTX-MIB", "RFC 2742"},                               // own
    {"AGGREGATE-MIB", "RFC 4498"},                            // own
    {"ALARM-MIB", "RFC 3877"},                                // own
    {"APM-MIB", "RFC 3729"},                                  // own
    {"APS-MIB", "RFC 3498"},                                  // own
    {"ARC-MIB", "RFC 3878"},                                  // own
    {"ATM-MIB", "RFC 2515"},                                  // cited
    {"ATM2-MIB", "RFC 3606"},                                 // own
    {"BATTERY-MIB", "RFC 7577"},                              // own
    {"BFD-STD-MIB", "RFC 7331"},                              // own
    {"BFD-TC-STD-MIB", "RFC 7330"},                           // own
    {"BGP-MPLS-LAYER3-VPN-MULTICAST-MIB", "RFC 8503"},        // own
    {"BGP4-MIB", "RFC 4273"},                                 // own
    {"BRIDGE-MIB", "RFC 4188"},                               // own
    {"CAPWAP-BASE-MIB", "RFC 5833"},                          // own
    {"CAPWAP-DOT11-MIB", "RFC 5834"},                         // own
    {"CIRCUIT-IF-MIB", "RFC 3201"},                           // own
    {"COPS-CLIENT-MIB", "RFC 2940"},                          // own
    {"DIFFSERV-CONFIG-MIB", "RFC 3747"},                      // own
    {"DIFFSERV-DSCP-TC", "RFC 3289"},                         // own
    {"DIFFSERV-MIB", "RFC 3289"},                             // own
    {"DIRECTORY-SERVER-MIB", "RFC 2605"},                     // own
    {"DISMAN-EVENT-MIB", "RFC 2981"},                         // own
    {"DISMAN-EXPRESSION-MIB", "RFC 2982"},                    // own
    {"DISMAN-NSLOOKUP-MIB", "RFC 4560"},                      // own
    {"DISMAN-PING-MIB", "RFC 4560"},                          // own
    {"DISMAN-SCHEDULE-MIB", "RFC 3231"},                      // own
    {"DISMAN-SCRIPT-MIB", "RFC 3165"},                        // own
    {"DISMAN-TRACEROUTE-MIB", "RFC 4560"},                    // own
    {"DOCS-BPI-MIB", "RFC 3083"},                             // own
    {"DOCS-CABLE-DEVICE-MIB", "RFC 4639"},                    // own
    {"DOCS-IETF-BPI2-MIB", "RFC 4131"},                       // own
    {"DOCS-IETF-CABLE-DEVICE-NOTIFICATION-MIB", "RFC 4547"},  // own
    {"DOCS-IETF-QOS-MIB", "RFC 4323"},                        // own
    {"DOCS-IETF-SUBMGT-MIB", "RFC 4036"},                     // own
    {"DOCS-IF-MIB", "RFC 4546"},                              // own
    {"DOT3-EPON-MIB", "RFC 4837"},                            // own
    {"DOT3-OAM-MIB", "RFC 4878"},                             // own
    {"DS1-MIB", "RFC 4805"},                                  // own
    {"DS3-MIB", "RFC 3896"},                                  // own
    {"DSLite-MIB", "RFC 7870"},                               // own
    {"DSMON-MIB", "RFC 3287"},                                // own
    {"DVB-RCS-MIB", "RFC 5728"},                              // own
    {"EFM-CU-MIB", "RFC 5066"},                               // own
    {"ENERGY-OBJECT-CONTEXT-MIB", "RFC 7461"},                // own
    {"ENERGY-OBJECT-MIB", "RFC 7460"},                        // own
    {"ENTITY-MIB", "RFC 6933"},                               // own
    {"ENTITY-SENSOR-MIB", "RFC 3433"},                        // own
    {"ENTITY-STATE-MIB", "RFC 4268"},                         // own
    {"ENTITY-STATE-TC-MIB", "RFC 4268"},                      // own
    {"ETHER-CHIPSET-MIB", "RFC 2666"},                        // own
    {"ETHER-WIS", "RFC 3637"},                                // own
    {"EtherLike-MIB", "RFC 3635"},                            // own
    {"FC-MGMT-MIB", "RFC 4044"},                              // own
    {"FCIP-MGMT-MIB", "RFC 4404"},                            // own
    {"FIBRE-CHANNEL-FE-MIB", "RFC 2837"},                     // own
    {"FLOAT-TC-MIB", "RFC 6340"},                             // own
    {"FORCES-MIB", "RFC 5813"},                               // own
    {"FR-ATM-PVC-SERVICE-IWF-MIB", "RFC 2955"},               // own
    {"FR-MFR-MIB", "RFC 3020"},                               // own
    {"FRNETSERV-MIB", "RFC 2954"},                            // own
    {"FRSLD-MIB", "RFC 3202"},                                // own
    {"G9981-MIB", "RFC 6768"},                                // own
    {"G9982-MIB", "RFC 6767"},                                // own
    {"G9983-MIB", "RFC 6766"},                                // own
    {"GBOND-MIB", "RFC 6765"},                                // own
    {"GMPLS-LABEL-STD-MIB", "RFC 4803"},                      // own
    {"GMPLS-LSR-STD-MIB", "RFC 4803"},                        // own
    {"GMPLS-TC-STD-MIB", "RFC 4801"},                         // own
    {"GMPLS-TE-STD-MIB", "RFC 4802"},                         // own
    {"GSMP-MIB", "RFC 3295"},                                 // own
    {"HC-ALARM-MIB", "RFC 3434"},                             // own
    {"HC-PerfHist-TC-MIB", "RFC 3705"},                       // own
    {"HC-RMON-MIB", "RFC 3273"},                              // own
    {"HCNUM-TC", "RFC 2856"},                                 // own
    {"HDSL2-SHDSL-LINE-MIB", "RFC 4319"},                     // own
    {"HOST-RESOURCES-TYPES", "RFC 2790"},                     // own
    {"HPR-IP-MIB", "RFC 2584"},                               // own
    {"IANA-ADDRESS-FAMILY-NUMBERS-MIB", "IANA"},              // iana
    {"IANA-BFD-TC-STD-MIB", "RFC 7330"},                      // own
    {"IANA-CHARSET-MIB", "IANA"},                             // iana
    {"IANA-ENERGY-RELATION-MIB", "RFC 7461"},                 // own
    {"IANA-ENTITY-MIB", "IANA"},                              // iana
    {"IANA-FINISHER-MIB", "IANA"},                            // iana
    {"IANA-GBOND-TC-MIB", "RFC 6765"},                        // own
    {"IANA-GMPLS-TC-MIB", "IANA"},                            // iana
    {"IANA-IPPM-METRICS-REGISTRY-MIB", "IANA"},               // iana
    {"IANA-ITU-ALARM-TC-MIB", "IANA"},                        // iana
    {"IANA-LANGUAGE-MIB", "IANA"},                            // iana
    {"IANA-MALLOC-MIB", "IANA"},                              // iana
    {"IANA-MAU-MIB", "IANA"},                                 // iana
    {"IANA-OLSRv2-LINK-METRIC-TYPE-MIB", "RFC 7184"},         // own
    {"IANA-PRINTER-MIB", "IANA"},                             // iana
    {"IANA-PWE3-MIB", "RFC 5601"},                            // own
    {"IANA-RTPROTO-MIB", "IANA"},                             // iana
    {"IANA-SMF-MIB", "RFC 7367"},                             // own
    {"IANA-STORAGE-MEDIA-TYPE-MIB", "IANA"},                  // iana
    {"IANAPowerStateSet-MIB", "RFC 7460"},                    // own
    {"IANATn3270eTC-MIB", "IANA"},                            // iana
    {"IANAifType-MIB", "IANA"},                               // iana
    {"IF-CAP-STACK-MIB", "RFC 5066"},                         // own
    {"IF-INVERTED-STACK-MIB", "RFC 2864"},                    // own
    {"IF-MIB", "RFC 2863"},                                   // own
    {"IFCP-MGMT-MIB", "RFC 6173"},                            // own
    {"IGMP-STD-MIB", "RFC 2933"},                             // own
    {"INET-ADDRESS-MIB", "RFC 4001"},                         // own
    {"IP-FORWARD-MIB", "RFC 4292"},                           // own
    {"IP-MIB", "RFC 4293"},                                   // own
    {"IPATM-IPMC-MIB", "RFC 2417"},                           // own
    {"IPFIX-MIB", "RFC 6615"},                                // own
    {"IPFIX-SELECTOR-MIB", "RFC 6615"},                       // own
    {"IPMCAST-MIB", "RFC 5132"},                              // own
    {"IPMROUTE-STD-MIB", "RFC 2932"},                         // own
    {"IPS-AUTH-MIB", "RFC 4545"},                             // own
    {"IPSEC-SPD-MIB", "RFC 4807"},                            // own
    {"IPV6-FLOW-LABEL-MIB", "RFC 3595"},                      // own
    {"IPV6-MLD-MIB", "RFC 3019"},                             // own
    {"ISCSI-MIB", "RFC 7147"},                                // own
    {"ISIS-MIB", "RFC 4444"},                                 // own
    {"ISNS-MIB", "RFC 4939"},                                 // own
    {"ITU-ALARM-MIB", "RFC 3877"},                            // own
    {"ITU-ALARM-TC-MIB", "RFC 3877"},                         // own
    {"Job-Monitoring-MIB", "RFC 2707"},                       // own
    {"L2L3-VPN-MULTICAST-MIB", "RFC 8502"},                   // own
    {"L2L3-VPN-MULTICAST-TC-MIB", "RFC 8502"},                // own
    {"L2TP-MIB", "RFC 3371"},                                 // own
    {"LANGTAG-TC-MIB", "RFC 5131"},                           // own
    {"LISP-MIB", "RFC 7052"},                                 // own
    {"LMP-MIB", "RFC 4631"},                                  // own
    {"LOWPAN-MIB", "RFC 7388"},                               // own
    {"MALLOC-MIB", "RFC 3559"},                               // own
    {"MAP-E-MIB", "RFC 8389"},                                // own
    {"MAU-MIB", "RFC 4836"},                                  // own
    {"MGMD-STD-MIB", "RFC 5519"},                             // own
    {"MIDCOM-MIB", "RFC 5190"},                               // own
    {"MOBILEIPV6-MIB", "RFC 4295"},                           // own
    {"MPLS-FRR-FACILITY-STD-MIB", "RFC 6445"},                // own
    {"MPLS-FRR-GENERAL-STD-MIB", "RFC 6445"},                 // own
    {"MPLS-FRR-ONE2ONE-STD-MIB", "RFC 6445"},                 // own
    {"MPLS-FTN-STD-MIB", "RFC 3814"},                         // own
    {"MPLS-L3VPN-STD-MIB", "RFC 4382"},                       // own
    {"MPLS-LC-ATM-STD-MIB", "RFC 4368"},                      // own
    {"MPLS-LC-FR-STD-MIB", "RFC 4368"},                       // own
    {"MPLS-LDP-ATM-STD-MIB", "RFC 3815"},                     // own
    {"MPLS-LDP-FRAME-RELAY-STD-MIB", "RFC 3815"},             // own
    {"MPLS-LDP-GENERIC-STD-MIB", "RFC 3815"},                 // own
    {"MPLS-LDP-STD-MIB", "RFC 3815"},                         // own
    {"MPLS-LSR-STD-MIB", "RFC 3813"},                         // own
    {"MPLS-TC-STD-MIB", "RFC 3811"},                          // own
    {"MPLS-TE-STD-MIB", "RFC 3812"},                          // own
    {"MSDP-MIB", "RFC 4624"},                                 // own
    {"MTA-MIB", "RFC 2789"},                                  // own
    {"NAT-MIB", "RFC 7658"},                                  // own
    {"NATV2-MIB", "RFC 7659"},                                // own
    {"NEMO-MIB", "RFC 5488"},                                 // own
    {"NETWORK-SERVICES-MIB", "RFC 2788"},                     // own
    {"NHDP-MIB", "RFC 7939"},                                 // own
    {"NHRP-MIB", "RFC 2677"},                                 // own
    {"NOTIFICATION-LOG-MIB", "RFC 3014"},                     // own
    {"NTPv4-MIB", "RFC 5907"},                                // own
    {"OLSRv2-MIB", "RFC 7184"},                               // own
    {"OPT-IF-MIB", "RFC 3591"},                               // own
    {"OSPF-MIB", "RFC 4750"},                                 // own
    {"OSPF-TRAP-MIB", "RFC 4750"},                            // own
    {"OSPFV3-MIB", "RFC 5643"},                               // own
    {"P-BRIDGE-MIB", "RFC 4363"},                             // own
    {"PCE-PCEP-MIB", "RFC 7420"},                             // own
    {"PIM-BSR-MIB", "RFC 5240"},                              // own
    {"PIM-MIB", "RFC 2934"},                                  // own
    {"PIM-STD-MIB", "RFC 5060"},                              // own
    {"PINT-MIB", "RFC 3055"},                                 // own
    {"PKTC-IETF-EVENT-MIB", "RFC 5428"},                      // own
    {"PKTC-IETF-MTA-MIB", "RFC 4682"},                        // own
    {"PKTC-IETF-SIG-MIB", "RFC 5098"},                        // own
    {"PMIPV6-MIB", "RFC 6475"},                               // own
    {"PMIPV6-TC-MIB", "RFC 6475"},                            // own
    {"POLICY-BASED-MANAGEMENT-MIB", "RFC 4011"},              // own
    {"POWER-ATTRIBUTES-MIB", "RFC 7460"},                     // own
    {"POWER-ETHERNET-MIB", "RFC 3621"},                       // own
    {"PSAMP-MIB", "RFC 6727"},                                // own
    {"PTOPO-MIB", "RFC 2922"},                                // own
    {"PTPBASE-MIB", "RFC 8173"},                              // own
    {"PW-ATM-MIB", "RFC 5605"},                               // own
    {"PW-CEP-STD-MIB", "RFC 6240"},                           // own
    {"PW-ENET-STD-MIB", "RFC 5603"},                          // own
    {"PW-MPLS-STD-MIB", "RFC 5602"},                          // own
    {"PW-STD-MIB", "RFC 5601"},                               // own
    {"PW-TC-STD-MIB", "RFC 5542"},                            // own
    {"PW-TDM-MIB", "RFC 5604"},                               // own
    {"PerfHist-TC-MIB", "RFC 3593"},                          // own
    {"Q-BRIDGE-MIB", "RFC 4363"},                             // own
    {"RADIUS-ACC-CLIENT-MIB", "RFC 4670"},                    // own
    {"RADIUS-ACC-SERVER-MIB", "RFC 4671"},                    // own
    {"RADIUS-AUTH-CLIENT-MIB", "RFC 4668"},                   // own
    {"RADIUS-AUTH-SERVER-MIB", "RFC 4669"},                   // own
    {"RADIUS-DYNAUTH-CLIENT-MIB", "RFC 4672"},                // own
    {"RADIUS-DYNAUTH-SERVER-MIB", "RFC 4673"},                // own
    {"RAQMON-MIB", "RFC 4711"},                               // own
    {"RAQMON-RDS-MIB", "RFC 4712"},                           // own
    {"RBRIDGE-MIB", "RFC 6850"},                              // own
    {"RFC1155-SMI", "RFC 1155"},                              // name
    {"RFC1213-MIB", "RFC 1213"},                              // name
    {"RFC1229-MIB", "RFC 1229"},                              // name
    {"RFC1231-MIB", "RFC 1231"},                              // name
    {"RFC1243-MIB", "RFC 1243"},                              // name
    {"RFC1253-MIB", "RFC 1253"},                              // name
    {"RFC1271-MIB", "RFC 1271"},                              // name
    {"RFC1285-MIB", "RFC 1285"},                              // name
    {"RFC1381-MIB", "RFC 1381"},                              // name
    {"RFC1382-MIB", "RFC 1382"},                              // name
    {"RFC1389-MIB", "RFC 1389"},                              // name
    {"RFC1406-MIB", "RFC 1406"},                              // name
    {"RFC1414-MIB", "RFC 1414"},                              // name
    {"RMON-MIB", "RFC 2819"},                                 // own
    {"RMON2-MIB", "RFC 4502"},                                // own
    {"ROHC-MIB", "RFC 3816"},                                 // own
    {"ROHC-RTP-MIB", "RFC 3816"},                             // own
    {"ROHC-UNCOMPRESSED-MIB", "RFC 3816"},                    // own
    {"RPKI-ROUTER-MIB", "RFC 6945"},                          // own
    {"RSERPOOL-MIB", "RFC 5525"},                             // own
    {"RSTP-MIB", "RFC 4318"},                                 // own
    {"RTP-MIB", "RFC 2959"},                                  // own
    {"SCSI-MIB", "RFC 4455"},                                 // own
    {"SCTP-MIB", "RFC 3873"},                                 // own
    {"SIP-COMMON-MIB", "RFC 4780"},                           // own
    {"SIP-SERVER-MIB", "RFC 4780"},                           // own
    {"SIP-TC-MIB", "RFC 4780"},                               // own
    {"SIP-UA-MIB", "RFC 4780"},                               // own
    {"SLAPM-MIB", "RFC 2758"},                                // own
    {"SMF-MIB", "RFC 7367"},                                  // own
    {"SMON-MIB", "RFC 2613"},                                 // own
    {"SNMP-COMMUNITY-MIB", "RFC 3584"},                       // own
    {"SNMP-FRAMEWORK-MIB", "RFC 3411"},                       // own
    {"SNMP-IEEE802-TM-MIB", "RFC 4789"},                      // own
    {"SNMP-MPD-MIB", "RFC 3412"},                             // own
    {"SNMP-NOTIFICATION-MIB", "RFC 3413"},                    // own
    {"SNMP-PROXY-MIB", "RFC 3413"},                           // own
    {"SNMP-REPEATER-MIB", "RFC 1516"},                        // own
    {"SNMP-TARGET-MIB", "RFC 3413"},                          // own
    {"SNMP-TLS-TM-MIB", "RFC 6353"},                          // own
    {"SNMP-TSM-MIB", "RFC 5591"},                             // own
    {"SNMP-USER-BASED-SM-MIB", "RFC 3414"},                   // own
    {"SNMP-USM-AES-MIB", "RFC 3826"},                         // own
    {"SNMP-USM-DH-OBJECTS-MIB", "RFC 2786"},                  // own
    {"SNMP-USM-HMAC-SHA2-MIB", "RFC 7860"},                   // own
    {"SNMP-VACM-AAA-MIB", "RFC 6065"},                        // own
    {"SNMP-VIEW-BASED-ACM-MIB", "RFC 3415"},                  // own
    {"SNMPv2-MIB", "RFC 3418"},                               // own
    {"SNMPv2-TM", "RFC 3417"},                                // own
    {"SOFTWIRE-MESH-MIB", "RFC 7856"},                        // own
    {"SONET-MIB", "RFC 3592"},                                // own
    {"SSPM-MIB", "RFC 4149"},                                 // own
    {"SYSLOG-MSG-MIB", "RFC 5676"},                           // own
    {"SYSLOG-TC-MIB", "RFC 5427"},                            // own
    {"T11-FC-FABRIC-ADDR-MGR-MIB", "RFC 4439"},               // own
    {"T11-FC-FABRIC-CONFIG-SERVER-MIB", "RFC 4935"},          // own
    {"T11-FC-FABRIC-LOCK-MIB", "RFC 4936"},                   // own
    {"T11-FC-FSPF-MIB", "RFC 4626"},                          // own
    {"T11-FC-NAME-SERVER-MIB", "RFC 4438"},                   // own
    {"T11-FC-ROUTE-MIB", "RFC 4625"},                         // own
    {"T11-FC-RSCN-MIB", "RFC 4983"},                          // own
    {"T11-FC-SP-AUTHENTICATION-MIB", "RFC 5324"},             // own
    {"T11-FC-SP-POLICY-MIB", "RFC 5324"},                     // own
    {"T11-FC-SP-SA-MIB", "RFC 5324"},                         // own
    {"T11-FC-SP-TC-MIB", "RFC 5324"},                         // own
    {"T11-FC-SP-ZONING-MIB", "RFC 5324"},                     // own
    {"T11-FC-VIRTUAL-FABRIC-MIB", "RFC 4747"},                // own
    {"T11-FC-ZONE-SERVER-MIB", "RFC 4936"},                   // own
    {"T11-TC-MIB", "RFC 4439"},                               // own
    {"TCP-ESTATS-MIB", "RFC 4898"},                           // own
    {"TCP-MIB", "RFC 4022"},                                  // own
    {"TE-LINK-STD-MIB", "RFC 4220"},                          // own
    {"TE-MIB", "RFC 3970"},                                   // own
    {"TED-MIB", "RFC 6825"},                                  // own
    {"TIME-AGGREGATE-MIB", "RFC 4498"},                       // own
    {"TPM-MIB", "RFC 4150"},                                  // own
    {"TRANSPORT-ADDRESS-MIB", "RFC 3419"},                    // own
    {"TRILL-OAM-MIB", "RFC 7784"},                            // own
    {"TRIP-MIB", "RFC 3872"},                                 // own
    {"TRIP-TC-MIB", "RFC 3872"},                              // own
    {"TUNNEL-MIB", "RFC 4087"},                               // own
    {"UDP-MIB", "RFC 4113"},                                  // own
    {"UDPLITE-MIB", "RFC 5097"},                              // own
    {"URI-TC-MIB", "RFC 5017"},                               // own
    {"UUID-TC-MIB", "RFC 6933"},                              // own
    {"VDSL-LINE-EXT-MCM-MIB", "RFC 4070"},                    // own
    {"VDSL-LINE-EXT-SCM-MIB", "RFC 4069"},                    // own
    {"VDSL-LINE-MIB", "RFC 3728"},                            // own
    {"VDSL2-LINE-MIB", "RFC 5650"},                           // own
    {"VDSL2-LINE-TC-MIB", "RFC 5650"},                        // own
    {"VM-MIB", "RFC 7666"},                                   // own
    {"VPLS-BGP-MIB", "RFC 7257"},                             // own
    {"VPLS-GENERIC-MIB", "RFC 7257"},                         // own
    {"VPLS-LDP-MIB", "RFC 7257"},                             // own
    {"VPN-TC-STD-MIB", "RFC 4265"},                           // own
    {"VRRP-MIB", "RFC 2787"},                                 // own
    {"VRRPV3-MIB", "RFC 6527"},                               // own
    {"WWW-MIB", "RFC 2594"},                                  // own
};

}  // namespace

const char* StandardModuleSource(std::string_view name) {
  for (const StandardModule& m : kStandardModules) {
    if (name == m.name) return m.source;
  }
  return nullptr;
}

}  // namespace tables
