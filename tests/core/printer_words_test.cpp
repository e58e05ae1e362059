/*
 * Checks the Portuguese wording of the printing diagnostics, from single words up to whole
 * results. queue_state, reason_words and advice supply the pieces; queue_check,
 * printing_system_check and receipts_check give a Check with a state, a summary or a cause, an
 * advice and detail lines, and check_line writes it as one line. The causes and their sentences
 * are the same as those of the print notices, so rewording one there breaks tests here as well.
 * The last test fixes the exact bytes of the test receipt.
 */
#include "core/printer_words.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::diagnostics;
using qv::print_watch::Cause;
using qv::print_watch::Fate;
using qv::print_watch::PrinterState;
using qv::print_watch::Queue;
using qv::print_watch::Verdict;

// The state and the refusal of jobs are joined with "e", except for an idle queue: one that
// refuses jobs must not be called "pronta", so only the refusal is said.
TEST(PrinterWords, AQueuesStateAsTheUserReadsIt) {
    const std::tuple<PrinterState, bool, const char*> cases[] = {
        {PrinterState::idle, true, "pronta"},
        {PrinterState::processing, true, "imprimindo"},
        {PrinterState::stopped, true, "pausada"},
        {PrinterState::idle, false, "recusando trabalhos"},
        {PrinterState::processing, false, "imprimindo e recusando trabalhos"},
        {PrinterState::stopped, false, "pausada e recusando trabalhos"},
    };
    for (const auto& [state, accepting, expected] : cases) {
        EXPECT_EQ(queue_state(Queue{state, accepting, {"none"}}), expected);
    }
}

// The ending -error, -warning or -report does not change the words: "media-empty" and
// "media-empty-error" read the same. An unknown keyword comes back whole, ending included, with no
// advice. A bare "-error" would leave nothing once its ending is cut, so it too is kept as it is.
TEST(PrinterWords, EachReasonInPlainWordsWithWhatToDo) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"media-empty-error", "sem papel", "Ponha papel na impressora."},
        {"media-empty", "sem papel", "Ponha papel na impressora."},
        {"media-needed-warning", "sem papel", "Ponha papel na impressora."},
        {"cover-open-error", "tampa aberta", "Feche a tampa da impressora."},
        {"door-open-report", "tampa aberta", "Feche a tampa da impressora."},
        {"media-jam-error", "papel enroscado", "Abra a impressora, tire o papel enroscado e feche a tampa."},
        {"offline-report", "desligada ou desconectada",
         "Ligue a impressora e confira o cabo dela (ou a rede, se ela for de rede)."},
        {"connecting-to-device", "tentando conectar",
         "Confira se a impressora está ligada e conectada ao computador ou à rede."},
        {"paused", "pausada", "Retome a impressora nas configurações de impressoras do computador."},
        {"toner-low-warning", "pouca tinta/toner", "Troque a tinta ou o toner em breve."},
        {"marker-supply-low-report", "pouca tinta/toner", "Troque a tinta ou o toner em breve."},
        {"media-low-warning", "pouco papel", "Deixe papel à mão para trocar."},
        // Unknown to the program: as the printing system says it, for support to read.
        {"fuser-over-temp-error", "fuser-over-temp-error", ""},
        {"com.exemplo-vendor-thing", "com.exemplo-vendor-thing", ""},
        {"-error", "-error", ""},
    };
    for (const auto& [keyword, words, what_to_do] : cases) {
        SCOPED_TRACE(keyword);
        const auto said = reason_words(keyword);
        // Has to stop the test here, because said is dereferenced next.
        ASSERT_TRUE(said);
        EXPECT_EQ(said->words, words);
        EXPECT_EQ(said->advice, what_to_do);
    }
    // "none-report" says as little as "none", so the ending has to be cut before the comparison.
    // An empty result means there is nothing to tell, unlike an unknown keyword.
    for (const char* nothing : {"none", "none-report", ""}) EXPECT_FALSE(reason_words(nothing)) << nothing;
}

// Each cause must have an advice, since a problem is shown together with what to do about it. As
// in the test of the notices, a new cause has to be added to this list by hand.
TEST(PrinterWords, EveryAdviceIsASentenceWithItsAccents) {
    for (Cause cause : {Cause::paused, Cause::stopped, Cause::not_accepting, Cause::no_paper, Cause::cover_open,
                        Cause::paper_jam, Cause::offline, Cause::not_responding, Cause::held, Cause::job_stopped,
                        Cause::cancelled, Cause::aborted, Cause::still_waiting}) {
        const std::string text(advice(cause));
        SCOPED_TRACE(text);
        // front and back are undefined on an empty string, so the test must not go on with one.
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(text.back() == '.');
        // Looks at a single byte, so an advice must begin with an unaccented capital: the first
        // UTF-8 byte of an accented letter lies outside A to Z.
        EXPECT_TRUE(text.front() >= 'A' && text.front() <= 'Z');
        for (const char* bare : {" nao ", " esta ", "configuracoes", " voce "})
            EXPECT_EQ(text.find(bare), std::string::npos);
    }
}

// What would hold a receipt up makes a problem; low toner leaves the state ok but still brings its
// advice. When ok, the state and the number of jobs form the summary. When there is a problem, the
// cause takes the main place and the same text moves to the first detail, after "Estado: ".
TEST(PrinterWords, AQueueIsAProblemWhenAReceiptSentThereWouldBeHeldUp) {
    const struct Case {
        const char* what;
        Queue queue;
        std::size_t jobs;
        State state;
        const char* result;  // the summary when ok, the cause otherwise
        const char* advice;
        // Compared whole, so order and number count. The reasons stand in the queue's order,
        // joined by commas, with the same words said once: "media-empty-error" and "media-needed"
        // give a single "sem papel". A queue with only "none" has no line of reasons.
        std::vector<std::string> details;
    } cases[] = {
        {"ready", {PrinterState::idle, true, {"none"}}, 0, State::ok, "pronta · nenhum trabalho esperando", "", {}},
        {"printing with little toner",
         {PrinterState::processing, true, {"toner-low-warning"}},
         1,
         State::ok,
         "imprimindo · 1 trabalho esperando",
         "Troque a tinta ou o toner em breve.",
         {"A impressora informa: pouca tinta/toner"}},
        {"paused for want of paper",
         {PrinterState::stopped, true, {"paused", "media-empty-error"}},
         2,
         State::problem,
         "A impressora Caixa está sem papel.",
         "Ponha papel na impressora.",
         {"Estado: pausada · 2 trabalhos esperando", "A impressora informa: pausada, sem papel"}},
        {"paused by someone",
         {PrinterState::stopped, true, {"paused"}},
         0,
         State::problem,
         "A impressora Caixa está pausada — o cupom ficou na fila.",
         "Retome a impressora nas configurações de impressoras do computador.",
         {"Estado: pausada · nenhum trabalho esperando", "A impressora informa: pausada"}},
        {"refusing jobs",
         {PrinterState::idle, false, {"none"}},
         0,
         State::problem,
         "A impressora Caixa não está aceitando cupons.",
         "Nas configurações de impressoras do computador, faça a impressora voltar a aceitar trabalhos.",
         {"Estado: recusando trabalhos · nenhum trabalho esperando"}},
        {"unplugged, and a reason the program has no words for",
         {PrinterState::processing, true, {"offline-report", "fuser-over-temp-warning"}},
         3,
         State::problem,
         "A impressora Caixa está desligada ou desconectada.",
         "Ligue a impressora e confira o cabo dela (ou a rede, se ela for de rede).",
         {"Estado: imprimindo · 3 trabalhos esperando",
          "A impressora informa: desligada ou desconectada, fuser-over-temp-warning"}},
        {"one trouble said twice",
         {PrinterState::idle, true, {"media-empty-error", "media-needed"}},
         0,
         State::problem,
         "A impressora Caixa está sem papel.",
         "Ponha papel na impressora.",
         {"Estado: pronta · nenhum trabalho esperando", "A impressora informa: sem papel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No waiting time is passed, so these rows turn on what the queue itself reports. The next
        // test covers the time.
        const Check check = queue_check("Caixa", c.queue, c.jobs);
        EXPECT_EQ(check.section, Section::impressao);
        EXPECT_TRUE(check_line(check, std::chrono::seconds{0}).starts_with("Impressão · fila Caixa: "));
        EXPECT_EQ(check.state, c.state);
        // An ok check carries its text in summary and a problem in cause, so one column of the
        // table serves both.
        EXPECT_EQ(c.state == State::ok ? check.summary : check.cause, c.result);
        EXPECT_EQ(check.advice, c.advice);
        EXPECT_EQ(check.details, c.details);
    }
}

// The age of the oldest job can turn a queue into a problem by itself. A connecting queue with one
// job is ok at 5 seconds and "não responde" at 16; a quiet one with a job of 25 seconds is blamed
// on the receipt that has not come out.
TEST(PrinterWords, AQueueWhoseOldestJobWouldBeToldOfACauseIsAProblem) {
    using std::chrono::seconds;
    const Queue connecting{PrinterState::idle, true, {"connecting-to-device"}};
    // Reports no reason, so only its processing state sets it apart from quiet. That is enough for
    // it to be said not to answer at 16 seconds.
    const Queue sending{PrinterState::processing, true, {"none"}};
    const Queue quiet{PrinterState::idle, true, {"none"}};
    const struct Case {
        const char* what;
        Queue queue;
        std::size_t jobs;
        // Counts only while a job is waiting: with no jobs, 60 seconds on a connecting queue are
        // still ok.
        seconds waited;
        State state;
        const char* result;
    } cases[] = {
        {"reached for a moment", connecting, 1, seconds{5}, State::ok, "pronta · 1 trabalho esperando"},
        {"not answering all this time", connecting, 2, seconds{16}, State::problem, "A impressora Caixa não responde."},
        {"sending for a moment", sending, 1, seconds{3}, State::ok, "imprimindo · 1 trabalho esperando"},
        {"sending all this time", sending, 1, seconds{16}, State::problem, "A impressora Caixa não responde."},
        {"a job stuck with nothing said", quiet, 1, seconds{25}, State::problem,
         "O cupom ainda não saiu na impressora Caixa."},
        // An age without a job waiting is no job's.
        {"nothing waiting", connecting, 0, seconds{60}, State::ok, "pronta · nenhum trabalho esperando"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Check check = queue_check("Caixa", c.queue, c.jobs, c.waited);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(c.state == State::ok ? check.summary : check.cause, c.result);
    }
}

// Silence and an empty list are different problems. Both calls pass a count of 0, so the first
// argument has to be looked at first, or a silent system would be reported as having no printer
// installed.
TEST(PrinterWords, ThePrintingSystemAnswersWithItsQueues) {
    const Check silent = printing_system_check(false, 0);
    EXPECT_EQ(silent.state, State::problem);
    EXPECT_EQ(silent.cause, "o sistema de impressão (CUPS) não responde");
    EXPECT_FALSE(silent.advice.empty());
    const Check empty = printing_system_check(true, 0);
    EXPECT_EQ(empty.state, State::problem);
    EXPECT_EQ(empty.cause, "nenhuma impressora instalada");
    // Together with the line for 3 queues this fixes the singular: "1 impressora" but "3
    // impressoras".
    EXPECT_EQ(check_line(printing_system_check(true, 1), std::chrono::seconds{0}),
              "Impressão · sistema de impressão: ok — responde · 1 impressora");
    EXPECT_EQ(printing_system_check(true, 3).summary, "responde · 3 impressoras");
}

// Only the minute of the time varies, so a detail line shows which receipt it is about: minute 5
// reads "14:05:07". The verdict is made settled for every fate, na_fila included.
Receipt receipt(int minute, std::optional<Fate> fate, std::optional<Cause> cause = std::nullopt) {
    return Receipt{{2026, 3, 5, 14, minute, 7}, "Caixa", Verdict{fate, cause, true}};
}

TEST(PrinterWords, TheLastReceiptsWithTheirFate) {
    const Check none = receipts_check({});
    EXPECT_EQ(none.state, State::ok);
    EXPECT_EQ(none.summary, "nenhum cupom enviado");
    EXPECT_TRUE(none.details.empty());

    // Waiting without a cause is no problem, it is only counted in the summary. A receipt without
    // a fate is listed as "sem notícia" and does not spoil the state either.
    const Check fine =
        receipts_check({receipt(1, Fate::impresso), receipt(2, Fate::na_fila), receipt(3, std::nullopt)});
    EXPECT_EQ(fine.state, State::ok);
    EXPECT_EQ(fine.summary, "3 cupons · 1 na fila");
    EXPECT_EQ(fine.details, (std::vector<std::string>{"14:01:07 · Caixa · impresso", "14:02:07 · Caixa · na fila",
                                                      "14:03:07 · Caixa · sem notícia"}));

    std::vector<Receipt> many;
    // The minute equals the index. Of the 25 receipts, 0 to 24, the last 20 are shown, which are 5
    // to 24; the first detail is therefore minute 5, and details[5] is minute 10.
    for (int k = 0; k < 25; ++k) many.push_back(receipt(k, Fate::impresso));
    many[3] = receipt(3, Fate::cancelada, Cause::cancelled);  // among those left out
    many[10] = receipt(10, Fate::parada, Cause::no_paper);
    many[20] = receipt(20, Fate::na_fila, Cause::cover_open);
    many[22] = receipt(22, Fate::impresso, Cause::still_waiting);  // printed after all
    // The troubles that count are 10 and 20. Number 3 falls outside the 20 shown, and number 22
    // has a cause but was printed, so the sentence says 2 of 20 and not of 25. The advice is taken
    // from number 20, the later of the two.
    const Check check = receipts_check(many);
    // Stops the test on a wrong size, since front and details[5] would read past the end of a
    // shorter list.
    ASSERT_EQ(check.details.size(), receipts_shown);
    EXPECT_EQ(check.details.front(), "14:05:07 · Caixa · impresso");
    EXPECT_EQ(check.details[5], "14:10:07 · Caixa · parado — A impressora Caixa está sem papel.");
    EXPECT_EQ(check.state, State::problem);
    EXPECT_EQ(check.cause, "2 de 20 cupons tiveram problema");
    EXPECT_EQ(check.advice, "Feche a tampa da impressora.");  // the newest trouble's

    // With a total of 1 both the noun and the verb must be singular: "cupom teve", not "cupons
    // tiveram".
    const Check one = receipts_check({receipt(1, Fate::cancelada, Cause::aborted)});
    EXPECT_EQ(one.cause, "1 de 1 cupom teve problema");
}

// A character outside plain ASCII becomes one "?" however many bytes it has: "ã" is two in UTF-8,
// yet "Balcão" gives "Balc?o". A control character in the title is replaced in the same way, so
// the only escape codes sent are the receipt's own.
TEST(PrinterWords, TheTestReceiptInPlainAsciiEndsWithTheCut) {
    // The last number is the offset from UTC in minutes: -180 / 60 = -3, printed as "-03:00". The
    // 45 before it does not appear on the receipt.
    const LocalTime made{2026, 3, 5, 14, 3, 12, 45, -180};
    // Compared byte for byte, including the four line feeds between the queue's name and the
    // closing sequence. When editing these literals, mind that a \x escape takes in every hex
    // digit that follows it, so a text starting with a digit or a letter from a to f needs a
    // literal of its own.
    EXPECT_EQ(test_receipt("Quorvane Administrador", made, "Caixa_TM-T20"),
              std::string("\x1b@Quorvane Administrador\nCupom de teste\n2026-03-05 14:03:12 -03:00\nFila: "
                          "Caixa_TM-T20\n\n\n\n\x1dV\x41\x03"));
    // What a printer's own character table would garble, or take as a command.
    EXPECT_EQ(
        test_receipt("Impressão\x1b", made, "Balcão"),
        std::string("\x1b@Impress?o?\nCupom de teste\n2026-03-05 14:03:12 -03:00\nFila: Balc?o\n\n\n\n\x1dV\x41\x03"));
}

}  // namespace
