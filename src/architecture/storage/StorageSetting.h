/*
 * Declares the settings storage: typed saves and loads for three volumes and three switches, all
 * over one borrowed key-value store. The public methods differ only in the key they use, and the
 * private helpers hold the shared rules for defaults and flushing.
 */
#pragma once

#include <array>
#include <string_view>

#include "engine/store/KeyValueStore.h"
#include "src/architecture/storage/IStorageSettingUtility.h"

namespace sprout {

class StorageSetting final : public IStorageSettingUtility {
  public:
    // Member names are the key texts.
    enum class StorageKeys {
        BgmVolume,
        SoundVolume,
        VoiceVolume,
        BgmSwitch,
        SoundSwitch,
        VoiceSwitch
    };
    // ClearAll walks this list, so a new enumerator must be added here as well as to KeyName, or
    // its entry survives a clear.
    static constexpr std::array kAllKeys{StorageKeys::BgmVolume,   StorageKeys::SoundVolume,
                                         StorageKeys::VoiceVolume, StorageKeys::BgmSwitch,
                                         StorageKeys::SoundSwitch, StorageKeys::VoiceSwitch};
    // The texts are the keys of saved data; changing one makes the value saved under the old text
    // unreachable.
    static std::string_view KeyName(StorageKeys key);

    // `store` outlives the utility (both belong to the container).
    explicit StorageSetting(engine::KeyValueStore& store) : store_(store) {}

    void SaveBgmVolume(float value) override;
    void SaveSoundVolume(float value) override;
    void SaveVoiceVolume(float value) override;
    float LoadBgmVolume() const override;
    float LoadSoundVolume() const override;
    float LoadVoiceVolume() const override;

    void SaveBgmSwitch(bool on) override;
    void SaveSoundSwitch(bool on) override;
    void SaveVoiceSwitch(bool on) override;
    bool LoadBgmSwitch() const override;
    bool LoadSoundSwitch() const override;
    bool LoadVoiceSwitch() const override;

    void ClearAll() override;

  private:
    // Shared by the three volumes; the value is stored as passed, without clamping.
    void SaveFloat(StorageKeys key, float value);
    float LoadFloat(StorageKeys key) const;
    void SaveSwitch(StorageKeys key, bool on);
    bool LoadSwitch(StorageKeys key) const;

    engine::KeyValueStore& store_;
};

}  // namespace sprout
