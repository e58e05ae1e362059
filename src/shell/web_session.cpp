#include "shell/web_session.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "shell/file_descriptor.hpp"

namespace qv::shell {
namespace {

// A folder only its owner can enter, made with its parents; an existing one is closed up.
Status private_folder(const std::filesystem::path& folder) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || ::chmod(folder.c_str(), 0700) != 0)
        return Error{folder.string() + ": " + os_error_text(errno)};
    return ok_status();
}

// The cookie file exists before the engine opens it, so that it (and the journal files
// SQLite makes beside it with the same mode) is the owner's alone from the start.
Status private_file(const std::filesystem::path& file) {
    const Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd || ::fchmod(fd.get(), 0600) != 0) return Error{file.string() + ": " + os_error_text(errno)};
    return ok_status();
}

}  // namespace

NetworkSession make_network_session(std::string_view identifier, const Result<std::filesystem::path>& data_dir,
                                    WebKitWebContext* context) {
    if (!data_dir)
        return {GObjectPtr<WebKitNetworkSession>::share(webkit_network_session_get_default()), data_dir.error()};
    const std::filesystem::path web_data = data_dir.value() / "webkit";
    // The engine cannot start its network side in a data folder it cannot make (the
    // window would stay blank): then nothing of the session is kept, for this run.
    Status kept = private_folder(data_dir.value());
    if (kept) kept = private_folder(web_data);
    if (!kept) return {GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral()), kept.error()};

    const std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / std::string(identifier);
    // The cache holds the panel's answers (customers' data): the user's alone, like the
    // cookies. Made so before the engine writes into it, and closed up if it was not;
    // where that cannot be done nothing is cached.
    if (!private_folder(cache))
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    auto session = GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new(web_data.c_str(), cache.c_str()));

    const std::filesystem::path cookies = web_data / "cookies.sqlite";
    if (kept = private_file(cookies); !kept) return {std::move(session), kept.error()};
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return {std::move(session), std::nullopt};
}

}  // namespace qv::shell
