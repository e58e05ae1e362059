// The printing commands against stand-in lp, lpstat and xdg-open programs, which the
// tests put alone on PATH so that they can fail on demand and record what they got.
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include "commands/printing/printing.hpp"
#include "core/base64.hpp"
#include "printing_fixtures.hpp"

namespace {

using namespace qv::printing::testing;
using qv::base64::encode;
using qv::printing::abrir_fila;
using qv::printing::impressoras;
using qv::printing::imprimir_termica;

// This is the largest size accepted, 2,097,152 bytes. One test sends exactly this much and must
// succeed, another sends one byte more and must be refused.
constexpr std::size_t two_mib = 2 * 1024 * 1024;

// Gives each test its own folder of fake programs and a folder for what they record. The order of
// the members matters: bin and rec are computed from scratch, so scratch has to be declared before
// them, and since destruction runs backwards the folder outlives everything that refers to it.
class printWithStandIns : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path bin = scratch.path() / "bin";
    fs::path rec = scratch.path() / "rec";  // what the stand-ins record
    IgnoreBrokenPipe sigpipe;
    MainLoopThread main_loop;
    // Optional because it is filled in by SetUp, once the folder it points to exists, and then
    // lasts as long as the fixture.
    std::optional<EnvOverride> path;

    // With bin as the whole PATH, the scripts can use shell built-ins such as printf, echo and
    // kill by name, but have to call everything else by absolute path, as in /bin/cat.
    void SetUp() override {
        fs::create_directories(bin);
        fs::create_directories(rec);
        // Only the stand-ins are found; a tool not written here is missing.
        path.emplace("PATH", bin.string());
    }

    // Puts a line in front of the body that sets d to the record folder, so a script can write to
    // "$d/name". The path goes between single quotes and must not contain one itself. Tests call
    // this again with the same name to change how a program behaves.
    void stand_in(const std::string& name, const std::string& body) {
        write_script(bin / name, "d='" + rec.string() + "'\n" + body);
    }

    // Records arguments, standard input, where standard output goes and whether the
    // broken-pipe signal is ignored, then says more on standard error than a pipe holds
    // (a reader that waits for the answer first would never get it) and gives the
    // request id as lp does, and succeeds.
    void recording_lp() {
        // The second argument is the queue name, so a job for Caixa is answered with "request id
        // is Caixa-42 (1 file(s))". Arguments are recorded with a NUL after each one, which keeps
        // spaces and line breaks inside an argument intact. The /proc entries are read through $$,
        // the shell's own process, because readlink and grep have their output redirected to the
        // record files and would describe themselves.
        stand_in("lp", R"SH(printf '%s\0' "$@" > "$d/lp.args"
/bin/readlink /proc/$$/fd/1 > "$d/lp.stdout"
/bin/grep '^SigIgn' /proc/$$/status > "$d/lp.sigign"
/bin/cat > "$d/lp.stdin"
/usr/bin/head -c 200000 /dev/zero | /usr/bin/tr '\0' a >&2
echo "request id is $2-42 (1 file(s))"
)SH");
    }

    // The recording script writes lp.args before anything else, so a missing file means that lp
    // never started. This holds only for tests that installed recording_lp.
    [[nodiscard]] bool lp_ran() const { return fs::exists(rec / "lp.args"); }
};

// --- imprimir_termica ---

TEST_F(printWithStandIns, LpGetsSixArgumentsAndTheBytesUnchanged) {
    recording_lp();
    const std::string data = all_byte_values(40);
    // The name is wrapped in a space, an ideographic space (E3 80 80) and a tab, all of which are
    // trimmed, while its inner spaces stay. The literal is split after \x80 because the C and a of
    // Caixa are hexadecimal digits and would be read as part of the escape. In the title, the tab
    // and line break are dropped without a replacement, so "-Pedido\t42\n" arrives as "-Pedido42".
    auto sent = imprimir_termica(
        " \xE3\x80\x80"
        "Caixa TM-T20 #1\t",
        encode(data), std::string("-Pedido\t42\n"));
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(sent.value().bytes, data.size());
    // The answer here is "request id is Caixa TM-T20 #1-42 (1 file(s))". The queue name has a
    // hyphen of its own, so the job number is what follows the last hyphen, not the first.
    EXPECT_EQ(sent.value().job, 42);
    EXPECT_EQ(split_nul(read_file(rec / "lp.args")),
              (std::vector<std::string>{"-d", "Caixa TM-T20 #1", "-o", "raw", "-t", "-Pedido42"}));
    EXPECT_EQ(read_file(rec / "lp.stdin"), data);
    // Searching with rfind from position 0 tests for a prefix. The link of a pipe reads like
    // "pipe:[12345]", which shows that lp's output goes back to the program, where the job number
    // is taken from it.
    EXPECT_EQ(read_file(rec / "lp.stdout").rfind("pipe:", 0), 0u);
    // SIGPIPE is bit 12 of the mask: ignored in the program, default again in lp.
    const std::string sigign = read_file(rec / "lp.sigign");
    ASSERT_EQ(sigign.rfind("SigIgn:\t", 0), 0u) << sigign;
    // The first 8 characters, "SigIgn:" and a tab, are skipped and the rest is read as
    // hexadecimal. Signal n has bit n - 1, so SIGPIPE, 13, is tested with 0x1000.
    EXPECT_EQ(std::stoull(sigign.substr(8), nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << sigign;
}

TEST_F(printWithStandIns, TitleDefaultsToQuorvane) {
    recording_lp();
    // No title, an empty one, and one made only of control characters, which is empty once they
    // are removed, all have to end in the same default.
    const std::optional<std::string> titles[] = {std::nullopt, std::string(), std::string("\t\r\n\x7F")};
    for (const auto& titulo : titles) {
        // Line breaks around the base64 text are ignored; AAEC decodes to the three bytes 00 01
        // 02.
        auto sent = imprimir_termica("Caixa", "\nAAEC\n", titulo);
        ASSERT_TRUE(sent) << sent.error();
        EXPECT_EQ(sent.value().bytes, 3u);
        EXPECT_EQ(split_nul(read_file(rec / "lp.args")).back(), "Quorvane");
        // The length is given because the literal starts with a NUL; without it the expected
        // string would be empty.
        EXPECT_EQ(read_file(rec / "lp.stdin"), std::string("\x00\x01\x02", 3));
    }
}

TEST_F(printWithStandIns, ChecksFailInOrderBeforeLpStarts) {
    recording_lp();
    const std::string too_big = encode(std::string(two_mib + 1, 'x'));
    // The asterisk is not in the base64 alphabet. Placed halfway through text that is also over
    // the limit, it shows that the decoding error is reported in preference to the size error.
    std::string too_big_and_broken = too_big;
    too_big_and_broken[too_big.size() / 2] = '*';
    // The rows follow the order of the checks: the name, then the encoding, then whether there is
    // anything to print, then the size. A line break inside the text is refused although one
    // around it is allowed, and padding may be neither missing nor misplaced. In "QUJ=" the J
    // stands for 9, or 001001, whose last two bits belong to no byte and must be zero, but are 01.
    struct Case {
        std::string name, data, error;
    } cases[] = {
        {"", "QUJD", "nome de impressora invalido"},
        {" \t", "QUJD", "nome de impressora invalido"},
        {"-Caixa", "***", "nome de impressora invalido"},  // the name is checked first
        {"Cai\nxa", "QUJD", "nome de impressora invalido"},
        {std::string(257, 'a'), "QUJD", "nome de impressora invalido"},
        {"Caixa", "QUJD\nREVG", "os dados da impressao vieram estragados"},
        {"Caixa", "QUJDRA", "os dados da impressao vieram estragados"},
        {"Caixa", "QU=D", "os dados da impressao vieram estragados"},
        {"Caixa", "QUJ=", "os dados da impressao vieram estragados"},  // data-free bits not zero
        {"Caixa", "", "nada para imprimir"},
        {"Caixa", " \r\n ", "nada para imprimir"},
        {"Caixa", too_big, "impressao grande demais (mais de 2 MB)"},
        {"Caixa", too_big_and_broken, "os dados da impressao vieram estragados"},  // broken before too large
    };
    for (const auto& c : cases) {
        auto sent = imprimir_termica(c.name, c.data, std::nullopt);
        // The text is cut to 20 characters because the oversized rows hold almost 2.8 million of
        // them.
        ASSERT_FALSE(sent) << c.name << " / " << c.data.substr(0, 20);
        EXPECT_EQ(sent.error(), c.error) << c.name << " / " << c.data.substr(0, 20);
    }
    // One check after the loop covers all the rows, because nothing removes lp.args in between.
    EXPECT_FALSE(lp_ran());
}

TEST_F(printWithStandIns, ExactlyTwoMebibytesIsAccepted) {
    recording_lp();
    const std::string data = patterned_bytes(two_mib, 7);
    auto sent = imprimir_termica("Caixa", encode(data), std::nullopt);
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(sent.value().bytes, two_mib);
    // Compared inside EXPECT_TRUE so that a failure does not print both two-mebibyte strings.
    EXPECT_TRUE(read_file(rec / "lp.stdin") == data);
}

TEST_F(printWithStandIns, MissingLpIsTheSystemsError) {
    auto sent = imprimir_termica("Caixa", "QUJD", std::nullopt);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "lp: No such file or directory (os error 2)");
}

TEST_F(printWithStandIns, RefusalCarriesLpsComplaintTrimmed) {
    // Each script reads its whole input first, so that the outcome depends on how lp ends and not
    // on a broken pipe. The complaint loses its outer white space and an invalid byte becomes the
    // replacement character EF BF BD. Death by a signal counts as a refusal too, and a silent lp
    // leaves just the prefix with its trailing space. An empty error marks the row that must
    // succeed.
    struct Case {
        std::string script, error;
    } cases[] = {
        {"/bin/cat > /dev/null\nprintf 'lp: Unable to print: queue paused\\n' >&2\nexit 1",
         "a impressora recusou: lp: Unable to print: queue paused"},
        {"/bin/cat > /dev/null\nexit 1", "a impressora recusou: "},
        {"/bin/cat > /dev/null\nprintf ' \\t fila \\xff parada\\r\\n\\n' >&2\nexit 3",
         "a impressora recusou: fila \xEF\xBF\xBD parada"},
        {"/bin/cat > /dev/null\nprintf 'morto\\n' >&2\nkill -KILL $$", "a impressora recusou: morto"},
        {"/bin/cat > /dev/null\nkill -TERM $$", "a impressora recusou: "},
        // Whatever lp says, exit code 0 is success.
        {"/bin/cat > /dev/null\nprintf 'aviso\\n' >&2\nexit 0", ""},
    };
    for (const auto& c : cases) {
        stand_in("lp", c.script + "\n");
        // 100,000 bytes are more than the usual 65,536 of a Linux pipe, so the job cannot hand
        // over everything in one go before lp starts to read.
        auto sent = imprimir_termica("Caixa", encode(std::string(100'000, 'r')), std::nullopt);
        if (c.error.empty()) {
            ASSERT_TRUE(sent) << c.script << ": " << sent.error();
            EXPECT_EQ(sent.value().bytes, 100'000u);
        } else {
            ASSERT_FALSE(sent) << c.script;
            EXPECT_EQ(sent.error(), c.error) << c.script;
        }
    }
}

// The script closes its input with exec 0<&- and then becomes sleep through a second exec, which
// keeps the process number it wrote to lp.pid. That number is how the test finds the process
// later.
TEST_F(printWithStandIns, LpLeavingEarlyIsABrokenPipeAndIsNotWaitedFor) {
    // lp gives up on its input at once but lingers, as a slow refusal would.
    stand_in("lp", R"SH(echo $$ > "$d/lp.pid"
printf 'lp: The printer or class does not exist.\n' >&2
exec 0<&-
exec /bin/sleep 60
)SH");
    // The data has to be larger than the pipe. A short job could fit in the pipe before lp closes
    // its end, and the write would then succeed.
    auto sent = imprimir_termica("Nenhuma", encode(patterned_bytes(two_mib, 1)), std::nullopt);
    ASSERT_FALSE(sent);
    // The write error is the answer even though lp has put a complaint on its standard error,
    // since reading that to its end would mean waiting for the sleep.
    EXPECT_EQ(sent.error(), "lp: Broken pipe (os error 32)");

    // The answer came while lp was still running.
    const pid_t pid = std::stoi(read_file(rec / "lp.pid"));
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The line reads like "123 (sleep) S 1 ...", so the state letter is two places after the
    // closing bracket. Z would mean that the process has ended and waits to be collected. If it
    // were gone altogether, there would be no bracket to find.
    const auto state = stat.find(") ");
    ASSERT_NE(state, std::string::npos) << "lp is gone";
    EXPECT_NE(stat[state + 2], 'Z') << stat;
    ::kill(pid, SIGKILL);

    // And the program goes on printing.
    recording_lp();
    // QUJD decodes to the three bytes of "ABC".
    auto next = imprimir_termica("Caixa", "QUJD", std::nullopt);
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next.value().bytes, 3u);
}

TEST_F(printWithStandIns, LpExitingBeforeReadingIsABrokenPipe) {
    stand_in("lp", "printf 'lp: The printer or class does not exist.\\n' >&2\nexit 1\n");
    // Here lp has really ended, with a complaint and exit code 1, yet the failed write still
    // decides the message and not the refusal.
    auto sent = imprimir_termica("Nenhuma", encode(patterned_bytes(two_mib, 2)), std::nullopt);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), "lp: Broken pipe (os error 32)");
}

TEST_F(printWithStandIns, LpIsWaitedForByTheJobAlone) {
    // lp ends at once but a helper it leaves behind holds its standard error open for a
    // while: lp's end must still be collected by the job, not by anyone else meanwhile.
    stand_in("lp", "/bin/cat > /dev/null\n/bin/sleep 0.5 &\nexit 0\n");
    // The helper inherits lp's output and error pipes, so they reach their end half a second after
    // lp itself has exited.
    auto sent = imprimir_termica("Caixa", "QUJD", std::nullopt);
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ(sent.value().bytes, 3u);

    // The same for lpstat, whose helper also keeps open the output that the list is read from.
    stand_in("lpstat", "printf 'Caixa\\n'\n/bin/sleep 0.5 &\nexit 0\n");
    auto list = impressoras();
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list.value().lista, std::vector<std::string>{"Caixa"});
}

// --- impressoras ---

class printerListStandIn : public printWithStandIns {
protected:
    // The base SetUp has to run first because it creates the folders that stand_in writes to. The
    // script appends its arguments to lpstat.calls, so that the order of the calls can be checked,
    // and takes its answers from e.out, e.code and d.out. A missing d.out gives an empty answer,
    // and arguments other than -e or -d end in code 9.
    void SetUp() override {
        printWithStandIns::SetUp();
        stand_in("lpstat", R"SH(printf '%s\n' "$*" >> "$d/lpstat.calls"
/bin/readlink /proc/$$/fd/0 >> "$d/lpstat.stdin"
case "$*" in
  -e) /bin/cat "$d/e.out"; echo 'lpstat: algo no stderr' >&2; exit "$(/bin/cat "$d/e.code")" ;;
  -d) /bin/cat "$d/d.out" 2> /dev/null; exit 0 ;;
esac
exit 9
)SH");
    }
};

TEST_F(printerListStandIn, ListingDefaultAndReceiptPrinter) {
    using Names = std::vector<std::string>;
    using Name = std::optional<std::string>;
    // Lines of the listing are trimmed and blank ones dropped, but order and duplicates are kept.
    // The default is the text between the first colon and the next one or the line's end, so "x:
    // Fantasma: resto" gives Fantasma and a line without a colon gives none. When the listing
    // offers a receipt printer, the first match is taken even if the default is another queue, as
    // with Receipt_A and POS80_B.
    struct Case {
        std::string listing;
        int code;
        std::optional<std::string> default_out;
        Names lista;
        Name padrao, termica;
    } cases[] = {
        {"", 0, "no system default destination\n", {}, std::nullopt, std::nullopt},
        {"", 1, std::nullopt, {}, std::nullopt, std::nullopt},
        {"Escritorio\r\n \t \r\n  Caixa T\xC3\x89RMICA \nEscritorio\n",
         0,
         "system default destination: Escritorio\n",
         {"Escritorio", "Caixa T\xC3\x89RMICA", "Escritorio"},
         "Escritorio",
         "Caixa T\xC3\x89RMICA"},
        {"Laser\nCaixa_80MM", 1, "", {"Laser", "Caixa_80MM"}, std::nullopt, "Caixa_80MM"},  // status not looked at
        {"Receipt_A\nPOS80_B\n",
         0,
         "system default destination: POS80_B\n",
         {"Receipt_A", "POS80_B"},
         "POS80_B",
         "Receipt_A"},
        {"A\n", 0, "x: Fantasma: resto\n", {"A"}, "Fantasma", std::nullopt},  // not compared with the list
    };
    for (const auto& c : cases) {
        write_file(rec / "e.out", c.listing);
        write_file(rec / "e.code", std::to_string(c.code));
        // Removed because a row without default_out must not see the answer of the row before it.
        fs::remove(rec / "d.out");
        if (c.default_out) write_file(rec / "d.out", *c.default_out);
        // The script appends, so the record starts afresh for each row and holds just that row's
        // two calls.
        fs::remove(rec / "lpstat.calls");

        auto list = impressoras();
        ASSERT_TRUE(list) << list.error();
        EXPECT_EQ(list.value().lista, c.lista) << c.listing;
        EXPECT_EQ(list.value().padrao, c.padrao) << c.listing;
        EXPECT_EQ(list.value().termica, c.termica) << c.listing;
        // The default is asked for after the listing, and also when the listing exits with code 1.
        EXPECT_EQ(read_file(rec / "lpstat.calls"), "-e\n-d\n");
    }
    // The record of standard input is not cleared between rows, so only its first line is
    // compared, 10 characters with the line break.
    EXPECT_EQ(read_file(rec / "lpstat.stdin").substr(0, 10), "/dev/null\n");
}

TEST_F(printWithStandIns, MissingLpstatIsTheSystemsError) {
    auto list = impressoras();
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), "lpstat: No such file or directory (os error 2)");
}

TEST_F(printWithStandIns, DefaultQueryThatCannotRunGivesNoDefault) {
    // The listing run removes lpstat, so the default query cannot start.
    stand_in("lpstat", "printf 'Caixa\\nReceipt\\n'\n/bin/rm -f \"$0\"\n");
    auto list = impressoras();
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list.value().lista, (std::vector<std::string>{"Caixa", "Receipt"}));
    EXPECT_EQ(list.value().termica, "Receipt");
    // The same system error that fails the whole call when the listing cannot start is here
    // reduced to having no default, and the list already read is kept.
    EXPECT_EQ(list.value().padrao, std::nullopt);
}

// --- abrir_fila ---

class printerQueueOpener : public printWithStandIns {
protected:
    fs::path home = scratch.path() / "home";
    fs::path printers = home / "Library/Printers";
    std::optional<EnvOverride> home_var;

    void SetUp() override {
        printWithStandIns::SetUp();
        fs::create_directories(printers / "EPSON TM-T20.app/Contents");
        fs::create_directories(printers / "Caixa.APP");
        fs::create_directories(printers / "X.app.app");
        write_file(printers / "Notas.app", "");
        home_var.emplace("HOME", home.string());
        stand_in("xdg-open", R"SH(printf '%s\0' "$@" > "$d/open.part"
/bin/mv "$d/open.part" "$d/open.args"
)SH");
    }

    // The opener is not waited for, so its record is awaited here.
    std::vector<std::string> opened() {
        // On a timeout the text returned equals no expected argument, so the caller's comparison
        // fails and shows the reason.
        if (!wait_for_file(rec / "open.args")) return {"(the opener did not run)"};
        auto args = split_nul(read_file(rec / "open.args"));
        // Removed so that the next call waits for the next opener and does not read this record
        // again.
        fs::remove(rec / "open.args");
        return args;
    }
};

TEST_F(printerQueueOpener, ApplicationOrWebPage) {
    using Args = std::vector<std::string>;
    const std::string page = "http://localhost:631/printers/";
    // Letter case is ignored and a space, hyphen or underscore count as the same, so EPSON_TM_T20
    // finds "EPSON TM-T20.app". For the web page the outer white space is trimmed and inner spaces
    // become underscores, while hyphens, "#" and accented letters stay as they are.
    struct Case {
        std::string name;
        Args args;
    } cases[] = {
        {"EPSON_TM_T20", {(printers / "EPSON TM-T20.app").string()}},
        {"  x\xE3\x80\x80", {(printers / "X.app.app").string()}},
        {"notas", {(printers / "Notas.app").string()}},
        {"Caixa", {page + "Caixa"}},  // ".APP" is no queue application
        {" EPSON TM-T20 ", {(printers / "EPSON TM-T20.app").string()}},
        {" EPSON TM-T88 #2 Balc\xC3\xA3o ", {page + "EPSON_TM-T88_#2_Balc\xC3\xA3o"}},
    };
    for (const auto& c : cases) {
        auto opened_ok = abrir_fila(c.name);
        ASSERT_TRUE(opened_ok) << c.name << ": " << opened_ok.error();
        EXPECT_EQ(opened(), c.args) << c.name;
    }
}

TEST_F(printerQueueOpener, WebPageWithoutHomeOrPrinterFolder) {
    {
        // HOME is unset just within this block.
        EnvOverride no_home("HOME", std::nullopt);
        ASSERT_TRUE(abrir_fila("EPSON TM-T20"));
        EXPECT_EQ(opened(), std::vector<std::string>{"http://localhost:631/printers/EPSON_TM-T20"});
    }
    // This home exists but has no Library/Printers folder, which must lead to the web page and not
    // to an error.
    EnvOverride bare_home("HOME", scratch.path().string());
    ASSERT_TRUE(abrir_fila("EPSON TM-T20"));
    EXPECT_EQ(opened(), std::vector<std::string>{"http://localhost:631/printers/EPSON_TM-T20"});
}

TEST_F(printerQueueOpener, FirstMatchInListingOrderWins) {
    fs::create_directories(printers / "epson_tm_t20.app");
    fs::path first;
    // The order in which a folder is listed is not specified, so the test lists it the same way to
    // learn which of the two matching names comes first.
    for (const auto& entry : fs::directory_iterator(printers)) {
        const auto name = entry.path().filename().string();
        if (name == "epson_tm_t20.app" || name == "EPSON TM-T20.app") {
            first = entry.path();
            break;
        }
    }
    ASSERT_TRUE(abrir_fila("EPSON-TM-T20"));
    EXPECT_EQ(opened(), std::vector<std::string>{first.string()});
}

TEST_F(printerQueueOpener, DoesNotWaitForTheOpener) {
    stand_in("xdg-open", R"SH(echo $$ > "$d/open.pid"
printf '%s\0' "$@" > "$d/open.part"
/bin/mv "$d/open.part" "$d/open.args"
exec /bin/sleep 60
)SH");
    ASSERT_TRUE(abrir_fila("Caixa"));
    EXPECT_EQ(opened(), std::vector<std::string>{"http://localhost:631/printers/Caixa"});
    // The script writes open.pid before it renames open.args, so the number is there once opened()
    // has returned.
    const pid_t pid = std::stoi(read_file(rec / "open.pid"));
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto state = stat.find(") ");
    ASSERT_NE(state, std::string::npos) << "the opener is gone";
    // Any state but Z shows that the opener was still running when abrir_fila had already
    // returned.
    EXPECT_NE(stat[state + 2], 'Z') << stat;
    ::kill(pid, SIGKILL);
}

TEST_F(printerQueueOpener, Failures) {
    for (const char* bad : {"", "  ", "-Caixa", "Cai\x01xa"}) {
        auto s = abrir_fila(bad);
        ASSERT_FALSE(s) << bad;
        EXPECT_EQ(s.error(), "nome de impressora invalido");
    }
    fs::remove(bin / "xdg-open");
    // The name is valid, so the failure comes from starting the opener. The message calls it
    // "open", although the program looked for is xdg-open.
    auto s = abrir_fila("Caixa");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "open: No such file or directory (os error 2)");
}

}  // namespace
