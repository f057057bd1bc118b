// A fresh folder per test (ctest runs tests side by side).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace analytics_test {

// Makes an empty folder named after the running test, so call it only inside one, where
// current_test_info is not null. The process id keeps parallel runs apart; calling again with the
// same name in one test empties the folder.
inline std::filesystem::path Scratch(const std::string& what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + what;
    for (char& c : name)
        if (c == '/') c = '_';
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("forgefall-analytics-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace analytics_test
