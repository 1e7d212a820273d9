/*
 * Stores three volumes and three on/off switches as separate entries of a key-value store. The
 * public methods pick a key and pass it to one of four private helpers, which fix the stored type,
 * the default and the flush. Volumes are kept as floats and switches as the integers 1 and 0. A
 * save is flushed at once, whereas ClearAll only deletes.
 */
#include "src/architecture/storage/StorageSetting.h"

namespace sprout {

std::string_view StorageSetting::KeyName(StorageKeys key) {
    switch (key) {
        case StorageKeys::BgmVolume:
            return "BgmVolume";
        case StorageKeys::SoundVolume:
            return "SoundVolume";
        case StorageKeys::VoiceVolume:
            return "VoiceVolume";
        case StorageKeys::BgmSwitch:
            return "BgmSwitch";
        case StorageKeys::SoundSwitch:
            return "SoundSwitch";
        case StorageKeys::VoiceSwitch:
            return "VoiceSwitch";
    }
    return "";
}

void StorageSetting::SaveFloat(StorageKeys key, float value) {
    store_.SetFloat(KeyName(key), value);
    store_.Flush();
}

// An absent key reads as 1.0, so a volume that was never saved, or was cleared, comes back as 1.0.
float StorageSetting::LoadFloat(StorageKeys key) const {
    return store_.GetFloat(KeyName(key), 1.0f);
}

// LoadSwitch compares with 1, so the two must keep the same encoding.
void StorageSetting::SaveSwitch(StorageKeys key, bool on) {
    store_.SetInt(KeyName(key), on ? 1 : 0);
    store_.Flush();
}

// An absent key reads as 1, which means on. A stored integer other than 1 reads as off, so 0 and 2
// both give false.
bool StorageSetting::LoadSwitch(StorageKeys key) const {
    return store_.GetInt(KeyName(key), 1) == 1;
}

void StorageSetting::SaveBgmVolume(float value) {
    SaveFloat(StorageKeys::BgmVolume, value);
}
void StorageSetting::SaveSoundVolume(float value) {
    SaveFloat(StorageKeys::SoundVolume, value);
}
void StorageSetting::SaveVoiceVolume(float value) {
    SaveFloat(StorageKeys::VoiceVolume, value);
}
float StorageSetting::LoadBgmVolume() const {
    return LoadFloat(StorageKeys::BgmVolume);
}
float StorageSetting::LoadSoundVolume() const {
    return LoadFloat(StorageKeys::SoundVolume);
}
float StorageSetting::LoadVoiceVolume() const {
    return LoadFloat(StorageKeys::VoiceVolume);
}

void StorageSetting::SaveBgmSwitch(bool on) {
    SaveSwitch(StorageKeys::BgmSwitch, on);
}
void StorageSetting::SaveSoundSwitch(bool on) {
    SaveSwitch(StorageKeys::SoundSwitch, on);
}
void StorageSetting::SaveVoiceSwitch(bool on) {
    SaveSwitch(StorageKeys::VoiceSwitch, on);
}
bool StorageSetting::LoadBgmSwitch() const {
    return LoadSwitch(StorageKeys::BgmSwitch);
}
bool StorageSetting::LoadSoundSwitch() const {
    return LoadSwitch(StorageKeys::SoundSwitch);
}
bool StorageSetting::LoadVoiceSwitch() const {
    return LoadSwitch(StorageKeys::VoiceSwitch);
}

// Afterwards the loads fall back to their defaults: 1.0 for the volumes and on for the switches.
// The deletions become durable with the next flush.
void StorageSetting::ClearAll() {
    for (StorageKeys key : kAllKeys)
        store_.DeleteKey(KeyName(key));
}

}  // namespace sprout
