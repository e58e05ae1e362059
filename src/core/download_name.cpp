#include "core/download_name.hpp"

#include <glib.h>

#include <array>

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace qv::downloads {
namespace {

constexpr std::size_t max_bytes = 200;

constexpr std::string_view partial_suffix = ".baixando";

// What the desktop runs rather than shows when such a file is opened (by its
// extension, in lower case).
constexpr std::array<std::string_view, 41> code_extensions = {
    "desktop", "sh",      "bash",       "zsh",         "csh", "ksh", "fish", "command", "run",      "bin", "py",
    "pyw",     "pl",      "rb",         "php",         "js",  "mjs", "jar",  "jnlp",    "appimage", "deb", "rpm",
    "snap",    "flatpak", "flatpakref", "flatpakrepo", "exe", "msi", "bat",  "cmd",     "com",      "scr", "ps1",
    "vbs",     "vbe",     "wsf",        "hta",         "lnk", "apk", "dmg",  "pkg",
};

// Invisible characters that change how the rest of a name reads.
bool is_format(char32_t c) { return g_unichar_type(static_cast<gunichar>(c)) == G_UNICODE_FORMAT; }

// Compound extensions that belong together: "dados (1).tar.gz", not "dados.tar (1).gz".
constexpr std::array<std::string_view, 5> compound = {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.lz"};

std::size_t extension_start(std::string_view name) {
    for (auto ext : compound) {
        if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return name.size() - ext.size();
    }
    const auto dot = name.rfind('.');
    // A dot at the start is part of the name, not an extension.
    if (dot == std::string_view::npos || dot == 0) return name.size();
    return dot;
}

// Drops whole UTF-8 characters from the end until at most `limit` bytes remain.
std::string_view cut_utf8(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return s;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

}  // namespace

std::string clean_file_name(std::string_view suggested) {
    const std::string valid = text::utf8_lossy(suggested);
    std::string_view last = valid;
    if (const auto sep = last.find_last_of("/\\"); sep != std::string_view::npos) last = last.substr(sep + 1);

    std::string kept;
    for (std::size_t i = 0; i < last.size();) {
        const std::size_t from = i;
        const char32_t c = utf8::next(last, i);
        if (!text::is_control(c) && !is_format(c)) kept.append(last.substr(from, i - from));
    }
    std::string name(text::trim(kept));
    // Trailing dots and blanks make names that other systems cannot open.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    name = std::string(text::trim(name));
    if (!name.empty() && name.front() == '.') name.front() = '_';
    if (name.empty()) return "arquivo";

    if (name.size() > max_bytes) {
        const std::size_t at = extension_start(name);
        const std::string_view ext = std::string_view(name).substr(at);
        if (ext.size() < max_bytes / 2) {
            std::string shorter(cut_utf8(std::string_view(name).substr(0, at), max_bytes - ext.size()));
            name = shorter + std::string(ext);
        } else {
            name = std::string(cut_utf8(name, max_bytes));
        }
    }
    return name;
}

std::string numbered(std::string_view name, unsigned n) {
    if (n == 0) return std::string(name);
    const std::size_t at = extension_start(name);
    std::string out(name.substr(0, at));
    out += " (" + std::to_string(n) + ")";
    out += name.substr(at);
    return out;
}

std::string partial_name(std::string_view name, unsigned n) { return numbered(name, n) + std::string(partial_suffix); }

bool is_partial_name(std::string_view file_name) {
    return file_name.size() > partial_suffix.size() &&
           file_name.substr(file_name.size() - partial_suffix.size()) == partial_suffix;
}

bool runs_code_when_opened(std::string_view file_name) {
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension;
    for (char c : file_name.substr(dot + 1)) extension += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    for (auto e : code_extensions) {
        if (extension == e) return true;
    }
    return false;
}

}  // namespace qv::downloads
