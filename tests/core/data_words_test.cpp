/*
 * Checks the wording of the data folder and login checks. folder_check turns gathered FolderFacts
 * into a Check with a state, a summary or a cause, advice and details; login_check does the same
 * from an optional reason, and file_error_words supplies the phrase for an errno. No disk is
 * touched: each folder case starts from folder(), a healthy set of facts, and changes what it
 * needs.
 */
#include "core/data_words.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using namespace qv::diagnostics;
using Found = FolderFacts::Found;

// The baseline gives state ok; mode, owner and the other fields keep the defaults of FolderFacts,
// which show up as 700 and the user in the details below.
FolderFacts folder() {
    FolderFacts f;
    f.name = "pasta de dados";
    f.path = "/home/ana/.local/share/com.quorvane.sistemas.administrador";
    f.free_bytes = 12'000'000'000;
    return f;
}

TEST(DataWords, AFolderIsAProblemForTheFirstThingWrongWithIt) {
    // Starts from a fresh folder() on each call, so one row's change does not reach another.
    auto with = [](auto change) {
        FolderFacts f = folder();
        change(f);
        return f;
    };
    // Where several things are wrong the order of the checks decides: in the row with another
    // owner and EACCES, the cause names the owner and leaves the write error out. The modes are
    // octal, and 0755 is a problem only while private_expected holds.
    const struct Case {
        const char* what;
        FolderFacts facts;
        State state;
        const char* result;  // the summary when ok, the cause otherwise
        const char* advice;  // a piece of it
    } cases[] = {
        {"the user's alone, writable, with room", folder(), State::ok, "só do usuário · gravável · 12 GB livres", ""},
        {"open to others where that is fine", with([](FolderFacts& f) {
             f.private_expected = false;
             f.mode = 0755;
         }),
         State::ok, "permissões 755 · gravável · 12 GB livres", ""},
        {"open to others where it must not be", with([](FolderFacts& f) { f.mode = 0755; }), State::problem,
         "outros usuários do computador podem abrir a pasta (permissões 755)", "só para você"},
        {"read-only", with([](FolderFacts& f) {
             f.write_error = EROFS;
             f.write_error_text = "Read-only file system (os error 30)";
         }),
         State::problem, "não é possível gravar na pasta: o disco ou a pasta está protegido contra gravação",
         "protegido contra gravação"},
        {"someone else's, and read-only too", with([](FolderFacts& f) {
             f.owned_by_user = false;
             f.write_error = EACCES;
         }),
         State::problem, "a pasta pertence a outro usuário", "devolver a pasta"},
        {"nearly full", with([](FolderFacts& f) { f.free_bytes = 35'000'000; }), State::problem,
         "pouco espaço livre no disco (35 MB)", "Libere espaço"},
        {"a file in its place", with([](FolderFacts& f) { f.found = Found::not_folder; }), State::problem,
         "há um arquivo no lugar da pasta", "mude o nome"},
        {"missing where the program must have made it", with([](FolderFacts& f) { f.found = Found::missing; }),
         State::problem, "a pasta não existe", "abra o programa de novo"},
        {"missing, made when needed", with([](FolderFacts& f) {
             f.found = Found::missing;
             f.required = false;
         }),
         State::ok, "ainda não existe (será criada quando for preciso)", ""},
        {"not to be looked at", with([](FolderFacts& f) {
             f.found = Found::unreadable;
             f.error_number = EACCES;
         }),
         State::problem, "não foi possível ver a pasta: falta permissão", "permissões"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Check check = folder_check(c.facts);
        EXPECT_EQ(check.section, Section::dados);
        EXPECT_EQ(check.subject, c.facts.path);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(c.state == State::ok ? check.summary : check.cause, c.result);
        // A row without advice demands an empty one; searching for an empty piece would succeed in
        // any text.
        if (*c.advice == '\0') {
            EXPECT_EQ(check.advice, "");
        } else {
            EXPECT_NE(check.advice.find(c.advice), std::string::npos) << check.advice;
            EXPECT_EQ(check.advice.back(), '.');
        }
    }
}

TEST(DataWords, AProblemKeepsTheFactsAndTheSystemsWords) {
    FolderFacts f = folder();
    f.write_error = EROFS;
    f.write_error_text = "Read-only file system (os error 30)";
    // The cause puts EROFS in plain words, while the details carry write_error_text word for word
    // beside the measured facts.
    EXPECT_EQ(folder_check(f).details,
              (std::vector<std::string>{"Permissões: 700 · dono: o usuário", "Espaço livre: 12 GB",
                                        "Erro do sistema: Read-only file system (os error 30)"}));
}

TEST(DataWords, TheLoginKeptOrWhyNot) {
    // nullopt means the login is kept; a text is the reason it is not, which goes to the details
    // and stays out of the one-line form.
    EXPECT_EQ(check_line(login_check(std::nullopt), std::chrono::seconds{0}), "Dados · login guardado: ok — sim");
    const Check unkept = login_check(std::string("/home/ana/.local/share/x: Read-only file system (os error 30)"));
    EXPECT_EQ(check_line(unkept, std::chrono::seconds{0}),
              "Dados · login guardado: problema — o login não será guardado neste computador");
    EXPECT_EQ(unkept.details,
              (std::vector<std::string>{"Motivo: /home/ana/.local/share/x: Read-only file system (os error 30)"}));
}

TEST(DataWords, FileErrorsInPlainWords) {
    // EACCES and EPERM share a phrase. EMLINK stands for an errno without one: its number can
    // differ between systems, so the table holds the fixed start and the exact text is checked
    // after the loop.
    const std::pair<int, const char*> cases[] = {
        {EROFS, "o disco ou a pasta está protegido contra gravação"},
        {EACCES, "falta permissão"},
        {EPERM, "falta permissão"},
        {ENOSPC, "o disco está cheio"},
        {EDQUOT, "acabou a cota de disco do usuário"},
        {ENOENT, "a pasta não existe"},
        {EMLINK, "erro do sistema " /* and its number */},
    };
    for (const auto& [error, words] : cases) {
        EXPECT_TRUE(file_error_words(error).starts_with(words)) << error << ": " << file_error_words(error);
    }
    EXPECT_EQ(file_error_words(EMLINK), "erro do sistema " + std::to_string(EMLINK));
}

}  // namespace
