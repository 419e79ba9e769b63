// POSIX only: the stand-in compiler is a shell script.
#include "compile/compile_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "testing/test_support.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A run layout in a temporary directory: bin/ with a stand-in compiler, mib/ with the
// installed RFC1155.DEFS, out/ with the module sources, work/ and work/tmp.
class CompileDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::RunLayout dirs(root_.path());
    WriteFile(root_.Sub("mib/RFC1155.DEFS"), "-- installed RFC1155-SMI\n");
    const char* lc_all = std::getenv("LC_ALL");
    if (lc_all != nullptr) saved_lc_all_ = lc_all;
    setenv("LC_ALL", "C", 1);
  }
  // This runs after every test. That matters because tests assign run-wide globals such as WorkDir
  // and DebugMode directly.
  void TearDown() override {
    if (saved_lc_all_) {
      setenv("LC_ALL", saved_lc_all_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
    ResetRunState();
  }

  // Writes bin/mosy: it records its directory and arguments in <root>/args, then runs
  // `body` with $2 the .DEFS output and REPORT the .err report path.
  void WriteCompiler(const std::string& body) {
    std::string path = root_.Sub("bin/mosy");
    // The first command writes $PWD and then each argument, one per line, so the args file shows
    // both where the compiler ran and its exact argument vector. REPORT swaps the .DEFS suffix of
    // $2 for .err: for example, WorkDir/tmp/IF-MIB.DEFS gives WorkDir/tmp/IF-MIB.err.
    WriteFile(path,
              "#!/bin/sh\n"
              "printf '%s\\n' \"$PWD\" \"$@\" > '" +
                  root_.Sub("args") +
                  "'\n"
                  "REPORT=\"${2%.DEFS}.err\"\n" +
                  body + "\n");
    // owner_all gives the owner read, write and execute, so the driver can run the script.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // The args file exists only if the script started, because writing it is the script's first
  // command.
  bool CompilerRan() const { return FileExists(root_.Sub("args")); }

  // The default text is a minimal module with no objects. The return value is the full path under
  // out/.
  std::string Source(const std::string& file_name,
                     const std::string& text = "X DEFINITIONS ::= BEGIN\nEND\n") {
    std::string path = root_.Sub("out/" + file_name);
    WriteFile(path, text);
    return path;
  }

  // The output name is upper-cased from the source name, so out/if-mib.my asks for
  // WorkDir/IF-MIB.DEFS. The tests below show the compiler itself is told to write into
  // WorkDir/tmp, and only a success moves the file up.
  int Compile(const std::string& source) {
    std::string defs = WorkDir + "/" + ModuleBaseName(source) + ".DEFS";
    return KvMibExMosyV2(source.c_str(), defs.c_str(), text_.data(), trace_.data());
  }
  std::string Text() const { return std::string(text_.data()); }

  TempDir root_;
  // Both buffers are kErrorTextSize long. HugeReportIsCutToTheErrorText expects at most
  // kErrorTextMax characters of text in them.
  std::vector<char> text_ = std::vector<char>(kErrorTextSize);
  std::vector<char> trace_ = std::vector<char>(kErrorTextSize);
  // The optional distinguishes LC_ALL being unset, which is restored by unsetting it, from LC_ALL
  // being set to an empty value.
  std::optional<std::string> saved_lc_all_;
};

// The source is checked before anything is started: the call returns -14, names the path, and
// leaves no args file behind.
TEST_F(CompileDriverTest, MissingSourceStartsNoCompiler) {
  WriteCompiler("exit 0");
  std::string source = root_.Sub("out/NO-SUCH-MIB.my");
  EXPECT_EQ(Compile(source), -14);
  EXPECT_EQ(Text(), source + " not found");
  EXPECT_FALSE(CompilerRan());
}

// A null source or a null trace buffer is each refused with -5.
TEST_F(CompileDriverTest, MissingParameter) {
  EXPECT_EQ(KvMibExMosyV2(nullptr, "x", text_.data(), trace_.data()), -5);
  EXPECT_EQ(Text(), "parameter error");
  EXPECT_EQ(KvMibExMosyV2("x", "x", text_.data(), nullptr), -5);
}

// No bin/mosy is written here, so starting the compiler itself fails. The text names the exec step
// together with both codes.
TEST_F(CompileDriverTest, MissingCompilerIsAStartFailure) {
  std::string source = Source("IF-MIB.my");
  EXPECT_EQ(Compile(source), -9);
  EXPECT_EQ(Text(), "KvMibExExecInDir(mosy_v2) error (-9:2)");
}

// Exit codes other than 0 and 8, with no report written, map to fixed texts. Exit 1 makes the
// driver look for the .err file and name it as not found.
TEST_F(CompileDriverTest, ExitCodesWithoutReport) {
  struct Case {
    int exit_code;
    std::string text;
  };
  std::string source = Source("if-mib.my");
  const std::vector<Case> cases = {
      {2, "It fails to open file.(file=IF-MIB.err)"},
      {3, "It fails to open file.(file=IF-MIB.log)"},
      {4, "It fails to open file.(file=" + source + ")"},
      {5, "It fails to open file.(file=" + WorkDir + "/tmp/IF-MIB.DEFS)"},
      {6, "mosy.exe Parameter Error"},
      {7, "It fails to write file.(file=IF-MIB.err)"},
      {42, "mosy.exe Other Error"},
      {1, WorkDir + "/tmp/IF-MIB.err is Not Found"},
  };
  for (const Case& c : cases) {
    WriteCompiler("exit " + std::to_string(c.exit_code));
    // The text is pre-filled before each case to show that the driver replaces it rather than
    // appending to it.
    SetErrorText(text_.data(), "left from an earlier module");
    EXPECT_EQ(Compile(source), -1) << c.exit_code;
    EXPECT_EQ(Text(), c.text) << c.exit_code;
    // No failing exit code may leave a result in the work directory.
    EXPECT_FALSE(FileExists(WorkDir + "/IF-MIB.DEFS"));
  }
}

TEST_F(CompileDriverTest, ReportThatCannotBeWrittenNamesTheSystemError) {
  std::string source = Source("if-mib.my");
  // The scratch directory stops taking files while the compiler runs (a disk that fills
  // up, a mount gone read-only): here it is a file by then.
  WriteCompiler("cd .. && rm -rf tmp && : > tmp\nexit 7");
  EXPECT_EQ(Compile(source), -1);
  EXPECT_EQ(Text(), "It fails to write file.(file=IF-MIB.err err=20: Not a directory)");
}

// The stale .err and .DEFS files are left in tmp before the compile. Exit 1 must still report the
// .err file as not found, which shows the leftovers are not read as this run's output.
TEST_F(CompileDriverTest, FilesOfAnEarlierFailedCompileAreNotTakenForThisOne) {
  std::string source = Source("IF-MIB.my");
  WriteFile(WorkDir + "/tmp/IF-MIB.err", "IF-MIB.my:3: [1] an error of the run before\n");
  WriteFile(WorkDir + "/tmp/IF-MIB.DEFS", "ifStale enterprises.1\n");
  WriteCompiler("exit 1");
  EXPECT_EQ(Compile(source), -1);
  EXPECT_EQ(Text(), WorkDir + "/tmp/IF-MIB.err is Not Found");
  // A compiler that exits 0 without writing its output leaves nothing to convert.
  WriteFile(WorkDir + "/tmp/IF-MIB.DEFS", "ifStale enterprises.1\n");
  WriteCompiler("exit 0");
  EXPECT_NE(Compile(source), 0);
  EXPECT_FALSE(FileExists(WorkDir + "/IF-MIB.DEFS"));
  EXPECT_FALSE(FileExists(WorkDir + "/IF-MIB.MIB"));
}

TEST_F(CompileDriverTest, CompilerRunsInScratchDirectoryWithArgumentVector) {
  // Blanks and quotes in a path reach the compiler as they are: no shell sees them.
  std::string source = Source("it's a \"mib\".my");
  WriteCompiler("exit 6");
  EXPECT_EQ(Compile(source), -1);
  // The compiler runs in WorkDir/tmp and receives -o, the upper-cased output path and the source
  // path, each as a single argument. For example, it's a "mib".my becomes IT'S A "MIB".DEFS.
  EXPECT_EQ(ReadFile(root_.Sub("args")),
            WorkDir + "/tmp\n-o\n" + WorkDir + "/tmp/IT'S A \"MIB\".DEFS\n" + source + "\n");
}

TEST_F(CompileDriverTest, TraceShowsTheQuotedCommandLine) {
  std::string source = Source("IF-MIB.my");
  WriteCompiler("exit 6");
  // With DebugMode set, the trace goes to stdout. It prints the command line with each part in
  // double quotes, followed by the exit code.
  DebugMode = 1;
  ::testing::internal::CaptureStdout();
  Compile(source);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("KvMibExMosyV2::cmdpath = \"" + ProgramDir + "/mosy\" -o \"" + WorkDir +
                     "/tmp/IF-MIB.DEFS\" \"" + source + "\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("KvMibExMosyV2::mosy_v2 exit_code = 6\n"), std::string::npos) << out;
}

TEST_F(CompileDriverTest, ErrorsFromTheReport) {
  std::string source = Source("IF-MIB.my");
  WriteCompiler("printf 'IF-MIB.my: 12: syntax error\\r\\n' > \"$REPORT\"\nexit 1");
  EXPECT_EQ(Compile(source), -1);
  // The report reaches the text byte for byte, CRLF included. A failed module sets no warning.
  EXPECT_EQ(Text(), "IF-MIB.my: 12: syntax error\r\n");
  EXPECT_EQ(ConvertWarning, 0);
}

TEST_F(CompileDriverTest, HugeReportIsCutToTheErrorText) {
  std::string source = Source("IF-MIB.my");
  // A report of 3,000,000 bytes is far larger than the buffer, and only kErrorTextMax bytes of it
  // are kept.
  WriteCompiler("head -c 3000000 /dev/zero | tr '\\0' 'e' > \"$REPORT\"\nexit 1");
  EXPECT_EQ(Compile(source), -1);
  EXPECT_EQ(Text(), std::string(kErrorTextMax, 'e'));
}

TEST_F(CompileDriverTest, WarningsWithEmptyReport) {
  std::string source = Source("IF-MIB.my");
  // Exit 8 normally means the report holds warnings. An empty report instead fails the read, and
  // the text says fread with err=0.
  WriteCompiler(": > \"$REPORT\"\nprintf '' > \"$2\"\nexit 8");
  EXPECT_EQ(Compile(source), -1);
  EXPECT_EQ(Text(), "It failed in fread(file=" + WorkDir + "/tmp/IF-MIB.err err=0)");
  EXPECT_EQ(ConvertWarning, 0);
}

TEST_F(CompileDriverTest, CompilerKilledBySignalIsAFailedModule) {
  std::string source = Source("IF-MIB.my");
  // Death by a signal gives the same text as an unknown exit code such as 42.
  WriteCompiler("kill -SEGV $$\nexit 0");
  EXPECT_EQ(Compile(source), -1);
  EXPECT_EQ(Text(), "mosy.exe Other Error");
}

TEST_F(CompileDriverTest, Rfc1155UsesTheInstalledDefs) {
  std::string source = Source("rfc1155-smi.my");
  // The compiler writes its own output, but the result is the installed mib/RFC1155.DEFS copied
  // under the module's name. No .MIB is made, and tmp is left empty.
  WriteCompiler("printf 'compiled\\n' > \"$2\"\nexit 0");
  EXPECT_EQ(Compile(source), 0);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(ReadFile(WorkDir + "/RFC1155-SMI.DEFS"), "-- installed RFC1155-SMI\n");
  EXPECT_EQ(testing_support::ListNames(WorkDir),
            (std::vector<std::string>{"RFC1155-SMI.DEFS", "tmp"}));
  EXPECT_TRUE(testing_support::ListNames(WorkDir + "/tmp").empty());
}

TEST_F(CompileDriverTest, UnusableModuleNameIsRefused) {
  WriteCompiler("exit 0");
  // The name .my yields an empty module name, and a\nb.my holds a newline. Both are refused with
  // -5 before the compiler starts.
  for (const std::string& file : {std::string(".my"), std::string("a\nb.my")}) {
    std::string source = Source(file);
    EXPECT_EQ(Compile(source), -5) << file;
    EXPECT_EQ(Text(), source + ": the module name cannot be used as a file name");
  }
  EXPECT_FALSE(CompilerRan());
}

TEST_F(CompileDriverTest, OverlongPathIsRefusedNotCut) {
  WriteCompiler("exit 0");
  std::string source = Source("IF-MIB.my");
  // A WorkDir of MaxPathLength characters plus the root makes every built path too long. The
  // driver refuses the module with -5 instead of truncating the path.
  WorkDir = root_.Sub(std::string(platform::MaxPathLength(), 'w'));
  EXPECT_EQ(Compile(source), -5);
  EXPECT_EQ(Text(), "path too long (" + WorkDir + "/tmp/IF-MIB.DEFS)");
  EXPECT_FALSE(CompilerRan());
}

// Cases that run the conversion of the compiler's output.

constexpr const char* kEmptyDefs = "printf '%s\\n' '-- no objects' > \"$2\"\n";

TEST_F(CompileDriverTest, CompiledModuleMovesBothFilesIntoWorkDir) {
  std::string source = Source("if-mib.my");
  WriteCompiler(std::string(kEmptyDefs) + "exit 0");
  // On success, both results move from tmp into WorkDir, and tmp is left empty.
  EXPECT_EQ(Compile(source), 0);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(ConvertWarning, 0);
  EXPECT_EQ(ReadFile(WorkDir + "/IF-MIB.DEFS"), "-- no objects\n");
  std::string mib = ReadFile(WorkDir + "/IF-MIB.MIB");
  // Without objects of its own the module gives the standard tree alone.
  EXPECT_EQ(mib.rfind("\"ccitt\", \"0\", \"n\", \"n\"\r\n", 0), 0u) << mib.substr(0, 80);
  // The line count is fixed for a module with no objects: only the standard tree is written.
  EXPECT_EQ(std::count(mib.begin(), mib.end(), '\n'), 212);
  EXPECT_EQ(testing_support::ListNames(WorkDir),
            (std::vector<std::string>{"IF-MIB.DEFS", "IF-MIB.MIB", "tmp"}));
  EXPECT_TRUE(testing_support::ListNames(WorkDir + "/tmp").empty());
}

TEST_F(CompileDriverTest, NameWithoutDotOrSeparator) {
  // With no dot in the name, the whole file name becomes the module name, upper-cased.
  EXPECT_EQ(ModuleBaseName("if-mib"), "IF-MIB");
  std::string source = Source("if-mib");
  WriteCompiler(std::string(kEmptyDefs) + "exit 0");
  EXPECT_EQ(Compile(source), 0);
  EXPECT_TRUE(FileExists(WorkDir + "/IF-MIB.DEFS"));
  EXPECT_TRUE(FileExists(WorkDir + "/IF-MIB.MIB"));
}

TEST_F(CompileDriverTest, WarningsKeepTheReport) {
  std::string source = Source("IF-MIB.my");
  WriteCompiler(std::string("printf 'IF-MIB.my: 3: warning\\r\\n' > \"$REPORT\"\n") + kEmptyDefs +
                "exit 8");
  // Exit 8 with a non-empty report counts as success. ConvertWarning is set, and the report text
  // is kept.
  EXPECT_EQ(Compile(source), 0);
  EXPECT_EQ(ConvertWarning, 1);
  EXPECT_EQ(Text(), "IF-MIB.my: 3: warning\r\n");
  EXPECT_TRUE(FileExists(WorkDir + "/IF-MIB.MIB"));
  // The report stays in the scratch directory; the results do not.
  EXPECT_EQ(testing_support::ListNames(WorkDir + "/tmp"), std::vector<std::string>{"IF-MIB.err"});
}

// This is the text a conversion gives when the .DEFS names an include, here NO-SUCH-MIB, that has
// no compiled module.
const std::string kMissingIncludeLine =
    "2012: The error occurred when MIB was enhanced. \r\n"
    "      The file necessary for the analysis of this file doesn't exist. \r\n"
    "      Please execute the MIB enhancing again after correcting the error\r\n"
    "      that occurs by enhancing MIB file described in following error\r\n"
    "      details information. \r\n"
    "      ( MIB-FILE=NO-SUCH-MIB )";

TEST_F(CompileDriverTest, ConversionFailureAfterCleanCompile) {
  std::string source = Source("IF-MIB.my");
  WriteCompiler("printf '%s\\n' '-- include NO-SUCH-MIB' > \"$2\"\nexit 0");
  // A clean compile whose conversion fails still returns -1.
  EXPECT_EQ(Compile(source), -1);
  EXPECT_EQ(Text(), kMissingIncludeLine);
  // What the compiler wrote stays for a look; nothing reaches the work directory.
  EXPECT_TRUE(FileExists(WorkDir + "/tmp/IF-MIB.DEFS"));
  EXPECT_FALSE(FileExists(WorkDir + "/IF-MIB.DEFS"));
}

TEST_F(CompileDriverTest, ConversionFailureAfterWarnings) {
  std::string source = Source("IF-MIB.my");
  WriteCompiler(
      "printf 'IF-MIB.my: 3: warning' > \"$REPORT\"\n"
      "printf '%s\\n' '-- include NO-SUCH-MIB' > \"$2\"\nexit 8");
  EXPECT_EQ(Compile(source), -1);
  // The report had no trailing line break, so CRLF is added before the conversion's text is
  // appended.
  EXPECT_EQ(Text(), "IF-MIB.my: 3: warning\r\n" + kMissingIncludeLine);
}

TEST(ModuleBaseNameTest, Names) {
  struct Case {
    std::string path;
    std::string name;
  };
  // Only the last extension is dropped, a dot in the directory part is ignored, and ASCII letters
  // are upper-cased. Names with byte 0x81 or an escape byte are kept exactly as given, while the
  // one with byte 0x80 is upper-cased.
  const std::vector<Case> cases = {
      {"/o/if-mib.my", "IF-MIB"},
      {"/o/RIPv2-MIB.my", "RIPV2-MIB"},
      {"rfc1213-mib.txt.my", "RFC1213-MIB.TXT"},
      {"/o.d/noext", "NOEXT"},
      {"/o/.my", ""},
      {"/o/a\x81mib.my", "a\x81mib"},    // double-byte text keeps its bytes
      {"/o/a\x1b[mib.my", "a\x1b[mib"},  // so does an escape sequence
      {"/o/a\x80mib.my", "A\x80MIB"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModuleBaseName(c.path), c.name) << c.path;
}

TEST(IsRfc1155ModuleTest, Names) {
  // A match needs RFC, an optional hyphen, then 1155 not followed by another digit. Other text
  // before RFC, or digits between RFC and 1155, fail to match.
  EXPECT_TRUE(IsRfc1155Module("RFC1155-SMI"));
  EXPECT_TRUE(IsRfc1155Module("RFC-1155"));
  EXPECT_FALSE(IsRfc1155Module("RFC11550"));
  EXPECT_FALSE(IsRfc1155Module("1155-MIB"));
  EXPECT_FALSE(IsRfc1155Module("RFC21155"));
  EXPECT_FALSE(IsRfc1155Module("X1155-MIB"));
  EXPECT_FALSE(IsRfc1155Module("RFC1213-MIB"));
}

}  // namespace
