// printf-style appends: the text whole at every length, around the line buffer's size too.
#include "vpp_core/string_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringFormat, AppendsTheWholeTextAtEveryLength) {
    for (size_t length : {size_t{0}, size_t{1}, size_t{254}, size_t{255}, size_t{256}, size_t{257}, size_t{1000}}) {
        const std::string body(length, 'x');
        std::string text = "head:";
        appendFormat(text, "%s|%d|%.3f", body.c_str(), -7, 2.5);
        EXPECT_EQ(text, "head:" + body + "|-7|2.500") << length;
    }
    std::string empty;
    appendFormat(empty, "%s", "");
    EXPECT_EQ(empty, "");
}

}  // namespace
