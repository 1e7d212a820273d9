/*
 * Writes templates and PNG pictures into a temporary folder and loads them through an
 * AssetCatalogue rooted there, both by opening a panel and by calling the two sources directly.
 * Opening and loading return tasks, which TestLoop::Run drives until they yield a result or throw.
 * In each test the catalogue is declared before the sources and the sources before the manager, so
 * destruction runs the other way and nothing outlives what it was built on.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "engine/ui/CatalogueSpriteSource.h"
#include "engine/ui/CatalogueTemplateSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelManager.h"
#include "tests/support/TempFolder.h"

namespace engine::ui {
namespace {

using sprout::testing::TempFolder;

// Writes a 2 × 1 RGBA picture: a red pixel, then a half-transparent blue one.
void WriteTwoPixelPng(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    FILE* out = std::fopen(file.c_str(), "wb");
    // A failed ASSERT returns from this helper alone, not from the calling test, which then goes
    // on without the picture.
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[8] = {255, 0, 0, 255, 0, 0, 255, 128};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

class CataloguePanel final : public RecordPanel<PanelData> {
  public:
    static constexpr std::string_view Name = "CataloguePanel";
    using RecordPanel::RecordPanel;
};

TEST(UiCatalogueSources, APanelOpensFromCatalogueTemplatesAndSprites) {
    TempFolder dir;
    // The template is stored under the address that the manager derives from the panel name, so
    // this text, the panel's Name and the path given to Find below must agree.
    dir.Write(PanelManager::TemplateAddress("CataloguePanel"), R"({
      "name": "CataloguePanel",
      "children": [ { "name": "Icon", "components": [
          { "type": "Image", "sprite": "Assets/ProjectAssets/UI/Art/icon.png" } ] } ]
    })");
    WriteTwoPixelPng(dir.Path() / "Assets/ProjectAssets/UI/Art/icon.png");
    TestLoop loop;
    AssetCatalogue catalogue(dir.Path());
    CatalogueTemplateSource templates(catalogue);
    CatalogueSpriteSource sprites(catalogue);
    PanelManager manager(templates, &sprites);

    CataloguePanel* panel = loop.Run(manager.OpenPanel<CataloguePanel>(), 600);
    ASSERT_NE(panel, nullptr);
    Image& icon = *manager.Root().Find("Common/CataloguePanel/Icon")->GetComponent<Image>();
    ASSERT_NE(icon.Sprite(), nullptr);
    // The sprite's name is its file name without folder or extension.
    EXPECT_EQ(icon.SpriteName(), "icon");
    ASSERT_EQ(icon.Sprite()->width, 2);
    ASSERT_EQ(icon.Sprite()->height, 1);
    // Blue stays 255 beside alpha 128, so the colours are kept as stored in the file.
    // Premultiplied by alpha, blue would be 255 * 128 / 255 = 128.
    const std::uint8_t* blue = icon.Sprite()->Pixel(1, 0);
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(blue[3], 128);
    EXPECT_EQ(icon.Sprite()->Pixel(0, 0)[0], 255);
}

// The tasks are lazy: they start after the temporary address they were given has gone.
TEST(UiCatalogueSources, TasksStartedLaterKeepTheirAddress) {
    TempFolder dir;
    const std::string prefabAddress = "Assets/ProjectAssets/UI/Art/UIPrefab/Later.prefab";
    const std::string spriteAddress = "Assets/ProjectAssets/UI/Art/later.png";
    dir.Write(prefabAddress, R"({"name": "Later"})");
    WriteTwoPixelPng(dir.Path() / spriteAddress);
    TestLoop loop;
    AssetCatalogue catalogue(dir.Path());
    CatalogueTemplateSource templates(catalogue);
    CatalogueSpriteSource sprites(catalogue);

    // The explicit std::string makes a temporary that dies at the semicolon. Passing prefabAddress
    // itself could hide a task that keeps a reference, because that string outlives the run.
    auto templateTask = templates.LoadTemplate(std::string(prefabAddress));
    auto spriteTask = sprites.LoadSprite(std::string(spriteAddress));
    auto prefab = loop.Run(std::move(templateTask), 600);
    auto sprite = loop.Run(std::move(spriteTask), 600);
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->at("name"), "Later");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, 2);
}

TEST(UiCatalogueSources, AMissingTemplateFailsTheOpenWithItsAddress) {
    TempFolder dir;
    TestLoop loop;
    AssetCatalogue catalogue(dir.Path());
    CatalogueTemplateSource templates(catalogue);
    PanelManager manager(templates);
    log::ScopedLogCapture quiet;
    try {
        // The load error travels out of the panel's task and is thrown here by Run; the panel must
        // not count as open afterwards.
        loop.Run(manager.OpenPanel<CataloguePanel>(), 600);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("UIPrefab/CataloguePanel.prefab"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(manager.IsOpen<CataloguePanel>());
}

}  // namespace
}  // namespace engine::ui
