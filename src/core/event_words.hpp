#pragma once
// What the program's log says of each event, in plain Portuguese. Only facts the
// program itself holds go in: an address as its scheme, host and path (never its query,
// fragment or login), a command by its name, a receipt by its queue and job number —
// never what a page sent, typed or printed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/load_failure.hpp"
#include "core/print_watch.hpp"
#include "core/trust_rule.hpp"

namespace qv::event_words {

// The kinds of event, one unaccented word each.
inline constexpr char start_kind[] = "inicio";
inline constexpr char end_kind[] = "fim";
inline constexpr char load_kind[] = "carga";
inline constexpr char process_kind[] = "processo";
inline constexpr char trust_kind[] = "confianca";
inline constexpr char command_kind[] = "comando";
inline constexpr char receipt_kind[] = "cupom";
inline constexpr char download_kind[] = "download";
inline constexpr char installer_kind[] = "instalador";

// "https://host:8443/caminho" without the login, query or fragment; "data:" (the
// scheme alone) for an address without a host, whose whole text may be page data;
// "(endereço inválido)" for a text that is no address.
std::string address(std::string_view text);

// An address's origin, "https://host:8443"; the scheme alone ("data:", "blob:") where
// there is no host.
std::string origin(std::string_view text);

// "Quorvane Administrador 0.1.7 iniciado"
std::string started(std::string_view product, std::string_view version);
// "Quorvane Administrador 0.1.7 encerrado (código 0)"
std::string ended(std::string_view product, std::string_view version, int status);

// "não carregou https://host/caminho: nome não encontrado (<the engine's words>)"
std::string load_failed(load_failure::Reason reason, std::string_view wanted, std::string_view detail);

enum class ProcessEnd { crashed, memory };
// "o processo da página parou (falha); recarregando" or, the second time in a short
// while, "…; a página de falha fica no lugar".
std::string process_ended(ProcessEnd why, bool again);

// "navegação recusada para https://outro.example (quem pediu: um quadro de outro site)";
// the kind, where it would load, the origin and who asked.
std::string refused(const trust::Request& request);

// "imprimir_termica: ok" or "imprimir_termica: erro: <error>".
std::string command_answered(std::string_view command, const std::optional<std::string>& error);
// "chamada recusada: abrir_fila não é permitido nesta página"; a name the program does
// not know is not repeated ("um comando desconhecido").
std::string call_refused(std::optional<std::string_view> known_command, std::string_view why);

// "enviado à fila Caixa (trabalho 12, 345 bytes)"; without a number from lp, "sem
// número de trabalho".
std::string receipt_sent(std::string_view queue, std::optional<int> job, std::uint64_t bytes);
// "não enviado à fila Caixa: <error>"
std::string receipt_not_sent(std::string_view queue, std::string_view error);
// "trabalho 12 na fila Caixa: impresso"; with a cause, its words after a dash;
// `settled`: the program follows it no longer ("…; acompanhamento encerrado").
std::string receipt_fate(std::string_view queue, std::optional<int> job, std::optional<print_watch::Fate> fate,
                         std::optional<print_watch::Cause> cause, bool settled);

// "salvo em ~/Downloads/relatorio.csv" (the path as given; the log hides the home
// folder) or "não salvo: <error>".
std::string download_saved(std::string_view path);
std::string download_failed(std::string_view error);

// "baixando https://host/baixar/x.deb"
std::string installer_started(std::string_view url);
// "baixado de https://host/baixar/x.deb: 123456 bytes, assinatura conferida" (or "sem
// assinatura a conferir" for a build without the release key).
std::string installer_saved(std::string_view url, std::uint64_t bytes, bool signature_checked);
// "não baixado de https://host/baixar/x.deb: <error>"
std::string installer_failed(std::string_view url, std::string_view error);

}  // namespace qv::event_words
