// A fresh assets root per test (fixture files written by the test, PNGs through libpng), a
// manual-clock loop, the catalogue over that root and a Platform that points at both.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/TestLoop.h"
#include "src/architecture/Platform.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempFolder.h"

namespace sprout::test {

class AppTest : public ::testing::Test {
  protected:
    // A 2 × 1 RGBA picture whose first byte is `mark`, so tests can tell pictures apart.
    std::string WritePng(const std::string& address, std::uint8_t mark = 7) {
        std::vector<std::uint8_t> rgba = {mark, 20, 30, 255, 40, 50, 60, 128};
        folder.Write("root/" + address, engine::test::EncodePng(2, 1, PNG_FORMAT_RGBA, rgba));
        return address;
    }
    std::filesystem::path WriteFile(const std::string& relative, const std::string& text) {
        return folder.Write("root/" + relative, text);
    }
    std::filesystem::path Root() const { return folder.Path() / "root"; }

    engine::TestLoop loop;
    testing::TempFolder folder;
    engine::AssetCatalogue catalogue{folder.Path() / "root", loop.loop};
    ScopedPlatform platform{Platform{.loop = &loop.loop, .assets = &catalogue}};
};

}  // namespace sprout::test
