// POSIX only: unreadable files, FIFOs and symbolic links made with POSIX calls.
#include "catalog/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "catalog/ordering.h"
#include "scan/scanner.h"
#include "testing/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListNames;
using testing_support::MakeDirs;
using testing_support::TempDir;
using testing_support::WriteFile;
using V = std::vector<std::string>;

// Diagnostic texts end with a source line number that moves as the code changes, so the tests
// match only their fixed prefix; a text shorter than the prefix compares unequal.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// ---- LoadCompiledMib, IsCompiledModule -------------------------------------------------------

class CompiledListTest : public ::testing::Test {
 protected:
  // Each test starts from the state ResetRunState leaves, with the installation directory pointed
  // at a fresh, empty "mib" folder of its own temporary directory.
  void SetUp() override {
    ResetRunState();
    theMibChktbl.m_strMibDir = dir_.Sub("mib");
    MakeDirs(theMibChktbl.m_strMibDir);
  }
  // Resetting again keeps what a test set, such as DebugMode or the compiled list, from reaching
  // the next suite.
  void TearDown() override { ResetRunState(); }
  TempDir dir_;
};

// The six built-in names, seeded straight into the compiled list by the fixtures that do not run
// LoadCompiledMib.
const V kBuiltIns = {"IANAifType-MIB",   "SNMPv2-CONF", "SNMPv2-MIB",
                     "SNMPv2-PARTY-MIB", "SNMPv2-SMI",  "SNMPv2-TC"};

// Only "A.B.DEFS", "DIR.DEFS" and "RFC1213-MIB.DEFS" match the upper-case pattern, so the list is
// A.B, DIR and RFC1213-MIB in byte order; no built-in follows because none of their .DEFS files
// exists.
TEST_F(CompiledListTest, ListsTheDefsFilesThenTheBuiltInsTheInstallationHolds) {
  const std::string mib = theMibChktbl.m_strMibDir;
  WriteFile(mib + "/RFC1213-MIB.DEFS", "");
  WriteFile(mib + "/A.B.DEFS", "");    // cut at the last "."
  WriteFile(mib + "/lower.defs", "");  // the pattern's case is kept
  WriteFile(mib + "/RFC1155.DEFS.bak", "");
  MakeDirs(mib + "/DIR.DEFS");  // a directory that matches is taken too
  ASSERT_EQ(LoadCompiledMib(), 1);
  EXPECT_EQ(theMibChktbl.m_lstCompiledMib, (V{"A.B", "DIR", "RFC1213-MIB"}));
  EXPECT_EQ(RunState, 0);
}

TEST_F(CompiledListTest, BuiltInNameWithoutDefsIsNotCompiled) {
  // A built-in name counts only with its .DEFS in the installation, found in any case of
  // letters (SNMPV2-TC.DEFS, as a compile writes it, stands for SNMPv2-TC); the input's
  // copy of SNMPv2-PARTY-MIB, which the installation lacks, is compiled like any module.
  const std::string mib = theMibChktbl.m_strMibDir;
  for (const char* name :
       {"IANAifType-MIB", "SNMPv2-CONF", "SNMPv2-MIB", "SNMPv2-SMI", "SNMPV2-TC"})
    WriteFile(mib + "/" + name + ".DEFS", "");
  ASSERT_EQ(LoadCompiledMib(), 1);
  // The .DEFS names come first in byte order ('V' sorts before 'v', so SNMPV2-TC precedes
  // SNMPv2-CONF). Then come the built-ins whose file was found, in their own spelling and without
  // SNMPv2-PARTY-MIB, so four names appear twice.
  EXPECT_EQ(theMibChktbl.m_lstCompiledMib,
            (V{"IANAifType-MIB", "SNMPV2-TC", "SNMPv2-CONF", "SNMPv2-MIB", "SNMPv2-SMI",
               "IANAifType-MIB", "SNMPv2-CONF", "SNMPv2-MIB", "SNMPv2-SMI", "SNMPv2-TC"}));
  // Only the built-in half of the list holds this spelling; the file gave "SNMPV2-TC".
  EXPECT_EQ(IsCompiledModule("SNMPv2-TC"), 1);
  EXPECT_EQ(IsCompiledModule("SNMPv2-PARTY-MIB"), 0);
}

// With DebugMode set, each found name is printed between the call and end trace lines.
TEST_F(CompiledListTest, TraceAndNamesInDebugMode) {
  WriteFile(theMibChktbl.m_strMibDir + "/X.DEFS", "");
  DebugMode = 1;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(LoadCompiledMib(), 1);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Call LoadCompiledMib()\nX\nEnd LoadCompiledMib()\n");
}

// A directory with no matching file fails like a missing one, with error 2. The compiled list
// stays empty rather than holding only the built-ins.
TEST_F(CompiledListTest, NoDefsFileIsRunState6) {
  const std::string mib = theMibChktbl.m_strMibDir;
  WriteFile(mib + "/readme.txt", "");
  EXPECT_EQ(LoadCompiledMib(), 0);
  EXPECT_EQ(RunState, 6);
  EXPECT_EQ(ResultDetail, "directory=" + mib + ", err=2: No such file or directory");
  EXPECT_TRUE(StartsWith(DiagText, "FindFirstFile Open Dir = " + mib +
                                       "/*.DEFS errcode = 2 FILE = catalogue.cc LINE = "))
      << DiagText;
  EXPECT_TRUE(theMibChktbl.m_lstCompiledMib.empty());
}

// A missing directory gives the same RunState and ResultDetail as a directory without any match.
TEST_F(CompiledListTest, MissingDirectoryIsRunState6) {
  theMibChktbl.m_strMibDir = dir_.Sub("none");
  EXPECT_EQ(LoadCompiledMib(), 0);
  EXPECT_EQ(RunState, 6);
  EXPECT_EQ(ResultDetail, "directory=" + dir_.Sub("none") + ", err=2: No such file or directory");
}

// The lookup compares whole names and their case: "RFC1213" is only a prefix, "" matches nothing,
// and "snmpv2-smi.DEFS" makes SNMPv2-SMI compiled only through the built-in list's spelling.
TEST_F(CompiledListTest, IsCompiledModuleIsExact) {
  WriteFile(theMibChktbl.m_strMibDir + "/RFC1213-MIB.DEFS", "");
  WriteFile(theMibChktbl.m_strMibDir + "/snmpv2-smi.DEFS", "");
  WriteFile(theMibChktbl.m_strMibDir + "/IANAifType-MIB.DEFS", "");
  ASSERT_EQ(LoadCompiledMib(), 1);
  EXPECT_EQ(IsCompiledModule("RFC1213-MIB"), 1);
  EXPECT_EQ(IsCompiledModule("SNMPv2-SMI"), 1);  // built in, its .DEFS in another case
  EXPECT_EQ(IsCompiledModule("IANAifType-MIB"), 1);
  EXPECT_EQ(IsCompiledModule("rfc1213-mib"), 0);
  EXPECT_EQ(IsCompiledModule("SNMPV2-SMI"), 0);
  EXPECT_EQ(IsCompiledModule("RFC1213"), 0);
  EXPECT_EQ(IsCompiledModule(""), 0);
}

// ---- ReadImports -----------------------------------------------------------------------------

struct ImportCase {
  // name labels failures, input is written byte for byte to a temporary file, result is
  // ReadImports' expected return and imports its expected list.
  const char* name;
  std::string input;
  int result;
  V imports;
};

class ReadImportsTable : public ::testing::TestWithParam<ImportCase> {
 protected:
  // With the built-ins and RFC1213-MIB listed as compiled, imports from them are dropped from the
  // result.
  void SetUp() override {
    ResetRunState();
    theMibChktbl.m_lstCompiledMib = kBuiltIns;
    theMibChktbl.m_lstCompiledMib.push_back("RFC1213-MIB");
  }
  void TearDown() override { ResetRunState(); }
};

// The file is rewound after writing so the reader starts at byte 0.
TEST_P(ReadImportsTable, ReadsTheClause) {
  const ImportCase& c = GetParam();
  FILE* fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  std::fwrite(c.input.data(), 1, c.input.size(), fp);
  std::rewind(fp);
  V imports;
  EXPECT_EQ(ReadImports(fp, &imports), c.result) << c.name;
  EXPECT_EQ(imports, c.imports) << c.name;
  // A return of 0 means the clause never closed. The diagnostic is set, but RunState stays 0, so
  // the run is not failed.
  if (c.result == 0) {
    EXPECT_TRUE(StartsWith(DiagText, "Not Found IMPORTS Section End FILE = catalogue.cc LINE = "))
        << DiagText;
    EXPECT_EQ(RunState, 0);
  }
  std::fclose(fp);
}

// The longest name that is kept whole.
const std::string kName128(128, 'N');

// Worked examples. In "two_froms_one_module", X-MIB is listed once, in first-seen order. In
// "semicolon_glued", the clause ends at the first ";", so Y is never read. "lower_case_from"
// yields nothing because only upper-case FROM counts. In "from_then_semicolon", the ";" right
// after FROM ends the clause with no name. "no_semicolon" returns 0 yet keeps the names it read.
// In "comment_inside_token", the comment is cut out of the token, giving "XY".
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ReadImportsTable,
    ::testing::Values(
        ImportCase{"compiled_imports_dropped",
                   "M DEFINITIONS ::= BEGIN\nIMPORTS\n  Counter32 FROM SNMPv2-SMI\n"
                   "  ifIndex FROM RFC1213-MIB;\n",
                   1,
                   {}},
        ImportCase{"two_froms_one_module",
                   "IMPORTS a FROM X-MIB b, c FROM Y-MIB d FROM X-MIB;",
                   1,
                   {"X-MIB", "Y-MIB"}},
        ImportCase{"semicolon_glued", "IMPORTS a FROM X-MIB;\nb FROM Y;", 1, {"X-MIB"}},
        ImportCase{"semicolon_separated", "IMPORTS a FROM X-MIB ;\nb FROM Y;", 1, {"X-MIB"}},
        ImportCase{"semicolon_on_next_line", "IMPORTS a FROM X-MIB\r\n  ;", 1, {"X-MIB"}},
        ImportCase{
            "from_inside_comment", "IMPORTS a FROM X -- b FROM Y\n  c FROM Z;", 1, {"X", "Z"}},
        ImportCase{"from_inside_closed_comment",
                   "IMPORTS a FROM X -- b FROM Y -- c FROM Z;",
                   1,
                   {"X", "Z"}},
        ImportCase{"comment_with_semicolon_does_not_end",
                   "IMPORTS a FROM X -- ; end?\r\n  c FROM Z;",
                   1,
                   {"X", "Z"}},
        ImportCase{"imports_inside_comment", "-- IMPORTS a FROM X;\nfoo\n", 0, {}},
        ImportCase{"no_semicolon", "IMPORTS a FROM X-MIB\nb FROM Y-MIB\n", 0, {"X-MIB", "Y-MIB"}},
        ImportCase{"no_imports", "M DEFINITIONS ::= BEGIN\nEND\n", 0, {}},
        ImportCase{"empty_file", "", 0, {}},
        ImportCase{"imports_glued_to_semicolon", "IMPORTS;\n", 0, {}},
        ImportCase{"empty_clause", "IMPORTS ;", 1, {}},
        ImportCase{"lower_case_from", "IMPORTS a from X;", 1, {}},
        ImportCase{
            "oid_value_after_module", "IMPORTS a FROM X { iso 3 6 } b FROM Y;", 1, {"X", "Y"}},
        ImportCase{"commas_and_tabs", "IMPORTS\ta,b FROM X,c FROM\tY;", 1, {"X", "Y"}},
        ImportCase{"from_then_semicolon", "IMPORTS a FROM ; b FROM X;", 1, {}},
        ImportCase{
            "imports_in_description_not_found", "DESCRIPTION \"IMPORTS a FROM X;\" z", 0, {}},
        ImportCase{"name_128_bytes", "IMPORTS a FROM " + kName128 + ";", 1, {kName128}},
        // A token of 129 bytes is cleared with the bytes up to its delimiter; a semicolon
        // swallowed that way does not end the clause.
        ImportCase{"token_129_swallows_semicolon",
                   "IMPORTS a FROM X " + std::string(129, 'z') + "; FROM Y;",
                   1,
                   {"X", "Y"}},
        ImportCase{"comment_inside_token", "IMPORTS a FROM X--note--Y;", 1, {"XY"}},
        // 0xFF is the end of the file: it ends the clause before the name is taken.
        ImportCase{"byte_ff_before_semicolon", "IMPORTS a FROM X\xFF;", 0, {}},
        ImportCase{"byte_ff_after_name", "IMPORTS a FROM X \xFF;", 0, {"X"}},
        ImportCase{"second_imports_ignored", "IMPORTS a FROM X; IMPORTS b FROM Y;", 1, {"X"}}));

// ---- LoadMibInfoFromOutputDirMibFile ---------------------------------------------------------

class CatalogueTest : public ::testing::Test {
 protected:
  // The compiled list is seeded directly instead of loaded, and the output directory is fresh for
  // each test.
  void SetUp() override {
    ResetRunState();
    theMibChktbl.m_lstCompiledMib = kBuiltIns;
    theMibChktbl.m_strOutputDir = dir_.Sub("out");
    MakeDirs(theMibChktbl.m_strOutputDir);
  }
  void TearDown() override { ResetRunState(); }
  // Full path of a file in the output directory.
  std::string Out(const std::string& name) { return theMibChktbl.m_strOutputDir + "/" + name; }
  TempDir dir_;
};

// Entries are keyed by the part before the extension, so notes.txt becomes "notes". B-MIB's list
// is empty because SNMPv2-SMI is compiled. mib.log, mib.err, README, ".my", the ".part" file, the
// SUB.my directory and the FIFO are all absent from the catalogue.
TEST_F(CatalogueTest, CataloguesEveryFileByBaseName) {
  WriteFile(Out("A-MIB.my"), "A-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM B-MIB;\nEND\n");
  WriteFile(Out("B-MIB.my"), "B-MIB DEFINITIONS ::= BEGIN\nIMPORTS y FROM SNMPv2-SMI;\nEND\n");
  WriteFile(Out("notes.txt"), "IMPORTS z FROM A-MIB;\n");  // any extension
  WriteFile(Out("mib.log"), "IMPORTS z FROM LOG;\n");
  WriteFile(Out("mib.err"), "IMPORTS z FROM ERR;\n");
  WriteFile(Out("README"), "IMPORTS z FROM README;\n");  // no base name: left out
  WriteFile(Out(".my"), "IMPORTS z FROM HIDDEN;\n");     // empty base name: left out
  // What an interrupted run left behind under its scratch name.
  WriteFile(Out("E-MIB.my.part"), "E-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM B-MIB;\n");
  MakeDirs(Out("SUB.my"));
  // Opening a FIFO for reading waits for a writer, so the test finishes only if the loader never
  // opens it.
  ASSERT_EQ(mkfifo(Out("PIPE-MIB.my").c_str(), 0666), 0);  // would block an open
  ASSERT_EQ(LoadMibInfoFromOutputDirMibFile(), 1);
  std::map<std::string, V> got;
  for (const auto& [name, info] : theMibChktbl.m_mapMibInfo) got[name] = info.m_lstImport;
  std::map<std::string, V> expected = {{"A-MIB", {"B-MIB"}}, {"B-MIB", {}}, {"notes", {"A-MIB"}}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(RunState, 0);
}

// Every module file is either catalogued or named on standard error with the reason.
TEST_F(CatalogueTest, ModuleFilesWithoutAUsableImportsClause) {
  // Imports nothing: compiled in the first level.
  WriteFile(Out("C-MIB.my"),
            "C-MIB DEFINITIONS ::=BEGIN\nc OBJECT IDENTIFIER ::= { iso 3 }\nEND\n");
  // The installation's modules stay out, as when they import something.
  WriteFile(Out("SNMPv2-SMI.my"), "SNMPv2-SMI DEFINITIONS ::= BEGIN\nEND\n");
  // A clause without ";" keeps the file out even though its names could be read.
  WriteFile(Out("D-MIB.my"), "D-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM B-MIB\nEND\n");
  WriteFile(Out("F-MIB.my"), "just some text\n");
  // G.txt is not named on standard error, unlike the three .my files, which are reported in byte
  // order of their names.
  WriteFile(Out("G.txt"), "no module in a file of another kind\n");
  // A dangling symbolic link is reported as not a regular file.
  fs::create_symlink(dir_.Sub("nowhere"), Out("H-MIB.my"));
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(LoadMibInfoFromOutputDirMibFile(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "D-MIB.my is not compiled because its IMPORTS clause has no closing \";\".\n"
            "F-MIB.my is not compiled because \"Definition phrase\" doesn't exist in the file.\n"
            "H-MIB.my is not compiled because it is not a regular file.\n");
  std::map<std::string, V> got;
  for (const auto& [name, info] : theMibChktbl.m_mapMibInfo) got[name] = info.m_lstImport;
  // Only C-MIB remains: it has a module but no clause. SNMPv2-SMI.my, which is equally without a
  // clause, stays out as an installation module.
  EXPECT_EQ(got, (std::map<std::string, V>{{"C-MIB", {}}}));
  EXPECT_EQ(RunState, 0);
}

// Expected: RFC-1213 becomes RFC1213-MIB, and RFC1213 maps to the same name, which is kept once.
// RFC1212 becomes RFC-1212, which is compiled and so dropped. RFC1316-MIB and RFC1315-MIB stay as
// written, giving three names in first-seen order.
TEST_F(CatalogueTest, OldModuleNameFoundNowhereStandsForItsReplacement) {
  theMibChktbl.m_lstCompiledMib.push_back("RFC-1212");
  WriteFile(Out("RFC1213-MIB.my"),
            "RFC1213-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM SNMPv2-SMI;\nEND\n");
  WriteFile(Out("RFC1315-MIB.my"),
            "RFC1315-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM SNMPv2-SMI;\nEND\n");
  // RFC-1213 and RFC1213 are both RFC1213-MIB, listed once; RFC1212 is the installation's
  // RFC-1212; RFC1316-MIB's replacement CHARACTER-MIB is nowhere, so the name stays as
  // written; RFC1315-MIB is in the catalogue under that name, so it is not replaced.
  WriteFile(Out("A-MIB.my"),
            "A-MIB DEFINITIONS ::= BEGIN\nIMPORTS a FROM RFC-1213 b FROM RFC1212\n"
            "c FROM RFC1213 d FROM RFC1316-MIB e FROM RFC1315-MIB;\nEND\n");
  ASSERT_EQ(LoadMibInfoFromOutputDirMibFile(), 1);
  EXPECT_EQ(theMibChktbl.m_mapMibInfo["A-MIB"].m_lstImport,
            (V{"RFC1213-MIB", "RFC1316-MIB", "RFC1315-MIB"}));
}

// ETHERLIKE-MIB becomes EtherLike-MIB, so the later explicit EtherLike-MIB is a duplicate.
// rfc-1212 becomes RFC-1212 and is dropped as compiled. two-MIB matches both Two-MIB and TWO-MIB,
// so it stays.
TEST_F(CatalogueTest, ImportFoundNowhereAsWrittenStandsForTheOneModuleOfThatNameInOtherCase) {
  // ETHERLIKE-MIB is the catalogue's EtherLike-MIB and rfc-1212 the installation's RFC-1212;
  // two-MIB matches two modules, and stays as written.
  theMibChktbl.m_lstCompiledMib.push_back("RFC-1212");
  WriteFile(Out("EtherLike-MIB.my"),
            "EtherLike-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM SNMPv2-SMI;\nEND\n");
  WriteFile(Out("Two-MIB.my"), "Two-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM SNMPv2-SMI;\nEND\n");
  WriteFile(Out("TWO-MIB.my"), "TWO-MIB DEFINITIONS ::= BEGIN\nIMPORTS x FROM SNMPv2-SMI;\nEND\n");
  WriteFile(Out("A-MIB.my"),
            "A-MIB DEFINITIONS ::= BEGIN\nIMPORTS a FROM ETHERLIKE-MIB b FROM rfc-1212\n"
            "c FROM two-MIB d FROM EtherLike-MIB;\nEND\n");
  ASSERT_EQ(LoadMibInfoFromOutputDirMibFile(), 1);
  EXPECT_EQ(theMibChktbl.m_mapMibInfo["A-MIB"].m_lstImport, (V{"EtherLike-MIB", "two-MIB"}));
}

// One "Open Mib File" line is printed per file opened, with its full path.
TEST_F(CatalogueTest, TraceLinesInDebugMode) {
  WriteFile(Out("A.my"), "IMPORTS x FROM B;");
  DebugMode = 1;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(LoadMibInfoFromOutputDirMibFile(), 1);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Call LoadMibInfoFromOutputDirMibFile()\nOpen Mib File = " + Out("A.my") +
                     "\nEnd LoadMibInfoFromOutputDirMibFile()\n");
}

// Unlike the installation case, DiagText here has no file pattern after the directory.
TEST_F(CatalogueTest, MissingDirectoryIsRunState6) {
  theMibChktbl.m_strOutputDir = dir_.Sub("none");
  EXPECT_EQ(LoadMibInfoFromOutputDirMibFile(), 0);
  EXPECT_EQ(RunState, 6);
  EXPECT_EQ(ResultDetail, "directory=" + dir_.Sub("none") + ", err=2: No such file or directory");
  EXPECT_TRUE(StartsWith(DiagText, "FindFirstFile Open Dir = " + dir_.Sub("none") +
                                       " errcode = 2 FILE = catalogue.cc LINE = "))
      << DiagText;
}

// B.my has no permissions. Files are read in byte order, so A is catalogued, the load stops at B,
// and C is never read.
TEST_F(CatalogueTest, UnopenableFileIsRunState3AndKeepsWhatWasRead) {
  WriteFile(Out("A.my"), "IMPORTS x FROM B;");
  WriteFile(Out("B.my"), "IMPORTS x FROM C;");
  ASSERT_EQ(::chmod(Out("B.my").c_str(), 0), 0);
  WriteFile(Out("C.my"), "IMPORTS x FROM D;");
  // In a child process that file permissions apply to, root included.
  auto load = [&]() {
    // Exit code 2 tells a failed permission drop apart from a failed check, which gives 1.
    if (!testing_support::DropPermissionOverride()) std::_Exit(2);
    const bool ok = LoadMibInfoFromOutputDirMibFile() == 0 && RunState == 3 &&
                    ResultDetail == "file=" + Out("B.my") + ", err=13: Permission denied" &&
                    StartsWith(DiagText, "fopen File = " + Out("B.my") +
                                             " errno = 13 FILE = catalogue.cc LINE = ") &&
                    theMibChktbl.m_mapMibInfo.size() == 1u &&
                    theMibChktbl.m_mapMibInfo.count("A") == 1u;
    std::_Exit(ok ? 0 : 1);
  };
  // Running in a child process keeps the dropped permissions out of this process.
  EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
}

// An empty catalogue orders into no levels and no left-over modules.
TEST_F(CatalogueTest, EmptyDirectoryGivesAnEmptyCatalogue) {
  // "." and ".." are listed, so the listing itself succeeds.
  ASSERT_EQ(LoadMibInfoFromOutputDirMibFile(), 1);
  EXPECT_TRUE(theMibChktbl.m_mapMibInfo.empty());
  WorkingMap map;
  CompileOrderArray array;
  GetCompileOrderArray(&map, &array);
  EXPECT_TRUE(array.empty());
  EXPECT_TRUE(map.empty());
}

// ---- The rfc folder of the corpus ------------------------------------------------------------

// Files of the rfc folder whose module is not named after the file.
const std::map<std::string, std::string> kRenamedModules = {
    {"BEGEMOT-NETGRAPH.txt", "BEGEMOT-NETGRAPH-MIB"},
    {"BEGEMOT-SNMPD.txt", "BEGEMOT-SNMPD-MIB"},
};
// Files in which the scanner finds no module, and why.
const std::map<std::string, std::string> kNoModule = {
    {"README", "a text about the folder"},
};

TEST(CorpusRfc, ModulesCatalogueAndOrder) {
  const std::string corpus = testing_support::CorpusDir();
  // Without the shared corpus the test is skipped rather than failed.
  if (corpus.empty()) GTEST_SKIP() << "no ../shared/corpus beside the project";
  TempDir tmp;
  const std::string in = tmp.Sub("in");
  const std::string mib = tmp.Sub("mib");
  const std::string out = tmp.Sub("out");
  // The corpus is copied, so the test writes only inside its temporary directory.
  fs::copy(corpus + "/rfc", in, fs::copy_options::recursive);
  MakeDirs(mib);
  MakeDirs(out);
  // The installation's compiled modules; SNMPv2-PARTY-MIB is not among them.
  for (const char* name : {"RFC-1212", "RFC-1215", "RFC1155-SMI", "SNMPv2-SMI", "SNMPv2-TC",
                           "SNMPv2-CONF", "SNMPv2-MIB", "IANAifType-MIB"}) {
    WriteFile(mib + "/" + name + ".DEFS", "");
  }

  ResetRunState();
  theMibChktbl.m_strMibDir = mib;
  theMibChktbl.m_strOutputDir = out;

  // Every file holds exactly one module; a <NAME>.txt file holds the module NAME.
  std::set<std::string> folder_modules;
  std::size_t files = 0;
  for (const std::string& file : ListNames(in)) {
    V names;
    // The scan succeeds, returning 1, even for a file in which it finds no module.
    ASSERT_EQ(CollectModuleNames(in + "/" + file, &names), 1) << file;
    if (auto none = kNoModule.find(file); none != kNoModule.end()) {
      EXPECT_TRUE(names.empty()) << file << " holds " << names.front();
      std::printf("  %s holds no module: %s\n", file.c_str(), none->second.c_str());
      continue;
    }
    ++files;
    ASSERT_EQ(names.size(), 1u) << file;
    const std::string& module = names.front();
    // A ".txt" file must hold the module named by its file name unless kRenamedModules lists it;
    // any other file only has its module printed.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0) {
      auto renamed = kRenamedModules.find(file);
      std::string expected =
          renamed != kRenamedModules.end() ? renamed->second : file.substr(0, file.size() - 4);
      EXPECT_EQ(module, expected) << file;
    } else {
      std::printf("  %s holds %s\n", file.c_str(), module.c_str());
    }
    // The module name becomes a file name in the output directory, so it must be usable as one.
    ASSERT_TRUE(IsUsableModuleName(module)) << file;
    EXPECT_TRUE(folder_modules.insert(module).second) << module << " twice";
    // Each module is stored as <module>.my, the layout the catalogue loader reads.
    fs::copy_file(in + "/" + file, out + "/" + module + ".my",
                  fs::copy_options::overwrite_existing);
  }
  std::printf("%zu module files, %zu modules\n", files, folder_modules.size());

  ASSERT_EQ(LoadCompiledMib(), 1);
  ASSERT_EQ(LoadMibInfoFromOutputDirMibFile(), 1);
  const auto& catalogue = theMibChktbl.m_mapMibInfo;
  std::printf("catalogued: %zu\n", catalogue.size());
  // Left out: the installation's modules without IMPORTS, and a clause without its ";".
  V left_out;
  for (const std::string& module : folder_modules) {
    if (!catalogue.count(module)) left_out.push_back(module);
  }
  // The set iterates in byte order, so the expected names are sorted.
  EXPECT_EQ(left_out, V({"DPI20-MIB", "RFC1155-SMI", "SNMPv2-SMI"}));

  WorkingMap map;
  CompileOrderArray array;
  GetCompileOrderArray(&map, &array);
  std::size_t placed = 0;
  std::map<std::string, std::size_t> level_of;
  for (std::size_t l = 0; l < array.size(); ++l) {
    placed += array[l].size();
    for (const std::string& name : array[l]) ASSERT_TRUE(level_of.emplace(name, l).second);
  }
  std::printf("levels: %zu, placed: %zu, left over: %zu\n", array.size(), placed, map.size());
  // Every catalogued module is either placed in exactly one level or left over in the map.
  EXPECT_GE(placed, 380u);
  EXPECT_EQ(placed + map.size(), catalogue.size());

  // Every import of a level lies in an earlier level.
  for (const auto& [name, l] : level_of) {
    for (const std::string& imp : catalogue.at(name).m_lstImport) {
      ASSERT_EQ(level_of.count(imp), 1u) << name << " imports " << imp;
      EXPECT_LT(level_of[imp], l) << name << " imports " << imp;
    }
  }

  // Every module left over is held back by a chain of imports that ends in a module that
  // is absent from the folder.
  std::map<std::string, V> chain_of;  // left-over module -> its chain to an absent module
  // Depth-first search along the remaining imports of left-over modules. It succeeds at the first
  // name missing from the folder and records the path in chain. The seen set stops cycles. A name
  // that is in the folder but not in the map is not followed, and the search backs out of it.
  std::function<bool(const std::string&, std::set<std::string>*, V*)> find_chain =
      [&](const std::string& name, std::set<std::string>* seen, V* chain) -> bool {
    chain->push_back(name);
    if (!folder_modules.count(name)) return true;  // absent from the folder
    auto entry = map.find(name);
    if (entry != map.end() && seen->insert(name).second) {
      for (const std::string& imp : entry->second.m_lstImport) {
        if (find_chain(imp, seen, chain)) return true;
      }
    }
    chain->pop_back();
    return false;
  };
  for (const auto& [name, info] : map) {
    std::set<std::string> seen;
    V chain;
    // A left-over module held back only by a cycle, with no absent module at its end, fails here.
    ASSERT_TRUE(find_chain(name, &seen, &chain))
        << name << " is left over without a missing import";
    std::string text;
    for (const std::string& step : chain) text += (text.empty() ? "" : " -> ") + step;
    std::printf("  left over: %s (absent)\n", text.c_str());
    chain_of[name] = chain;
  }
  // The working structures and the global catalogue are cleared for the tests that follow.
  ReleaseCompileOrder(&array, &map);
  ResetRunState();
}

}  // namespace
