// The six settings as plain numbers in the store: volumes as floats (default 1.0), switches as
// integers 1 = on, 0 = off (default on; any stored value other than 1 reads as off).
#pragma once

#include "src/architecture/IUtility.h"

namespace sprout {

class IStorageSettingUtility : public IUtility {
  public:
    // Each save stores the value and flushes.
    virtual void SaveBgmVolume(float value) = 0;
    virtual void SaveSoundVolume(float value) = 0;
    virtual void SaveVoiceVolume(float value) = 0;
    virtual float LoadBgmVolume() const = 0;
    virtual float LoadSoundVolume() const = 0;
    virtual float LoadVoiceVolume() const = 0;

    virtual void SaveBgmSwitch(bool on) = 0;
    virtual void SaveSoundSwitch(bool on) = 0;
    virtual void SaveVoiceSwitch(bool on) = 0;
    virtual bool LoadBgmSwitch() const = 0;
    virtual bool LoadSoundSwitch() const = 0;
    virtual bool LoadVoiceSwitch() const = 0;

    // Deletes the six setting keys (no flush).
    virtual void ClearAll() = 0;
};

}  // namespace sprout
