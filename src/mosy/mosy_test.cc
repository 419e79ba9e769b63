// POSIX only: runs the built mosy as a child process.
// Runs the mosy program on small fictional modules: exit codes, the report and log
// files, the import search and the exact .DEFS text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when the test binary is built with AddressSanitizer. GCC defines __SANITIZE_ADDRESS__ and
// Clang answers __has_feature(address_sanitizer), so both compilers are covered. Without either
// macro the value is false. The only reader is SyntaxErrorReadsNoUninitialisedParserState, which
// skips itself when this is true.
constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kBuiltWithAddressSanitizer = true;
#else
// Clang's __has_feature is present but reports no AddressSanitizer.
constexpr bool kBuiltWithAddressSanitizer = false;
#endif
#else
// Neither GCC's macro nor Clang's __has_feature exists, so no sanitizer is assumed.
constexpr bool kBuiltWithAddressSanitizer = false;
#endif

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every test runs this built program as a child process, so each exit code checked below is that
// process's own status. The program lives at bin/mosy under the build's binary directory, the same
// place the corpus test uses.
std::string Mosy() {
  return testing_support::BinaryDir() + "/bin/mosy";
}

// A scratch directory as the current directory, and a source directory beside it.
class MosyRun : public ::testing::Test {
 protected:
  // Runs before each test, so the three directories exist before any compile. tmp is the child's
  // current directory and receives <NAME>.err and <NAME>.log. src holds the sources, and imports
  // beside a source are found there. out receives the .DEFS.
  void SetUp() override {
    testing_support::MakeDirs(tmp());
    testing_support::MakeDirs(src());
    testing_support::MakeDirs(out());
  }
  // Each getter builds the path from dir_ on every call, so all three always point into this
  // test's own scratch tree.
  std::string tmp() const { return dir_.Sub("tmp"); }
  std::string src() const { return dir_.Sub("src"); }
  std::string out() const { return dir_.Sub("out"); }

  // Writes <module>.my into src and returns its path. Importers find a module by the file named
  // after it, so the file name must be the module name the IMPORTS clause gives. A later call for
  // the same module overwrites the file, and the case loops rely on this to swap in each body.
  std::string AddSource(const std::string& module, const std::string& text) {
    std::string path = src() + "/" + module + ".my";
    WriteFile(path, text);
    return path;
  }
  // Compiles `source` into out/<name>.DEFS with tmp as the current directory, so <name>.err and
  // <name>.log land there. The default environment sets SMIPATH to empty, so only the source's
  // directory and the installation's modules are searched; ImportsAreFoundThroughSmipath passes
  // its own value.
  testing_support::RunResult Compile(const std::string& name, const std::string& source,
                                     const std::vector<std::string>& env = {"SMIPATH="}) {
    return testing_support::Run({Mosy(), "-o", out() + "/" + name + ".DEFS", source}, env, tmp());
  }
  // Reads the compiled output. The failing tests check instead that the file does not exist.
  std::string Defs(const std::string& name) const { return ReadFile(out() + "/" + name + ".DEFS"); }
  // The report lands in the current directory, tmp, under the name given to Compile. That name
  // matches the module in every test here.
  std::string Err(const std::string& name) const { return ReadFile(tmp() + "/" + name + ".err"); }

  // The fixture's scratch tree. tmp, src and out are all subdirectories of it, and
  // UnwritableOutputGivesExit5 lists its top level to show nothing else was created.
  TempDir dir_;
};

// A complete SMIv2 module. It covers two textual conventions (one with a DISPLAY-HINT, one over
// BITS), plain and enumerated objects, a table with its row and columns, a notification, and
// conformance groups. ksDeep names two arcs at once, and no node exists for the first of them.
constexpr const char* kSampleV2 = R"mib(KESTREL-SAMPLE-MIB DEFINITIONS ::= BEGIN

IMPORTS
    MODULE-IDENTITY, OBJECT-TYPE, NOTIFICATION-TYPE, Integer32,
    Counter64, enterprises
        FROM SNMPv2-SMI
    TEXTUAL-CONVENTION, DisplayString, RowStatus
        FROM SNMPv2-TC
    MODULE-COMPLIANCE, OBJECT-GROUP, NOTIFICATION-GROUP
        FROM SNMPv2-CONF;

kestrelSampleMIB MODULE-IDENTITY
    LAST-UPDATED "202601010000Z"
    ORGANIZATION "Kestrel sample"
    CONTACT-INFO "nobody"
    DESCRIPTION  "A fictional module for tests."
    REVISION     "202601010000Z"
    DESCRIPTION  "First version."
    ::= { enterprises 64999 1 }

KsName ::= TEXTUAL-CONVENTION
    DISPLAY-HINT "255a"
    STATUS       current
    DESCRIPTION  "A short name."
    SYNTAX       OCTET STRING (SIZE (0..32))

KsFlags ::= TEXTUAL-CONVENTION
    STATUS       current
    DESCRIPTION  "Two flags."
    SYNTAX       BITS { first(0), second(1) }

ksNotifications OBJECT IDENTIFIER ::= { kestrelSampleMIB 0 }
ksObjects       OBJECT IDENTIFIER ::= { kestrelSampleMIB 1 }
ksConformance   OBJECT IDENTIFIER ::= { kestrelSampleMIB 2 }
ksDeep          OBJECT IDENTIFIER ::= { ksObjects 9 4 }

ksName OBJECT-TYPE
    SYNTAX      KsName
    MAX-ACCESS  read-write
    STATUS      current
    DESCRIPTION "The name."
    ::= { ksObjects 1 }

ksCount OBJECT-TYPE
    SYNTAX      Counter64
    MAX-ACCESS  read-only
    STATUS      current
    DESCRIPTION "A count."
    ::= { ksObjects 2 }

ksMode OBJECT-TYPE
    SYNTAX      INTEGER { on(1), off(2) }
    MAX-ACCESS  read-write
    STATUS      current
    DESCRIPTION "The mode."
    ::= { ksObjects 3 }

ksFlags OBJECT-TYPE
    SYNTAX      KsFlags
    MAX-ACCESS  read-only
    STATUS      deprecated
    DESCRIPTION "The flags."
    ::= { ksObjects 4 }

ksTable OBJECT-TYPE
    SYNTAX      SEQUENCE OF KsEntry
    MAX-ACCESS  not-accessible
    STATUS      current
    DESCRIPTION "A table."
    ::= { ksObjects 5 }

ksEntry OBJECT-TYPE
    SYNTAX      KsEntry
    MAX-ACCESS  not-accessible
    STATUS      current
    DESCRIPTION "A row."
    INDEX       { ksIndex }
    ::= { ksTable 1 }

KsEntry ::= SEQUENCE {
    ksIndex  Integer32,
    ksValue  DisplayString,
    ksStatus RowStatus
}

ksIndex OBJECT-TYPE
    SYNTAX      Integer32 (1..100)
    MAX-ACCESS  not-accessible
    STATUS      current
    DESCRIPTION "The index."
    ::= { ksEntry 1 }

ksValue OBJECT-TYPE
    SYNTAX      DisplayString (SIZE (0..64))
    MAX-ACCESS  read-create
    STATUS      current
    DESCRIPTION "A value."
    ::= { ksEntry 2 }

ksStatus OBJECT-TYPE
    SYNTAX      RowStatus
    MAX-ACCESS  read-create
    STATUS      current
    DESCRIPTION "The row status."
    ::= { ksEntry 3 }

ksAlarm NOTIFICATION-TYPE
    OBJECTS     { ksName }
    STATUS      current
    DESCRIPTION "An alarm."
    ::= { ksNotifications 1 }

ksCompliances OBJECT IDENTIFIER ::= { ksConformance 1 }
ksGroups      OBJECT IDENTIFIER ::= { ksConformance 2 }

ksCompliance MODULE-COMPLIANCE
    STATUS      current
    DESCRIPTION "Everything."
    MODULE
        MANDATORY-GROUPS { ksGroup, ksAlarmGroup }
    ::= { ksCompliances 1 }

ksGroup OBJECT-GROUP
    OBJECTS     { ksName, ksCount, ksMode, ksValue, ksStatus }
    STATUS      current
    DESCRIPTION "The objects."
    ::= { ksGroups 1 }

ksAlarmGroup NOTIFICATION-GROUP
    NOTIFICATIONS { ksAlarm }
    STATUS      current
    DESCRIPTION "The notifications."
    ::= { ksGroups 2 }

END
)mib";

// An SMIv1 module. It uses ACCESS instead of MAX-ACCESS and the statuses mandatory and optional, a
// TRAP-TYPE with a bare number, and an OID { 0 0 } that starts from a number instead of a name.
constexpr const char* kSampleV1 = R"mib(KESTREL-V1-MIB DEFINITIONS ::= BEGIN

IMPORTS
    enterprises, Counter, IpAddress
        FROM RFC1155-SMI
    OBJECT-TYPE
        FROM RFC-1212
    DisplayString
        FROM RFC1158-MIB
    TRAP-TYPE
        FROM RFC-1215;

kestrel  OBJECT IDENTIFIER ::= { enterprises 64998 }
kvSystem OBJECT IDENTIFIER ::= { kestrel 1 }
kvNull   OBJECT IDENTIFIER ::= { 0 0 }

kvDescr OBJECT-TYPE
    SYNTAX  DisplayString (SIZE (0..255))
    ACCESS  read-only
    STATUS  mandatory
    DESCRIPTION "A description."
    ::= { kvSystem 1 }

kvPackets OBJECT-TYPE
    SYNTAX  Counter
    ACCESS  read-only
    STATUS  mandatory
    DESCRIPTION "Packets."
    ::= { kvSystem 2 }

kvAddress OBJECT-TYPE
    SYNTAX  IpAddress
    ACCESS  read-write
    STATUS  optional
    DESCRIPTION "An address."
    ::= { kvSystem 3 }

kvState OBJECT-TYPE
    SYNTAX  INTEGER { up(1), down(2) }
    ACCESS  read-write
    STATUS  mandatory
    DESCRIPTION "The state."
    ::= { kvSystem 4 }

kvLinkFail TRAP-TYPE
    ENTERPRISE  kestrel
    VARIABLES   { kvState }
    DESCRIPTION "The link failed."
    ::= 3

END
)mib";

// Correct except for one thing: the index column kwIndex is a plain INTEGER with no range. That
// yields a single severity-2 line, so the compile exits 8 and still writes the .DEFS.
constexpr const char* kWarningsOnly = R"mib(KESTREL-WARN-MIB DEFINITIONS ::= BEGIN

IMPORTS
    MODULE-IDENTITY, OBJECT-TYPE, Integer32, enterprises
        FROM SNMPv2-SMI;

kestrelWarnMIB MODULE-IDENTITY
    LAST-UPDATED "202601010000Z"
    ORGANIZATION "Kestrel sample"
    CONTACT-INFO "nobody"
    DESCRIPTION  "A fictional module with warnings only."
    REVISION     "202601010000Z"
    DESCRIPTION  "First version."
    ::= { enterprises 64999 2 }

kwTable OBJECT-TYPE
    SYNTAX      SEQUENCE OF KwEntry
    MAX-ACCESS  not-accessible
    STATUS      current
    DESCRIPTION "A table."
    ::= { kestrelWarnMIB 1 }

kwEntry OBJECT-TYPE
    SYNTAX      KwEntry
    MAX-ACCESS  not-accessible
    STATUS      current
    DESCRIPTION "A row."
    INDEX       { kwIndex }
    ::= { kwTable 1 }

KwEntry ::= SEQUENCE { kwIndex INTEGER }

kwIndex OBJECT-TYPE
    SYNTAX      INTEGER
    MAX-ACCESS  read-only
    STATUS      current
    DESCRIPTION "The index."
    ::= { kwEntry 1 }

END
)mib";

constexpr const char* kSyntaxError = R"mib(KESTREL-BAD-MIB DEFINITIONS ::= BEGIN

IMPORTS
    OBJECT-TYPE, enterprises
        FROM SNMPv2-SMI;

kbRoot OBJECT IDENTIFIER ::= { enterprises 64999 3 }

kbValue OBJECT-TYPE
    SYNTAX      Integer32
    MAX-ACCESS  read-only
    STATUS      current
    DESCRIPTION "A value."
    ::= { kbRoot 1 }
    ::= { kbRoot 2 }

END
)mib";

// Imports from a module that no directory holds. It fails on its own, and it also serves as the
// broken import in BrokenImportFailsTheModuleAndIsNamedInTheReport.
constexpr const char* kMissingImport = R"mib(KESTREL-MISSING-MIB DEFINITIONS ::= BEGIN

IMPORTS
    kestrelNowhere
        FROM KESTREL-NOWHERE-MIB;

kmRoot OBJECT IDENTIFIER ::= { kestrelNowhere 1 }

END
)mib";

// The expected text shows the layout of a .DEFS file. Include lines come in IMPORTS order, then a
// %tc line for each textual convention, then one line per node. The nodes are ordered by OID
// depth-first, so ksDeep (ksObjects.9.4) follows ksStatus under ksObjects.5. The SEQUENCE type
// KsEntry gets no line, tables and rows get Aggregate, and read-create columns are written
// read-write.
TEST_F(MosyRun, Smiv2ModuleGivesItsDefs) {
  auto r = Compile("KESTREL-SAMPLE-MIB", AddSource("KESTREL-SAMPLE-MIB", kSampleV2));
  // On failure the assertion prints the report, so a wrong exit code shows its diagnostics.
  EXPECT_EQ(r.exit_code, 0) << Err("KESTREL-SAMPLE-MIB");
  // A clean compile still creates the report, and it is empty.
  EXPECT_EQ(Err("KESTREL-SAMPLE-MIB"), "");
  EXPECT_TRUE(FileExists(tmp() + "/KESTREL-SAMPLE-MIB.log"));
  // The %tc lines carry the DISPLAY-HINT: "255a" for KsName, and an empty string for KsFlags,
  // which has none. Integer32 (1..100) of ksIndex keeps only its type name, so sub-ranges never
  // reach the .DEFS.
  EXPECT_EQ(Defs("KESTREL-SAMPLE-MIB"),
            "-- object definitions of module KESTREL-SAMPLE-MIB\n"
            "-- generated by mosy\n"
            "-- include SNMPv2-SMI\n"
            "-- include SNMPv2-TC\n"
            "-- include SNMPv2-CONF\n"
            "%tc KsName OctetString \"255a\"\n"
            "%tc KsFlags BitString \"\"\n"
            "kestrelSampleMIB enterprises.64999.1\n"
            "ksNotifications kestrelSampleMIB.0\n"
            "ksAlarm ksNotifications.1\n"
            "ksObjects kestrelSampleMIB.1\n"
            "ksName ksObjects.1 KsName read-write current\n"
            "ksCount ksObjects.2 Counter64 read-only current\n"
            "ksMode ksObjects.3 INTEGER read-write current\n"
            "ksFlags ksObjects.4 KsFlags read-only deprecated\n"
            "ksTable ksObjects.5 Aggregate not-accessible current\n"
            "ksEntry ksTable.1 Aggregate not-accessible current\n"
            "ksIndex ksEntry.1 Integer32 not-accessible current\n"
            "ksValue ksEntry.2 DisplayString read-write current\n"
            "ksStatus ksEntry.3 RowStatus read-write current\n"
            "ksDeep ksObjects.9.4\n"
            "ksConformance kestrelSampleMIB.2\n"
            "ksCompliances ksConformance.1\n"
            "ksCompliance ksCompliances.1\n"
            "ksGroups ksConformance.2\n"
            "ksGroup ksGroups.1\n"
            "ksAlarmGroup ksGroups.2\n");
}

// ccitt is arc 0, so kvNull sorts before kestrel, which sits under enterprises (1.3.6.1.4.1). The
// application types Counter and IpAddress pass through by name, and the SMIv1 statuses stay as
// written.
TEST_F(MosyRun, Smiv1ModuleGivesItsDefs) {
  auto r = Compile("KESTREL-V1-MIB", AddSource("KESTREL-V1-MIB", kSampleV1));
  EXPECT_EQ(r.exit_code, 0) << Err("KESTREL-V1-MIB");
  // The trap gets enterprise.0.specific; { 0 0 } hangs under the top-level name.
  EXPECT_EQ(Defs("KESTREL-V1-MIB"),
            "-- object definitions of module KESTREL-V1-MIB\n"
            "-- generated by mosy\n"
            "-- include RFC1155-SMI\n"
            "-- include RFC-1212\n"
            "-- include RFC1158-MIB\n"
            "-- include RFC-1215\n"
            "kvNull ccitt.0\n"
            "kestrel enterprises.64998\n"
            "kvLinkFail kestrel.0.3\n"
            "kvSystem kestrel.1\n"
            "kvDescr kvSystem.1 DisplayString read-only mandatory\n"
            "kvPackets kvSystem.2 Counter read-only mandatory\n"
            "kvAddress kvSystem.3 IpAddress read-write optional\n"
            "kvState kvSystem.4 INTEGER read-write mandatory\n");
}

// A vendor's SMIv1 column written ACCESS read-create is writable, as read-create is in
// SMIv2, with a warning that names the form.
TEST_F(MosyRun, Smiv1ReadCreateIsWritableWithAWarning) {
  // Besides the read-create slip, plain INTEGER columns come out as Integer32 (kcIndex, kcName).
  // The enumerated kvState of kSampleV1, by contrast, stays INTEGER.
  auto r =
      Compile("KESTREL-V1-CREATE-MIB",
              AddSource("KESTREL-V1-CREATE-MIB", R"mib(KESTREL-V1-CREATE-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM RFC1155-SMI
        OBJECT-TYPE FROM RFC-1212;
kcRoot OBJECT IDENTIFIER ::= { enterprises 64997 }
kcTable OBJECT-TYPE
    SYNTAX SEQUENCE OF KcEntry ACCESS not-accessible STATUS mandatory
    ::= { kcRoot 1 }
kcEntry OBJECT-TYPE
    SYNTAX KcEntry ACCESS not-accessible STATUS mandatory
    INDEX { kcIndex } ::= { kcTable 1 }
KcEntry ::= SEQUENCE { kcIndex INTEGER, kcName INTEGER }
kcIndex OBJECT-TYPE
    SYNTAX INTEGER ACCESS read-only STATUS mandatory ::= { kcEntry 1 }
kcName OBJECT-TYPE
    SYNTAX INTEGER ACCESS read-create STATUS mandatory ::= { kcEntry 2 }
END
)mib"));
  // The two warnings carry severity 2 and nothing worse, hence exit 8 and a written .DEFS.
  EXPECT_EQ(r.exit_code, 8) << Err("KESTREL-V1-CREATE-MIB");
  // The report is not sorted by line number: the line-15 warning precedes the line-12 one, so the
  // exact text pins their order.
  EXPECT_EQ(Err("KESTREL-V1-CREATE-MIB"),
            "KESTREL-V1-CREATE-MIB.my:15: [2] SMIv1 access `read-create' is read as read-create "
            "(writable)\n"
            "KESTREL-V1-CREATE-MIB.my:12: [2] index element `kcIndex' of row `kcEntry' must have a "
            "range restriction\n");
  EXPECT_EQ(Defs("KESTREL-V1-CREATE-MIB"),
            "-- object definitions of module KESTREL-V1-CREATE-MIB\n"
            "-- generated by mosy\n"
            "-- include RFC1155-SMI\n"
            "-- include RFC-1212\n"
            "kcRoot enterprises.64997\n"
            "kcTable kcRoot.1 Aggregate not-accessible mandatory\n"
            "kcEntry kcTable.1 Aggregate not-accessible mandatory\n"
            "kcIndex kcEntry.1 Integer32 read-only mandatory\n"
            "kcName kcEntry.2 Integer32 read-write mandatory\n");
}

// Compiles one source from two directories into the same output path. Identical bytes show that
// where the source lives does not affect the .DEFS.
TEST_F(MosyRun, SameSourceGivesSameBytesWherever) {
  std::string first_src = AddSource("KESTREL-SAMPLE-MIB", kSampleV2);
  ASSERT_EQ(Compile("KESTREL-SAMPLE-MIB", first_src).exit_code, 0);
  std::string first = Defs("KESTREL-SAMPLE-MIB");
  TempDir other;
  // A directory of its own with no other modules. The sample imports only base modules, and those
  // are found in the installation's mibs.
  std::string other_src = other.Sub("KESTREL-SAMPLE-MIB.my");
  WriteFile(other_src, kSampleV2);
  ASSERT_EQ(Compile("KESTREL-SAMPLE-MIB", other_src).exit_code, 0);
  EXPECT_EQ(Defs("KESTREL-SAMPLE-MIB"), first);
  // The scratch tree's path must not appear anywhere in the output, for example in a comment line.
  EXPECT_EQ(first.find(dir_.path()), std::string::npos);
}

// Warnings alone still produce the .DEFS. They are reported, and only exit code 8 distinguishes
// this from a clean compile.
TEST_F(MosyRun, WarningsOnlyGiveExit8WithReportAndDefs) {
  auto r = Compile("KESTREL-WARN-MIB", AddSource("KESTREL-WARN-MIB", kWarningsOnly));
  EXPECT_EQ(r.exit_code, 8);
  EXPECT_EQ(Err("KESTREL-WARN-MIB"),
            "KESTREL-WARN-MIB.my:33: [2] index element `kwIndex' of row `kwEntry' must have a "
            "range restriction\n");
  EXPECT_EQ(Defs("KESTREL-WARN-MIB"),
            "-- object definitions of module KESTREL-WARN-MIB\n"
            "-- generated by mosy\n"
            "-- include SNMPv2-SMI\n"
            "kestrelWarnMIB enterprises.64999.2\n"
            "kwTable kestrelWarnMIB.1 Aggregate not-accessible current\n"
            "kwEntry kwTable.1 Aggregate not-accessible current\n"
            "kwIndex kwEntry.1 Integer32 read-only current\n");
}

// Covers both kinds of failure: a syntax error inside the module and an import that cannot be
// located. Each must exit 1, name its cause in the report, and leave no .DEFS.
TEST_F(MosyRun, ErrorsGiveExit1WithoutDefs) {
  struct Case {
    const char* module;
    const char* text;
    const char* report_line;
  } cases[] = {
      {"KESTREL-BAD-MIB", kSyntaxError,
       "KESTREL-BAD-MIB.my:15: [1] syntax error, unexpected COLON_COLON_EQUAL\n"},
      {"KESTREL-MISSING-MIB", kMissingImport,
       "KESTREL-MISSING-MIB.my:5: [1] failed to locate MIB module `KESTREL-NOWHERE-MIB'\n"},
  };
  for (const Case& c : cases) {
    // A .DEFS of an earlier run must not survive a failed compile.
    WriteFile(out() + "/" + c.module + ".DEFS", "stale\n");
    auto r = Compile(c.module, AddSource(c.module, c.text));
    EXPECT_EQ(r.exit_code, 1) << c.module;
    EXPECT_NE(Err(c.module).find(c.report_line), std::string::npos) << Err(c.module);
    // The stale file written just before the compile must be gone, not merely left untouched.
    EXPECT_FALSE(FileExists(out() + "/" + c.module + ".DEFS")) << c.module;
    // No partial output file may be left next to the .DEFS either.
    EXPECT_FALSE(FileExists(out() + "/" + c.module + ".DEFS.part")) << c.module;
  }
}

// The head of a small SMIv2 module under enterprises.64999.<arc>, named <root>.
std::string V2Module(const std::string& module, const std::string& root, int arc,
                     const std::string& body) {
  return module + R"mib( DEFINITIONS ::= BEGIN
IMPORTS MODULE-IDENTITY, OBJECT-TYPE, NOTIFICATION-TYPE, Integer32, enterprises
            FROM SNMPv2-SMI
        OBJECT-GROUP FROM SNMPv2-CONF;
)mib" + root +
         R"mib( MODULE-IDENTITY
    LAST-UPDATED "202601010000Z" ORGANIZATION "k" CONTACT-INFO "k" DESCRIPTION "k"
    REVISION "202601010000Z" DESCRIPTION "k"
    ::= { enterprises 64999 )mib" +
         std::to_string(arc) + " }\n" + body + "END\n";
}

// The two include lines are the two modules V2Module imports from, in that order. Every rule
// test's .DEFS starts with this text.
constexpr const char* kDefsHead =
    "-- object definitions of module KESTREL-RULE-MIB\n"
    "-- generated by mosy\n"
    "-- include SNMPv2-SMI\n"
    "-- include SNMPv2-CONF\n";

// Each case replaces the body of KESTREL-RULE-MIB, compiles it, then compiles a fixed importer
// against it. The module must exit 8, and its report must contain each expected line while still
// carrying the severity 1 that libsmi gave.
TEST_F(MosyRun, RuleChecksThatLeaveTheTreeWholeAreWarnings) {
  // One module per group of libsmi tags that count as warnings although libsmi gives
  // them its error severity 1, which the report keeps.
  struct Case {
    // Names the case in the failure messages.
    const char* group;
    std::string body;
    // Each line is searched for as a substring, so the report may hold other lines as well.
    std::vector<std::string> report_lines;
    // Appended to kDefsHead to give the whole expected .DEFS.
    std::string defs_lines;
  } cases[] = {
      {"SPPI construct in a MIB, type defined outside the base modules",
       "krBig OBJECT-TYPE\n"
       "    SYNTAX Unsigned64 MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 1 }\n"
       "Counter32 ::= INTEGER (0..2147483647)\n",
       {"KESTREL-RULE-MIB.my:10: [1] the SPPI construct/keyword `Unsigned64' may not be used in "
        "a MIB (a warning here: the module's tree is complete)\n",
        "KESTREL-RULE-MIB.my:12: [1] type `Counter32' may only be defined in SMI/SPPI base "
        "modules (a warning here: the module's tree is complete)\n"},
       "%tc Counter32 Counter32 \"\"\n"
       "krMIB enterprises.64999.11\n"
       "krBig krMIB.1 Counter64 read-only current\n"},
      {"zero last sub-identifier, negative index enumeration",
       "krZero OBJECT-TYPE\n"
       "    SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 0 }\n"
       "krTable OBJECT-TYPE\n"
       "    SYNTAX SEQUENCE OF KrEntry MAX-ACCESS not-accessible STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krMIB 1 }\n"
       "krEntry OBJECT-TYPE\n"
       "    SYNTAX KrEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION \"k\"\n"
       "    INDEX { krEnum } ::= { krTable 1 }\n"
       "KrEntry ::= SEQUENCE { krEnum INTEGER }\n"
       "krEnum OBJECT-TYPE\n"
       "    SYNTAX INTEGER { minus(-1), plus(1) } MAX-ACCESS read-only STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krEntry 1 }\n",
       {"KESTREL-RULE-MIB.my:9: [1] last subidentifier assigned to `krZero' may not be zero (a "
        "warning here: the module's tree is complete)\n",
        "KESTREL-RULE-MIB.my:19: [1] enumerations of index element `krEnum' of row `krEntry' "
        "must be non-negative (a warning here: the module's tree is complete)\n"},
       "krMIB enterprises.64999.11\n"
       "krZero krMIB.0 Integer32 read-only current\n"
       "krTable krMIB.1 Aggregate not-accessible current\n"
       "krEntry krTable.1 Aggregate not-accessible current\n"
       "krEnum krEntry.1 INTEGER read-only current\n"},
      {"forbidden ASN.1 keyword that the grammar does without",
       "krTable OBJECT-TYPE\n"
       "    SYNTAX SEQUENCE OF KrEntry MAX-ACCESS not-accessible STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krMIB 1 }\n"
       "krEntry OBJECT-TYPE\n"
       "    SYNTAX KrEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION \"k\"\n"
       "    INDEX { krIndex } ::= { krTable 1 }\n"
       "KrEntry ::= SEQUENCE { krIndex Integer32 OPTIONAL }\n"
       "krIndex OBJECT-TYPE\n"
       "    SYNTAX Integer32 (1..9) MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krEntry 1 }\n",
       {"KESTREL-RULE-MIB.my:15: [1] illegal keyword `OPTIONAL' (a warning here: the module's "
        "tree is complete)\n"},
       "krMIB enterprises.64999.11\n"
       "krTable krMIB.1 Aggregate not-accessible current\n"
       "krEntry krTable.1 Aggregate not-accessible current\n"
       "krIndex krEntry.1 Integer32 read-only current\n"},
      {"names never defined, listed as members, in a SEQUENCE or a DEFVAL only",
       "krValue OBJECT-TYPE\n"
       "    SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 1 }\n"
       "krEvent NOTIFICATION-TYPE\n"
       "    OBJECTS { krValue, krGone } STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 2 }\n"
       "krGroup OBJECT-GROUP\n"
       "    OBJECTS { krValue, krGoneToo } STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 3 }\n"
       "KrUnused ::= SEQUENCE { krMisspelt Integer32 }\n"
       "krPointer OBJECT-TYPE\n"
       "    SYNTAX OBJECT IDENTIFIER MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    DEFVAL { krNoDefault } ::= { krMIB 4 }\n",
       {"KESTREL-RULE-MIB.my:13: [1] unknown object identifier label `krGone', only listed as a "
        "member (a warning here: the module's tree is complete)\n",
        "KESTREL-RULE-MIB.my:16: [1] unknown object identifier label `krGoneToo', only listed "
        "as a member (a warning here: the module's tree is complete)\n",
        "KESTREL-RULE-MIB.my:18: [1] unknown object identifier label `krMisspelt', no OID "
        "depends on it (a warning here: the module's tree is complete)\n",
        "KESTREL-RULE-MIB.my:19: [1] unknown object identifier label `krNoDefault', no OID "
        "depends on it (a warning here: the module's tree is complete)\n"},
       "krMIB enterprises.64999.11\n"
       "krValue krMIB.1 Integer32 read-only current\n"
       "krEvent krMIB.2\n"
       "krGroup krMIB.3\n"
       "krPointer krMIB.4 ObjectID read-only current\n"},
  };
  // The importer takes only krMIB and hangs kuRoot at arc 99 under it. It finds KESTREL-RULE-MIB
  // beside itself in src, so each compile of it loads whichever body the loop just wrote.
  std::string importer =
      AddSource("KESTREL-RULE-USER-MIB", R"mib(KESTREL-RULE-USER-MIB DEFINITIONS ::= BEGIN
IMPORTS krMIB FROM KESTREL-RULE-MIB;
kuRoot OBJECT IDENTIFIER ::= { krMIB 99 }
END
)mib");
  // Same module name every time, so each case overwrites both the source and the .DEFS of the
  // previous one.
  for (const Case& c : cases) {
    auto r =
        Compile("KESTREL-RULE-MIB",
                AddSource("KESTREL-RULE-MIB", V2Module("KESTREL-RULE-MIB", "krMIB", 11, c.body)));
    // On failure the message prints the group and the whole report.
    EXPECT_EQ(r.exit_code, 8) << c.group << "\n" << Err("KESTREL-RULE-MIB");
    // Checks each expected line separately, so a missing one names itself in the failure.
    for (const std::string& line : c.report_lines) {
      EXPECT_NE(Err("KESTREL-RULE-MIB").find(line), std::string::npos)
          << c.group << "\n"
          << line << Err("KESTREL-RULE-MIB");
    }
    // Where libsmi reported a problem in a definition, that definition still gets its line. The
    // Unsigned64 object comes out as Counter64, and the local Counter32 type as a %tc over
    // Counter32.
    EXPECT_EQ(Defs("KESTREL-RULE-MIB"), kDefsHead + c.defs_lines) << c.group;
    // The importer walks the module and compiles without a word about it.
    auto u = Compile("KESTREL-RULE-USER-MIB", importer);
    // Exit 0 with an empty report shows the imported module's warnings are not carried into the
    // importer's report.
    EXPECT_EQ(u.exit_code, 0) << c.group << "\n" << Err("KESTREL-RULE-USER-MIB");
    // The importer's .DEFS names only KESTREL-RULE-MIB as its include and resolves kuRoot against
    // krMIB, whichever body the module had.
    EXPECT_EQ(Defs("KESTREL-RULE-USER-MIB"),
              "-- object definitions of module KESTREL-RULE-USER-MIB\n-- generated by mosy\n"
              "-- include KESTREL-RULE-MIB\nkuRoot krMIB.99\n")
        << c.group;
  }
}

// Vendor forms that SMI does not allow but whose object tree is certain: each is read as
// the vendor means it, with a warning line that names the form, and the .DEFS is that of
// the module written without the slip.
TEST_F(MosyRun, VendorFormsWithACertainTreeAreWarnings) {
  // Unlike the rule-check cases, the report here is compared as a whole, so both its order and the
  // absence of any extra line are checked.
  struct Case {
    const char* form;
    std::string body;
    std::string report;
    std::string defs_lines;
  } cases[] = {
      {"DEFVAL { FALSE } and { TRUE } for the labels false and true",
       "krFlag OBJECT-TYPE\n"
       "    SYNTAX INTEGER { true(1), false(2) } MAX-ACCESS read-write STATUS current\n"
       "    DESCRIPTION \"k\"\n"
       "    DEFVAL { FALSE }\n"
       "    ::= { krMIB 1 }\n"
       "krOther OBJECT-TYPE\n"
       "    SYNTAX INTEGER { true(1), false(2) } MAX-ACCESS read-write STATUS current\n"
       "    DESCRIPTION \"k\" DEFVAL {TRUE} ::= { krMIB 2 }\n",
       "KESTREL-RULE-MIB.my:12: [2] keyword `FALSE' as a value before `}', read as the label "
       "`false'\n"
       "KESTREL-RULE-MIB.my:16: [2] keyword `TRUE' as a value before `}', read as the label "
       "`true'\n",
       "krMIB enterprises.64999.11\n"
       "krFlag krMIB.1 INTEGER read-write current\n"
       "krOther krMIB.2 INTEGER read-write current\n"},
      {"a comma before the closing brace of an enumeration, a SEQUENCE, an OBJECTS list",
       "krTable OBJECT-TYPE\n"
       "    SYNTAX SEQUENCE OF KrEntry MAX-ACCESS not-accessible STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krMIB 1 }\n"
       "krEntry OBJECT-TYPE\n"
       "    SYNTAX KrEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION \"k\"\n"
       "    INDEX { krIndex, } ::= { krTable 1 }\n"
       "KrEntry ::= SEQUENCE { krIndex Integer32, krMode INTEGER,\n"
       "}\n"
       "krIndex OBJECT-TYPE\n"
       "    SYNTAX Integer32 (1..9) MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krEntry 1 }\n"
       "krMode OBJECT-TYPE\n"
       "    SYNTAX INTEGER { up(1), down(2), } MAX-ACCESS read-only STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krEntry 2 }\n"
       "krEvent NOTIFICATION-TYPE\n"
       "    OBJECTS { krIndex,\n"
       "              krMode, } STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 2 }\n",
       "KESTREL-RULE-MIB.my:14: [2] comma before `}' ends the list without an element, dropped\n"
       "KESTREL-RULE-MIB.my:15: [2] comma before `}' ends the list without an element, dropped\n"
       "KESTREL-RULE-MIB.my:21: [2] comma before `}' ends the list without an element, dropped\n"
       "KESTREL-RULE-MIB.my:25: [2] comma before `}' ends the list without an element, dropped\n",
       "krMIB enterprises.64999.11\n"
       "krTable krMIB.1 Aggregate not-accessible current\n"
       "krEntry krTable.1 Aggregate not-accessible current\n"
       "krIndex krEntry.1 Integer32 read-only current\n"
       "krMode krEntry.2 INTEGER read-only current\n"
       "krEvent krMIB.2\n"},
      {"lines of dashes that do not pair",
       "-----\n"
       "--- Objects ---\n"
       "---- more text\n"
       "-- text ------ more text\n"
       "krValue OBJECT-TYPE\n"
       "    SYNTAX Integer32 (-- from ---1..5) MAX-ACCESS read-only STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krMIB 1 } -----\n"
       "----------------------------------------\n"
       "krOther OBJECT-TYPE -- text -- \n"
       "    SYNTAX Integer32 MAX-ACCESS read-only STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krMIB 2 }\n",
       "KESTREL-RULE-MIB.my:9: [2] dashes that do not pair end the comment inside the line, the "
       "rest of the line is read as "
       "comment\n"
       "KESTREL-RULE-MIB.my:10: [2] dashes that do not pair end the comment inside the line, the "
       "rest of the line is read as "
       "comment\n"
       "KESTREL-RULE-MIB.my:11: [2] dashes that do not pair end the comment inside the line, the "
       "rest of the line is read as "
       "comment\n"
       "KESTREL-RULE-MIB.my:12: [2] dashes that do not pair end the comment inside the line, the "
       "rest of the line is read as "
       "comment\n"
       "KESTREL-RULE-MIB.my:15: [2] dashes that do not pair end the comment inside the line, the "
       "rest of the line is read as "
       "comment\n",
       "krMIB enterprises.64999.11\n"
       "krValue krMIB.1 Integer32 read-only current\n"
       "krOther krMIB.2 Integer32 read-only current\n"},
      {"an unknown name only in the INDEX or AUGMENTS of a row whose OID is known",
       "krTable OBJECT-TYPE\n"
       "    SYNTAX SEQUENCE OF KrEntry MAX-ACCESS not-accessible STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krMIB 1 }\n"
       "krEntry OBJECT-TYPE\n"
       "    SYNTAX KrEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION \"k\"\n"
       "    INDEX { krNoIndex } ::= { krTable 1 }\n"
       "KrEntry ::= SEQUENCE { krValue Integer32 }\n"
       "krValue OBJECT-TYPE\n"
       "    SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krEntry 1 }\n"
       "krExtTable OBJECT-TYPE\n"
       "    SYNTAX SEQUENCE OF KrExtEntry MAX-ACCESS not-accessible STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krMIB 2 }\n"
       "krExtEntry OBJECT-TYPE\n"
       "    SYNTAX KrExtEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION \"k\"\n"
       "    AUGMENTS { krNoEntry } ::= { krExtTable 1 }\n"
       "KrExtEntry ::= SEQUENCE { krExtValue Integer32 }\n"
       "krExtValue OBJECT-TYPE\n"
       "    SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krExtEntry 1 }\n",
       "KESTREL-RULE-MIB.my:14: [1] unknown object identifier label `krNoIndex', only in the "
       "INDEX or AUGMENTS of a row whose OID is known (a warning here: the module's tree is "
       "complete)\n"
       "KESTREL-RULE-MIB.my:24: [1] unknown object identifier label `krNoEntry', only in the "
       "INDEX or AUGMENTS of a row whose OID is known (a warning here: the module's tree is "
       "complete)\n"
       "KESTREL-RULE-MIB.my:22: [2] row `krExtEntry' augments or extends `krNoEntry' which is "
       "not a row\n",
       "krMIB enterprises.64999.11\n"
       "krTable krMIB.1 Aggregate not-accessible current\n"
       "krEntry krTable.1 Aggregate not-accessible current\n"
       "krValue krEntry.1 Integer32 read-only current\n"
       "krExtTable krMIB.2 Aggregate not-accessible current\n"
       "krExtEntry krExtTable.1 Aggregate not-accessible current\n"
       "krExtValue krExtEntry.1 Integer32 read-only current\n"},
      {"enumeration labels that begin with an upper-case letter or a digit",
       "krCipher OBJECT-TYPE\n"
       "    SYNTAX INTEGER { AES(0), TKIP(1), 80211vRoam(2) } MAX-ACCESS read-only\n"
       "    STATUS current DESCRIPTION \"k\" ::= { krMIB 1 }\n",
       "KESTREL-RULE-MIB.my:10: [2] enumeration label `AES' begins with an upper-case letter\n"
       "KESTREL-RULE-MIB.my:10: [2] enumeration label `TKIP' begins with an upper-case letter\n"
       "KESTREL-RULE-MIB.my:10: [2] identifier `80211vRoam' begins with a digit\n",
       "krMIB enterprises.64999.11\n"
       "krCipher krMIB.1 INTEGER read-only current\n"},
      {"a second object at one OID, of the same syntax",
       "krFirst OBJECT-TYPE\n"
       "    SYNTAX Integer32 (5..60) MAX-ACCESS read-write STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 1 }\n"
       "krSecond OBJECT-TYPE\n"
       "    SYNTAX Integer32 (5..60) MAX-ACCESS read-write STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 1 }\n",
       "KESTREL-RULE-MIB.my:14: [1] identifier `krSecond' registers object identifier already "
       "registered by `krFirst', which keeps it: both have one syntax (a warning here: the "
       "module's tree is complete)\n",
       "krMIB enterprises.64999.11\n"
       "krFirst krMIB.1 Integer32 read-write current\n"},
  };
  // All cases share the module name and the root arc 11, so every expected .DEFS starts with
  // kDefsHead and the krMIB line.
  for (const Case& c : cases) {
    auto r =
        Compile("KESTREL-RULE-MIB",
                AddSource("KESTREL-RULE-MIB", V2Module("KESTREL-RULE-MIB", "krMIB", 11, c.body)));
    // Severity-2 lines and severity-1 lines marked as warnings both give exit 8 here.
    EXPECT_EQ(r.exit_code, 8) << c.form << "\n" << Err("KESTREL-RULE-MIB");
    // Order matters in this comparison. For example, in the INDEX/AUGMENTS case the line-22 line
    // follows the line-24 one.
    EXPECT_EQ(Err("KESTREL-RULE-MIB"), c.report) << c.form;
    EXPECT_EQ(Defs("KESTREL-RULE-MIB"), kDefsHead + c.defs_lines) << c.form;
  }
}

// Two objects of one module at one OID with different syntaxes: which one the OID holds
// is uncertain, so the module fails with a reason that says so.
TEST_F(MosyRun, SecondObjectAtAnOidWithAnotherSyntaxIsAnError) {
  // A stale .DEFS is written first, so the check below proves the failed compile removes it and
  // does not merely skip writing.
  WriteFile(out() + "/KESTREL-RULE-MIB.DEFS", "stale\n");
  auto r = Compile(
      "KESTREL-RULE-MIB",
      AddSource(
          "KESTREL-RULE-MIB",
          V2Module("KESTREL-RULE-MIB", "krMIB", 11,
                   "krFirst OBJECT-TYPE\n"
                   "    SYNTAX Integer32 (0..100) MAX-ACCESS read-write STATUS current\n"
                   "    DESCRIPTION \"k\" ::= { krMIB 1 }\n"
                   "krSecond OBJECT-TYPE\n"
                   "    SYNTAX INTEGER { on(1), off(2) } MAX-ACCESS read-write STATUS current\n"
                   "    DESCRIPTION \"k\" ::= { krMIB 1 }\n")));
  // Same two OIDs as the warning case in VendorFormsWithACertainTreeAreWarnings, but here
  // Integer32 (0..100) and an enumerated INTEGER differ, so the compile fails.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Err("KESTREL-RULE-MIB"),
            "KESTREL-RULE-MIB.my:14: [1] identifier `krSecond' registers object identifier already "
            "registered by `krFirst', with another syntax: the object at that OID is uncertain\n");
  // An error leaves no .DEFS at all, not even the lines that were certain.
  EXPECT_FALSE(FileExists(out() + "/KESTREL-RULE-MIB.DEFS"));
}

// Each case uses the name krNowhere where the tree needs it, and the compile must then exit 1 with
// no .DEFS. The message text is the same one that elsewhere ends in "a warning here", so only the
// exit code and the missing .DEFS tell the two apart.
TEST_F(MosyRun, UnknownLabelThatTheTreeDependsOnIsAnError) {
  // The same message as for a member, told apart by where the name is used: as a parent
  // or as an index element, it leaves the tree incomplete.
  struct Case {
    // Names the case in the failure messages.
    const char* use;
    std::string body;
    const char* report_line;
  } cases[] = {
      {"parent", "krChild OBJECT IDENTIFIER ::= { krNowhere 1 }\n",
       "KESTREL-RULE-MIB.my:9: [1] unknown object identifier label `krNowhere'\n"},
      // An unknown name only in the INDEX of a row whose own OID is known is a warning
      // (VendorFormsWithACertainTreeAreWarnings); here the row hangs below one too.
      {"index element of a row whose OID is unknown",
       "krTable OBJECT-TYPE\n"
       "    SYNTAX SEQUENCE OF KrEntry MAX-ACCESS not-accessible STATUS current\n"
       "    DESCRIPTION \"k\" ::= { krNowhere 1 }\n"
       "krEntry OBJECT-TYPE\n"
       "    SYNTAX KrEntry MAX-ACCESS not-accessible STATUS current DESCRIPTION \"k\"\n"
       "    INDEX { krNoIndex } ::= { krTable 1 }\n"
       "KrEntry ::= SEQUENCE { krValue Integer32 }\n"
       "krValue OBJECT-TYPE\n"
       "    SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krEntry 1 }\n"
       "krGroup OBJECT-GROUP\n"
       "    OBJECTS { krValue, krNoIndex } STATUS current DESCRIPTION \"k\"\n"
       "    ::= { krMIB 3 }\n",
       "KESTREL-RULE-MIB.my:11: [1] unknown object identifier label `krNowhere'\n"},
  };
  // The stale .DEFS is rewritten each pass, so every case proves on its own that a failure removes
  // it.
  for (const Case& c : cases) {
    WriteFile(out() + "/KESTREL-RULE-MIB.DEFS", "stale\n");
    auto r =
        Compile("KESTREL-RULE-MIB",
                AddSource("KESTREL-RULE-MIB", V2Module("KESTREL-RULE-MIB", "krMIB", 11, c.body)));
    // The expected line is only the first error. The second case also names krNoIndex, which is
    // not checked.
    EXPECT_EQ(r.exit_code, 1) << c.use;
    EXPECT_NE(Err("KESTREL-RULE-MIB").find(c.report_line), std::string::npos)
        << c.use << "\n"
        << Err("KESTREL-RULE-MIB");
    EXPECT_FALSE(FileExists(out() + "/KESTREL-RULE-MIB.DEFS")) << c.use;
  }
}

// Fuzzed pairs of modules (the imported one before the NUL, the importer after it) on which
// libsmi crashed; each is now reported as a failed compile:
// - a number out of range met by the scanner while no module was open;
// - a name used, then defined twice, the first definition broken: an object freed while
//   its module's list of objects still held it, freed again when the session ended;
// - an OBJECT-TYPE with an INDEX clause whose SYNTAX is a subtyped integer: the check of a
//   row's SEQUENCE read the subtype's ranges as objects;
// - a type assignment of Counter64 with no SNMPv2-SMI loaded (see C64-MIB below);
// - an OBJECT-TYPE with an INDEX clause whose SYNTAX is broken: the row had no type.
// The second and third were found under AddressSanitizer, where this test shows them.
TEST_F(MosyRun, FuzzedPairsThatCrashedLibsmiAreReportedAsFailures) {
  // Each seed file holds the imported module before a NUL and the importer after it, the same
  // layout mosy_import_fuzz reads. FUZZ-BASE is rewritten for every seed, and MOD, which imports
  // it, is compiled.
  for (const char* seed :
       {"out_of_range_number.my", "forward_reference_defined_twice.my", "row_with_ranged_syntax.my",
        "type_assignment_of_unknown_type.my", "row_without_type.my"}) {
    // Tags every failure with the seed's file name.
    SCOPED_TRACE(seed);
    const std::string pair =
        ReadFile(testing_support::SourceDir() + "/fuzz/seeds/mosy_import_fuzz/" + seed);
    const std::size_t nul = pair.find('\0');
    // A seed without a NUL has no importer part, so the test stops there rather than compiling
    // half a pair.
    ASSERT_NE(nul, std::string::npos);
    AddSource("FUZZ-BASE", pair.substr(0, nul));
    auto r = Compile("MOD", AddSource("MOD", pair.substr(nul + 1)));
    // On failure the child's standard error is printed, which is where a sanitizer or an abort
    // would report.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // A failed compile must still explain itself in the report.
    EXPECT_FALSE(Err("MOD").empty());
  }
}

// Modules on which libsmi crashed or hung; each now compiles, or fails, with libsmi's own
// diagnostics.
TEST_F(MosyRun, ModulesThatCrashedOrHungLibsmiGiveTheirDiagnostics) {
  // Each case fixes both the exit code and the exact report, including the severity of every line.
  struct Case {
    const char* name;
    const char* source;
    int exit_code;
    const char* err;
  } cases[] = {
      // A type assignment of an application type that no loaded module defines (an SMIv1
      // module has no SNMPv2-SMI loaded for Counter64): libsmi reported the unknown type and
      // crashed on it. Now the type is of unknown base type, as an unknown imported type is.
      {"C64-MIB", R"mib(C64-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM RFC1155-SMI;
BigCounter ::= Counter64
c64 OBJECT IDENTIFIER ::= { enterprises 64999 }
END
)mib",
       8, "C64-MIB.my:4: [2] unknown type `Counter64'\n"},
      // An OID label that names an imported type, not an object: libsmi took the label's
      // object from the imported module, found none, and crashed on the NULL. Now the label
      // is an unknown one, as a name neither defined nor imported is.
      {"ROW-LABEL-MIB", R"mib(ROW-LABEL-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM SNMPv2-SMI
        RowStatus FROM SNMPv2-TC;
rowLabel OBJECT IDENTIFIER ::= { RowStatus 1 }
rowOther OBJECT IDENTIFIER ::= { enterprises 64990 }
END
)mib",
       1,
       "ROW-LABEL-MIB.my:4: [2] `RowStatus' should start with a lower case letter\n"
       "ROW-LABEL-MIB.my:4: [1] unknown object identifier label `RowStatus'\n"},
      // Two types defined by each other: libsmi made each the other's parent, and the checks
      // of an object of either type walked up their parents forever (the compile, and the
      // run with it, never ended). Now neither type resolves.
      {"CYCLE-MIB", R"mib(CYCLE-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises, OBJECT-TYPE FROM SNMPv2-SMI;
AType ::= BType
BType ::= AType
cycleRoot OBJECT IDENTIFIER ::= { enterprises 64991 }
cycleObj OBJECT-TYPE
    SYNTAX AType
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "x"
    ::= { cycleRoot 1 }
END
)mib",
       8,
       "CYCLE-MIB.my:12: [2] missing MODULE-IDENTITY clause in SMIv2 MIB\n"
       "CYCLE-MIB.my:6: [2] type `AType' of node `cycleObj' does not resolve to a known base "
       "type\n"},
      // A row whose SYNTAX is a SEQUENCE written out in place, under a table that is a
      // SEQUENCE OF a type nobody defines: libsmi compared the two types' names with
      // strcmp() and crashed on the row type's missing name.
      {"TBL-MIB", R"mib(TBL-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises, OBJECT-TYPE, Integer32 FROM SNMPv2-SMI;
tblRoot OBJECT IDENTIFIER ::= { enterprises 64992 }
tblTable OBJECT-TYPE
    SYNTAX SEQUENCE OF TblEntry
    MAX-ACCESS not-accessible
    STATUS current
    DESCRIPTION "x"
    ::= { tblRoot 1 }
tblEntry OBJECT-TYPE
    SYNTAX SEQUENCE { tblIndex Integer32 }
    MAX-ACCESS not-accessible
    STATUS current
    DESCRIPTION "x"
    INDEX { tblIndex }
    ::= { tblTable 1 }
tblIndex OBJECT-TYPE
    SYNTAX Integer32
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "x"
    ::= { tblEntry 1 }
END
)mib",
       8,
       "TBL-MIB.my:23: [2] missing MODULE-IDENTITY clause in SMIv2 MIB\n"
       "TBL-MIB.my:17: [2] index element `tblIndex' of row `tblEntry' must have a range "
       "restriction\n"
       "TBL-MIB.my:5: [2] unknown type `TblEntry'\n"},
  };
  // Tags every failure with the case's module name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Compile(c.name, AddSource(c.name, c.source));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Exact comparison, so a line the module newly gains, or the order of lines, also fails the
    // case.
    EXPECT_EQ(Err(c.name), c.err);
  }
}

// Range bounds written as hexadecimal strings after an object of an OCTET STRING type:
// libsmi read them as octet strings and then took the pointers to their bytes for the
// numbers, so that which bounds it found reversed, and which DEFVAL out of range, depended
// on where the allocator had placed them.
TEST_F(MosyRun, HexadecimalRangeBoundsAreNumbersWhateverTypeCameBefore) {
  // Four objects alternate between OCTET STRING types and Unsigned32 ranges written in
  // hexadecimal. hexrType's bounds are 0 and 65535, and its DEFVAL 'FFFF'H, which is 65535, lies
  // inside that range. hexrBack's bounds 'FF'H..'01'H are 255 and 1, which is reversed.
  const std::string source = R"mib(HEXR-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises, OBJECT-TYPE, Unsigned32 FROM SNMPv2-SMI;
hexrRoot OBJECT IDENTIFIER ::= { enterprises 64993 }
hexrName OBJECT-TYPE
    SYNTAX OCTET STRING (SIZE (0..8))
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "x"
    ::= { hexrRoot 1 }
hexrType OBJECT-TYPE
    SYNTAX Unsigned32 ('0000'H..'FFFF'H)
    MAX-ACCESS read-write
    STATUS current
    DESCRIPTION "x"
    DEFVAL { 'FFFF'H }
    ::= { hexrRoot 2 }
hexrMask OBJECT-TYPE
    SYNTAX OCTET STRING (SIZE (4))
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "x"
    ::= { hexrRoot 3 }
hexrBack OBJECT-TYPE
    SYNTAX Unsigned32 ('FF'H..'01'H)
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "x"
    ::= { hexrRoot 4 }
END
)mib";
  auto r = Compile("HEXR-MIB", AddSource("HEXR-MIB", source));
  // Exit 8: the reversed range and the missing MODULE-IDENTITY are both severity 2.
  EXPECT_EQ(r.exit_code, 8) << r.err;
  EXPECT_EQ(Err("HEXR-MIB"),
            "HEXR-MIB.my:24: [2] range limits must be `lower-bound .. upper-bound'\n"
            "HEXR-MIB.my:29: [2] missing MODULE-IDENTITY clause in SMIv2 MIB\n");
}

// A fuzzed module whose AGENT-CAPABILITIES clause breaks off after a VARIATION of an
// object of the supported module: libsmi freed that module's name twice when it ended,
// and the compiler aborted instead of reporting the syntax error.
TEST_F(MosyRun, SyntaxErrorInAgentCapabilitiesIsReportedWithoutACrash) {
  // The module comes from the mosy_fuzz seed directory and is compiled under a fixed name.
  const std::string source =
      ReadFile(testing_support::SourceDir() + "/fuzz/seeds/mosy_fuzz/capabilities_syntax_error.my");
  auto r = Compile("FUZZ-CAPS-MIB", AddSource("FUZZ-CAPS-MIB", source));
  // Exit 1, from the severity-1 syntax error. The severity-3 line before it does not affect the
  // code.
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // Both lines must appear, in this order, and nothing else: the compile reached its report
  // instead of stopping.
  EXPECT_EQ(Err("FUZZ-CAPS-MIB"),
            "FUZZ-CAPS-MIB.my:6: [3] revision for last update is missing\n"
            "FUZZ-CAPS-MIB.my:12: [1] syntax error, unexpected ']', expecting DESCRIPTION\n");
  EXPECT_FALSE(FileExists(out() + "/FUZZ-CAPS-MIB.DEFS"));
}

// A syntax error before any comment has ended: libsmi's parser read the line of the last
// ended comment before it was ever set. Checked under valgrind, where it is installed.
TEST_F(MosyRun, SyntaxErrorReadsNoUninitialisedParserState) {
  // The fixed path is the only place looked for valgrind.
  const std::string valgrind = "/usr/bin/valgrind";
  if (!std::filesystem::exists(valgrind)) GTEST_SKIP() << "valgrind is not installed";
  // valgrind cannot run an AddressSanitizer binary, so in that build the test skips instead of
  // failing.
  if (kBuiltWithAddressSanitizer) {
    GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer";
  }
  // The ']' in kbRoot's OID is a syntax error before the source has any comment.
  const std::string source =
      AddSource("KESTREL-BROKEN-MIB", R"mib(KESTREL-BROKEN-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM RFC1155-SMI;
kbRoot OBJECT IDENTIFIER ::= { enterprises ] }
END
)mib");
  // Runs valgrind on mosy directly, not through Compile, with the same SMIPATH and current
  // directory. Any memory error turns the exit code into 99, and leaks are not checked.
  auto r = testing_support::Run({valgrind, "-q", "--error-exitcode=99", "--leak-check=no", Mosy(),
                                 "-o", out() + "/KESTREL-BROKEN-MIB.DEFS", source},
                                {"SMIPATH="}, tmp());
  // 1 is mosy's own code for the syntax error, so any valgrind error would show here as 99.
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // valgrind's text on standard error is searched as well, for any read of uninitialised memory.
  EXPECT_EQ(r.err.find("uninitialised"), std::string::npos) << r.err;
}

// The renamed imports are severity-2 lines prefixed "mosy:", hence exit 8. The include lines name
// the replacements, not the names in the source.
TEST_F(MosyRun, OldModuleNamesAreImportedFromTheirReplacement) {
  // RFC1212 and RFC1215 are the installation's RFC-1212 and RFC-1215. The importer's own
  // renamed imports are reported; those of an imported source are renamed too, silently.
  const std::string old_source =
      AddSource("KESTREL-OLD-MIB", R"mib(KESTREL-OLD-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM RFC1155-SMI
        OBJECT-TYPE FROM RFC1212
        TRAP-TYPE FROM RFC1215;
kOld OBJECT IDENTIFIER ::= { enterprises 64999 }
kOldValue OBJECT-TYPE
    SYNTAX  INTEGER
    ACCESS  read-only
    STATUS  mandatory
    DESCRIPTION "A value."
    ::= { kOld 1 }
END
)mib");
  // A copy of the source taken before compiling, to compare against afterwards.
  const std::string before = ReadFile(old_source);
  auto r = Compile("KESTREL-OLD-MIB", old_source);
  EXPECT_EQ(r.exit_code, 8) << Err("KESTREL-OLD-MIB");
  EXPECT_EQ(Err("KESTREL-OLD-MIB"),
            "KESTREL-OLD-MIB.my:3: [2] mosy: module `RFC1212' is not found, `RFC-1212' is "
            "imported in its place\n"
            "KESTREL-OLD-MIB.my:4: [2] mosy: module `RFC1215' is not found, `RFC-1215' is "
            "imported in its place\n");
  EXPECT_EQ(Defs("KESTREL-OLD-MIB"),
            "-- object definitions of module KESTREL-OLD-MIB\n-- generated by mosy\n"
            "-- include RFC1155-SMI\n-- include RFC-1212\n-- include RFC-1215\n"
            "kOld enterprises.64999\n"
            "kOldValue kOld.1 Integer32 read-only mandatory\n");
  // The compile must not rewrite the source to use the replacement names.
  EXPECT_EQ(ReadFile(old_source), before);

  // This importer takes kOld from KESTREL-OLD-MIB, which is found beside it and still imports
  // RFC1212 and RFC1215.
  auto u = Compile("KESTREL-NEW-MIB",
                   AddSource("KESTREL-NEW-MIB", R"mib(KESTREL-NEW-MIB DEFINITIONS ::= BEGIN
IMPORTS kOld FROM KESTREL-OLD-MIB;
kNew OBJECT IDENTIFIER ::= { kOld 2 }
END
)mib"));
  // Exit 0 with nothing reported: renaming inside an imported source adds no line to the
  // importer's report.
  EXPECT_EQ(u.exit_code, 0) << Err("KESTREL-NEW-MIB");
  // kNew resolves against kOld, and the only include is KESTREL-OLD-MIB.
  EXPECT_EQ(Defs("KESTREL-NEW-MIB"),
            "-- object definitions of module KESTREL-NEW-MIB\n-- generated by mosy\n"
            "-- include KESTREL-OLD-MIB\nkNew kOld.2\n");
  // The scratch copies are gone; the sources are as they were.
  EXPECT_EQ(testing_support::ListNames(tmp()),
            (std::vector<std::string>{"KESTREL-NEW-MIB.err", "KESTREL-NEW-MIB.log",
                                      "KESTREL-OLD-MIB.err", "KESTREL-OLD-MIB.log"}));
  // The source is checked again after the importer's compile has also loaded it.
  EXPECT_EQ(ReadFile(old_source), before);
}

// An import whose module is found only in other letter case (Kestrel-Case-MIB.my for
// KESTREL-CASE-MIB) is taken from that module, with a warning naming both; two modules of
// that name in other cases leave the import missing.
TEST_F(MosyRun, ImportsResolveByCaseWhenOneModuleMatches) {
  // The file and the module are both named in mixed case, so an import of KESTREL-CASE-MIB finds
  // no exact match.
  AddSource("Kestrel-Case-MIB", R"mib(Kestrel-Case-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM RFC1155-SMI;
kCase OBJECT IDENTIFIER ::= { enterprises 64996 }
END
)mib");
  // Kept as a string because it is written twice: once before the second candidate exists and once
  // after.
  const std::string importer = R"mib(KESTREL-CASE-USER-MIB DEFINITIONS ::= BEGIN
IMPORTS kCase FROM KESTREL-CASE-MIB;
kCaseUser OBJECT IDENTIFIER ::= { kCase 1 }
END
)mib";
  auto r = Compile("KESTREL-CASE-USER-MIB", AddSource("KESTREL-CASE-USER-MIB", importer));
  // The substitution is a severity-2 line, hence exit 8.
  EXPECT_EQ(r.exit_code, 8) << Err("KESTREL-CASE-USER-MIB");
  EXPECT_EQ(Err("KESTREL-CASE-USER-MIB"),
            "KESTREL-CASE-USER-MIB.my:2: [2] mosy: module `KESTREL-CASE-MIB' is not found, "
            "`Kestrel-Case-MIB' is imported in its place\n");
  // The include line names the module actually loaded, Kestrel-Case-MIB, not the name in the
  // IMPORTS clause.
  EXPECT_EQ(Defs("KESTREL-CASE-USER-MIB"),
            "-- object definitions of module KESTREL-CASE-USER-MIB\n-- generated by mosy\n"
            "-- include Kestrel-Case-MIB\nkCaseUser kCase.1\n");

  // A second module whose name differs only in case, so two candidates now match KESTREL-CASE-MIB.
  AddSource("KESTREL-case-MIB", R"mib(KESTREL-case-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM RFC1155-SMI;
kCase OBJECT IDENTIFIER ::= { enterprises 64995 }
END
)mib");
  // The importer is rewritten unchanged and compiled again. Only the new candidate beside it
  // changes the outcome.
  auto two = Compile("KESTREL-CASE-USER-MIB", AddSource("KESTREL-CASE-USER-MIB", importer));
  // With two candidates none is chosen, so the import is missing: exit 1, and the report names the
  // module that was sought.
  EXPECT_EQ(two.exit_code, 1) << Err("KESTREL-CASE-USER-MIB");
  EXPECT_NE(Err("KESTREL-CASE-USER-MIB").find("KESTREL-CASE-MIB"), std::string::npos);
  // Also removes the .DEFS the first compile wrote, since a failed compile leaves none.
  EXPECT_FALSE(FileExists(out() + "/KESTREL-CASE-USER-MIB.DEFS"));
}

TEST_F(MosyRun, MissingSourceGivesExit4) {
  // The path names a file that was never written, so the source cannot be opened: exit 4.
  auto r = Compile("KESTREL-GONE-MIB", src() + "/KESTREL-GONE-MIB.my");
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_FALSE(FileExists(out() + "/KESTREL-GONE-MIB.DEFS"));
  // A directory is no source either.
  EXPECT_EQ(Compile("KESTREL-GONE-MIB", src()).exit_code, 4);
}

// The output's directory does not exist, so the .DEFS cannot be opened: exit 5.
TEST_F(MosyRun, UnwritableOutputGivesExit5) {
  std::string source = AddSource("KESTREL-SAMPLE-MIB", kSampleV2);
  auto r = testing_support::Run(
      {Mosy(), "-o", dir_.Sub("no-such-dir") + "/KESTREL-SAMPLE-MIB.DEFS", source}, {"SMIPATH="},
      tmp());
  EXPECT_EQ(r.exit_code, 5);
  // The top level of the scratch tree still holds only the fixture's three directories, so mosy
  // did not create the missing directory.
  EXPECT_TRUE(testing_support::ListNames(dir_.path()) ==
              (std::vector<std::string>{"out", "src", "tmp"}));
}

// Each line breaks the expected form "-o <NAME>.DEFS <source>": no arguments; no source; no -o; a
// wrong option; an extra argument; the source before -o; an empty output path; an output whose
// NAME is empty; and an unknown option before -o. Each must exit 6.
TEST_F(MosyRun, BadCommandLinesGiveExit6) {
  std::string source = AddSource("KESTREL-SAMPLE-MIB", kSampleV2);
  std::string defs = out() + "/KESTREL-SAMPLE-MIB.DEFS";
  std::vector<std::vector<std::string>> lines = {
      {},
      {"-o", defs},
      {source},
      {"-x", defs, source},
      {"-o", defs, source, "extra"},
      {source, "-o", defs},
      {"-o", "", source},
      {"-o", out() + "/.DEFS", source},
      {"-d", "-o", defs, source},
  };
  // args is a copy, so inserting the program path leaves `lines` unchanged. On failure its size
  // identifies the case.
  for (auto args : lines) {
    args.insert(args.begin(), Mosy());
    EXPECT_EQ(testing_support::Run(args, {"SMIPATH="}, tmp()).exit_code, 6) << args.size();
  }
  // No case may create the .DEFS, including those that named the right path.
  EXPECT_FALSE(FileExists(defs));
}

// A directory at the report's path gives exit 2. Removed, and replaced by a directory at the log's
// path, it gives exit 3. This shows the report is opened first, and that either failure leaves no
// .DEFS.
TEST_F(MosyRun, ReportAndLogFailuresGiveTheirCodes) {
  std::string source = AddSource("KESTREL-SAMPLE-MIB", kSampleV2);
  // A directory where the report or the log should go cannot be opened as a file.
  testing_support::MakeDirs(tmp() + "/KESTREL-SAMPLE-MIB.err");
  EXPECT_EQ(Compile("KESTREL-SAMPLE-MIB", source).exit_code, 2);
  // std::filesystem::remove deletes the empty directory, so the next compile can create its
  // report.
  std::filesystem::remove(tmp() + "/KESTREL-SAMPLE-MIB.err");
  testing_support::MakeDirs(tmp() + "/KESTREL-SAMPLE-MIB.log");
  EXPECT_EQ(Compile("KESTREL-SAMPLE-MIB", source).exit_code, 3);
  std::filesystem::remove(tmp() + "/KESTREL-SAMPLE-MIB.log");
  EXPECT_FALSE(FileExists(out() + "/KESTREL-SAMPLE-MIB.DEFS"));
}

// /dev/full accepts the open but fails every write. The warnings-only module is used so the report
// has a line to write; an empty report might never attempt a write.
TEST_F(MosyRun, ReportThatCannotBeWrittenGivesExit7) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  std::string source = AddSource("KESTREL-WARN-MIB", kWarningsOnly);
  // The link makes the report path resolve to /dev/full.
  std::filesystem::create_symlink("/dev/full", tmp() + "/KESTREL-WARN-MIB.err");
  EXPECT_EQ(Compile("KESTREL-WARN-MIB", source).exit_code, 7);
  // A report that could not be written leaves no .DEFS behind, just as a compile error does.
  EXPECT_FALSE(FileExists(out() + "/KESTREL-WARN-MIB.DEFS"));
}

// Hangs kuRoot at arc 7 under the root of KESTREL-WARN-MIB, whose own compile exits 8.
constexpr const char* kImporter = R"mib(KESTREL-USER-MIB DEFINITIONS ::= BEGIN

IMPORTS
    kestrelWarnMIB
        FROM KESTREL-WARN-MIB;

kuRoot OBJECT IDENTIFIER ::= { kestrelWarnMIB 7 }

END
)mib";

// KESTREL-WARN-MIB is found beside the importer in src. Its index warning goes only to the
// importer's log, so the importer exits 0 with an empty report.
TEST_F(MosyRun, ImportsAreFoundBesideTheSourceAndTheirDiagnosticsOnlyLogged) {
  AddSource("KESTREL-WARN-MIB", kWarningsOnly);
  auto r = Compile("KESTREL-USER-MIB", AddSource("KESTREL-USER-MIB", kImporter));
  EXPECT_EQ(r.exit_code, 0) << Err("KESTREL-USER-MIB");
  EXPECT_EQ(Err("KESTREL-USER-MIB"), "");
  // Found in the log with the imported file's name and line, so the message is libsmi's own text
  // for the imported module.
  EXPECT_NE(ReadFile(tmp() + "/KESTREL-USER-MIB.log")
                .find("KESTREL-WARN-MIB.my:33: [2] index element `kwIndex'"),
            std::string::npos);
  EXPECT_EQ(Defs("KESTREL-USER-MIB"),
            "-- object definitions of module KESTREL-USER-MIB\n"
            "-- generated by mosy\n"
            "-- include KESTREL-WARN-MIB\n"
            "kuRoot kestrelWarnMIB.7\n");
}

// KESTREL-USER2-MIB imports from KESTREL-MISSING-MIB, which itself imports from a module that
// exists nowhere. kxRoot's OID thus rests on kestrelNowhere, two modules away.
TEST_F(MosyRun, BrokenImportFailsTheModuleAndIsNamedInTheReport) {
  AddSource("KESTREL-MISSING-MIB", kMissingImport);
  std::string source = AddSource("KESTREL-USER2-MIB", R"mib(KESTREL-USER2-MIB DEFINITIONS ::= BEGIN

IMPORTS
    kmRoot
        FROM KESTREL-MISSING-MIB;

kxRoot OBJECT IDENTIFIER ::= { kmRoot 1 }

END
)mib");
  // The failure of the imported module fails the importer too, with exit 1.
  EXPECT_EQ(Compile("KESTREL-USER2-MIB", source).exit_code, 1);
  // The first line is mosy's own, on the importer's line, naming the node left out. Then come the
  // imported module's two errors with its own file name, which in a clean importer would go only
  // to the log.
  EXPECT_EQ(Err("KESTREL-USER2-MIB"),
            "KESTREL-USER2-MIB.my:7: [1] mosy: the OID of `kxRoot' depends on the unknown "
            "identifier `kestrelNowhere', left out\n"
            "KESTREL-MISSING-MIB.my:5: [1] failed to locate MIB module `KESTREL-NOWHERE-MIB'\n"
            "KESTREL-MISSING-MIB.my:7: [1] unknown object identifier label `kestrelNowhere'\n");
  EXPECT_FALSE(FileExists(out() + "/KESTREL-USER2-MIB.DEFS"));
}

// The imported module is written only in a directory outside src and outside the installation.
TEST_F(MosyRun, ImportsAreFoundThroughSmipath) {
  TempDir elsewhere;
  WriteFile(elsewhere.Sub("KESTREL-WARN-MIB.my"), kWarningsOnly);
  std::string source = AddSource("KESTREL-USER-MIB", kImporter);
  // With SMIPATH empty the import cannot be found, so the compile fails with exit 1.
  EXPECT_EQ(Compile("KESTREL-USER-MIB", source).exit_code, 1);
  // SMIPATH lists a directory that does not exist before the real one. The nonexistent entry does
  // not stop the search, and the import is found in the second entry.
  EXPECT_EQ(
      Compile("KESTREL-USER-MIB", source, {"SMIPATH=/nonexistent:" + elsewhere.path()}).exit_code,
      0)
      << Err("KESTREL-USER-MIB");
}

}  // namespace

// The imported module fails on its own: ']' ends kbLeaf's OID. The importer uses only kbRoot,
// which was defined before the error.
TEST_F(MosyRun, ImportWithSyntaxErrorIsNotWalked) {
  // libsmi's node list of a module that failed to parse crashes a walk; the importer
  // still compiles from what it could resolve, and the failed compile of this one module
  // stands for itself.
  AddSource("KESTREL-BAD-MIB", R"mib(KESTREL-BAD-MIB DEFINITIONS ::= BEGIN
IMPORTS enterprises FROM SNMPv2-SMI;
kbRoot OBJECT IDENTIFIER ::= { enterprises 99997 }
kbLeaf OBJECT IDENTIFIER ::= { kbRoot 2 3 ]
END
)mib");
  // The source path is rebuilt from src, since AddSource's return value was not kept.
  std::string bad = src() + "/KESTREL-BAD-MIB.my";
  // This compile of the broken module fails and writes no .DEFS.
  EXPECT_EQ(Compile("KESTREL-BAD-MIB", bad).exit_code, 1);
  std::string source = AddSource("KESTREL-USER3-MIB", R"mib(KESTREL-USER3-MIB DEFINITIONS ::= BEGIN
IMPORTS kbRoot FROM KESTREL-BAD-MIB;
kuRoot OBJECT IDENTIFIER ::= { kbRoot 1 }
END
)mib");
  auto r = Compile("KESTREL-USER3-MIB", source);
  // The importer's compile succeeds with exit 0, even though its import came from a module that
  // failed.
  EXPECT_EQ(r.exit_code, 0) << Err("KESTREL-USER3-MIB");
  // kuRoot is written against enterprises as 99997.1, not against kbRoot, whose module wrote no
  // .DEFS. The include line still names KESTREL-BAD-MIB.
  EXPECT_EQ(Defs("KESTREL-USER3-MIB"),
            "-- object definitions of module KESTREL-USER3-MIB\n-- generated by mosy\n"
            "-- include KESTREL-BAD-MIB\nkuRoot enterprises.99997.1\n");
}
