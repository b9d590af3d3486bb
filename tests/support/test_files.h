// Scratch folders and whole files for the tests: every folder a test makes
// goes under $TMPDIR (or /tmp when it is not set), and is removed with what
// it holds.
#ifndef TOUCHTEST_SUPPORT_TEST_FILES_H
#define TOUCHTEST_SUPPORT_TEST_FILES_H

#include <string>
#include <vector>

// $TMPDIR, or /tmp when it is unset or empty.
std::string temporary_directory();

// A fresh folder "touchtest-PURPOSE-XXXXXX" in the temporary directory;
// empty when it cannot be made (with `error` saying why, if given).
std::string make_scratch_folder(const std::string &purpose = "test", std::string *error = nullptr);

// Removes `path` and everything in it; does nothing for an empty path.
void remove_folder(const std::string &path);

// The names in a folder (without . and ..), in order.
std::vector<std::string> folder_entries(const std::string &path);

// A program writes its output beside the name asked for, as
// NAME.partial-XXXXXX, and puts it in place at the end: the names of such
// temporary files beside `target` (a path), and the path of the one that
// `message` names ("" when it names none).
std::vector<std::string> temporaries_beside(const std::string &target);
std::string temporary_named(const std::string &message, const std::string &target);

// A file's whole content (empty when it cannot be read).
std::string read_whole_file(const std::string &path);
void write_whole_file(const std::string &path, const std::string &data);
bool file_exists(const std::string &path);

#endif
