// Loads BrivVX16.zvd as a CAD host does and draws one scene, into a window or a PNG file. What a host has to do is in
// host/view.cpp; what it draws, in scenes/.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <format>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "host/crash_report.h"
#include "host/typeface.h"
#include "host/view.h"
#include "scenes/scenes.h"

namespace Brivant::Demo {
namespace {

using Host::Level;

// The values that --level accepts, in the order in which the messages list them.
constexpr Level kLevels[] = {Level::Fallback, Level::Basic, Level::Medium, Level::Advanced};

struct Request {
    const Scene* scene = FindScene("drawing");
    Host::ViewSettings view{.width = kSceneWidth, .height = kSceneHeight, .level = Level::Advanced};
    std::string file;  ///< Empty for a window.
    // Tells an explicit --device from the default: a scene that needs the 3D device may replace
    // the default, but an explicit 2d is reported as a conflict.
    bool deviceChosen = false;
};

// Serves both to match the value of --level and to print the choices, so what is listed is exactly
// what is accepted. NameOf must not give an empty name, since its first letter is changed.
std::string LevelName(Level level) {
    std::string name = NameOf(level);
    name.front() = static_cast<char>(std::tolower(name.front()));
    return name;
}

// Items a, b and c give "a|b|c", and no items give an empty string. std::invoke lets `name` be a
// function such as LevelName or a member pointer such as &Scene::name.
std::string Join(const auto& items, auto name) {
    std::string list;
    for (const auto& item : items)
        list += std::format("{}{}", list.empty() ? "" : "|", std::invoke(name, item));
    return list;
}

// Expects an option that Parse has already recognised, which is why the last branch can take what
// remains as --out. When an option is repeated, the later value wins.
void Apply(Request& request, std::string_view option, std::string_view value) {
    if (option == "--scene") {
        request.scene = FindScene(value);
        if (!request.scene)
            throw std::runtime_error(std::format("unknown scene '{}' ({})", value, Join(Scenes(), &Scene::name)));
    } else if (option == "--api") {
        if (value != "dx11" && value != "dx12")
            throw std::runtime_error(std::format("unknown API '{}' (dx11|dx12)", value));
        request.view.virtualDevice = value == "dx12" ? L"Dx12" : L"Dx11";
    } else if (option == "--device") {
        if (value != "2d" && value != "3d")
            throw std::runtime_error(std::format("unknown device '{}' (2d|3d)", value));
        request.view.device3D = value == "3d";
        request.deviceChosen = true;
    } else if (option == "--level") {
        // Compares the value with LevelName of each entry, so the match is exact and the first
        // letter has to be lower case.
        const Level* level = std::ranges::find(kLevels, value, LevelName);
        if (level == std::end(kLevels))
            throw std::runtime_error(std::format("unknown level '{}' ({})", value, Join(kLevels, LevelName)));
        request.view.level = *level;
    } else {
        request.file = value;
    }
}

Request Parse(std::span<char*> arguments) {
    Request request;
    // Options and values come in pairs, so each step moves on by two.
    for (size_t i = 0; i < arguments.size(); i += 2) {
        const std::string_view option = arguments[i];
        if (option != "--scene" && option != "--api" && option != "--device" && option != "--level" &&
            option != "--out")
            throw std::runtime_error(std::format("unknown option '{}' (try --help)", option));
        // A value that starts with "--" is refused, so "--out --level basic" reports that --out
        // needs a value and does not write to a file named "--level".
        if (i + 1 == arguments.size() || *arguments[i + 1] == '\0' ||
            std::string_view(arguments[i + 1]).starts_with("--"))
            throw std::runtime_error(std::format("{} needs a value", option));
        Apply(request, option, arguments[i + 1]);
    }

    // Everything that the scene needs and did not get, in one line.
    const Scene& scene = *request.scene;
    // Collects every unmet need before throwing. A scene that needs both the font engine and the
    // 3D device, run with --api dx11 --device 2d, reports "--api dx12 and --device 3d".
    std::string missing;
    if (scene.needsFontEngine && request.view.virtualDevice != L"Dx12")
        missing = "--api dx12";
    // An empty list of levels means that the scene sets no limit.
    if (!scene.levels.empty() && std::ranges::count(scene.levels, request.view.level) == 0)
        missing += std::format("{}--level {}", missing.empty() ? "" : " and ", Join(scene.levels, LevelName));
    if (scene.needs3DDevice) {
        if (request.deviceChosen && !request.view.device3D)
            missing += std::format("{}--device 3d", missing.empty() ? "" : " and ");
        // Without an explicit --device, the switch to 3D happens silently. After an explicit 2d
        // the assignment has no effect, because the throw below follows.
        request.view.device3D = true;
    }
    if (!missing.empty())
        throw std::runtime_error(std::format("the scene '{}' needs {}", scene.name, missing));
    return request;
}

/// Before any device is made, so that the error is all there is to it.
void CheckWritable(const std::string& file) {
    std::error_code error;
    // Asked before the file is opened, since opening it for append creates it. Append mode also
    // leaves the content of an existing file intact if the run fails later.
    const bool existed = std::filesystem::exists(file, error);
    // The stream is a temporary, closed as soon as the condition is evaluated, so the file is no
    // longer open here when it is removed below.
    if (!std::ofstream(file, std::ios::app | std::ios::binary))
        throw std::runtime_error(std::format("cannot write {}", file));
    if (!existed)
        std::filesystem::remove(file, error);
}

void WriteFile(const Scene& scene, Host::View& view, const std::string& file) {
    BeginAndDraw(scene, view);
    // Read before EndPicture, while the picture is still open. The Picture owns its pixels, so the
    // PNG can be written after the picture has ended.
    const Host::Picture picture = view.ReadPicture();
    view.EndPicture();
    if (!picture.WritePng(file))
        throw std::runtime_error(std::format("cannot write {}", file));
    std::printf("%s\n", file.c_str());
}

/// Draws whenever the window asks for it, until it is closed.
void ShowWindow(const Scene& scene, Host::View& view) {
    view.NativeWindow().Show();
    // Each pass draws a whole picture anew; nothing is drawn while no paint request arrives.
    while (view.NativeWindow().WaitForPaint()) {
        BeginAndDraw(scene, view);
        view.EndPicture();
    }
}

// The order matters: the output file is checked before the costly work, and the text renderer is
// selected before the view's constructor starts a level. Exceptions from any step go up to main.
void Run(const Request& request) {
    if (!request.file.empty())
        CheckWritable(request.file);
    if (request.scene->needsFontEngine)
        Host::SelectTextRenderer();

    // Declared before the view and therefore destroyed after it, so the view's device is gone when
    // the module is unloaded.
    const Host::DriverModule module;
    Host::View view(module, request.view);
    // Optional, and run once for the view, ahead of both kinds of output; repaints of the window
    // do not repeat it.
    if (request.scene->prepare)
        request.scene->prepare(view);
    if (request.file.empty())
        ShowWindow(*request.scene, view);
    else
        WriteFile(*request.scene, view, request.file);
}

// The scene and level lists are built from the same tables that the parser searches, so a new
// entry shows up here by itself.
void PrintUsage() {
    std::printf(
        "usage: ./dev demo [--scene %s]\n                  [--api dx11|dx12] [--device 2d|3d] [--level %s] [--out "
        "FILE.png]\n"
        "The defaults are drawing, dx11, 2d (3d for model) and advanced. --device 3d draws the scene through the 3D "
        "device.\n",
        Join(Scenes(), &Scene::name).c_str(), Join(kLevels, LevelName).c_str());
}

}  // namespace
}  // namespace Brivant::Demo

int main(int argc, char** argv) {
    // Comes first so that a crash during parsing or device creation is covered too.
    Brivant::Host::InstallCrashReport();
    const std::span arguments(argv + 1, argv + argc);
    try {
        // Looked for among all arguments before any parsing, so --help works even next to an
        // invalid option.
        if (std::ranges::count(arguments, std::string_view("--help")) != 0)
            Brivant::Demo::PrintUsage();
        else
            Brivant::Demo::Run(Brivant::Demo::Parse(arguments));
        return 0;
    } catch (const std::exception& error) {
        // By now unwinding has destroyed the view and the module, if they were made. Bad
        // arguments, failed devices and unwritable files all end here with one line on stderr and
        // exit status 1.
        std::fprintf(stderr, "demo: %s\n", error.what());
        return 1;
    }
}
