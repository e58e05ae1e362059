// abrir_fila: the printer's queue application if the user has one, else its page on
// the printing system's web interface; handed to the system opener, not waited for.
#include "commands/printing/printing.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/printing_rules.hpp"
#include "core/text.hpp"
#include "shell/platform.hpp"

namespace qv::printing {
namespace {

// The first queue application in listing order that serves `printer`. A missing or
// unreadable folder, or an entry that cannot be read, is no error: it just is no match.
std::optional<std::filesystem::path> find_queue_application(const std::filesystem::path& folder,
                                                            std::string_view printer) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& entry = it->path();
        if (queue_application_matches(entry.filename().native(), printer)) return entry;
    }
    return std::nullopt;
}

Status open_with_system(const std::string& target) {
    if (auto started = platform::start_opener(target); !started) return Error{"open: " + started.error()};
    return ok_status();
}

}  // namespace

Status abrir_fila(const std::string& printer) {
    if (!nome_impressora_valido(printer)) return Error{"nome de impressora invalido"};
    const std::string_view trimmed = text::trim(printer);

    // HOME is the one thing the program reads from its environment.
    if (const char* home = std::getenv("HOME")) {
        if (auto app = find_queue_application(platform::printer_queue_folder(home), trimmed)) {
            return open_with_system(app->native());
        }
    }
    return open_with_system(cups_printer_page(trimmed));
}

}  // namespace qv::printing
