// POSIX only: runs the built tool on the merged corpus (too long under Wine);
// scripts/test_windows.sh compares the Windows run of example/ with this platform's. The whole
// tool, run as a user would, with the real compiler and the installation the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mosy/defs_resolver.h"
#include "mosy/smi_api.h"
#include "testing/test_support.h"

using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;

namespace fs = std::filesystem;

namespace {

RunResult RunTool(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
  std::vector<std::string> argv = {testing_support::ToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  // No registry: the installation is the one beside the program (build/mib).
  env.push_back("KVQO_REGISTRY=/nonexistent/registry.reg");
  return testing_support::Run(argv, env);
}

void CopyDir(const std::string& from, const std::string& to) {
  MakeDirs(to);
  for (const auto& e : fs::directory_iterator(from)) {
    fs::copy_file(e.path(), fs::path(to) / e.path().filename());
  }
}

// The lines of a .MIB file whose object name starts with `prefix`, CR LF ends kept.
std::string LinesOf(const std::string& mib, const std::string& prefix) {
  std::string out;
  std::size_t pos = 0;
  while (pos < mib.size()) {
    std::size_t end = mib.find('\n', pos);
    end = end == std::string::npos ? mib.size() : end + 1;
    if (mib.compare(pos, prefix.size() + 1, "\"" + prefix) == 0) out += mib.substr(pos, end - pos);
    pos = end;
  }
  return out;
}

TEST(EndToEndTest, ExampleDirectory) {
  TempDir t;
  CopyDir(testing_support::SourceDir() + "/example", t.Sub("in"));
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  RunResult r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "README.txt is not processed because \"Definition phrase\" doesn't exist in the "
            "file.\n");
  EXPECT_EQ(ReadFile(t.Sub("out/mib.log")),
            "Divide Mib File : fernwood-base.txt\n"
            "                 +-> FERNWOOD-SMI.my\n"
            "                 +-> FERNWOOD-TC.my\n"
            "\n"
            "Change File Name : fw-battery.txt --> FERNWOOD-BATTERY-MIB.my\n"
            "\n"
            "Change File Name : fw-legacy.txt --> FERNWOOD-LEGACY-MIB.my\n"
            "\n"
            "Divide Mib File : fw-links.txt\n"
            "                 +-> FERNWOOD-LINK-MIB.my\n"
            "                 +-> FERNWOOD-PEER-MIB.my\n"
            "\n"
            "Change File Name : fw-power.txt --> FERNWOOD-POWER-MIB.my\n"
            "\n"
            "Change File Name : fw-sensor.mib --> FERNWOOD-SENSOR-MIB.my\n"
            "\n"
            "----------------------------------------------------------\n"
            "                      Compile No.1\n"
            "----------------------------------------------------------\n"
            "FERNWOOD-SMI [OK]\n"
            "\n"
            "\n"
            "----------------------------------------------------------\n"
            "                      Compile No.2\n"
            "----------------------------------------------------------\n"
            "FERNWOOD-POWER-MIB [NG]\n"
            "FERNWOOD-TC [OK]\n"
            "\n"
            "\n"
            "----------------------------------------------------------\n"
            "                      Compile No.3\n"
            "----------------------------------------------------------\n"
            "FERNWOOD-BATTERY-MIB [NG]\n"
            "FERNWOOD-SYSTEM-MIB [OK]\n"
            "\n"
            "\n"
            "----------------------------------------------------------\n"
            "                      Compile No.4\n"
            "----------------------------------------------------------\n"
            "FERNWOOD-SENSOR-MIB [OK]\n"
            "\n"
            "\n"
            "----------------------------------------------------------\n"
            "                      Undefined Mib\n"
            "----------------------------------------------------------\n"
            "Undefined --> FERNWOOD-LEGACY-MIB\n"
            "Not Found     +-> FERNWOOD-OLD-MIB\n"
            "\n"
            "Undefined --> FERNWOOD-LINK-MIB\n"
            "Not Found     +-> FERNWOOD-PEER-MIB\n"
            "\n"
            "Undefined --> FERNWOOD-PEER-MIB\n"
            "Not Found     +-> FERNWOOD-LINK-MIB\n"
            "\n");
  const std::string err = ReadFile(t.Sub("out/mib.err"));
  EXPECT_EQ(err,
            "[FERNWOOD-POWER-MIB]\r\n"
            "FERNWOOD-POWER-MIB.my:34: [1] syntax error, unexpected ']', expecting '}'\n"
            "\r\n"
            "----------------------------------------------------------\r\n"
            "[FERNWOOD-BATTERY-MIB]\r\n"
            "2012: The error occurred when MIB was enhanced. \r\n"
            "      The file necessary for the analysis of this file doesn't exist. \r\n"
            "      Please execute the MIB enhancing again after correcting the error\r\n"
            "      that occurs by enhancing MIB file described in following error\r\n"
            "      details information. \r\n"
            "      ( MIB-FILE=FERNWOOD-POWER-MIB )\r\n"
            "----------------------------------------------------------\r\n"
            "[FERNWOOD-SENSOR-MIB]\r\n"
            "FERNWOOD-SENSOR-MIB.my:20: [3] revision for last update is missing\n"
            "\r\n"
            "----------------------------------------------------------\r\n");
  EXPECT_EQ(ListNames(t.Sub("out")),
            (std::vector<std::string>{
                "FERNWOOD-BATTERY-MIB.my", "FERNWOOD-LEGACY-MIB.my", "FERNWOOD-LINK-MIB.my",
                "FERNWOOD-PEER-MIB.my", "FERNWOOD-POWER-MIB.my", "FERNWOOD-SENSOR-MIB.my",
                "FERNWOOD-SMI.my", "FERNWOOD-SYSTEM-MIB.my", "FERNWOOD-TC.my", "mib-report.html",
                "mib-report.json", "mib.err", "mib.lock", "mib.log"}));
  EXPECT_EQ(ListNames(t.Sub("work")),
            (std::vector<std::string>{
                "FERNWOOD-SENSOR-MIB.DEFS", "FERNWOOD-SENSOR-MIB.MIB", "FERNWOOD-SMI.DEFS",
                "FERNWOOD-SMI.MIB", "FERNWOOD-SYSTEM-MIB.DEFS", "FERNWOOD-SYSTEM-MIB.MIB",
                "FERNWOOD-TC.DEFS", "FERNWOOD-TC.MIB", "mib.lock", "mib.state", "tmp"}));
  // The copy of a module that needed no renaming is byte-identical.
  EXPECT_EQ(ReadFile(t.Sub("out/FERNWOOD-SYSTEM-MIB.my")),
            ReadFile(t.Sub("in/FERNWOOD-SYSTEM-MIB.my")));
  EXPECT_EQ(ReadFile(t.Sub("work/FERNWOOD-SYSTEM-MIB.DEFS")),
            "-- object definitions of module FERNWOOD-SYSTEM-MIB\n"
            "-- generated by mosy\n"
            "-- include SNMPv2-SMI\n"
            "-- include SNMPv2-TC\n"
            "-- include SNMPv2-CONF\n"
            "-- include FERNWOOD-SMI\n"
            "-- include FERNWOOD-TC\n"
            "fwSystemMIB fwModules.2\n"
            "fwSystemConformance fwSystemMIB.2\n"
            "fwSystemGroup fwSystemConformance.1\n"
            "fwSystemCompliance fwSystemConformance.2\n"
            "fwSystem fwMgmt.1\n"
            "fwSysModel fwSystem.1 DisplayString read-only current\n"
            "fwSysState fwSystem.2 FwOperState read-only current\n"
            "fwSysSlots fwSystem.3 Unsigned32 read-only current\n"
            "fwSysLabel fwSystem.4 DisplayString read-write current\n");
  // The sensor module's tree holds its own objects and those of every module it includes,
  // placed by the text order of their OIDs; the textual convention FwTemperature gives "i".
  const std::string mib = ReadFile(t.Sub("work/FERNWOOD-SENSOR-MIB.MIB"));
  EXPECT_EQ(mib.compare(0, 24, "\"ccitt\", \"0\", \"n\", \"n\"\r\n"), 0);
  EXPECT_EQ(LinesOf(mib, "fw"),
            "\"fwProducts\", \"1.3.6.1.4.1.99991.1\", \"n\", \"n\"\r\n"
            "\"fwModules\", \"1.3.6.1.4.1.99991.2\", \"n\", \"n\"\r\n"
            "\"fwTextualConventions\", \"1.3.6.1.4.1.99991.2.1\", \"n\", \"n\"\r\n"
            "\"fwSystemMIB\", \"1.3.6.1.4.1.99991.2.2\", \"n\", \"n\"\r\n"
            "\"fwSystemConformance\", \"1.3.6.1.4.1.99991.2.2.2\", \"n\", \"n\"\r\n"
            "\"fwSystemGroup\", \"1.3.6.1.4.1.99991.2.2.2.1\", \"n\", \"n\"\r\n"
            "\"fwSystemCompliance\", \"1.3.6.1.4.1.99991.2.2.2.2\", \"n\", \"n\"\r\n"
            "\"fwSensorMIB\", \"1.3.6.1.4.1.99991.2.3\", \"n\", \"n\"\r\n"
            "\"fwSensorNotifications\", \"1.3.6.1.4.1.99991.2.3.0\", \"n\", \"n\"\r\n"
            "\"fwSensorOverheat\", \"1.3.6.1.4.1.99991.2.3.0.1\", \"n\", \"n\"\r\n"
            "\"fwMgmt\", \"1.3.6.1.4.1.99991.3\", \"n\", \"n\"\r\n"
            "\"fwSystem\", \"1.3.6.1.4.1.99991.3.1\", \"n\", \"n\"\r\n"
            "\"fwSysModel\", \"1.3.6.1.4.1.99991.3.1.1\", \"o\", \"r\"\r\n"
            "\"fwSensorTable\", \"1.3.6.1.4.1.99991.3.1.10\", \"n\", \"n\"\r\n"
            "\"fwSensorEntry\", \"1.3.6.1.4.1.99991.3.1.10.1\", \"n\", \"n\"\r\n"
            "\"fwSensorIndex\", \"1.3.6.1.4.1.99991.3.1.10.1.1\", \"i\", \"n\"\r\n"
            "\"fwSensorName\", \"1.3.6.1.4.1.99991.3.1.10.1.2\", \"o\", \"r\"\r\n"
            "\"fwSensorValue\", \"1.3.6.1.4.1.99991.3.1.10.1.3\", \"i\", \"r\"\r\n"
            "\"fwSysState\", \"1.3.6.1.4.1.99991.3.1.2\", \"i\", \"r\"\r\n"
            "\"fwSysSlots\", \"1.3.6.1.4.1.99991.3.1.3\", \"u\", \"r\"\r\n"
            "\"fwSysLabel\", \"1.3.6.1.4.1.99991.3.1.4\", \"o\", \"w\"\r\n");
  EXPECT_NE(mib.find("\"enterprises\", \"1.3.6.1.4.1\", \"n\", \"n\"\r\n\"fernwood\", "),
            std::string::npos);
  const std::string last = "\"joint-iso-ccitt\", \"2\", \"n\", \"n\"\r\n";
  EXPECT_EQ(mib.substr(mib.size() - last.size()), last);

  // A second run gives the same report; mib.err grows.
  const std::string first_log = ReadFile(t.Sub("out/mib.log"));
  r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadFile(t.Sub("out/mib.log")), first_log);
  EXPECT_EQ(ReadFile(t.Sub("out/mib.err")), err + err);
}

// Name, size and content of every file below a directory.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path().string());
  }
  return files;
}

const char kLevelOne[] =
    "----------------------------------------------------------\n"
    "                      Compile No.1\n"
    "----------------------------------------------------------\n";

TEST(EndToEndTest, RoadOfOneFile) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  TempDir t;
  MakeDirs(t.Sub("in"));
  fs::copy_file(corpus + "/rfc/RFC1213-MIB.txt", t.Sub("in/rfc1213.txt"));
  const auto before = Snapshot(t.Sub("in"));
  RunResult r = RunTool({t.Sub("in")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(t.Sub("in/out/mib.log")),
            std::string("Change File Name : rfc1213.txt --> RFC1213-MIB.my\n\n") + kLevelOne +
                "RFC1213-MIB [OK]\n\n\n");
  EXPECT_EQ(ReadFile(t.Sub("in/out/RFC1213-MIB.my")), before.at(t.Sub("in/rfc1213.txt")));
  EXPECT_EQ(ListNames(t.Sub("in/work")),
            (std::vector<std::string>{"RFC1213-MIB.DEFS", "RFC1213-MIB.MIB", "mib.lock",
                                      "mib.state", "tmp"}));
  const std::string mib = ReadFile(t.Sub("in/work/RFC1213-MIB.MIB"));
  const std::string head = "\"ccitt\", \"0\", \"n\", \"n\"\r\n\"nullSpecific\", \"0.0\", ";
  EXPECT_EQ(mib.substr(0, head.size()), head);
  EXPECT_NE(mib.find("\"sysDescr\", \"1.3.6.1.2.1.1.1\", \"o\", \"r\"\r\n"), std::string::npos);
  // Compiled with warnings: the block in mib.err under an [OK] module.
  EXPECT_EQ(ReadFile(t.Sub("in/out/mib.err")).substr(0, 15), "[RFC1213-MIB]\r\n");
  for (const auto& [path, bytes] : Snapshot(t.Sub("in"))) {
    if (path.rfind(t.Sub("in/out"), 0) == 0 || path.rfind(t.Sub("in/work"), 0) == 0) continue;
    EXPECT_EQ(bytes, before.count(path) ? before.at(path) : "<new>") << path;
  }
}

// Small modules of one construct each, as a peer's unit tests write them: objects under
// a root arc named by the module, objects that are listed as members but never defined,
// and an importer of SNMPv2-PARTY-MIB, which the installation does not hold.
TEST(EndToEndTest, ModulesOfOneConstructEach) {
  TempDir t;
  MakeDirs(t.Sub("in"));
  testing_support::WriteFile(t.Sub("in/root-arc.mib"), R"mib(KESTREL-ROOT-MIB DEFINITIONS ::= BEGIN
IMPORTS OBJECT-TYPE, Integer32 FROM SNMPv2-SMI;
testValue1 OBJECT IDENTIFIER ::= { 1 }
testValue2 OBJECT IDENTIFIER ::= { testValue1 999 }
testValue3 OBJECT-TYPE
    SYNTAX      Integer32
    MAX-ACCESS  read-only
    STATUS      current
    DESCRIPTION "A leaf."
    ::= { testValue2 5 }
testZero OBJECT IDENTIFIER ::= { 0 }
testZeroChild OBJECT IDENTIFIER ::= { testZero 7 }
testTwo OBJECT IDENTIFIER ::= { 2 }
testTwoChild OBJECT IDENTIFIER ::= { testTwo 999 }
END
)mib");
  testing_support::WriteFile(t.Sub("in/members.mib"),
                             R"mib(KESTREL-MEMBERS-MIB DEFINITIONS ::= BEGIN
IMPORTS MODULE-IDENTITY, OBJECT-TYPE, NOTIFICATION-TYPE, Integer32, enterprises
            FROM SNMPv2-SMI
        OBJECT-GROUP, NOTIFICATION-GROUP, MODULE-COMPLIANCE FROM SNMPv2-CONF;
kmMIB MODULE-IDENTITY
    LAST-UPDATED "202601010000Z" ORGANIZATION "k" CONTACT-INFO "k" DESCRIPTION "k"
    REVISION "202601010000Z" DESCRIPTION "k"
    ::= { enterprises 64999 8 }
kmValue OBJECT-TYPE
    SYNTAX Integer32 MAX-ACCESS read-only STATUS current DESCRIPTION "k"
    ::= { kmMIB 1 }
-- kmGone OBJECT-TYPE, commented out, still listed below
kmEvent NOTIFICATION-TYPE
    OBJECTS { kmValue, kmGone } STATUS current DESCRIPTION "k"
    ::= { kmMIB 2 }
kmGroup OBJECT-GROUP
    OBJECTS { kmValue, kmGoneToo } STATUS current DESCRIPTION "k"
    ::= { kmMIB 3 }
kmEvents NOTIFICATION-GROUP
    NOTIFICATIONS { kmEvent, kmGoneEvent } STATUS current DESCRIPTION "k"
    ::= { kmMIB 4 }
kmCompliance MODULE-COMPLIANCE
    STATUS current DESCRIPTION "k"
    MODULE MANDATORY-GROUPS { kmGroup, kmGoneGroup }
    ::= { kmMIB 5 }
END
)mib");
  testing_support::WriteFile(t.Sub("in/party.mib"), R"mib(SNMPv2-PARTY-MIB DEFINITIONS ::= BEGIN
IMPORTS snmpModules FROM SNMPv2-SMI;
partyMIB OBJECT IDENTIFIER ::= { snmpModules 3 }
partyAdmin OBJECT IDENTIFIER ::= { partyMIB 1 }
END
)mib");
  testing_support::WriteFile(t.Sub("in/party-user.mib"),
                             R"mib(KESTREL-PARTY-USER-MIB DEFINITIONS ::= BEGIN
IMPORTS partyAdmin FROM SNMPv2-PARTY-MIB;
kpRoot OBJECT IDENTIFIER ::= { partyAdmin 99 }
END
)mib");
  // A module that imports nothing (its own root under iso), and a module importing it.
  testing_support::WriteFile(t.Sub("in/self.mib"),
                             "KESTREL-SELF-MIB DEFINITIONS ::= BEGIN\n"
                             "ksRoot OBJECT IDENTIFIER ::= { iso 999 }\n"
                             "END\n");
  testing_support::WriteFile(t.Sub("in/self-user.mib"),
                             "KESTREL-SELF-USER-MIB DEFINITIONS ::= BEGIN\n"
                             "IMPORTS ksRoot FROM KESTREL-SELF-MIB;\n"
                             "ksUser OBJECT IDENTIFIER ::= { ksRoot 1 }\n"
                             "END\n");
  RunResult r = RunTool({t.Sub("in")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(t.Sub("in/out/mib.log")),
            std::string("Change File Name : members.mib --> KESTREL-MEMBERS-MIB.my\n\n"
                        "Change File Name : party-user.mib --> KESTREL-PARTY-USER-MIB.my\n\n"
                        "Change File Name : party.mib --> SNMPv2-PARTY-MIB.my\n\n"
                        "Change File Name : root-arc.mib --> KESTREL-ROOT-MIB.my\n\n"
                        "Change File Name : self-user.mib --> KESTREL-SELF-USER-MIB.my\n\n"
                        "Change File Name : self.mib --> KESTREL-SELF-MIB.my\n\n") +
                kLevelOne +
                "KESTREL-MEMBERS-MIB [OK]\n"
                "KESTREL-ROOT-MIB [OK]\n"
                "KESTREL-SELF-MIB [OK]\n"
                "SNMPv2-PARTY-MIB [OK]\n\n\n"
                "----------------------------------------------------------\n"
                "                      Compile No.2\n"
                "----------------------------------------------------------\n"
                "KESTREL-PARTY-USER-MIB [OK]\n"
                "KESTREL-SELF-USER-MIB [OK]\n\n\n");
  EXPECT_EQ(LinesOf(ReadFile(t.Sub("in/work/KESTREL-SELF-USER-MIB.MIB")), "ks"),
            "\"ksRoot\", \"1.999\", \"n\", \"n\"\r\n"
            "\"ksUser\", \"1.999.1\", \"n\", \"n\"\r\n");
  // libsmi gives these OIDs: the root arcs 1, 0 and 2 are iso, ccitt, joint-iso-ccitt.
  EXPECT_EQ(LinesOf(ReadFile(t.Sub("in/work/KESTREL-ROOT-MIB.MIB")), "test"),
            "\"testZeroChild\", \"0.7\", \"n\", \"n\"\r\n"
            "\"testValue2\", \"1.999\", \"n\", \"n\"\r\n"
            "\"testValue3\", \"1.999.5\", \"i\", \"r\"\r\n"
            "\"testTwoChild\", \"2.999\", \"n\", \"n\"\r\n");
  EXPECT_EQ(LinesOf(ReadFile(t.Sub("in/work/KESTREL-MEMBERS-MIB.MIB")), "km"),
            "\"kmMIB\", \"1.3.6.1.4.1.64999.8\", \"n\", \"n\"\r\n"
            "\"kmValue\", \"1.3.6.1.4.1.64999.8.1\", \"i\", \"r\"\r\n"
            "\"kmEvent\", \"1.3.6.1.4.1.64999.8.2\", \"n\", \"n\"\r\n"
            "\"kmGroup\", \"1.3.6.1.4.1.64999.8.3\", \"n\", \"n\"\r\n"
            "\"kmEvents\", \"1.3.6.1.4.1.64999.8.4\", \"n\", \"n\"\r\n"
            "\"kmCompliance\", \"1.3.6.1.4.1.64999.8.5\", \"n\", \"n\"\r\n");
  EXPECT_EQ(LinesOf(ReadFile(t.Sub("in/work/KESTREL-PARTY-USER-MIB.MIB")), "kp"),
            "\"kpRoot\", \"1.3.6.1.6.3.3.1.99\", \"n\", \"n\"\r\n");
  // The compiler's report lines, as mosy writes them, within each module's block.
  const std::string err = ReadFile(t.Sub("in/out/mib.err"));
  for (const char* line : {
           "KESTREL-MEMBERS-MIB.my:14: [1] unknown object identifier label `kmGone', only listed "
           "as a member (a warning here: the module's tree is complete)\n",
           "KESTREL-MEMBERS-MIB.my:24: [1] unknown object identifier label `kmGoneGroup', only "
           "listed as a member (a warning here: the module's tree is complete)\n",
           "KESTREL-ROOT-MIB.my:3: [2] mosy: top-level node `testValue1' (its children are "
           "written under the root arc `iso'), left out\n",
       }) {
    EXPECT_NE(err.find(line), std::string::npos) << line << err;
  }
}

std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

std::string UpperCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The object names and OIDs of a .MIB file's lines ("name", "oid", "t", "a" CR LF), in
// file order.
std::vector<std::pair<std::string, std::string>> MibObjects(const std::string& mib) {
  std::vector<std::pair<std::string, std::string>> objects;
  static const std::regex line("\"([^\"]*)\", \"([^\"]*)\", \"[a-z]\", \"[nrw]\"\r\n");
  for (auto it = std::sregex_iterator(mib.begin(), mib.end(), line); it != std::sregex_iterator();
       ++it) {
    objects.emplace_back((*it)[1], (*it)[2]);
  }
  return objects;
}

// Every .MIB file of the compiled modules `ok` holds each OID once and is exactly the tree
// that the module's .DEFS files describe: the standard rows, then every object whose OID is
// new, under the name it was first loaded with. The module's own objects have the OIDs
// libsmi gives them, so nothing but the repeats left the files.
void ExpectMibFilesHoldEachOidOnce(const std::string& out, const std::string& work,
                                   const std::string& ref, const std::vector<std::string>& ok) {
  std::vector<std::string> modules;
  for (const std::string& f : ListNames(out)) {
    if (f.size() > 3 && f.compare(f.size() - 3, 3, ".my") == 0)
      modules.push_back(f.substr(0, f.size() - 3));
  }
  testing_support::WriteRenamedReferenceSources(out, modules, ref);
  smiInit(nullptr);
  smiSetErrorLevel(0);
  smiSetFlags(SMI_FLAG_NODESCR);
  const std::string path = ref + ":" + testing_support::BinaryDir() + "/mibs";
  smiSetPath(path.c_str());
  std::size_t lines = 0, own_objects = 0;
  int repeats = 0, other_trees = 0, libsmi_differences = 0;
  for (const std::string& name : ok) {
    const std::string file = UpperCase(name) + ".MIB";
    const auto objects = MibObjects(ReadFile(work + "/" + file));
    lines += objects.size();
    std::map<std::string, std::string> by_oid;
    for (const auto& [object, oid] : objects) {
      if (!by_oid.emplace(oid, object).second && ++repeats <= 20) {
        ADD_FAILURE() << file << ": " << oid << " as " << by_oid[oid] << " and as " << object;
      }
    }
    testing_support::DefsResolver resolver({work, testing_support::BinaryDir() + "/mib"});
    std::map<std::string, std::string> own;
    if (!resolver.Load(name, &own)) {
      ADD_FAILURE() << name << ": " << resolver.failure();
      continue;
    }
    if (by_oid != resolver.tree() && ++other_trees <= 20) {
      auto [got, want] = std::mismatch(by_oid.begin(), by_oid.end(), resolver.tree().begin(),
                                       resolver.tree().end());
      ADD_FAILURE() << file << " differs from its .DEFS files first at "
                    << (got == by_oid.end() ? "(end)" : got->first + " " + got->second)
                    << ", expected "
                    << (want == resolver.tree().end() ? "(end)" : want->first + " " + want->second);
    }
    own_objects += own.size();
    for (const std::string& difference :
         testing_support::LibsmiOidDifferences(ref + "/" + name + ".my", own)) {
      if (++libsmi_differences <= 20) ADD_FAILURE() << difference;
    }
  }
  smiExit();
  std::printf(".MIB files: %zu, lines: %zu, own objects compared with libsmi: %zu\n", ok.size(),
              lines, own_objects);
  EXPECT_EQ(repeats, 0);
  EXPECT_EQ(other_trees, 0);
  EXPECT_EQ(libsmi_differences, 0);
}

// The modules of the merged corpus that fail or stay unplaced are the corpus's own faults:
// syntax errors, a commented-out object still referenced, imports of modules that are
// absent or misspelt, and their importers. The .MIB files of the others hold each OID once.
TEST(EndToEndTest, WholeCorpusMerged) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  TempDir t;
  testing_support::MergeCorpus(corpus, {"rfc", "net-snmp", "juniper", "arista", "meru"},
                               t.Sub("in"));
  const auto before = Snapshot(t.Sub("in"));
  MakeDirs(t.Sub("out"));
  MakeDirs(t.Sub("work"));
  RunResult r = RunTool({t.Sub("in"), "-o", t.Sub("out"), "-w", t.Sub("work")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Snapshot(t.Sub("in")), before) << "the input directory changed";

  const std::string log = ReadFile(t.Sub("out/mib.log"));
  const std::string err = ReadFile(t.Sub("out/mib.err"));
  const auto ok = Matches(log, "\n([^ \n]+) \\[OK\\](?=\n)");
  const auto ng = Matches(log, "\n([^ \n]+) \\[NG\\](?=\n)");
  const auto undefined = Matches(log, "\nUndefined --> ([^\n]+)\n");
  std::printf("[OK] %zu, [NG] %zu, Undefined %zu\n", ok.size(), ng.size(), undefined.size());
  EXPECT_GE(ok.size(), 630u);
  // A header without a blank before BEGIN is a header.
  EXPECT_NE(std::find(ok.begin(), ok.end(), "SAVI-MIB"), ok.end());
  // Modules whose IMPORTS clause has no closing ";" are named, not lost.
  const std::string no_phrase =
      " is not processed because \"Definition phrase\" doesn't exist in the file.\n";
  EXPECT_EQ(r.err, "README" + no_phrase + "juniper-README" + no_phrase + "net-snmp-README" +
                       no_phrase +
                       "DPI20-MIB.my is not compiled because its IMPORTS clause has no closing "
                       "\";\".\n"
                       "VELOCITY-TYPES.my is not compiled because its IMPORTS clause has no "
                       "closing \";\".\n");
  // It made libsmi crash until libsmi's merge of a node's child lists was fixed.
  EXPECT_NE(std::find(ok.begin(), ok.end(), "MERU-WLAN-MIB"), ok.end());
  // Syntax errors (HPR-MIB, TCPIPX-MIB, VELOCITY-MIB) and an importer of one of them.
  EXPECT_EQ(std::set<std::string>(ng.begin(), ng.end()),
            (std::set<std::string>{"HPR-IP-MIB", "HPR-MIB", "TCPIPX-MIB", "VELOCITY-MIB"}));
  // MPLS-VPN-MIB, a draft's module name, is nowhere.
  EXPECT_EQ(undefined, (std::vector<std::string>{"MCAST-VPN-MIB"}));
  for (const std::string& name : ng) {
    EXPECT_NE(err.find("[" + name + "]\r\n"), std::string::npos) << name;
  }
  // Every module compiled into the work directory, under its upper-cased name.
  for (const std::string& name : ok) {
    EXPECT_TRUE(fs::exists(t.Sub("work/" + UpperCase(name) + ".DEFS"))) << name;
  }
  ExpectMibFilesHoldEachOidOnce(t.Sub("out"), t.Sub("work"), t.Sub("ref"), ok);
}

using ModeResults = std::vector<std::map<std::string, std::string>>;

// Runs the tool on `in` once in each mode (its extra arguments); what each run left: the
// report, the error blocks and every result file.
ModeResults RunInModes(const TempDir& t, const std::string& in,
                       const std::vector<std::vector<std::string>>& modes,
                       const std::vector<std::string>& env = {}) {
  ModeResults results;
  for (std::size_t m = 0; m < modes.size(); ++m) {
    const std::string out = t.Sub("out" + std::to_string(m));
    const std::string work = t.Sub("work" + std::to_string(m));
    MakeDirs(out);
    MakeDirs(work);
    std::vector<std::string> args = {in, "-o", out, "-w", work};
    args.insert(args.end(), modes[m].begin(), modes[m].end());
    RunResult r = RunTool(args, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto& files = results.emplace_back();
    for (const std::string& name : ListNames(out)) {
      if (name != "mib-report.json" && name != "mib-report.html")
        files["out/" + name] = ReadFile(out + "/" + name);
    }
    // The run's record holds the files' stat data, which differ from run to run.
    for (const std::string& name : ListNames(work)) {
      if (name != "tmp" && name != "mib.state") files["work/" + name] = ReadFile(work + "/" + name);
    }
  }
  return results;
}

// Every mode's files are byte for byte those of the first mode.
void ExpectSameAsFirst(const ModeResults& results,
                       const std::vector<std::vector<std::string>>& modes) {
  for (std::size_t m = 1; m < modes.size(); ++m) {
    std::string mode;
    for (const std::string& a : modes[m]) mode += " " + a;
    SCOPED_TRACE(mode);
    EXPECT_EQ(results[0].size(), results[m].size());
    int differences = 0;
    for (const auto& [name, bytes] : results[0]) {
      auto other = results[m].find(name);
      if ((other == results[m].end() || other->second != bytes) && ++differences <= 10) {
        ADD_FAILURE() << name << " differs from the first mode";
      }
    }
    EXPECT_EQ(differences, 0);
  }
}

// The compilers of one level run at once with -j, the compile server keeps the modules it
// has read for the compiles that follow, and compile workers compile module after module in
// one process; in every mode, the report, the error blocks and every result file are byte
// for byte those of one compiler process at a time.
TEST(EndToEndTest, ParallelAndServerCompilesGiveTheSameBytes) {
  const std::string corpus = testing_support::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "../shared/corpus is absent";
  TempDir t;
  testing_support::MergeCorpus(corpus, {"rfc", "net-snmp", "juniper", "arista", "meru"},
                               t.Sub("in"));
  const std::vector<std::vector<std::string>> modes = {{"-j", "1", "-noserver"},
                                                       {"-j", "4", "-noserver"},
                                                       {"-j", "1"},
                                                       {"-j", "4"},
                                                       {"-j", "4", "-workers"}};
  ModeResults results = RunInModes(t, t.Sub("in"), modes);
  ASSERT_GT(results[0].size(), 1000u);
  ExpectSameAsFirst(results, modes);
}

// The example in every mode, as it is and with a base module whose compiler dies: that
// module is "[NG]", the run goes on, and its importers end as they do without a server.
TEST(EndToEndTest, ServerAndProcessesAgreeOnTheExampleAndOnACompilerThatDies) {
  TempDir t;
  CopyDir(testing_support::SourceDir() + "/example", t.Sub("in"));
  const std::vector<std::vector<std::string>> modes = {
      {"-noserver"}, {}, {"-j", "1"}, {"-workers"}, {"-j", "1", "-workers"}};
  ExpectSameAsFirst(RunInModes(t, t.Sub("in"), modes), modes);

  TempDir crash;
  ModeResults results =
      RunInModes(crash, t.Sub("in"), modes, {"KVQO_TEST_CRASH_MODULE=FERNWOOD-TC"});
  ExpectSameAsFirst(results, modes);
  const std::string& log = results[1]["out/mib.log"];
  EXPECT_NE(log.find("FERNWOOD-TC [NG]\n"), std::string::npos) << log;
  EXPECT_NE(log.find("FERNWOOD-SMI [OK]\n"), std::string::npos) << log;
  EXPECT_NE(results[1]["out/mib.err"].find("[FERNWOOD-TC]\r\nmosy.exe Other Error\r\n"),
            std::string::npos);
}

}  // namespace
