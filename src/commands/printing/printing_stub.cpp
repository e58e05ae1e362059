// Stand-in until receipt printing lands.
#include "commands/printing/printing.hpp"

namespace qv::printing {

Result<PrinterList> impressoras() { return Error{"impressao ainda nao disponivel"}; }
Result<std::uint64_t> imprimir_termica(const std::string&, const std::string&, const std::optional<std::string>&) {
    return Error{"impressao ainda nao disponivel"};
}
Status abrir_fila(const std::string&) { return Error{"impressao ainda nao disponivel"}; }

}  // namespace qv::printing
