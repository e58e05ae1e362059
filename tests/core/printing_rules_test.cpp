#include "core/printing_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qv::printing::cups_printer_page;
using qv::printing::default_queue;
using qv::printing::job_title;
using qv::printing::nome_impressora_valido;
using qv::printing::normalizar_nome;
using qv::printing::queue_application_matches;
using qv::printing::queue_application_printer;
using qv::printing::queue_names;
using qv::printing::receipt_printer;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const std::string e_acute = "\xC3\xA9";  // two bytes

TEST(printerName, LimitsAfterTrimming) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"Caixa_TM-T20", true},
        {"  Caixa  ", true},
        {"\xE3\x80\x80"
         "Caixa\xC2\xA0",
         true},                  // U+3000 and U+00A0 are trimmed
        {"Caixa Frente", true},  // inner blank stays
        {"", false},
        {" \t\r\n", false},
        {"\xE3\x80\x80", false},  // only U+3000
        {repeat("a", 256), true},
        {repeat("a", 257), false},
        {"  " + repeat("a", 256) + "  ", true},  // the limit applies after trimming
        {repeat(e_acute, 100), true},            // 100 characters, 200 bytes
        {repeat(e_acute, 128), true},            // 256 bytes
        {repeat(e_acute, 130), false},           // 130 characters, 260 bytes
        {"a" + repeat(e_acute, 128), false},     // 257 bytes
        {"-d", false},
        {"  -Caixa", false},  // hyphen first once trimmed
        {"Caixa-1", true},
        {"\xE2\x80\x90"
         "Caixa",
         true},  // U+2010 is not "-"
        {std::string("Cai\0xa", 6), false},
        {"Cai\x01xa", false},
        {"Cai\x1Fxa", false},
        {"Cai\x7Fxa", false},      // DEL
        {"Cai\xC2\x80xa", false},  // U+0080
        {"Cai\xC2\x85xa", false},  // U+0085 inside (at an end it is trimmed)
        {"\xC2\x85"
         "Caixa\xC2\x85",
         true},
        {"Cai\xC2\x9Fxa", false},  // U+009F
        {"Cai\xC2\xA0xa", true},   // U+00A0 is no control character
        {"Cai\txa", false},
        {"Cai\nxa", false},
        {"Cai\xFFxa", false},  // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(nome_impressora_valido(c.name), c.valid) << '"' << c.name << '"';
}

TEST(printJobTitle, ControlCharactersGoAndEightyCharactersStay) {
    const std::string hundred_ascii = repeat("0123456789", 10);
    const std::string hundred_wide = repeat(e_acute, 100);
    struct Case {
        std::optional<std::string> titulo;
        std::string title;
    } cases[] = {
        {std::nullopt, "Quorvane"},
        {"", "Quorvane"},
        {"\t\r\n\x01\x7F\xC2\x85", "Quorvane"},
        {"Pedido 42", "Pedido 42"},
        {"Pedido\t42\r\nMesa 3", "Pedido42Mesa 3"},  // removed, not replaced
        {"  Pedido  ", "  Pedido  "},                // no trimming
        {"-t", "-t"},
        {hundred_ascii, hundred_ascii.substr(0, 80)},
        {hundred_wide, repeat(e_acute, 80)},  // characters, not bytes
        {repeat("\xF0\x9F\xA7\xBE", 81), repeat("\xF0\x9F\xA7\xBE", 80)},
        {"\n" + repeat("x", 80) + "y", repeat("x", 80)},  // counted after the removal
        {repeat("x", 79) + "\xC3", repeat("x", 79) + "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(job_title(c.titulo), c.title) << (c.titulo ? *c.titulo : "(absent)");
}

TEST(printerListing, LinesTrimmedAndBlankOnesDropped) {
    using Names = std::vector<std::string>;
    struct Case {
        std::string out;
        Names names;
    } cases[] = {
        {"", {}},
        {"\n\n", {}},
        {"Caixa\nEscritorio\n", {"Caixa", "Escritorio"}},
        {"Caixa\r\nEscritorio\r\n", {"Caixa", "Escritorio"}},
        {" \t Caixa \t\r\n", {"Caixa"}},
        {"Caixa\n \t\r\n\xE3\x80\x80\nEscritorio", {"Caixa", "Escritorio"}},  // last line without LF
        {"Caixa\nCaixa\n", {"Caixa", "Caixa"}},
        {"Cai\xFFxa\n", {"Cai\xEF\xBF\xBDxa"}},
        {"Caixa Frente\n", {"Caixa Frente"}},
    };
    for (const auto& c : cases) EXPECT_EQ(queue_names(c.out), c.names) << c.out;
}

TEST(printerListing, ReceiptPrinterIsTheFirstMarkedName) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::optional<std::string> receipt;
    } cases[] = {
        {{}, std::nullopt},
        {{"Escritorio", "Laser"}, std::nullopt},
        {{"Escritorio", "Caixa T\xC3\x89RMICA"}, "Caixa T\xC3\x89RMICA"},
        {{"Caixa TERMICA"}, "Caixa TERMICA"},
        {{"Loja_80MM"}, "Loja_80MM"},
        {{"My Receipt Printer"}, "My Receipt Printer"},
        {{"EPSON_TM-T20"}, "EPSON_TM-T20"},
        {{"epson_tm_t88"}, "epson_tm_t88"},
        {{"POS-80C"}, "POS-80C"},
        {{"Generic POS80"}, "Generic POS80"},
        {{"ESC/POS"}, "ESC/POS"},
        {{"EscPos-2"}, "EscPos-2"},
        {{"Thermal"}, "Thermal"},
        {{"Laser", "Receipt B", "TM-T20 A"}, "Receipt B"},  // list order, not marker order
        {{"TM T20", "POS 80", "80 mm"}, std::nullopt},      // markers are exact substrings
    };
    for (const auto& c : cases) EXPECT_EQ(receipt_printer(c.names), c.receipt) << testing::PrintToString(c.names);
}

TEST(printerDefault, TextBetweenFirstAndNextColon) {
    struct Case {
        std::string out;
        std::optional<std::string> name;
    } cases[] = {
        {"", std::nullopt},
        {"no system default destination\n", std::nullopt},
        {"system default destination: Caixa\n", "Caixa"},
        {"system default destination: Caixa\r\n", "Caixa"},
        {"system default destination:\xE3\x80\x80"
         "Caixa Frente \n",
         "Caixa Frente"},
        {"system default destination:  \n", std::nullopt},
        {"a: Caixa: resto\n", "Caixa"},
        {"a::b", std::nullopt},
        {"destino: Cai\xFFxa\n", "Cai\xEF\xBF\xBDxa"},
        {"linha 1\nsystem default destination: Caixa\noutra: coisa\n", "Caixa\noutra"},  // colon to colon, across lines
    };
    for (const auto& c : cases) EXPECT_EQ(default_queue(c.out), c.name) << c.out;
}

TEST(printerQueueApplication, NamesCompareWithoutCaseBlanksUnderscoresAndHyphens) {
    EXPECT_EQ(normalizar_nome("EPSON_TM_T20"), "epsontmt20");
    EXPECT_EQ(normalizar_nome("EPSON TM-T20"), "epsontmt20");
    EXPECT_EQ(normalizar_nome("Caixa T\xC3\x89RMICA"), "caixat\xC3\xA9rmica");
    EXPECT_EQ(normalizar_nome("a\tb.c\xC2\xA0"
                              "d"),
              "a\tb.c\xC2\xA0"
              "d");  // other white space and dots stay

    EXPECT_EQ(queue_application_printer("EPSON TM-T20.app"), "EPSON TM-T20");
    EXPECT_EQ(queue_application_printer("X.app.app"), "X");
    EXPECT_EQ(queue_application_printer("X.APP"), std::nullopt);
    EXPECT_EQ(queue_application_printer("X.app.APP"), std::nullopt);
    EXPECT_EQ(queue_application_printer("X.APP.app"), "X.APP");
    EXPECT_EQ(queue_application_printer("Xapp"), std::nullopt);

    struct Case {
        std::string file_name, printer;
        bool matches;
    } cases[] = {
        {"EPSON TM-T20.app", "EPSON_TM_T20", true},
        {"EPSON TM-T20.app", "epson tm t20", true},
        {"EPSON TM-T20.APP", "EPSON_TM_T20", false},
        {"EPSON TM-T20", "EPSON_TM_T20", false},
        {"X.app.app", "X", true},
        {"X.app.app", "X.app", false},
        {"Caixa T\xC3\x89RMICA.app", "caixa_t\xC3\xA9rmica", true},
        {"Cai\xFFxa.app", "Cai\xEF\xBF\xBDxa", true},  // file names that are not UTF-8 are read lossily
        {"EPSON.TM.app", "EPSON TM", false},
        {".app", "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(queue_application_matches(c.file_name, c.printer), c.matches) << c.file_name << " / " << c.printer;
    }
}

TEST(printerQueueApplication, WebPageTurnsBlanksIntoUnderscoresOnly) {
    struct Case {
        std::string printer, page;
    } cases[] = {
        {"EPSON TM-T20", "http://localhost:631/printers/EPSON_TM-T20"},
        {"Caixa", "http://localhost:631/printers/Caixa"},
        {"Caixa  Frente", "http://localhost:631/printers/Caixa__Frente"},
        {"Caixa#1 T\xC3\x89RMICA", "http://localhost:631/printers/Caixa#1_T\xC3\x89RMICA"},
        {"a/b?c%20d", "http://localhost:631/printers/a/b?c%20d"},
        {"a\xC2\xA0"
         "b",
         "http://localhost:631/printers/a\xC2\xA0"
         "b"},  // only U+0020 changes
    };
    for (const auto& c : cases) EXPECT_EQ(cups_printer_page(c.printer), c.page);
}

}  // namespace

TEST(printJobNumber, TheNumberAfterTheQueuesNameInAnyLanguage) {
    struct Case {
        const char* answer;
        const char* printer;
        std::optional<int> number;
    } cases[] = {
        {"request id is Caixa_TM-T20-12 (1 file(s))\n", "Caixa_TM-T20", 12},
        {"id de requisi\u00e7\u00e3o \u00e9 Caixa_TM-T20-12 (1 arquivo(s))\n", "Caixa_TM-T20", 12},
        {"request id is Escritorio-7 (0 file(s))", "Escritorio", 7},
        {"request id is impressora-com-hifens-123456\n", "impressora-com-hifens", 123456},
        {"request id is Caixa-4 (1 file(s))", "Caixa/rascunho", 4},
        {"request id is a\u00e7a\u00ed-31 (1 file(s))", "a\u00e7a\u00ed", 31},
        // Another queue whose name ends like ours is not ours.
        {"request id is MinhaCaixa-5 (1 file(s))", "Caixa", std::nullopt},
        {"", "Caixa", std::nullopt},
        {"lp: Error - The printer or class does not exist.", "Caixa", std::nullopt},
        {"request id is Caixa (1 file(s))", "Caixa", std::nullopt},
        {"request id is Caixa- (1 file(s))", "Caixa", std::nullopt},
        {"request id is Caixa-0 (1 file(s))", "Caixa", std::nullopt},
        {"request id is Caixa-12a (1 file(s))", "Caixa", std::nullopt},
        {"request id is Caixa-99999999999 (1 file(s))", "Caixa", std::nullopt},
        {"request id is Caixa-12 (1 file(s))", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::printing::lp_job_id(c.answer, c.printer), c.number) << c.answer;
}
