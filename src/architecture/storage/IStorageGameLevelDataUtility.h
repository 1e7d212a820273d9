// The six level records as JSON under "Level_1_1_Data" ... "Level_1_6_Data". Saves store the
// JSON and flush; loads give a fresh default record when nothing is stored and throw
// RecordJsonError when the stored text is not a valid record; clears delete without flushing.
// (The load operations are spelled "LoadDat", as the stored format's description names them.)
#pragma once

#include "src/architecture/IUtility.h"
#include "src/architecture/records/Level_1_1_Data.h"
#include "src/architecture/records/Level_1_2_Data.h"
#include "src/architecture/records/Level_1_3_Data.h"
#include "src/architecture/records/Level_1_4_Data.h"
#include "src/architecture/records/Level_1_5_Data.h"
#include "src/architecture/records/Level_1_6_Data.h"

namespace sprout {

class IStorageGameLevelDataUtility : public IUtility {
  public:
    virtual void SaveDataLevel_1_1(const Level_1_1_Data& data) = 0;
    virtual Level_1_1_Data LoadDatLevel_1_1() const = 0;
    virtual void ClearDataLevel_1_1() = 0;

    virtual void SaveDataLevel_1_2(const Level_1_2_Data& data) = 0;
    virtual Level_1_2_Data LoadDatLevel_1_2() const = 0;
    virtual void ClearDataLevel_1_2() = 0;

    virtual void SaveDataLevel_1_3(const Level_1_3_Data& data) = 0;
    virtual Level_1_3_Data LoadDatLevel_1_3() const = 0;
    virtual void ClearDataLevel_1_3() = 0;

    virtual void SaveDataLevel_1_4(const Level_1_4_Data& data) = 0;
    virtual Level_1_4_Data LoadDatLevel_1_4() const = 0;
    virtual void ClearDataLevel_1_4() = 0;

    virtual void SaveDataLevel_1_5(const Level_1_5_Data& data) = 0;
    virtual Level_1_5_Data LoadDatLevel_1_5() const = 0;
    virtual void ClearDataLevel_1_5() = 0;

    virtual void SaveDataLevel_1_6(const Level_1_6_Data& data) = 0;
    virtual Level_1_6_Data LoadDatLevel_1_6() const = 0;
    virtual void ClearDataLevel_1_6() = 0;

    // Deletes all six level records (no flush).
    virtual void ClearAll() = 0;
};

}  // namespace sprout
