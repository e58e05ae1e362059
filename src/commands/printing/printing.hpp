#pragma once
// Receipt printing through the local printing system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace qv::printing {

struct PrinterList {
    std::vector<std::string> lista;
    std::optional<std::string> padrao;
    std::optional<std::string> termica;
};

// Asks lpstat for the queues and the default one; runs on the calling thread.
Result<PrinterList> impressoras();

// The print job: checks, decodes and sends the bytes to lp as one raw job. Blocking:
// runs on a worker thread. Gives the number of bytes sent.
Result<std::uint64_t> imprimir_termica(const std::string& impressora, const std::string& dados,
                                       const std::optional<std::string>& titulo);

// Starts the printer's queue application, or its page on the printing system's web
// interface. Does not wait for it.
Status abrir_fila(const std::string& impressora);

}  // namespace qv::printing
