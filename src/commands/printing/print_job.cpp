// imprimir_termica: one raw job through lp, the bytes on its standard input (a test
// receipt of the program's own takes the same way).
#include "commands/printing/printing.hpp"

#include "core/base64.hpp"
#include "core/printing_rules.hpp"
#include "core/text.hpp"
#include "shell/file_descriptor.hpp"
#include "shell/process.hpp"

namespace qv::printing {

Result<Sent> imprimir_termica(const std::string& printer, const std::string& base64_data,
                              const std::optional<std::string>& title) {
    if (!nome_impressora_valido(printer)) return Error{"nome de impressora invalido"};

    // The size is known from the text's length before memory is taken for the bytes;
    // a text too large is only checked, so that broken data is still called broken.
    const std::string_view text = text::trim(base64_data);
    const std::optional<std::size_t> size = base64::size_by_length(text);
    if (!size) return Error{"os dados da impressao vieram estragados"};
    if (*size > max_job_bytes) {
        if (!base64::decoded_size(text)) return Error{"os dados da impressao vieram estragados"};
        return Error{"impressao grande demais (mais de 2 MB)"};
    }
    // The decoded bytes are the only copy of the receipt; every later step reads them.
    const std::optional<std::string> data = base64::decode_strict(text);
    if (!data) return Error{"os dados da impressao vieram estragados"};
    return print_raw(printer, *data, title);
}

Result<Sent> print_raw(const std::string& printer, const std::string& bytes, const std::optional<std::string>& title) {
    if (!nome_impressora_valido(printer)) return Error{"nome de impressora invalido"};
    if (bytes.empty()) return Error{"nada para imprimir"};

    // "raw" keeps every filter of the printing system away from the bytes.
    const std::string queue(text::trim(printer));
    auto started = shell::spawn({"lp", "-d", queue, "-o", "raw", "-t", job_title(title)},
                                {shell::Stream::pipe, shell::Stream::pipe, shell::Stream::pipe});
    if (!started) return Error{"lp: " + started.error()};
    shell::Child lp = std::move(started).value();
    if (!lp.in) return Error{"lp sem entrada"};

    if (auto written = shell::write_all(lp.in.get(), bytes.data(), bytes.size()); !written) {
        // lp has gone (or is going) away; it is reaped in the background, not waited for.
        lp.in.reset();
        lp.out.reset();
        lp.err.reset();
        return Error{"lp: " + written.error()};
    }
    lp.in.reset();  // end of data

    // lp's answer names the job (which is then followed); its errors say why it refused.
    auto said = shell::read_both(lp.out.get(), lp.err.get());
    if (!said) return Error{"lp: " + said.error()};
    auto status = lp.wait();
    if (!status) return Error{"lp: " + status.error()};
    if (!status.value().success()) {
        return Error{"a impressora recusou: " + std::string(text::trim(text::utf8_lossy(said.value().second)))};
    }
    return Sent{static_cast<std::uint64_t>(bytes.size()), lp_job_id(said.value().first, queue)};
}

}  // namespace qv::printing
