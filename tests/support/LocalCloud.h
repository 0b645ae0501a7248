#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/LocalCloudGames.h"

namespace test {

// A fresh folder for one test's local cloud and device, set as the stand-in's options; removed
// by Remove().
inline std::filesystem::path UseLocalCloud(const std::string& prefix, const std::string& account) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "device");
    platform::LocalCloudGames::options = {};
    platform::LocalCloudGames::options.cloudDir = (dir / "cloud").string();
    platform::LocalCloudGames::options.deviceDir = (dir / "device").string();
    platform::LocalCloudGames::options.account = account;
    return dir;
}

// The text of `account`'s saved game in the stand-in's cloud folder ("" when there is none).
inline std::string CloudSaveText(const std::string& account) {
    platform::CloudStore store;
    store.Open(platform::LocalCloudGames::options.cloudDir);
    platform::CloudStore::Save s;
    bool found = false;
    store.ReadSave(account, "SavedGame", s, found);
    return s.data;
}

inline void RemoveLocalCloud(const std::filesystem::path& dir) {
    platform::LocalCloudGames::options = {};
    std::filesystem::remove_all(dir);
}

}  // namespace test
