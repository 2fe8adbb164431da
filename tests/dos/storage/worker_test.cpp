// The one start of a thread: it runs the work and waits for it; refused
// (as a task limit or a full address space would refuse it), it gives
// nothing and runs nothing, and the pipe built on it says so, so that its
// caller makes the bytes itself.
#include "dos/storage/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "dos/storage/producer_pipe.h"

namespace dos {
namespace {

TEST(WorkerTest, RunsTheWorkAndWaitsForIt) {
  std::atomic<int> runs{0};
  {
    std::unique_ptr<Worker> worker = Worker::Start([&runs] { ++runs; });
    ASSERT_NE(nullptr, worker);
    worker->Join();
    EXPECT_EQ(1, runs.load());
  }
  EXPECT_EQ(1, runs.load());
}

TEST(WorkerTest, ARefusedStartGivesNothingAndRunsNothing) {
  std::atomic<int> runs{0};
  const std::size_t before = RefusedWorkersForTesting();
  RefuseWorkersForTesting(true);
  std::unique_ptr<Worker> worker = Worker::Start([&runs] { ++runs; });
  std::unique_ptr<ProducerPipe> pipe =
      ProducerPipe::Start([&runs](WriteStream& out) {
        ++runs;
        out.Write("bytes");
      });
  RefuseWorkersForTesting(false);
  EXPECT_EQ(nullptr, worker);
  EXPECT_EQ(nullptr, pipe);
  EXPECT_EQ(0, runs.load());
  EXPECT_EQ(before + 2, RefusedWorkersForTesting());
}

// The pipe gives what the producer wrote, in order; a producer's failure
// reaches the reader.
TEST(WorkerTest, APipeGivesTheProducersBytesOrItsFailure) {
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += std::to_string(i) + ",";
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "whole");
    std::unique_ptr<ProducerPipe> pipe =
        ProducerPipe::Start([fail](WriteStream& out) {
          for (int i = 0; i < 100000; ++i) out.Write(std::to_string(i) + ",");
          if (fail) throw std::runtime_error("the producer failed");
        });
    ASSERT_NE(nullptr, pipe);
    std::string got;
    char buf[777];
    try {
      for (std::size_t n; (n = pipe->Read(buf, sizeof buf)) > 0;) {
        got.append(buf, n);
      }
      EXPECT_FALSE(fail);
      EXPECT_TRUE(got == expected);
    } catch (const std::runtime_error& error) {
      EXPECT_TRUE(fail);
      EXPECT_EQ(std::string("the producer failed"), error.what());
      EXPECT_EQ(0u, expected.compare(0, got.size(), got));
    }
  }
}

}  // namespace
}  // namespace dos
