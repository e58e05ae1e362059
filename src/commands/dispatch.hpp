#pragma once
// The program's five native commands, as pages call them through the bridge.

#include "shell/shell.hpp"

namespace qv::commands {

// Answers impressoras, imprimir_termica, abrir_fila, versao_do_app and
// baixar_atualizacao (names compared byte for byte); false for any other name.
bool dispatch(shell::App& app, shell::Call& call);

}  // namespace qv::commands
