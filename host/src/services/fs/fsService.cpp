/*
 * Carries out the page's file writes and folder creation with POSIX calls. A command first reads
 * its options, then resolve_target() builds the path meant, and FileScope::check() turns that into
 * the canonical path, the one handed to the system; error texts show the path as it was before the
 * check. The order matters, because resolving alone confines nothing. The plugin's handlers copy
 * the folders but only refer to the scope, which must outlive them.
 */
#include "services/fs/fsService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ipc/args.h"
#include "ipc/wire.h"

namespace tarvelo::fs_service {

namespace fs = std::filesystem;

namespace {
std::string system_error_text(int error) { return std::strerror(error); }

// Optional booleans and numbers; anything of another type spoils the options.
template <typename T>
bool read_member(const Json& object, const char* name, std::optional<T>& out) {
    // False means a wrong type. A missing or null member returns true and leaves `out` empty, so
    // the caller can tell "not given" from a value and apply its own default.
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
        out = it->get<bool>();
    } else {
        // A floating-point number is refused even when it is whole: 14 passes, 14.0 does not.
        if (!it->is_number_integer() && !it->is_number_unsigned()) return false;
        out = it->get<T>();
    }
    return true;
}

struct FolderOptions {
    std::optional<std::int64_t> base_dir;
    bool recursive = false;
    std::optional<std::uint32_t> mode;
};
}  // namespace

std::optional<WriteOptions> parse_write_options(std::string_view text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    WriteOptions options;
    if (json.is_null()) return options;
    if (!json.is_object()) return std::nullopt;
    std::optional<bool> append, create, create_new;
    std::optional<std::int64_t> base_dir, mode;
    if (!read_member(json, "baseDir", base_dir) || !read_member(json, "append", append) ||
        !read_member(json, "create", create) || !read_member(json, "createNew", create_new) ||
        !read_member(json, "mode", mode))
        return std::nullopt;
    // The mode is read as a signed 64-bit number so that -1 is seen as negative and refused
    // instead of wrapping. The upper bound, octal 7777, is 4095 in the decimal form JSON uses; 438
    // (octal 666) passes.
    if (mode && (*mode < 0 || *mode > 07777)) return std::nullopt;
    options.base_dir = base_dir;
    options.append = append.value_or(false);
    options.create = create.value_or(true);
    options.create_new = create_new.value_or(false);
    if (mode) options.mode = static_cast<std::uint32_t>(*mode);
    return options;
}

Result<fs::path> resolve_target(const AppFolders& folders, const std::string& path,
                                std::optional<std::int64_t> base_dir) {
    if (!base_dir) {
        // Relative to what? The host's working folder means nothing to the page.
        if (!fs::path(path).is_absolute())
            return make_error("forbidden path: " + path, ErrorKind::Forbidden);
        return fs::path(path);
    }
    auto base = base_directory(folders, *base_dir);
    if (!base) return make_error("forbidden path: " + path, ErrorKind::Forbidden);
    // An absolute `path` replaces the base here ("/base" / "/x" is "/x"), and ".." parts are kept,
    // so the result may lie outside the base folder. Callers must pass it to FileScope::check()
    // before use, as both do.
    return *base / path;
}

Result<std::monostate> write_bytes(const FileScope& scope, const AppFolders& folders,
                                   const std::string& path, const WriteOptions& options,
                                   std::string_view bytes) {
    const fs::path target = TRY(resolve_target(folders, path, options.base_dir));
    const std::string shown = target.string();
    const fs::path allowed = TRY(scope.check(target));

    // The checked path held no symlink, so O_NOFOLLOW makes the open fail if its last component
    // has become one since. O_CLOEXEC keeps the descriptor out of programs the host starts.
    int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
    // `create_new` wins over `create`: O_EXCL makes an existing file an error. With both false, a
    // missing file is the error.
    if (options.create_new)
        flags |= O_CREAT | O_EXCL;
    else if (options.create)
        flags |= O_CREAT;
    // Without append the old content is gone as soon as the file opens, so a write that fails
    // later leaves a partial file.
    flags |= options.append ? O_APPEND : O_TRUNC;
    // The mode counts only when the file is created, and the umask reduces it: 0666 under umask
    // 022 gives 0644.
    int fd = ::open(allowed.c_str(), flags, options.mode.value_or(0666));
    if (fd < 0)
        return make_error("failed to open file at path: " + shown +
                          " with error: " + system_error_text(errno));

    std::size_t written = 0;
    // One call may take only some of the bytes: of 10, it may write 4, and the next round starts
    // at offset 4. With no bytes the loop is skipped, yet the open has already created or emptied
    // the file.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close() may overwrite errno.
            int error = errno;
            ::close(fd);
            return make_error("failed to write bytes to file at path: " + shown +
                              " with error: " + system_error_text(error));
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts. EINTR is let
    // through: Linux has released the descriptor by then, and closing again could hit another
    // thread's file.
    if (::close(fd) != 0 && errno != EINTR)
        return make_error("failed to write bytes to file at path: " + shown +
                          " with error: " + system_error_text(errno));
    return std::monostate{};
}

namespace {
Result<ipc::JsonText> write_command(const FileScope& scope, const AppFolders& folders,
                                    const ipc::CommandInput& in) {
    auto path_header = in.headers.find("path");
    if (path_header == in.headers.end() || path_header->second.empty())
        return make_error("missing file path", ErrorKind::Invalid);
    std::string path = ipc::percent_decode(path_header->second);

    WriteOptions options;
    if (auto header = in.headers.find("options"); header != in.headers.end()) {
        auto parsed = parse_write_options(header->second);
        if (!parsed) return make_error("invalid write file options", ErrorKind::Invalid);
        options = *parsed;
    }
    // Tested ahead of resolve_target(), which would report an unusable base folder as a forbidden
    // path instead of invalid options.
    if (options.base_dir && !base_directory(folders, *options.base_dir))
        return make_error("invalid write file options", ErrorKind::Invalid);
    TRY(write_bytes(scope, folders, path, options, in.body));
    return ipc::json_null();
}

Result<FolderOptions> folder_options(const ipc::ArgReader& args) {
    const std::optional<Json> object = TRY(args.optional_object("options"));
    FolderOptions options;
    if (!object) return options;
    const Json& json = *object;
    std::optional<std::int64_t> base_dir, mode;
    std::optional<bool> recursive;
    if (!read_member(json, "baseDir", base_dir))
        return args.invalid("options", "`baseDir` must be an integer");
    if (!read_member(json, "recursive", recursive))
        return args.invalid("options", "`recursive` must be a boolean");
    // The range is tested only after the type has passed; an absent mode skips it and stays empty,
    // so mkdir_command() falls back to 0777.
    if (!read_member(json, "mode", mode) || (mode && (*mode < 0 || *mode > 07777)))
        return args.invalid("options", "`mode` must be permission bits");
    options.base_dir = base_dir;
    options.recursive = recursive.value_or(false);
    if (mode) options.mode = static_cast<std::uint32_t>(*mode);
    return options;
}

Result<ipc::JsonText> mkdir_command(const FileScope& scope, const AppFolders& folders,
                                    const ipc::CommandInput& in) {
    ipc::ArgReader args(in);
    const std::string path = TRY(args.string("path"));
    const FolderOptions options = TRY(folder_options(args));
    if (options.base_dir && !base_directory(folders, *options.base_dir))
        return args.invalid("options",
                            "unsupported base folder code " + std::to_string(*options.base_dir));

    const fs::path target = TRY(resolve_target(folders, path, options.base_dir));
    const std::string shown = target.string();
    const fs::path allowed = TRY(scope.check(target));

    mode_t mode = options.mode.value_or(0777);
    auto fail = [&](int error) {
        return make_error("failed to create directory at path: " + shown +
                          " with error: " + system_error_text(error));
    };
    // Without `recursive`, an existing folder or a missing parent is an error.
    if (!options.recursive) {
        if (::mkdir(allowed.c_str(), mode) != 0) return fail(errno);
        return ipc::json_null();
    }
    // Each missing folder from the top down; an existing folder is success.
    fs::path current;
    // For "/a/b" the parts are "/", "a" and "b", so the calls go to "/", "/a" and "/a/b". The
    // first fails with EEXIST and passes as an existing folder. If a later step fails, folders
    // already made stay.
    for (const auto& part : allowed) {
        if (part.empty()) continue;
        current /= part;
        if (::mkdir(current.c_str(), mode) == 0) continue;
        int error = errno;
        struct stat info {};
        // lstat() does not follow links, so a symlink to a folder is not taken for a folder. It
        // may also change errno, hence the copy above.
        if (error == EEXIST && ::lstat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return fail(error);
    }
    return ipc::json_null();
}
}  // namespace

ipc::Plugin make_fs_plugin(const FileScope& scope, AppFolders folders) {
    ipc::Plugin plugin{"fs", {}};
    // Text and binary writes share this handler, which stores the body's bytes unchanged.
    auto write = [&scope, folders](const ipc::CommandInput& in) {
        return write_command(scope, folders, in);
    };
    plugin.operations["write_text_file"] = write;
    plugin.operations["write_file"] = write;
    plugin.operations["mkdir"] = [&scope, folders](const ipc::CommandInput& in) {
        return mkdir_command(scope, folders, in);
    };
    return plugin;
}

}  // namespace tarvelo::fs_service
