// SqliteStore costs the game feels: saving one ~2 KB JSON record and flushing it (one transaction,
// one fsync with synchronous=FULL), and reading it back from the memory view.
#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "bench-store-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// A save record shaped like the module's: nested members, Chinese text, numbers.
std::string Record(int revision) {
    std::string json =
        "{\"revision\":" + std::to_string(revision) + ",\"player\":\"小明\",\"items\":[";
    for (int i = 0; json.size() < 2000; ++i) {
        json += "{\"id\":" + std::to_string(i) +
                ",\"name\":\"练习题目\",\"score\":0.75,\"done\":true},";
    }
    json.back() = ']';
    return json + "}";
}

void BM_SetStringAndFlush(benchmark::State& state) {
    TempFolder folder;
    auto store = engine::SqliteStore::Open(folder.Path() / "prefs.db");
    // Two records in turn, so that every flush really changes the stored value.
    const std::string records[2] = {Record(1), Record(2)};
    int revision = 0;
    for (auto _ : state) {
        store->SetString("save", records[++revision % 2]);
        if (!store->Flush())
            state.SkipWithError("flush failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Record(0).size()));
}
BENCHMARK(BM_SetStringAndFlush)->Unit(benchmark::kMicrosecond);

void BM_GetString(benchmark::State& state) {
    TempFolder folder;
    auto store = engine::SqliteStore::Open(folder.Path() / "prefs.db");
    store->SetString("save", Record(1));
    if (!store->Flush())
        state.SkipWithError("flush failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetString("save"));
    }
}
BENCHMARK(BM_GetString);

}  // namespace

int main(int argc, char** argv) {
    // Store creation logs at info; keep the benchmark table readable.
    engine::log::SetLevel(engine::log::Level::Warning);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
