// ExpectDosError(number, fn): runs `fn` and checks that it throws
// dos::DosError with exactly `number` (any other outcome fails the test).
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <utility>

#include "dos/dos_error.h"

namespace testing_support {

template <typename Fn>
void ExpectDosError(int number, Fn&& fn) {
  try {
    std::forward<Fn>(fn)();
    ADD_FAILURE() << "expected DosError " << number << ", nothing was thrown";
  } catch (const dos::DosError& error) {
    EXPECT_EQ(number, error.number()) << error.what();
  } catch (const std::exception& other) {
    ADD_FAILURE() << "expected DosError " << number << ", got " << other.what();
  }
}

}  // namespace testing_support
