// The record of the last run: what it keeps, what it refuses to vouch for, and when a file's
// stat data stand for its bytes.
#include "compile/run_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "testing/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

ContentHash Identity(const char* text) {
  return HashBytes(text);
}

ModuleRecord FailedModule() {
  ModuleRecord m;
  m.key = HashBytes("key");
  m.source.present = true;
  m.source.identity = {10, 1234567890123, 42};
  m.source.hash = HashBytes("source");
  m.result.status = ModuleStatus::kFailed;
  m.result.code = -1;
  m.result.exit_code = 0;
  // A vendor's Windows-1252 quote and a conversion error naming the missing module.
  m.result.text = "/o/A-MIB.my:3: [1] it\x92s wrong\r\n2012: x\r\n      ( MIB-FILE=B-MIB )";
  m.result.missing_defs = "B-MIB";
  m.result.cause = FailureCause::kMissingDefs;
  return m;
}

TEST(RunRecordTest, KeepsEachModuleAsItWasSaved) {
  TempDir t;
  const std::string path = t.Sub("mib.state");
  ASSERT_EQ(RunRecord::Save(path, Identity("a"), {{"A-MIB", FailedModule()}}), 0);
  RunRecord record;
  record.Load(path, Identity("a"));
  const ModuleRecord* m = record.Find("A-MIB");
  ASSERT_NE(m, nullptr);
  const ModuleRecord saved = FailedModule();
  EXPECT_EQ(m->key, saved.key);
  EXPECT_TRUE(m->source == saved.source);
  EXPECT_EQ(m->source.identity.mtime_ns, saved.source.identity.mtime_ns);
  EXPECT_FALSE(m->defs.present);
  EXPECT_EQ(m->result.name, "A-MIB");
  EXPECT_EQ(m->result.text, saved.result.text);
  EXPECT_EQ(m->result.missing_defs, "B-MIB");
  EXPECT_EQ(m->result.cause, FailureCause::kMissingDefs);
  EXPECT_EQ(m->result.status, ModuleStatus::kFailed);
  // The diagnostics are made again from the text, as the compile made them.
  ASSERT_EQ(m->result.diagnostics.size(), 2u);
  EXPECT_EQ(m->result.diagnostics[0].line, 3);
  EXPECT_EQ(m->result.diagnostics[1].code, 2012);
  EXPECT_EQ(record.Find("B-MIB"), nullptr);
}

TEST(RunRecordTest, ARecordItCannotTrustVouchesForNothing) {
  TempDir t;
  const std::string path = t.Sub("mib.state");
  ASSERT_EQ(RunRecord::Save(path, Identity("a"), {{"A-MIB", FailedModule()}}), 0);
  const std::string whole = ReadFile(path);
  const struct {
    const char* what;
    std::string bytes;
    const char* identity;
  } cases[] = {
      {"another build, language or installation", whole, "b"},
      {"cut short", whole.substr(0, whole.size() / 2), "a"},
      {"empty", "", "a"},
      {"not a record", "A-MIB [OK]\n", "a"},
      {"one byte changed",
       whole.substr(0, whole.size() - 3) + "\xff" + whole.substr(whole.size() - 2), "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    RunRecord record;
    record.Load(path, Identity(c.identity));
    EXPECT_EQ(record.Find("A-MIB"), nullptr);
  }
  RunRecord missing;
  missing.Load(t.Sub("none"), Identity("a"));
  EXPECT_EQ(missing.Find("A-MIB"), nullptr);
}

// A file's stat data stand for its bytes only when the file was last changed well before the
// record was written; otherwise a change within the same clock tick would pass unseen.
TEST(RunRecordTest, StatDataStandForTheBytesOnlyWellBeforeTheRecord) {
  TempDir t;
  const std::string file = t.Sub("A-MIB.DEFS");
  const std::string path = t.Sub("mib.state");
  WriteFile(file, "acme enterprises.4242\n");
  ASSERT_EQ(RunRecord::Save(path, Identity("a"), {}), 0);
  RunRecord fresh;
  fresh.Load(path, Identity("a"));
  FileRecord known = fresh.Look(file, FileRecord());
  ASSERT_TRUE(known.present);
  EXPECT_EQ(known.hash, HashBytes("acme enterprises.4242\n"));
  FileRecord stale = known;
  stale.hash = HashBytes("what the file held before");

  // Written just now: the bytes are read again.
  EXPECT_EQ(fresh.Look(file, stale).hash, known.hash);
  // Written long after the file last changed: its stat data are enough.
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  RunRecord later;
  later.Load(path, Identity("a"));
  EXPECT_EQ(later.Look(file, stale).hash, stale.hash);
  // Any stat field that differs sends it back to the bytes.
  FileRecord other_inode = stale;
  other_inode.identity.inode += 1;
  EXPECT_EQ(later.Look(file, other_inode).hash, known.hash);
  // A missing file is absent.
  EXPECT_FALSE(later.Look(t.Sub("gone"), stale).present);
}

TEST(RunRecordTest, AFileOfACopiedModulesBytesNeedsNoScan) {
  TempDir t;
  testing_support::MakeDirs(t.Sub("out"));
  const std::string a = "A-MIB DEFINITIONS ::= BEGIN\nEND\n";
  const std::string b = "B-MIB DEFINITIONS ::= BEGIN\nEND\n";
  WriteFile(t.Sub("out/A-MIB.my"), a);
  WriteFile(t.Sub("out/B-MIB.my"), b);
  WriteFile(t.Sub("a.txt"), a);
  WriteFile(t.Sub("b.txt"), b);
  WriteFile(t.Sub("other.txt"), a + "-- more\n");
  const std::string path = t.Sub("mib.state");
  RunRecord first;
  ModuleRecord copied, divided;
  copied.copied = true;
  copied.source = first.Look(t.Sub("out/A-MIB.my"), FileRecord());
  divided.source = first.Look(t.Sub("out/B-MIB.my"), FileRecord());
  ASSERT_EQ(RunRecord::Save(path, Identity("a"), {{"A-MIB", copied}, {"B-MIB", divided}}), 0);
  RunRecord record;
  record.Load(path, Identity("a"));

  EXPECT_EQ(record.ModuleHeldBy(t.Sub("a.txt"), t.Sub("out")), "A-MIB");
  // Only a whole copy of a file of one module vouches for the bytes' one module.
  EXPECT_EQ(record.ModuleHeldBy(t.Sub("b.txt"), t.Sub("out")), "");
  EXPECT_EQ(record.ModuleHeldBy(t.Sub("other.txt"), t.Sub("out")), "");
  EXPECT_EQ(record.ModuleHeldBy(t.Sub("missing.txt"), t.Sub("out")), "");
  EXPECT_EQ(record.ModuleHeldBy(t.Sub("a.txt"), t.Sub("elsewhere")), "");
  // A .my file that changed since, or that is another name of a file, is not in place.
  WriteFile(t.Sub("out/A-MIB.my"), b);
  EXPECT_EQ(record.ModuleHeldBy(t.Sub("a.txt"), t.Sub("out")), "");
  std::filesystem::remove(t.Sub("out/A-MIB.my"));
  std::filesystem::create_hard_link(t.Sub("a.txt"), t.Sub("out/A-MIB.my"));
  EXPECT_EQ(record.ModuleHeldBy(t.Sub("a.txt"), t.Sub("out")), "");
}

}  // namespace
