// What a call prints, for tests of code that writes to the console: its text on standard
// output, then its "error:" and "warning:" lines on standard error.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename Call>
std::string printedBy(Call call) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    call();
    const std::string text = ::testing::internal::GetCapturedStdout();
    return text + ::testing::internal::GetCapturedStderr();
}
