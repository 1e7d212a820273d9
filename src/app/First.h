// The start-up object: owns the conversation with the host. It announces the module
// ("gamestart"), takes the host's messages (ReceiveFlutterData), starts a test run from
// "startdata" (language, tables, data version, progress, the child, then the home panel), tears
// the run down on "gameclose", and hands control back ("back") when a level asks for it. The send
// operations through which levels report results and log lines live here too.
//
// Asynchronous steps are started and not awaited; they run on the main thread as routines of
// this object and end with it. Failures are caught where they start and logged, as the host
// expects; nothing here throws to the host bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/FrameLoop.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"
#include "src/app/CalendarDate.h"
#include "src/app/FirstData.h"
#include "src/app/FlutterData.h"
#include "src/architecture/messages/FirstTestBackApp.h"

namespace sprout {

class First {
  public:
    using Data = FirstData;

    // In-process requests, published on the global broker.
    using FirstTestBackApp = ::sprout::FirstTestBackApp;
    struct FirstTestStartGame {};
    struct FirstTestRemoveAll {};

    // The data version of this build.
    static constexpr std::string_view NowVersion = "1.0.4";
    // The folder name passed to the table loader (the tables are found by their own paths).
    static constexpr std::string_view ConfigFolder =
        "Assets/Kiln/Sheetwise/Demo/Output/Serialization";

    // Subscribes to the in-process requests and binds the UI root's debug buttons.
    First();
    ~First();
    First(const First&) = delete;
    First& operator=(const First&) = delete;

    // The scene starts running: announce the module.
    void Start();

    // Host → module: one received envelope, as raw JSON text.
    void ReceiveFlutterData(std::string_view text);

    // Module → host.
    static void SendDataToFlutter(const SendToFlutterData& data);
    static void SendLogToFlutter(std::string_view data);

    engine::Task<void> TestRemoveAll();
    void TestStartGame(const std::string& nowcode);
    void TestStartHearing() { TestStartGame("hearing"); }
    void TestStartvisual() { TestStartGame("visual"); }
    void TestStartwords() { TestStartGame("words"); }
    void TestStartrpm() { TestStartGame("rpm"); }
    void TestStartmotion() { TestStartGame("motion"); }
    void TestStartsocial() { TestStartGame("social"); }

    // The current test run, or null.
    const FlutterData* CurrentTestRun() const { return flutterData.get(); }
    bool IsTestBackApp() const { return isTestBackApp; }
    // The day ages are computed on (tests fix it).
    void SetToday(std::function<CalendarDate()> today) { today_ = std::move(today); }

  private:
    engine::Task<void> Init(FlutterData run, std::uint64_t start);
    engine::Task<void> StartGame(FlutterData run);
    engine::Task<void> RemoveAllData();
    engine::Task<void> UnloadAllAssets();
    engine::Task<void> TestBackApp();
    void CheckDataVersion();
    void StoreAge(const Data& data);

    std::unique_ptr<FlutterData> flutterData;
    std::uint64_t starts_ = 0;  // accepted "startdata" messages; a start that is not the latest
                                // stops once the tables are loaded
    bool isTestBackApp = false;
    std::function<CalendarDate()> today_ = [] { return CalendarDate::Today(); };
    engine::Lifetime lifetime_;  // subscriptions, the hand-back timer and the routines
};

}  // namespace sprout
