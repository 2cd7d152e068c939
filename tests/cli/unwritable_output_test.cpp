// The qordd binary with somewhere to write that takes nothing, or less than it needs:
// a closed or full standard output, a record file or log on a disk that fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "record_blocks.h"

namespace {

namespace fs = std::filesystem;
using namespace binrun;

// Runs the binary with every file it writes limited to `bytes`, as a disk that fills
// would stop it: a write beyond fails with EFBIG, since the binary ignores SIGXFSZ.
Ran QorddWithFilesUpTo(std::size_t bytes, const std::string& args) { return Qordd(args, FilesUpTo(bytes)); }

// --- output that cannot be written: told in one line, and the command is not done

TEST(Output, AStandardOutputThatCannotBeWrittenIsToldAndTheCommandIsNotDone) {
  const std::string record = std::string(QORDD_TEST_DIR) + "/fixtures/alert-record.bin";
  struct Case {
    std::string args, out, reason;
  } cases[] = {
      {"format " + Example("probe-alert.json"), ">/dev/full", "No space left on device"},
      {"format --json " + Example("probe-alert.json"), ">&-", "Bad file descriptor"},
      {"decode " + record, ">/dev/full", "No space left on device"},
      {"decode --json " + record, ">&-", "Bad file descriptor"},
      {"run " + Example("scenario-two-drivers.json"), ">/dev/full", "No space left on device"},
      {"run " + Example("scenario-two-drivers.json"), ">&-", "Bad file descriptor"},
      {"--help", ">/dev/full", "No space left on device"},  // written only at the final close
  };
  for (const Case& c : cases) {
    const Ran r = Qordd(c.args, StdoutTo(c.out));
    EXPECT_EQ(r.exit, 1) << c.args << " " << c.out;
    EXPECT_EQ(r.err, "qordd: standard output: " + c.reason + "\n") << c.args << " " << c.out;
  }
}

// One driver whose every probe is accepted and delivered, each record of the same size.
fs::path TwentyProbes() {
  return Write("twenty.json", R"({"clock": "1993-03-05T09:07:02.04", "drivers": [{"name": "ONE", "repeat": 20,
    "retry": {"tries": 1000000, "pause_ms": 0}, "probes": [{"text": "t", "product": {"text": "P"}}]}]})");
}

TEST(Output, WithStandardOutputClosedTheLogStillHoldsEveryRecordAndNothingElse) {
  // A closed descriptor 1 would otherwise be the log's, and the printed records would go into it.
  const fs::path log = Scratch() / "closed.log";
  const Ran run = Qordd("run " + TwentyProbes().string() + " --log " + log.string(), StdoutTo(">&-"));
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.err, "qordd: standard output: Bad file descriptor\n");
  const Ran decoded = Qordd("decode --brief " + log.string());
  EXPECT_EQ(decoded.exit, 0) << decoded.out;
  EXPECT_TRUE(decoded.out.starts_with("record log: version 1, 20 whole records\n")) << decoded.out;
}

TEST(Output, AFormatOutputThatCannotBeWrittenLeavesNothingAndNamesTheReason) {
  const fs::path folder = Scratch() / "out";
  fs::remove_all(folder);
  fs::create_directories(folder / "a-folder");
  const fs::path earlier = folder / "earlier.bin";
  std::ofstream(earlier, std::ios::binary) << "an earlier record";
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = entries();
  const std::string probe = " " + Example("probe-alert.json");  // a 9,657-byte record
  struct Case {
    const char* what;
    fs::path path;
    std::size_t fileLimit;  // 0: none
    std::string reason;
  } cases[] = {
      {"a device that is full", "/dev/full", 0, "No space left on device"},
      {"a folder", folder / "a-folder", 0, "Is a directory"},
      {"in a folder that does not exist", folder / "missing" / "record.bin", 0, "No such file or directory"},
      {"a new file on a disk that fills", folder / "record.bin", 4096, "File too large"},
      {"over an earlier file, on a disk that fills", earlier, 4096, "File too large"},
  };
  for (const Case& c : cases) {
    const std::string args = "format --output " + c.path.string() + probe;
    const Ran r = c.fileLimit ? QorddWithFilesUpTo(c.fileLimit, args) : Qordd(args, StdoutTo(">/dev/null"));
    EXPECT_EQ(r.exit, 1) << c.what;
    EXPECT_EQ(r.err, "qordd: " + c.path.string() + ": cannot be written: " + c.reason + "\n") << c.what;
    EXPECT_EQ(entries(), before) << c.what << ": no temporary file and no partial record is left";
    EXPECT_EQ(Slurp(earlier), "an earlier record") << c.what;
  }
}

TEST(Output, AFormatOutputInAFolderThatCannotBeWrittenLeavesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a folder of mode 0555";
  const fs::path folder = Scratch() / "readonly";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const Ran r = Qordd("format --output " + (folder / "record.bin").string() + " " + Example("probe-alert.json"),
                      StdoutTo(">/dev/null"));
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "qordd: " + (folder / "record.bin").string() + ": cannot be written: Permission denied\n");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(Output, ARunWhoseLogMeetsAFullDiskLogsItsFirstRecordsWholeAndSaysWhereItStopped) {
  const fs::path log = Scratch() / "full.log";
  const std::size_t limit = 1024;
  const Ran run = QorddWithFilesUpTo(limit, "run " + TwentyProbes().string() + " --log " + log.string());
  const auto printed = RecordBlocks(run.out);
  ASSERT_EQ(printed.size(), 20u) << "every record is still delivered and printed";
  const std::size_t size = std::stoul(printed[0].substr(2));  // ": N bytes, ..."
  const std::size_t logged = (limit - 12) / (4 + size);       // the header, then whole records up to the limit
  ASSERT_LT(logged, 20u);
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.err, "qordd: " + log.string() + ": logging stopped at record " + std::to_string(logged + 1) +
                         ": File too large\n");
  EXPECT_NE(run.out.find("delivered: 20 records, logged " + std::to_string(logged) + " of 20 to " + log.string()),
            std::string::npos)
      << run.out;
  EXPECT_EQ(fs::file_size(log), 12 + logged * (4 + size)) << "cut back to its last whole record";
  const Ran decoded = Qordd("decode --brief " + log.string());
  EXPECT_EQ(decoded.exit, 0) << decoded.out;
  EXPECT_EQ(RecordBlocks(decoded.out),
            std::vector<std::string>(printed.begin(), printed.begin() + static_cast<std::ptrdiff_t>(logged)));
}

}  // namespace
