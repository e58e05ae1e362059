/*
 * Checks that the command table and the two lookups, by command and by name, agree in both
 * directions and that names match byte for byte.
 */
#include "core/command_names.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using qv::Command;
using qv::command_named;
using qv::page_name;

// The names are the panel's contract: a rename here breaks every page that calls one.
TEST(CommandNames, AreThePanelsNamesInTableOrder) {
    std::vector<std::string_view> names;
    for (const auto& [command, name] : qv::command_table) names.push_back(page_name(command));
    EXPECT_EQ(names, (std::vector<std::string_view>{"impressoras", "imprimir_termica", "abrir_fila", "versao_do_app",
                                                    "baixar_atualizacao"}));
}

TEST(CommandNames, EveryNameLeadsBackToItsCommand) {
    for (const auto& [command, name] : qv::command_table) {
        SCOPED_TRACE(name);
        // Fatal, since the next line dereferences the result.
        ASSERT_TRUE(command_named(name));
        EXPECT_EQ(*command_named(name), command);
    }
}

TEST(CommandNames, OnlyTheExactBytesNameACommand) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length of each literal: "impressoras\0"sv is 12 bytes, ending in
    // NUL, where a plain C string would stop at 11 and match the real name.
    for (const std::string_view near_miss :
         {"Impressoras"sv, "IMPRESSORAS"sv, "impressoras "sv, " impressoras"sv, "impressora"sv, "versao-do-app"sv,
          "abrir_fila\n"sv, ""sv, "abridor:abrir_url"sv, "deep-link:links_iniciais"sv, "impressoras\0"sv}) {
        EXPECT_FALSE(command_named(near_miss)) << '"' << near_miss << '"';
    }
}

}  // namespace
