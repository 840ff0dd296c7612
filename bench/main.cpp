// Measures the driver through the DLL and ends with one "name value" line for each figure. The machine's speed drifts,
// so every figure with a goal is a ratio or a count, and the times behind a ratio are medians of interleaved runs.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry_stage.h"
#include "host/crash_report.h"
#include "worker.h"
#include "workload.h"

namespace Brivant::Bench {
namespace {

struct Series {
    std::string api;
    std::string measurement;
};

/// The medians of several series, sampled by turns after a round that warms each up.
std::vector<double> Medians(const std::vector<Series>& series, int rounds) {
    std::vector<std::pair<std::string_view, std::unique_ptr<Worker>>> workers;
    const auto workerFor = [&](std::string_view api) -> Worker& {
        const auto found = std::ranges::find(workers, api, [](const auto& entry) { return entry.first; });
        return found != workers.end() ? *found->second
                                      : *workers.emplace_back(api, std::make_unique<Worker>(api)).second;
    };

    constexpr int kWarmUpRounds = 2;
    std::vector<std::vector<double>> samples(series.size());
    for (int round = -kWarmUpRounds; round < rounds; ++round) {
        for (size_t i = 0; i < series.size(); ++i) {
            const double sample = workerFor(series[i].api).Measure(series[i].measurement);
            if (round >= 0)
                samples[i].push_back(sample);
        }
    }

    std::vector<double> medians;
    for (size_t i = 0; i < series.size(); ++i) {
        medians.push_back(Median(samples[i]));
        std::printf("  %s %-22s %10.5g\n", series[i].api.c_str(), series[i].measurement.c_str(), medians.back());
    }
    return medians;
}

double Ratio(Series over, Series under, int rounds) {
    const std::vector<double> medians = Medians({over, under}, rounds);
    return medians[0] / medians[1];
}

/// The largest of one measurement on several workers.
double WorstOf(std::initializer_list<const char*> apis, const char* measurement) {
    std::vector<Series> series;
    for (const char* api : apis)
        series.push_back({api, measurement});
    return std::ranges::max(Medians(series, 3));
}

/// The larger of one measurement on two workers.
double WorseOf(const char* first, const char* second, const char* measurement) {
    return WorstOf({first, second}, measurement);
}

/// A count of the 3D device's own work, which the draw thread may change: the worst of Direct3D 11 and of Direct3D 12
/// with the thread on and off.
double Worst3D(const char* measurement) {
    return WorstOf({"Dx11:3d", "Dx12:3d", "Dx12:3d/serial"}, measurement);
}

/// The same on the engine path.
double WorstEngine(const char* measurement) {
    return WorstOf({"Dx11:engine", "Dx12:engine", "Dx12:engine/serial"}, measurement);
}

double WorseApi(const char* measurement) {
    return WorseOf("Dx11", "Dx12", measurement);
}

double HostNanoseconds(const char* measurement) {
    return Medians({{"Dx11", measurement}}, 9).front();
}

/// For what happens once in a process.
double InNewProcess(const char* api, const char* measurement, int processes) {
    std::vector<double> samples;
    for (int i = 0; i < processes; ++i)
        samples.push_back(Worker(api).Measure(measurement));
    std::printf("  %s %-22s %10.5g\n", api, measurement, Median(samples));
    return Median(samples);
}

struct Figure {
    std::string_view name;
    double (*measure)();
};

constexpr Figure kFigures[] = {
    {"host.line_ns", [] { return HostNanoseconds("ns_per_line"); }},
    {"host.wide_line_ns", [] { return HostNanoseconds("ns_per_wide_line"); }},
    {"host.arc_ns", [] { return HostNanoseconds("ns_per_arc"); }},
    {"host.triangle_ns", [] { return HostNanoseconds("ns_per_triangle"); }},
    {"first_frame.dx11_ms", [] { return InNewProcess("Dx11", "first_frame", 3); }},
    {"first_frame.dx12_ms", [] { return InNewProcess("Dx12", "first_frame", 3); }},
    {"lines.vs_floor", [] { return Ratio({"Dx11", "lines"}, {"Dx11", "floor"}, 21); }},
    {"lines.dx12_vs_dx11", [] { return Ratio({"Dx12", "lines"}, {"Dx11", "lines"}, 21); }},
    {"lines.scaling", [] { return Ratio({"Dx11", "many_lines"}, {"Dx11", "lines"}, 9); }},
    {"lines.allocations", [] { return WorseApi("allocations_per_line"); }},
    {"retained.host_cost", [] { return Ratio({"Dx11", "polylines_by_handle"}, {"Dx11", "polylines_immediate"}, 7); }},
    // Both devices in one process, so that the ratio is of the two devices and not of two processes' speeds.
    {"actions3d.hq_overhead",
     [] { return Ratio({"Dx11:3d+Dx11", "ns_per_line_or_strip"}, {"Dx11:3d+Dx11", "+ns_per_line_or_strip"}, 9); }},
    {"actions3d.allocations", [] { return WorseOf("Dx11:3d", "Dx12:3d", "allocations_per_line_or_strip"); }},
    // The engine path at Fallback against the 2D pipeline at Advanced, on the host's thread.
    {"engine2d.line_cost", [] { return Ratio({"Dx12:engine", "ns_per_line"}, {"Dx12:3d", "ns_per_line"}, 9); }},
    {"engine2d.line_cost_serial",
     [] { return Ratio({"Dx12:engine/serial", "ns_per_line"}, {"Dx12:3d/serial", "ns_per_line"}, 9); }},
    {"engine2d.triangle_cost",
     [] { return Ratio({"Dx12:engine", "ns_per_triangle"}, {"Dx12:3d", "ns_per_triangle"}, 9); }},
    {"engine2d.triangle_cost_serial",
     [] { return Ratio({"Dx12:engine/serial", "ns_per_triangle"}, {"Dx12:3d/serial", "ns_per_triangle"}, 9); }},
    // A frame of 100,000 short smooth lines: the engine path's instanced lines against the 2D pipeline's.
    {"lines3d.smooth_frame", [] { return Ratio({"Dx12:engine", "smooth_lines"}, {"Dx12:3d", "smooth_lines"}, 9); }},
    // A steady frame of 100,000 short smooth lines, and of as many of weight 3, on the engine path: what each flush of
    // their batches uploads, and the bytes of a point and of a segment; the heap allocations a line, also glowing.
    {"lines3d.texture_uploads_per_flush",
     [] {
         return std::max(WorstEngine("engine_line_smooth_texture_uploads_per_flush"),
                         WorstEngine("engine_line_wide_texture_uploads_per_flush"));
     }},
    {"lines3d.instance_uploads_per_flush",
     [] {
         return std::max(WorstEngine("engine_line_smooth_instance_uploads_per_flush"),
                         WorstEngine("engine_line_wide_instance_uploads_per_flush"));
     }},
    {"lines3d.index_uploads_per_flush",
     [] {
         return std::max(WorstEngine("engine_line_smooth_index_uploads_per_flush"),
                         WorstEngine("engine_line_wide_index_uploads_per_flush"));
     }},
    {"lines3d.bytes_per_point",
     [] {
         return std::max(WorstEngine("engine_line_smooth_bytes_per_point"),
                         WorstEngine("engine_line_wide_bytes_per_point"));
     }},
    {"lines3d.smooth_bytes_per_segment", [] { return WorstEngine("engine_line_smooth_bytes_per_segment"); }},
    {"lines3d.wide_bytes_per_segment", [] { return WorstEngine("engine_line_wide_bytes_per_segment"); }},
    {"lines3d.smooth_allocations", [] { return WorstEngine("engine_line_smooth_allocations"); }},
    {"lines3d.wide_allocations", [] { return WorstEngine("engine_line_wide_allocations"); }},
    {"lines3d.glow_allocations", [] { return WorstEngine("engine_line_glow_allocations"); }},
    {"engine2d.draws_per_frame", [] { return WorseOf("Dx11:engine", "Dx12:engine", "draws_for_1000_lines"); }},
    {"engine2d.screen_draws_per_frame",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "draws_for_1000_screen_lines"); }},
    // The engine's frame scope closed and opened again in a frame of 1,000 lines, the frame's own included.
    {"engine2d.scope.closes_per_frame",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "scope_closes_for_1000_lines"); }},
    {"engine2d.scope.opens_per_frame",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "scope_opens_for_1000_lines"); }},
    {"engine2d.scope.screen_closes_per_frame",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "scope_closes_for_1000_screen_lines"); }},
    {"engine2d.scope.screen_opens_per_frame",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "scope_opens_for_1000_screen_lines"); }},
    {"engine2d.allocations", [] { return WorseOf("Dx11:engine", "Dx12:engine", "allocations_per_line_or_strip"); }},
    // Strips filled with the host's stipple: on the engine path at Fallback, and through the 2D pipeline at Advanced,
    // against plain strips.
    {"patterns.engine_cost",
     [] { return Ratio({"Dx11:engine", "ns_per_pattern_strip"}, {"Dx11:engine", "ns_per_plain_strip"}, 9); }},
    {"patterns.hq_cost",
     [] { return Ratio({"Dx11:3d", "ns_per_pattern_strip"}, {"Dx11:3d", "ns_per_plain_strip"}, 9); }},
    {"patterns.allocations",
     [] { return WorstOf({"Dx11:engine", "Dx12:engine", "Dx11:3d", "Dx12:3d"}, "allocations_per_pattern_strip"); }},
    {"patterns.draws_per_frame", [] { return WorseOf("Dx11:engine", "Dx12:engine", "draws_for_1000_pattern_strips"); }},
    {"patterns.hq_draws_per_frame", [] { return Worst3D("draws_for_1000_pattern_strips"); }},
    // A steady frame of the engine path through the solid effect: the work that it should not repeat.
    {"effects.steady.key_computations_per_batch",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "steady_key_computations_per_batch"); }},
    {"effects.steady.prepare_waits_per_frame",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "steady_prepare_waits_per_frame"); }},
    {"effects.steady.parameter_tasks_per_batch",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "steady_parameter_tasks_per_batch"); }},
    {"effects.steady.batches", [] { return WorseOf("Dx11:engine", "Dx12:engine", "steady_batches"); }},
    {"effects.steady.allocations_per_line",
     [] { return WorseOf("Dx11:engine", "Dx12:engine", "steady_allocations_per_line"); }},
    // The 3D device's own work: cached shells, consolidated strips, and the 2D frame drawn through it.
    {"shells.vs_floor", [] { return Ratio({"Dx11:3d", "shells"}, {"Dx11:3d", "shells_floor"}, 9); }},
    {"shells.redraw_upload", [] { return WorseOf("Dx11:3d", "Dx12:3d", "shells_redraw_upload_bytes"); }},
    // Every small shell is packed again into the shared batches at each draw; after the warm-up frames that packing
    // must take nothing from the heap.
    {"shells.allocations_per_shared_repack", [] { return Worst3D("allocations_per_shell"); }},
    // A shell drawn from a copy of its own: nothing mapped or uploaded, one submit a light pass.
    {"shells.dedicated_maps", [] { return Worst3D("dedicated_maps"); }},
    {"shells.dedicated_upload", [] { return Worst3D("dedicated_upload_bytes"); }},
    {"shells.dedicated_submits_per_pass", [] { return Worst3D("dedicated_submits_per_pass"); }},
    {"lights.instances_after_first_frame", [] { return Worst3D("light_instances_after_first_frame"); }},
    {"consolidation.draws_per_1000_strips", [] { return Worst3D("consolidated_strips_draws"); }},
    {"consolidation.triangle_strip_draws",
     [] { return Ratio({"Dx11:3d", "consolidated_strips_draws"}, {"Dx11:3d", "strips_draws"}, 1); }},
    {"consolidation.triangle_strip_frame_time",
     [] { return Ratio({"Dx11:3d", "consolidated_strips_ms"}, {"Dx11:3d", "strips_ms"}, 9); }},
    // 10,000 line strips of 8 points, each placed by a modelling matrix of its own, with the brackets over without.
    {"consolidation.draws",
     [] { return Ratio({"Dx11:3d", "consolidated_line_strips_draws"}, {"Dx11:3d", "line_strips_draws"}, 1); }},
    {"consolidation.frame_time",
     [] { return Ratio({"Dx11:3d", "consolidated_line_strips_ms"}, {"Dx11:3d", "line_strips_ms"}, 9); }},
    // Both devices in one process, so that the ratio is of the two devices and not of two processes' speeds: nearly all
    // of the frame is the rasteriser's and Wine's command thread's work after the last line, which load spreads most.
    {"lines3d.vs_2d", [] { return Ratio({"Dx11:3d+Dx11", "lines"}, {"Dx11:3d+Dx11", "+lines"}, 21); }},
    // The engine path draws a line smooth only when its rendition asks for it, as the 2D device at Advanced always
    // does.
    {"lines3d.engine_vs_2d", [] { return Ratio({"Dx11:engine", "smooth_lines"}, {"Dx11", "lines"}, 9); }},
    {"device3d.allocations",
     [] {
         return std::max({WorseOf("Dx11:3d", "Dx12:3d", "allocations_per_shell"),
                          WorseOf("Dx11:3d", "Dx12:3d", "allocations_per_line_or_strip"),
                          WorseOf("Dx11:engine", "Dx12:engine", "allocations_per_line_or_strip"),
                          WorseOf("Dx11:3d", "Dx12:3d", "allocations_per_3d_strip"),
                          WorseOf("Dx11:3d", "Dx12:3d", "allocations_per_render_buffer"),
                          WorseOf("Dx11:3d", "Dx12:3d", "allocations_per_point_cloud")});
     }},
    // Text on the 3D device: a glyph whose distance field it keeps, through its option, against a glyph of a string
    // through the text action and the 2D pipeline, which draws text on Direct3D 12 alone.
    {"text3d.stored_glyph_cost",
     [] { return Ratio({"Dx12:text", "ns_per_stored_distance_glyph"}, {"Dx12:text", "ns_per_hq_glyph"}, 9); }},
    {"text3d.stored_glyph_cost_serial",
     [] {
         return Ratio({"Dx12:text/serial", "ns_per_stored_distance_glyph"}, {"Dx12:text/serial", "ns_per_hq_glyph"}, 9);
     }},
    {"text3d.allocations",
     [] { return WorstOf({"Dx11:text", "Dx12:text", "Dx12:text/serial"}, "allocations_per_stored_distance_glyph"); }},
    // A frame of 1,000 draws of one 256 x 256 image: the engine path against the 2D pipeline, and what it makes.
    {"images.engine_vs_hq", [] { return Ratio({"Dx11:engine", "image_frame"}, {"Dx11:3d", "image_frame"}, 7); }},
    {"images.engine_vs_hq_dx12", [] { return Ratio({"Dx12:engine", "image_frame"}, {"Dx12:3d", "image_frame"}, 7); }},
    {"images.engine_vs_hq_dx12_serial",
     [] { return Ratio({"Dx12:engine/serial", "image_frame"}, {"Dx12:3d/serial", "image_frame"}, 7); }},
    {"images.upload_textures", [] { return WorseOf("Dx12:engine", "Dx12:engine/serial", "image_upload_textures"); }},
    {"images.allocations_engine", [] { return WorseOf("Dx11:engine", "Dx12:engine", "allocations_per_image"); }},
    {"images.allocations_hq", [] { return WorseOf("Dx11:3d", "Dx12:3d", "allocations_per_image"); }},
    // 1,000 domes of 100 triangles lit at every pixel by six distant lights, shadowed through the six lights' maps,
    // over the same frame unshadowed.
    {"shadows.frame_time", [] { return Ratio({"Dx12:engine", "shadowed_scene"}, {"Dx12:engine", "lit_scene"}, 7); }},
    {"shadows.frame_time_serial",
     [] { return Ratio({"Dx12:engine/serial", "shadowed_scene"}, {"Dx12:engine/serial", "lit_scene"}, 7); }},
    {"soak3d.growth",
     [] {
         return std::max(InNewProcess("Dx11:3d", "model_memory_growth", 1),
                         InNewProcess("Dx12:3d", "model_memory_growth", 1));
     }},
    // A geometry program on lines with adjacency through the engine: pixels off the bands it should draw.
    {"geometry_stage.dx11_misses", [] { return AdjacencyBandMisses("Dx11"); }},
    {"geometry_stage.dx12_misses", [] { return AdjacencyBandMisses("Dx12"); }},
    {"soak.growth",
     [] { return std::max(InNewProcess("Dx11", "memory_growth", 1), InNewProcess("Dx12", "memory_growth", 1)); }},
};

/// `selection` is a figure's name, the part of some names before a dot, or empty for all.
void Run(std::string_view selection) {
    // A figure that cannot be measured, as when the driver does not offer what it needs, says why and the others go on.
    std::vector<std::pair<std::string_view, std::optional<double>>> results;
    for (const auto& [name, measure] : kFigures) {
        const bool group =
            name.size() > selection.size() && name.starts_with(selection) && name[selection.size()] == '.';
        if (selection.empty() || selection == name || group) {
            try {
                results.emplace_back(name, measure());
            } catch (const std::runtime_error& error) {
                std::printf("  %s is not measured: %s\n", name.data(), error.what());
                results.emplace_back(name, std::nullopt);
            }
            std::fflush(stdout);
        }
    }
    if (results.empty()) {
        std::string names;
        for (const Figure& figure : kFigures)
            names += ' ' + std::string(figure.name);
        throw std::runtime_error("unknown benchmark '" + std::string(selection) + "'; there are" + names);
    }

    std::puts("");
    for (const auto& [name, value] : results) {
        if (value)
            std::printf("%s %.*f\n", name.data(), *value < 0.01 ? 6 : 3, *value);
        else
            std::printf("%s unmeasured\n", name.data());
    }
}

}  // namespace
}  // namespace Brivant::Bench

int main(int argc, char** argv) {
    using namespace Brivant::Bench;
    Brivant::Host::InstallCrashReport();
    try {
        if (argc == 3 && argv[1] == kWorkerOption)
            ServeMeasurements(argv[2]);
        else if (argc <= 2)
            Run(argc == 2 ? argv[1] : "");
        else
            throw std::runtime_error("usage: ./dev bench [NAME]");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
}
