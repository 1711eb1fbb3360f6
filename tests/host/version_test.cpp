// Every program names the commit it was built from, as the checkout's git describes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "tests/support/process.h"

namespace {

// `git describe` of the source tree, as the build's configure step asks it; none outside a checkout.
std::optional<std::string> describedCommit() {
  const std::string command =
      std::string("git -C '") + COMPANION_SOURCE_DIR + "' describe --always --abbrev=12 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::nullopt;
  char line[256] = "";
  if (!fgets(line, sizeof line, pipe.get())) return std::nullopt;
  std::string commit(line);
  while (!commit.empty() && (commit.back() == '\n' || commit.back() == '\r')) commit.pop_back();
  if (commit.empty()) return std::nullopt;
  return commit;
}

TEST(VersionTest, EveryProgramNamesTheCommitItWasBuiltFrom) {
  const auto commit = describedCommit();
  if (!commit) GTEST_SKIP() << "the source tree is not a git checkout";
  for (const char* program : {"widget-host", "push-media-service", "app-defaults"}) {
    const auto run = testing_support::runProgram(program, {"--version"});
    EXPECT_EQ(run.status, 0) << program << ": " << run.err;
    const std::string first = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(first, std::string(program) + " 0.1.0 (commit " + *commit + ")") << program;
  }
}

}  // namespace
