// Runs the registered benchmarks and then prints, for each pair, our throughput against the
// peer's, so that a run shows at once whether ours keeps up.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ThroughputRecorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytesPerSecond;

    // Colours only on a terminal, so that a log keeps each ratio line at the start of its line.
    ThroughputRecorder() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)  // a failed run has no meaningful throughput
                continue;
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                bytesPerSecond[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// What a ratio line compares: our throughput against the peer's (above 1: ours is faster), or our
// time against the peer's for the same bytes (above 1: ours is slower).
enum class RatioOf { Throughput, Time };

// pairs: (our benchmark's name, the peer's), as registered. Fails when a pair has no ratio
// although every benchmark ran (no filter chose some of them): a name that changed on one side.
inline int runWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs,
                         RatioOf of = RatioOf::Throughput)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::string filter = benchmark::GetBenchmarkFilter();
    const bool all = filter.empty() || filter == "." || filter == "all";
    ThroughputRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    int status = 0;
    for (const auto& [ours, peer] : pairs) {
        auto a = recorder.bytesPerSecond.find(ours);
        auto b = recorder.bytesPerSecond.find(peer);
        if (a == recorder.bytesPerSecond.end() || b == recorder.bytesPerSecond.end() || b->second <= 0) {
            if (all) {
                std::fprintf(stderr, "no ratio %s / %s: one of them has no throughput\n", ours.c_str(), peer.c_str());
                status = 1;
            }
            continue;
        }
        if (of == RatioOf::Time && a->second <= 0) {
            std::fprintf(stderr, "no time ratio %s / %s: ours has no throughput\n", ours.c_str(), peer.c_str());
            status = 1;
            continue;
        }
        const double ratio = of == RatioOf::Time ? b->second / a->second : a->second / b->second;
        std::printf("ratio %s / %s = %.2f%s (%.0f MB/s against %.0f MB/s)\n", ours.c_str(), peer.c_str(), ratio,
                    of == RatioOf::Time ? " in time" : "", a->second / 1e6, b->second / 1e6);
    }
    return status;
}
