/*
 * Makes, lists and removes the folders that tests work in, reads and writes whole files, and finds
 * temporary files by their ".partial-" names. folder_entries serves both the removal and the
 * search for temporaries. Only make_scratch_folder explains a failure: a folder or file that
 * cannot be read looks the same as an empty one, and failed writes and removals are not reported.
 */
#include "test_files.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

std::string temporary_directory()
{
    const char *tmp = getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::string make_scratch_folder(const std::string &purpose, std::string *error)
{
    std::string pattern = temporary_directory() + "/touchtest-" + purpose + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated copy; `pattern` stays
    // whole for the error message.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        if (error != nullptr)
            *error = "cannot make a scratch folder " + pattern + ": " + strerror(errno) +
                     " (is TMPDIR a folder you may write to?)";
        return "";
    }
    return name.data();
}

std::vector<std::string> folder_entries(const std::string &path)
{
    std::vector<std::string> names;
    DIR *folder = opendir(path.c_str());
    if (folder == nullptr)
        return names;
    while (struct dirent *entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    // readdir promises no order, so sorting keeps results the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> temporaries_beside(const std::string &target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    // Without a slash, npos + 1 wraps round to 0 and the whole target is the name. For "out/a.txt"
    // the folder is "out" and the start is "a.txt.partial-".
    const std::string start = target.substr(slash + 1) + ".partial-";
    std::vector<std::string> found;
    for (const std::string &name : folder_entries(folder))
        if (name.compare(0, start.size(), start) == 0)
            found.push_back(name);
    return found;
}

std::string temporary_named(const std::string &message, const std::string &target)
{
    size_t at = message.find(target + ".partial-");
    if (at == std::string::npos)
        return "";
    // The path ends at a space, a newline or a closing parenthesis, or else with the message:
    // "(out/a.txt.partial-Ab12Cd)" gives "out/a.txt.partial-Ab12Cd".
    size_t end = message.find_first_of(" \n)", at);
    return message.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void remove_folder(const std::string &path)
{
    if (path.empty())
        return;
    // A test may have taken the permissions away to see what the utility does.
    chmod(path.c_str(), 0700);
    // The names are all collected before anything is deleted, so the folder does not change while
    // it is being read.
    for (const std::string &name : folder_entries(path)) {
        std::string inside = path + "/" + name;
        struct stat about;
        // lstat does not follow links, so a link to a folder is itself unlinked and what it points
        // to is left alone.
        if (lstat(inside.c_str(), &about) == 0 && S_ISDIR(about.st_mode))
            remove_folder(inside);
        else
            unlink(inside.c_str());
    }
    // rmdir takes only an empty folder, so it has to come last.
    rmdir(path.c_str());
}

std::string read_whole_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

void write_whole_file(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool file_exists(const std::string &path)
{
    struct stat about;
    // stat follows links, so a link whose target is gone counts as not existing.
    return stat(path.c_str(), &about) == 0;
}
