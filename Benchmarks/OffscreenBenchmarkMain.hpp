// The run of a benchmark program that draws Qt widgets or pictures: the offscreen platform, which
// paints as soon as it is asked to rather than a few milliseconds later, one application for the
// whole run, then the benchmarks as Google Benchmark's own main runs them.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

namespace tw::bench {

// `setUp` runs once the application exists, before the first benchmark (a font, say).
template <typename SetUp> int runOffscreenBenchmarks(int argc, char** argv, SetUp setUp) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int runOffscreenBenchmarks(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv, [] {});
}

} // namespace tw::bench
