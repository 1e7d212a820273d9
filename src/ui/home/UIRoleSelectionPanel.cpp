/*
 * Loads the card pictures of both sexes in one batch, then lets the child switch sex and card
 * without further loading. Init runs as a coroutine and binds the buttons only once the pictures
 * are in and the loading panel has ended. The current sex and the selected card index are the
 * state that the drawing methods read: UpdateImages rebuilds the row with small pictures, and
 * UpdateImageSelect enlarges one of them. Confirm sends that pair to the user record and opens the
 * main panel.
 */
#include "src/ui/home/UIRoleSelectionPanel.h"

#include "engine/core/Awaiters.h"
#include "engine/core/CompletionSource.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/commands/GameLevelSetBackMainStateCommand.h"
#include "src/architecture/commands/UserSetSexCommand.h"
#include "src/architecture/messages/LoadingPanelEnd.h"
#include "src/architecture/messages/LoadingPanelProgress.h"
#include "src/ui/common/UIPanelController.h"
#include "src/ui/common/Voice.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

namespace {

using Cards = UIRoleSelectionPanel::Cards;

// The position in `looks` becomes the card index and later the skin id, so the order must not
// change. The space before 形象卡 is part of the file name: i = 0 with 女 and 小 gives "亚洲女 形象卡小.png"
// under kFolder.
Cards CardsOf(const char* sex, const char* size) {
    Cards cards;
    const char* looks[] = {"亚洲", "欧洲", "非洲"};
    for (int i = 0; i < 3; ++i) {
        cards[i] =
            std::string(UIRoleSelectionPanel::kFolder) + looks[i] + sex + " 形象卡" + size + ".png";
    }
    return cards;
}

const Cards* CardsFor(const std::vector<std::pair<PlayerSexType, Cards>>& table,
                      PlayerSexType sex) {
    for (const auto& [key, cards] : table) {
        if (key == sex)
            return &cards;
    }
    // A sex without an entry gives null, which SetCard logs instead of drawing.
    return nullptr;
}

}  // namespace

const std::vector<std::pair<PlayerSexType, Cards>>& UIRoleSelectionPanel::SexImgs() {
    // Built once, on the first call; the static keeps the returned reference and the pointers
    // CardsFor takes from it valid.
    static const std::vector<std::pair<PlayerSexType, Cards>> table = {
        {PlayerSexType::Female, CardsOf("女", "小")}, {PlayerSexType::Male, CardsOf("男", "小")}};
    return table;
}

const std::vector<std::pair<PlayerSexType, Cards>>& UIRoleSelectionPanel::SexSelectImgs() {
    static const std::vector<std::pair<PlayerSexType, Cards>> table = {
        {PlayerSexType::Female, CardsOf("女", "大")}, {PlayerSexType::Male, CardsOf("男", "大")}};
    return table;
}

void UIRoleSelectionPanel::OnInit(engine::ui::PanelData*) {
    Images = &BindChild<engine::ui::Node>("Images");
    StartButton = &BindChild<engine::ui::Button>("StartButton");
    MaleButton = &BindChild<engine::ui::Button>("MaleButton");
    FemaleButton = &BindChild<engine::ui::Button>("FemaleButton");
    _userModel = &OrrinArchitecture::Get<IUserModel>();
    // Read before Init starts, because Init draws the cards for this sex.
    _nowSex = _userModel->UserModelStorageData().PlayerSex;
    Init().Forget(Owner().Life());
}

engine::Task<void> UIRoleSelectionPanel::Init() {
    auto& broker = engine::MessageBroker::Default();
    engine::CompletionSource<> loaded;
    // Subscribed before the pictures load: the loading panel may end while the load is still
    // running, and a later subscription would miss that message and leave Init waiting at
    // `loaded`.
    broker.SubscribeOnce<LoadingPanelEnd>(Owner().Life(), [loaded](const LoadingPanelEnd&) mutable {
        UIPanelController::Instance().HideLoading();
        loaded.TrySetResult();
    });
    // Small and large pictures of both sexes, 2 x 2 x 3 = 12 addresses, so that ChooseSex can
    // redraw at once from the loaded set.
    for (const auto* table : {&SexImgs(), &SexSelectImgs()}) {
        for (const auto& [sex, cards] : *table) {
            for (const auto& address : cards)
                levelImgs.Insert(address);
        }
    }
    // The batch's own progress is mapped to the second half of the bar: 0 shows 0.5, 0.4 shows 0.7
    // and 1 shows 1.
    spriteHandle = co_await Utils::PreloadAbSprite(levelImgs.Addresses(), [](float p) {
        engine::MessageBroker::Default().Publish(LoadingPanelProgress{p * 0.5f + 0.5f});
    });
    levelImgs.Fill(spriteHandle);
    co_await loaded;

    // UpdateImages must come first: it fills _images, and SetCard ignores an index outside that
    // list. The middle card is then selected, so Confirm has a choice even if no card is tapped.
    UpdateImages();
    UpdateImageSelect(1);
    ShowSex();
    ExtensionMethod::BindButton(*StartButton, [this] { Confirm().Forget(Owner().Life()); });
    ExtensionMethod::BindButton(*MaleButton, [this] { ChooseSex(PlayerSexType::Male); });
    ExtensionMethod::BindButton(*FemaleButton, [this] { ChooseSex(PlayerSexType::Female); });
    ready_ = true;
    PlayVoice(Owner(), kPromptVoice);
}

void UIRoleSelectionPanel::UpdateImages() {
    _images.clear();
    const Cards* small = CardsFor(SexImgs(), _nowSex);
    for (std::size_t i = 0; i < Images->ChildCount(); ++i) {
        engine::ui::Node& card = Images->Child(i);
        if (auto* button = card.GetComponent<engine::ui::Button>()) {
            // ChooseSex runs this method again on the same nodes; without the removal each change
            // of sex would add one more listener to every card.
            button->RemoveAllClickListeners();
            const int index = static_cast<int>(i);
            button->AddClickListener([this, index] { UpdateImageSelect(index); });
        }
        auto* picture =
            card.ChildCount() > 0 ? card.Child(0).GetComponent<engine::ui::Image>() : nullptr;
        // A card without a picture still adds its null, which keeps positions in _images equal to
        // child indices. The entry must exist before SetCard, which checks the list's size.
        _images.push_back(picture);
        SetCard(static_cast<int>(i), small);
    }
}

void UIRoleSelectionPanel::UpdateImageSelect(int idx) {
    // The old card shrinks before the new one grows, so tapping the selected card again still
    // leaves it large.
    if (_nowSelectImage != -1)
        SetCard(_nowSelectImage, CardsFor(SexImgs(), _nowSex));
    _nowSelectImage = idx;
    SetCard(idx, CardsFor(SexSelectImgs(), _nowSex));
}

void UIRoleSelectionPanel::SetCard(int index, const Cards* pictures) {
    if (index < 0 || index >= static_cast<int>(_images.size()) || !_images[index])
        return;
    if (!pictures || index >= static_cast<int>(pictures->size())) {
        engine::log::Error("No card picture {} for this sex", index);
        return;
    }
    auto sprite = levelImgs.Find((*pictures)[index]);
    engine::ui::Image& image = *_images[index];
    if (!SpriteSet::Show(image, sprite))
        return;  // the batch logged it; the card keeps its size and stays choosable
    // The card takes the picture's own size: the selected one is drawn large.
    const engine::ui::Vec2 size{static_cast<float>(sprite->texture.width),
                                static_cast<float>(sprite->texture.height)};
    // The picture is the card's first child, so image and card node both get the size.
    image.Owner().Transform().sizeDelta = size;
    image.Owner().Parent()->Transform().sizeDelta = size;
}

void UIRoleSelectionPanel::ChooseSex(PlayerSexType sex) {
    // UpdateImages redraws the whole row small, so there is no old selection to shrink; the choice
    // returns to the middle card.
    _nowSelectImage = -1;
    _nowSex = sex;
    UpdateImages();
    UpdateImageSelect(1);
    ShowSex();
}

void UIRoleSelectionPanel::ShowSex() {
    // The chosen sex's button stands out; the other one steps back.
    const std::pair<engine::ui::Button*, PlayerSexType> buttons[] = {
        {MaleButton, PlayerSexType::Male}, {FemaleButton, PlayerSexType::Female}};
    for (const auto& [button, sex] : buttons) {
        const bool chosen = sex == _nowSex;
        const float scale = chosen ? kChosenSexScale : 1.0f;
        button->Owner().Transform().localScale = {scale, scale, 1};
        if (auto* image = button->Owner().GetComponent<engine::ui::Image>())
            image->color.a = chosen ? 1.0f : kOtherSexAlpha;
    }
}

engine::Task<void> UIRoleSelectionPanel::Confirm() {
    if (_nowSelectImage == -1) {
        engine::log::Info("角色未选择");
        co_return;
    }
    if (confirming_)
        co_return;
    confirming_ = true;
    auto& architecture = OrrinArchitecture::Interface();
    // The card index is stored as it is, as the skin id.
    architecture.SendCommand(UserSetSexCommand(_nowSex, _nowSelectImage));
    architecture.SendCommand(GameLevelSetBackMainStateCommand(BackMainState::RoleSelection));
    co_await UIPanelController::Instance().ShowLoading();
    co_await Utils::ShowMainPanel();
    CloseSelf();
}

void UIRoleSelectionPanel::OnHide() {
    if (spriteHandle.Valid())
        Platform::Current().Assets().Release(spriteHandle);
    // Emptied after the release, so a second hide does not give the same batch back twice.
    spriteHandle = {};
}

void UIRoleSelectionPanel::ClearUIComponents() {
    Images = nullptr;
    StartButton = MaleButton = FemaleButton = nullptr;
    _images.clear();
    _userModel = nullptr;
}

}  // namespace sprout
