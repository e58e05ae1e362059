// impressoras: the queues lpstat knows, the receipt printer among them, and the default.
#include "commands/printing/printing.hpp"

#include "core/printing_rules.hpp"
#include "shell/process.hpp"

namespace qv::printing {

Result<PrinterList> impressoras() {
    // The exit status is not looked at: a listing that fails prints nothing, which is
    // an empty list.
    auto listing = shell::run_and_capture({"lpstat", "-e"});
    if (!listing) return Error{"lpstat: " + listing.error()};

    PrinterList list;
    list.lista = queue_names(listing.value().out);
    list.termica = receipt_printer(list.lista);

    // Without a usable default query there is simply no default.
    if (auto query = shell::run_and_capture({"lpstat", "-d"})) list.padrao = default_queue(query.value().out);
    return list;
}

}  // namespace qv::printing
