// A test whose graphics library runs on a 32-bit memory desktop, with the
// registry and the working folder in a folder of its own: driver files the
// test writes there are the ones the library finds. The working folder is
// given back after each test (the test program resets the library).
#pragma once

#include "MemoryDesktop.h"
#include "TempDir.h"

#include "gdl/driver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace testsupport {

class DriverFolderTest : public ::testing::Test {
protected:
    platform::Session session_{MemoryDesktopOptions(32)};

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
        was_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
    }
    void TearDown() override { std::filesystem::current_path(was_); }
    TempDir dir_;

private:
    std::filesystem::path was_;
};

} // namespace testsupport
