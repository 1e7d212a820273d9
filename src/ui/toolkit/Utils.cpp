/*
 * Gathers helpers for panels: preloading sprites, listing the picture paths of dialogues and
 * levels, opening the main panel, and two text conversions. The path builders return each path
 * once in first-seen order, in the form PreloadAbSprite takes as its load list. SetSeat fills
 * numbered placeholders and throws on malformed text, while JTToFTString decodes UTF-8, swaps
 * characters through the table and passes bytes it cannot decode through unchanged.
 */
#include "src/ui/toolkit/Utils.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/ui/Node.h"
#include "engine/ui/NodeHandle.h"
#include "engine/ui/PanelManager.h"
#include "src/config/ConfigError.h"
#include "src/config/DialogueConfig.h"
#include "src/config/DialogueGroupConfig.h"
#include "src/config/LevelInfoConfig.h"
#include "src/ui/common/UIPanelController.h"
#include "src/ui/main/UIMainPanel.h"
#include "src/ui/toolkit/JTToFTTable.h"

namespace sprout {
namespace {

// Length of the well-formed UTF-8 sequence at text[at] and its code point; length 0 when the
// bytes there are not one (overlong forms and surrogates included).
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};

// Needs at < text.size(), since the lead byte is read without a check. The lead byte gives the
// length and the top bits, and each later byte adds six more: E7 88 B1 gives 7, then 0x1C8, then
// 0x7231 (爱).
CodePoint DecodeAt(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80)
        return {lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        // The smallest value that needs this length; C0 80 decodes to 0, falls below 0x80 and is
        // refused as overlong.
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    // Checked before the loop, which would otherwise read past the end of a sequence cut short.
    if (text.size() - at < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return {value, length};
}

// The reverse of DecodeAt, with no range check of its own: 0x611B (愛) takes the three-byte branch
// and becomes E6 84 9B.
void AppendUtf8(std::string& out, char32_t c) {
    auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

[[noreturn]] void ThrowFormatError(std::string_view text, std::size_t at,
                                   const std::string& reason) {
    throw std::invalid_argument("SetSeat: " + reason + " at byte " + std::to_string(at) + " of \"" +
                                std::string(text) + "\"");
}

// A list of paths in which the first occurrence of each keeps its place.
class PathList {
  public:
    void Add(std::string path) {
        if (seen_.insert(path).second)
            paths_.push_back(std::move(path));
    }
    // Moves the list out but leaves the seen set filled, so a PathList is for one use.
    std::vector<std::string> Take() { return std::move(paths_); }

  private:
    std::vector<std::string> paths_;
    std::unordered_set<std::string> seen_;
};

std::string PicturePath(std::string_view folder, std::string_view prefix, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + prefix.size() + name.size() + 4);
    path.append(folder).append(prefix).append(name).append(".png");
    return path;
}

// Takes the node's handle at the call, so a node destroyed while the sprite loads is noticed.
engine::Task<void> ShowSprite(engine::ui::NodeHandle node, engine::ui::Image* image,
                              std::string path) {
    // The image is a raw pointer that may dangle after this wait, so the node handle is tested
    // before it is touched.
    std::shared_ptr<const engine::Sprite> sprite = co_await Utils::LoadAsset<engine::Sprite>(path);
    if (!node) {
        engine::log::Debug("SetVertical: the image went before {} loaded", path);
        co_return;
    }
    // The image shares ownership of the whole sprite through its texture.
    image->SetSprite(std::shared_ptr<const engine::Texture>(sprite, &sprite->texture),
                     sprite->name);
    image->SetSpriteAddress(std::move(path));
}

}  // namespace

engine::Task<engine::BatchHandle<engine::Sprite>> Utils::PreloadAbSprite(
    std::vector<std::string> loadList, ProgressCallBack progressCallBack) {
    return RunBatch<engine::Sprite>(std::move(loadList), std::move(progressCallBack));
}

std::vector<std::string> Utils::PreloadDialogueConfigImgPaths(
    const std::vector<int>& dialogueGroupIds, std::string_view playerVerticalPrefix) {
    PathList paths;
    for (int groupId : dialogueGroupIds) {
        // Fresh for each group: two groups may share lines, and only a line met twice within one
        // chain is a loop that would never reach -1.
        std::unordered_set<int> visited;
        for (int id = DialogueGroupConfig::FindByID(groupId).StartDialogueId; id != -1;) {
            if (!visited.insert(id).second)
                throw ConfigError("dialogue group " + std::to_string(groupId) +
                                  " loops back to line " + std::to_string(id));
            const DialogueConfig::Row& line = DialogueConfig::FindByID(id);
            if (!line.BgImg.empty())
                paths.Add(PicturePath(kDialogueBgFolder, "", line.BgImg));
            // The player prefix goes on the left picture alone; the centre and right names are
            // used as they stand.
            if (!line.CharacterPaintingLeft.empty())
                paths.Add(PicturePath(kVerticalDrawingFolder, playerVerticalPrefix,
                                      line.CharacterPaintingLeft));
            if (!line.CharacterPaintingCenter.empty())
                paths.Add(PicturePath(kVerticalDrawingFolder, "", line.CharacterPaintingCenter));
            if (!line.CharacterPaintingRight.empty())
                paths.Add(PicturePath(kVerticalDrawingFolder, "", line.CharacterPaintingRight));
            id = line.NextId;
        }
    }
    return paths.Take();
}

std::vector<std::string> Utils::PreloadLevelBgImgPaths(int levelId) {
    const LevelInfoConfig::Row& level = LevelInfoConfig::FindByID(levelId);
    PathList paths;
    for (const std::string& name : level.LevelBgImg)
        paths.Add(PicturePath(kDialogueBgFolder, "", name));
    // The end picture comes last, unless a level background already listed it, in which case the
    // earlier place stands.
    paths.Add(PicturePath(kDialogueBgFolder, "", level.LevelEndBgImg));
    return paths.Take();
}

engine::Task<void> Utils::ShowMainPanel() {
    // Awaited first, so opening the main panel starts only after ShowLoading has finished.
    co_await UIPanelController::Instance().ShowLoading();
    co_await Platform::Current().Panels().OpenPanel<UIMainPanel>(engine::ui::PanelLayer::Common);
}

engine::Task<void> Utils::SetVertical(engine::ui::Image& image, std::string name) {
    return ShowSprite(image.Owner().Handle(), &image,
                      PicturePath(kVerticalDrawingFolder, "", name));
}

// Replaces {n} with string n, counting from 0, in one pass: "{1}-{0}" with "a" and "b" gives
// "b-a". Inserted strings are not scanned again, so braces in them stay as they are. Strings that
// no placeholder names are ignored.
std::string Utils::SetSeat(std::string_view text,
                           const std::vector<std::string>& seatStringContent) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // A doubled brace stands for one literal brace, so "{{0}}" comes out as "{0}" and is not
        // filled in.
        bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if (c == '}') {
            if (!doubled)
                ThrowFormatError(text, i, "'}' without an opening '{' (write \"}}\" for a brace)");
            out.push_back('}');
            i += 2;
            continue;
        }
        if (c != '{') {
            // Copying single bytes keeps UTF-8 intact, as a brace byte never occurs inside a
            // multi-byte character.
            out.push_back(c);
            ++i;
            continue;
        }
        if (doubled) {
            out.push_back('{');
            i += 2;
            continue;
        }
        std::size_t close = text.find('}', i + 1);
        if (close == std::string_view::npos)
            ThrowFormatError(text, i, "'{' is never closed (write \"{{\" for a brace)");
        std::string_view inside = text.substr(i + 1, close - i - 1);
        // Starts false for "{}", which is thereby refused as not a placeholder.
        bool digits = !inside.empty();
        // With two strings given, "{123}" goes to 1, then 12, and stays at 12, already past the
        // end. Leading zeros count for nothing: "{01}" is 1.
        std::size_t index = 0;
        for (char d : inside) {
            if (d < '0' || d > '9') {
                digits = false;
                break;
            }
            // Saturates instead of overflowing; any such index is out of range anyway.
            index = index > seatStringContent.size() ? index : index * 10 + (d - '0');
        }
        if (!digits)
            ThrowFormatError(text, i, "\"{" + std::string(inside) + "}\" is not a placeholder {n}");
        if (index >= seatStringContent.size())
            ThrowFormatError(text, i,
                             "placeholder {" + std::string(inside) + "} has no string (" +
                                 std::to_string(seatStringContent.size()) + " given)");
        out += seatStringContent[index];
        i = close + 1;
    }
    return out;
}

std::string Utils::JTToFTString(std::string_view jt) {
    std::string out;
    out.reserve(jt.size());
    std::size_t i = 0;
    while (i < jt.size()) {
        CodePoint c = DecodeAt(jt, i);
        if (c.length == 0) {
            // One byte is copied and decoding tries again at the next, so damaged text keeps its
            // bytes and the good characters after it are still converted.
            out.push_back(jt[i]);
            ++i;
            continue;
        }
        // ASCII is passed by without a table search; an unchanged character is then copied from
        // its source bytes instead of being encoded again.
        char32_t traditional = c.value < 0x80 ? c.value : JTToFTTable::ToTraditional(c.value);
        if (traditional == c.value)
            out.append(jt.substr(i, c.length));
        else
            AppendUtf8(out, traditional);
        i += c.length;
    }
    return out;
}

void Utils::Report(const ProgressCallBack& progressCallBack, float progress) {
    // An empty callback means the caller wants no progress.
    if (progressCallBack)
        progressCallBack(progress);
}

void Utils::LogBatchFailures(std::size_t failed, std::size_t total) {
    engine::log::Warning("Utils preload: {} of {} assets failed to load; going on with the rest",
                         failed, total);
}

}  // namespace sprout
