#include "output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process.h"

bool identify_path(const std::string &path, file_identity &identity)
{
    struct stat about;
    if (stat(path.c_str(), &about) != 0)
        return false;
    identity.device = about.st_dev;
    identity.inode = about.st_ino;
    identity.name = path;
    return true;
}

bool identify_fd(int fd, const std::string &name, file_identity &identity)
{
    struct stat about;
    if (fstat(fd, &about) != 0)
        return false;
    identity.device = about.st_dev;
    identity.inode = about.st_ino;
    identity.name = name;
    return true;
}

// The refusal of binary data for a terminal, `shown` by its name.
static std::string terminal_refusal(const std::string &shown)
{
    return shown + " is a terminal, which is no place for binary data: redirect it to a file or "
                   "a pipe, or give a file name";
}

static std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the symbolic links of `path` to the name they end at (which need
// not exist). `through_proc` tells whether the way went through /proc (the
// descriptors of a process, /dev/stdout among them), which names no file to
// replace but one already open.
static bool follow_links(const std::string &path, std::string &end, bool &through_proc)
{
    end = path;
    through_proc = path.compare(0, 6, "/proc/") == 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat about;
        if (lstat(end.c_str(), &about) != 0 || !S_ISLNK(about.st_mode))
            return true;
        char target[PATH_MAX];
        ssize_t length = readlink(end.c_str(), target, sizeof target - 1);
        if (length < 0)
            return true;
        target[length] = '\0';
        end = target[0] == '/' ? std::string(target) : folder_of(end) + "/" + target;
        if (end.compare(0, 6, "/proc/") == 0)
            through_proc = true;
    }
    errno = ELOOP;
    return false;
}

// The temporary file's name pattern beside `target`: the target's name and
// a suffix, or a short name of its own where that would be too long a name.
static std::string temporary_pattern(const std::string &target)
{
    size_t slash = target.rfind('/');
    size_t base = slash == std::string::npos ? target.size() : target.size() - slash - 1;
    const char suffix[] = ".partial-XXXXXX";
    if (base + sizeof suffix - 1 <= NAME_MAX)
        return target + suffix;
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
           ".touchpanel-XXXXXX";
}

bool open_output(const std::string &path, const std::vector<file_identity> &inputs, bool force,
                 output_content content, output_file &output, std::string &error)
{
    output = output_file();
    output.path = path;
    output.may_replace = force;
    const bool to_standard_output = path == "-";
    const std::string shown = to_standard_output ? "standard output" : path;

    bool through_proc = false;
    output.target = path;
    if (!to_standard_output && !follow_links(path, output.target, through_proc)) {
        error = "cannot use " + path + ": " + strerror(errno);
        return false;
    }
    struct stat about;
    bool exists = to_standard_output
                      ? fstat(STDOUT_FILENO, &about) == 0
                      : stat((through_proc ? path : output.target).c_str(), &about) == 0;
    if (!exists && (errno != ENOENT || through_proc)) {
        error = "cannot use " + shown + ": " + strerror(errno);
        return false;
    }
    if (exists) {
        for (const file_identity &input : inputs)
            if (input.device == about.st_dev && input.inode == about.st_ino) {
                error = "will not write " + shown + ": it is " +
                        (input.name == shown ? "" : "the same file as ") + "the input " +
                        (input.name == shown ? "" : input.name + " ") +
                        "(and would be lost); give another file to write";
                return false;
            }
    }
    if (to_standard_output) {
        if (content == output_binary && isatty(STDOUT_FILENO)) {
            error = terminal_refusal(shown);
            return false;
        }
        output.stream = stdout;
        return true;
    }
    if (exists && S_ISDIR(about.st_mode)) {
        error = path + " is a folder: give the name of a file to write";
        return false;
    }
    // A FIFO, a device, a terminal, or a descriptor already open (whatever
    // it leads to) is written through, as it is.
    if (exists && (S_ISFIFO(about.st_mode) || S_ISCHR(about.st_mode) || S_ISSOCK(about.st_mode) ||
                   through_proc)) {
        int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | (S_ISREG(about.st_mode) ? O_APPEND : 0));
        if (fd < 0) {
            error = "cannot open " + path + ": " + strerror(errno);
            return false;
        }
        if (content == output_binary && isatty(fd)) {
            close(fd);
            error = terminal_refusal(path);
            return false;
        }
        if ((output.stream = fdopen(fd, "w")) == nullptr) {
            error = "cannot open " + path + ": " + strerror(errno);
            close(fd);
            return false;
        }
        return true;
    }
    if (exists && !S_ISREG(about.st_mode)) {
        error = path + " is neither a regular file nor a FIFO: give another file to write";
        return false;
    }
    if (exists && !force) {
        error = path + " exists: give --force to replace it, or another name";
        return false;
    }
    const std::string folder = folder_of(output.target);
    if (folder == "/dev" || folder.compare(0, 5, "/dev/") == 0) {
        error = "will not make a file in " + folder + " (" + path +
                " is no device there): give a file elsewhere";
        return false;
    }
    // What would fail only at the end, after the whole recording: a folder
    // that may not be written, and in a sticky folder (/tmp) another user's
    // file, which only its owner may replace.
    struct stat folder_about;
    if (stat(folder.c_str(), &folder_about) == 0 && exists && (folder_about.st_mode & S_ISVTX) &&
        geteuid() != 0 && about.st_uid != geteuid() && folder_about.st_uid != geteuid()) {
        error = "cannot replace " + path + ": it belongs to another user, in " + folder +
                ", where only a file's owner may replace it; give another name";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0 && errno != ENOENT) {
        error = "cannot write " + path + ": " + strerror(errno) + " to write in " + folder +
                "; give a file in a folder of yours";
        return false;
    }

    std::string pattern = temporary_pattern(output.target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = make_temporary_file(name.data());
    if (fd < 0) {
        int made = errno;
        error = "cannot write " + path + ": " + strerror(made) +
                (made == ENAMETOOLONG ? " (give a shorter name)"
                                      : " (is its folder there, and may you write in it?)");
        return false;
    }
    output.temporary = name.data();
    // mkstemp makes the file its maker's, readable by them alone: a replaced
    // file keeps its mode, and its owner and group where this process may
    // give them; a new one gets the usual.
    mode_t mode;
    if (exists) {
        mode = about.st_mode & 07777;
        if (fchown(fd, about.st_uid, about.st_gid) != 0 && fchown(fd, (uid_t)-1, about.st_gid)) {
            // Not allowed: the file becomes this user's, as any new file.
        }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    output.stream = fdopen(fd, "w");
    if (output.stream == nullptr) {
        error = "cannot write " + path + ": " + strerror(errno);
        close(fd);
        abandon_output(output);
        return false;
    }
    return true;
}

// Puts the complete temporary file in place: over whatever is there with
// --force, else only where nothing is (a file that appeared meanwhile stays).
static int put_in_place(const output_file &output)
{
    if (output.may_replace)
        return rename(output.temporary.c_str(), output.target.c_str()) == 0 ? 0 : errno;
    if (renameat2(AT_FDCWD, output.temporary.c_str(), AT_FDCWD, output.target.c_str(),
                  RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a second name, then the first goes.
    if (link(output.temporary.c_str(), output.target.c_str()) != 0)
        return errno;
    unlink(output.temporary.c_str());
    return 0;
}

// The end of a file written whole up to here: synced, closed, put in place.
static bool close_and_put_in_place(output_file &output, std::string &error)
{
    const std::string shown = output_name(output);
    int failure = 0;
    if (!output.temporary.empty() && fsync(fileno(output.stream)) != 0)
        failure = errno;
    if (fclose(output.stream) != 0 && failure == 0)
        failure = errno;
    output.stream = nullptr;
    if (failure == 0 && !output.temporary.empty())
        failure = put_in_place(output);
    if (failure != 0 && output.temporary.empty()) {
        error = "cannot write " + shown + ": " + strerror(failure);
        return false;
    }
    if (failure != 0) {
        // Everything was written: the data is kept where it is.
        if (failure == EEXIST)
            error = output.path + " appeared while this ran, and is left as it is; what was " +
                    "written is kept in " + output.temporary + " (give --force to replace a file)";
        else
            error = "cannot put " + output.path + " in place: " + strerror(failure) +
                    "; what was written is kept in " + output.temporary +
                    " (move it where it belongs)";
        output.temporary.clear();
        forget_temporary();
        return false;
    }
    output.temporary.clear();
    forget_temporary();
    return true;
}

bool finish_output(output_file &output, std::string &error)
{
    if (output.stream == nullptr) {
        error = "cannot write " + output.path + ": it is not open";
        return false;
    }
    const std::string shown = output_name(output);
    bool written = fflush(output.stream) == 0;
    int failure = errno;
    if (output.stream == stdout) {
        output.stream = nullptr;
        if (!written)
            error = "cannot write to " + shown + ": " + strerror(failure);
        return written;
    }
    if (!written) {
        error = "cannot write " + shown + ": " + strerror(failure);
        abandon_output(output);
        return false;
    }
    return close_and_put_in_place(output, error);
}

bool finish_output_cut(output_file &output, uint64_t whole_bytes, std::string &error)
{
    if (output.stream == nullptr) {
        error = "cannot write " + output.path + ": it is not open";
        return false;
    }
    // What did not go out is dropped, and what went out past the whole part
    // is cut off.
    __fpurge(output.stream);
    if (output.stream == stdout) {
        output.stream = nullptr;
        return true;
    }
    if (!output.temporary.empty() && ftruncate(fileno(output.stream), (off_t)whole_bytes) != 0) {
        error = "cannot cut " + output.temporary + " back to its whole records: " + strerror(errno);
        fclose(output.stream);
        output.stream = nullptr;
        output.temporary.clear();
        forget_temporary();
        return false;
    }
    return close_and_put_in_place(output, error);
}

void abandon_output(output_file &output)
{
    if (output.stream != nullptr && output.stream != stdout)
        fclose(output.stream);
    output.stream = nullptr;
    if (!output.temporary.empty())
        unlink(output.temporary.c_str());
    output.temporary.clear();
    forget_temporary();
}

bool end_output(output_file &output, bool written, std::string &error)
{
    if (written)
        return finish_output(output, error);
    abandon_output(output);
    return false;
}

std::string output_name(const output_file &output)
{
    return output.path == "-" ? "standard output" : output.path;
}

std::string where_saved(const output_file &output)
{
    return (output.path == "-" ? "written to " : "saved in ") + output_name(output);
}
