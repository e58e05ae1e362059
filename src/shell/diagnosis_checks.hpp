#pragma once
// The Diagnóstico window's own checks, which need nothing of the wiring: which program
// this is and what it runs on, its data folders and kept login, and the log's events.

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/build_config.hpp"
#include "core/rendering_rule.hpp"
#include "core/result.hpp"
#include "shell/diagnosis.hpp"

namespace qv::shell {

// Programa: the build's settings, the toolkit and engine as they run, the rendering
// path and the system (`display`: what the window is shown on).
DiagnosisJob program_job(const config::BuildConfig& config, rendering::Path path, GdkDisplay* display);

struct DataFolder {
    std::string slot;
    std::string name;  // "pasta de dados"
    std::filesystem::path path;
    bool required = true;  // the program has made it by now
    bool private_expected = true;
};

// Dados: each folder (there, the user's alone where it must be, writable, with room),
// then whether the login is kept (`cookie_problem`: why not).
DiagnosisJob data_job(std::vector<DataFolder> folders, std::optional<std::string> cookie_problem);

// Registro: the last events of the log in `state_dir` (none without one).
std::function<Result<std::vector<std::string>>()> log_reader(Result<std::filesystem::path> state_dir);

}  // namespace qv::shell
