#include "core/data_words.hpp"

#include <cerrno>
#include <cstdio>

#include "core/byte_size.hpp"

namespace qv::diagnostics {
namespace {

constexpr std::string_view dot = " \u00B7 ";

std::string octal(unsigned mode) {
    char out[16];
    std::snprintf(out, sizeof out, "%03o", mode & 07777);
    return out;
}

struct Trouble {
    std::string cause;
    std::string_view advice;
};

std::optional<Trouble> trouble(const FolderFacts& f) {
    using Found = FolderFacts::Found;
    switch (f.found) {
        case Found::unreadable:
            return Trouble{"não foi possível ver a pasta: " + file_error_words(f.error_number),
                           "Peça a quem cuida do computador para conferir as permissões da sua pasta pessoal."};
        case Found::missing:
            if (!f.required) return std::nullopt;
            return Trouble{"a pasta não existe",
                           "Feche e abra o programa de novo; se continuar, confira se a sua pasta pessoal pode ser "
                           "gravada e se o disco tem espaço."};
        case Found::not_folder:
            return Trouble{"há um arquivo no lugar da pasta",
                           "Tire esse arquivo do lugar (apague ou mude o nome dele) e abra o programa de novo."};
        case Found::folder:
            break;
    }
    if (!f.owned_by_user) {
        return Trouble{"a pasta pertence a outro usuário",
                       "Peça a quem cuida do computador para devolver a pasta ao seu usuário."};
    }
    if (f.write_error != 0) {
        return Trouble{"não é possível gravar na pasta: " + file_error_words(f.write_error),
                       "Confira se o disco não está cheio nem protegido contra gravação; se continuar, peça a quem "
                       "cuida do computador para liberar a gravação na pasta."};
    }
    if (f.private_expected && (f.mode & 077) != 0) {
        return Trouble{"outros usuários do computador podem abrir a pasta (permissões " + octal(f.mode) + ")",
                       "Feche e abra o programa de novo: ele deixa a pasta só para você; se continuar, peça a quem "
                       "cuida do computador."};
    }
    if (f.free_bytes && *f.free_bytes < low_free_space) {
        return Trouble{"pouco espaço livre no disco (" + byte_size(*f.free_bytes) + ")",
                       "Libere espaço no disco: apague ou mova para outro lugar os arquivos que não usa mais."};
    }
    return std::nullopt;
}

}  // namespace

Check folder_check(const FolderFacts& f) {
    Check check{Section::dados, f.name, f.path};
    const auto found = trouble(f);
    if (!found && f.found == FolderFacts::Found::missing) {
        check.state = State::ok;
        check.summary = "ainda não existe (será criada quando for preciso)";
        return check;
    }
    const std::string room = f.free_bytes ? byte_size(*f.free_bytes) + " livres" : "";
    if (!found) {
        check.state = State::ok;
        check.summary = (f.mode & 077) == 0 ? "só do usuário" : "permissões " + octal(f.mode);
        check.summary += std::string(dot) + "gravável";
        if (!room.empty()) check.summary += std::string(dot) + room;
        return check;
    }
    check.state = State::problem;
    check.cause = found->cause;
    check.advice = std::string(found->advice);
    if (f.found == FolderFacts::Found::folder) {
        check.details.push_back("Permissões: " + octal(f.mode) +
                                (f.owned_by_user ? " · dono: o usuário" : " · dono: outro usuário"));
        if (!room.empty()) check.details.push_back("Espaço livre: " + byte_size(*f.free_bytes));
    }
    if (f.write_error != 0 && !f.write_error_text.empty())
        check.details.push_back("Erro do sistema: " + f.write_error_text);
    return check;
}

Check login_check(const std::optional<std::string>& problem) {
    Check check{Section::dados, "login guardado"};
    if (!problem) {
        check.state = State::ok;
        check.summary = "sim";
        return check;
    }
    check.state = State::problem;
    check.cause = "o login não será guardado neste computador";
    check.advice =
        "O painel funciona, mas será preciso entrar de novo sempre que o programa abrir; confira as pastas de dados "
        "acima.";
    check.details.push_back("Motivo: " + *problem);
    return check;
}

std::string file_error_words(int error_number) {
    switch (error_number) {
        case EROFS:
            return "o disco ou a pasta está protegido contra gravação";
        case EACCES:
        case EPERM:
            return "falta permissão";
        case ENOSPC:
            return "o disco está cheio";
        case EDQUOT:
            return "acabou a cota de disco do usuário";
        case ENOENT:
            return "a pasta não existe";
        case ENOTDIR:
            return "há um arquivo no lugar de uma pasta";
        case EIO:
            return "erro de leitura ou gravação no disco";
        case ENAMETOOLONG:
            return "o caminho é longo demais";
        default:
            break;
    }
    return "erro do sistema " + std::to_string(error_number);
}

}  // namespace qv::diagnostics
