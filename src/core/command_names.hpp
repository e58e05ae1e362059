#pragma once
// The program's native commands and the names pages call them by. The names are the
// panel's contract; the dispatch, the permission table and the tools all take them
// from this one table.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace qv {

// Each enumerator is spelled as the command's page name.
enum class Command { impressoras, imprimir_termica, abrir_fila, versao_do_app, baixar_atualizacao };

// Every command with its page name, in the order the permission table grants them.
inline constexpr std::array<std::pair<Command, std::string_view>, 5> command_table{{
    {Command::impressoras, "impressoras"},
    {Command::imprimir_termica, "imprimir_termica"},
    {Command::abrir_fila, "abrir_fila"},
    {Command::versao_do_app, "versao_do_app"},
    {Command::baixar_atualizacao, "baixar_atualizacao"},
}};

constexpr std::string_view page_name(Command command) {
    for (const auto& [entry, name] : command_table) {
        if (entry == command) return name;
    }
    return {};
}

// The command a page names, compared byte for byte: case and blanks count.
constexpr std::optional<Command> command_named(std::string_view name) {
    for (const auto& [command, entry] : command_table) {
        if (entry == name) return command;
    }
    return std::nullopt;
}

}  // namespace qv
