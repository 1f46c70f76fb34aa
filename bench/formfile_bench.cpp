// Form-file speed: reading and instantiating a form of 1,000 to 400,000
// components (10,000 are about 1 MB), writing it back, and parsing the same
// content as JSON with nlohmann::json. The summary at the end gives the ratio
// read/JSON per size and the time per component at each size against the
// smallest, which stays flat when the cost grows linearly.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "vcl/TypInfo.h"

using namespace vcl;

namespace {

enum TBenchKind : std::uint8_t { bkLabel, bkEdit, bkButton, bkCheck };
const TTypeInfo& TypeInfoOf(TBenchKind*) {
    static const auto t = EnumTypeInfo("TBenchKind", {"bkLabel", "bkEdit", "bkButton", "bkCheck"});
    return t;
}
enum TBenchOption : std::uint8_t { boTabStop, boBorder, boShadow, boAutoSize };
const TTypeInfo& TypeInfoOf(TBenchOption*) {
    static const auto t = EnumTypeInfo("TBenchOption", {"boTabStop", "boBorder", "boShadow", "boAutoSize"});
    return t;
}
using TBenchOptions = Set<TBenchOption>;
const TTypeInfo& TypeInfoOf(TBenchOptions*) {
    static const auto t = SetTypeInfo("TBenchOptions", TypeInfoOf(static_cast<TBenchOption*>(nullptr)));
    return t;
}

class TBenchFont : public TPersistent {
    VCL_CLASS(TBenchFont)
public:
    String FName = "Sans";
    int FSize = 10;
    bool NameStored() const { return FName != "Sans"; }
};

const TClassInfo& TBenchFont::ClassInfo() {
    static const auto info = describe<TBenchFont, TPersistent>("TBenchFont")
        .prop("Name", &TBenchFont::FName).stored(&TBenchFont::NameStored)
        .prop("Size", &TBenchFont::FSize).def(10)
        .build();
    return info;
}

class TBenchItem : public TComponent {
    VCL_CLASS(TBenchItem)
public:
    explicit TBenchItem(TComponent* AOwner) : TComponent(AOwner) {}
    int FCount = 0;
    int FWidth = 100;
    bool FVisible = true;
    TBenchKind FKind = bkLabel;
    TBenchOptions FOptions{boTabStop};
    String FCaption;
    TBenchFont* Font() const { return FFont.get(); }
    TStringList* Lines() const { return FLines.get(); }

private:
    std::unique_ptr<TBenchFont> FFont = std::make_unique<TBenchFont>();
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

const TClassInfo& TBenchItem::ClassInfo() {
    static const auto info = describe<TBenchItem, TComponent>("TBenchItem")
        .prop("Count", &TBenchItem::FCount).def(0)
        .prop("Width", &TBenchItem::FWidth).def(100)
        .prop("Visible", &TBenchItem::FVisible).def(true)
        .prop("Kind", &TBenchItem::FKind).def(bkLabel)
        .prop("Options", &TBenchItem::FOptions).def(TBenchOptions{boTabStop})
        .prop("Caption", &TBenchItem::FCaption)
        .prop("Font", &TBenchItem::Font)
        .prop("Lines", &TBenchItem::Lines)
        .build();
    return info;
}

class TBenchRoot : public TComponent {
    VCL_CLASS(TBenchRoot)
public:
    explicit TBenchRoot(TComponent* AOwner) : TComponent(AOwner) {}
};

const TClassInfo& TBenchRoot::ClassInfo() {
    static const auto info = describe<TBenchRoot, TComponent>("TBenchRoot").build();
    return info;
}

// Sizes are given in thousands of components.
constexpr int kBaseComponents = 1000;
constexpr int kSizes[] = {1, 10, 40, 160, 400};

// One size of the test form: the form file and the same content as JSON.
struct Content {
    int components = 0;
    String form;
    String json;
};

// Spells the same components as a form file and as JSON. Properties vary
// from one component to the next, as on a designed form where most values
// stay at their defaults (which a form file leaves out).
Content makeContent(int scale) {
    static const char* kinds[] = {"bkLabel", "bkEdit", "bkButton", "bkCheck"};
    static const char* options[] = {"boTabStop", "boBorder", "boShadow", "boAutoSize"};
    Content c;
    c.components = kBaseComponents * scale;
    String& f = c.form;
    f = "object Form1: TBenchRoot\n";
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int i = 0; i < c.components; ++i) {
        const String name = String("C").append(std::to_string(i));
        const String caption = String("Item ").append(std::to_string(i));
        nlohmann::ordered_json j;
        j["Name"] = name;
        j["Class"] = "TBenchItem";
        f += "  object " + name + ": TBenchItem\n";
        if (i != 0) {
            f += "    Count = " + std::to_string(i) + "\n";
            j["Count"] = i;
        }
        if (i % 5 == 0) {
            const int width = 640 + i % 7;
            f += "    Width = " + std::to_string(width) + "\n    Visible = False\n";
            j["Width"] = width;
            j["Visible"] = false;
        }
        if (i % 2) {
            const char* kind = kinds[1 + i % 3];
            f += String("    Kind = ") + kind + "\n";
            j["Kind"] = kind;
        }
        if (i % 3 == 0) {
            // [boBorder] plus one more (or none, when that is boBorder again).
            TBenchOptions set{boBorder, static_cast<TBenchOption>(i % 4)};
            String text;
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (int o = 0; o < 4; ++o)
                if (set.Contains(static_cast<TBenchOption>(o))) {
                    text += String(text.empty() ? "" : ", ") + options[o];
                    list.push_back(options[o]);
                }
            f += "    Options = [" + text + "]\n";
            j["Options"] = list;
        }
        f += "    Caption = '" + caption + "'\n";
        j["Caption"] = caption;
        if (i % 4 == 0) {
            f += "    Font.Name = 'Arial'\n    Font.Size = 9\n";
            j["Font"] = {{"Name", "Arial"}, {"Size", 9}};
        }
        if (i % 8 == 0) {
            f += "    Lines.Strings = (\n      'first line'\n      'second')\n";
            j["Lines"] = {"first line", "second"};
        }
        f += "  end\n";
        items.push_back(std::move(j));
    }
    f += "end\n";
    nlohmann::ordered_json doc;
    doc["Name"] = "Form1";
    doc["Class"] = "TBenchRoot";
    doc["Components"] = std::move(items);
    c.json = doc.dump();
    return c;
}

const Content& content(int scale) {
    static std::map<int, Content> cache;
    auto it = cache.find(scale);
    if (it == cache.end()) {
        RegisterClass(TBenchItem::ClassInfo());
        RegisterClass(TBenchRoot::ClassInfo());
        it = cache.emplace(scale, makeContent(scale)).first;
        // The benchmark measures what it claims only if the text reads whole
        // and the writer spells it the same way.
        TBenchRoot check(nullptr);
        ReadComponentFromText(&check, it->second.form);
        if (check.ComponentCount() != it->second.components || WriteComponentToText(&check) != it->second.form) {
            std::fprintf(stderr, "formfile_bench: the form file does not read back\n");
            std::exit(1);
        }
    }
    return it->second;
}

void WriteFile(const String& name, const String& data) {
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

void counters(benchmark::State& state, const Content& c, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["components"] = c.components;
    state.counters["per_component"] =
        benchmark::Counter(c.components, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadForm(benchmark::State& state) {
    const Content& c = content(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto root = std::make_unique<TBenchRoot>(nullptr);
        ReadComponentFromText(root.get(), c.form);
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();  // freeing is not reading
        root.reset();
        state.ResumeTiming();
    }
    counters(state, c, c.form.size());
}

// The same file with a component of an unknown class at its very end: the
// read fails after creating everything and must free it all again, in about
// the time reading took.
void BM_ReadFormFailingAtItsEnd(benchmark::State& state) {
    const Content& c = content(static_cast<int>(state.range(0)));
    String bad = c.form.substr(0, c.form.size() - 4) + "  object Bad: TNoSuchClass\n  end\nend\n";
    for (auto _ : state) {
        auto root = std::make_unique<TBenchRoot>(nullptr);
        try {
            ReadComponentFromText(root.get(), bad);
            state.SkipWithError("the bad file was read");
        } catch (const EFormFileError&) {
        }
        if (root->ComponentCount() != 0) state.SkipWithError("the failed read left components");
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    counters(state, c, bad.size());
}

void BM_WriteForm(benchmark::State& state) {
    const Content& c = content(static_cast<int>(state.range(0)));
    TBenchRoot root(nullptr);
    ReadComponentFromText(&root, c.form);
    for (auto _ : state) {
        String text = WriteComponentToText(&root);
        benchmark::DoNotOptimize(text.data());
    }
    counters(state, c, c.form.size());
}

void BM_JsonParse(benchmark::State& state) {
    const Content& c = content(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = std::make_unique<nlohmann::json>(nlohmann::json::parse(c.json));
        benchmark::DoNotOptimize(doc.get());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    counters(state, c, c.json.size());
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int k : kSizes) b->Arg(k);
}
BENCHMARK(BM_ReadForm)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFormFailingAtItsEnd)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteForm)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonParse)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console output, plus the real time of every run for the summary: the
// median when runs are repeated, else the single run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(OutputOptions opts) : ConsoleReporter(opts) {}
    std::map<String, double> ns;  // "BM_ReadForm/4" -> nanoseconds per iteration

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const String key = r.run_name.function_name + "/" + r.run_name.args;
            if (median || (r.run_type == Run::RT_Iteration && !medians.count(key)))
                ns[key] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            if (median) medians.insert(key);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<String> medians;
};

void printSummary(const SummaryReporter& rep) {
    auto get = [&](const char* bm, int scale) {
        auto it = rep.ns.find(String(bm) + "/" + std::to_string(scale));
        return it == rep.ns.end() ? -1.0 : it->second;
    };
    std::printf("\nForm files against JSON (real time, median of the repetitions)\n");
    std::printf("%5s %11s %11s %11s %10s %10s %10s %10s %12s %12s %12s\n", "size", "components", "form bytes",
                "json bytes", "read ms", "json ms", "read/json", "write ms", "read ns/c", "write ns/c", "json ns/c");
    double base[3] = {-1, -1, -1};
    bool ratioOk = true, complete = true;
    for (int scale : kSizes) {
        double r = get("BM_ReadForm", scale), w = get("BM_WriteForm", scale), j = get("BM_JsonParse", scale);
        if (r < 0 || w < 0 || j < 0) { complete = false; continue; }
        const Content& c = content(scale);
        double n = c.components;
        std::printf("%4dk %11d %11zu %11zu %10.2f %10.2f %10.3f %10.2f %12.1f %12.1f %12.1f\n", scale, c.components,
                    c.form.size(), c.json.size(), r / 1e6, j / 1e6, r / j, w / 1e6, r / n, w / n, j / n);
        if (r > j) ratioOk = false;
        if (scale == kSizes[0]) base[0] = r / n, base[1] = w / n, base[2] = j / n;
        else if (base[0] > 0)
            std::printf("      time per component against %dk: read %.2f, write %.2f, json %.2f\n", kSizes[0],
                        (r / n) / base[0], (w / n) / base[1], (j / n) / base[2]);
    }
    if (complete) std::printf("read/json <= 1.0 at every size: %s\n", ratioOk ? "yes" : "NO");
    std::printf("a read failing at its end against a whole read:");
    for (int scale : kSizes) {
        double r = get("BM_ReadForm", scale), f = get("BM_ReadFormFailingAtItsEnd", scale);
        if (r > 0 && f > 0) std::printf(" %dk %.2f", scale, f / r);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // FORMFILE_BENCH_DUMP=<folder> writes the 10k form file and JSON there for a look.
    if (const char* dir = std::getenv("FORMFILE_BENCH_DUMP")) {
        const Content& c = content(10);
        WriteFile(String(dir) + "/bench.zfm", c.form);
        WriteFile(String(dir) + "/bench.json", c.json);
    }
    // Repeated, in random order, so that a busy machine spreads its noise
    // over all of them; arguments given on the command line come later and win.
    std::vector<char*> args{argv[0]};
    String repetitions = "--benchmark_repetitions=5", interleave = "--benchmark_enable_random_interleaving=true",
           aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {repetitions.data(), interleave.data(), aggregates.data()});
    args.insert(args.end(), argv + 1, argv + argc);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
