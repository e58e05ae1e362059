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

struct Sent {
    std::uint64_t bytes = 0;
    std::optional<int> job;  // the printing system's number for it, when lp said it
};

// The print job: checks the printer name, decodes `base64_data` and sends the bytes to
// lp as one raw job. Blocking: runs on a worker thread.
Result<Sent> imprimir_termica(const std::string& printer, const std::string& base64_data,
                              const std::optional<std::string>& title);

// The same job from bytes already decoded (a test receipt of the program's own).
Result<Sent> print_raw(const std::string& printer, const std::string& bytes, const std::optional<std::string>& title);

// Starts the printer's queue application, or its page on the printing system's web
// interface. Does not wait for it.
Status abrir_fila(const std::string& printer);

}  // namespace qv::printing
