// The manual pages say what the programs do: touchpanel's and touchtargets'
// are made from their own help (man/make-pages) and must be the pages that
// the help of this build makes; touchtest's, written by hand, must name
// every fixed text the utility writes. All must format without a warning.
#include <gtest/gtest.h>

#include <regex>

#include "command_runner.h"
#include "utility_texts.h"

namespace
{

const std::string source = TOUCHTEST_SOURCE_DIR;

// The text of a page as a reader sees it, near enough: no font changes, no
// escaped hyphens.
std::string plain_text(std::string page)
{
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    page = std::regex_replace(page, std::regex(R"(\\\(mu)"), "x");
    return page;
}

// The pages made from a program's help, each beside its program.
struct made_page {
    const char *page;
    const char *binary;
};
const made_page made_pages[] = {{"touchpanel.1", TOUCHPANEL_BINARY},
                                {"touchtargets.1", TOUCHTARGETS_BINARY}};

TEST(touchpanel_man_pages, each_made_page_is_the_one_its_help_makes)
{
    for (const made_page &made_one : made_pages) {
        std::string folder = make_scratch_folder();
        ASSERT_FALSE(folder.empty());
        std::string binary = made_one.binary, page = made_one.page;
        command_result made = run_command(
            {source + "/man/make-pages", binary.substr(0, binary.rfind('/')), folder + "/" + page});
        ASSERT_EQ(made.status, 0) << page << ": " << made.errors;
        EXPECT_TRUE(read_whole_file(folder + "/" + page) ==
                    read_whole_file(source + "/man/" + page))
            << "man/" << page << " is not what the help of its program makes any more; make it "
            << "again with man/make-pages build";
        EXPECT_EQ(folder_entries(folder), std::vector<std::string>{page});
        remove_folder(folder);
    }
}

TEST(touchpanel_man_pages, the_touchtargets_page_has_every_option_of_its_help)
{
    std::string page = plain_text(read_whole_file(source + "/man/touchtargets.1"));
    command_result help = run_command({TOUCHTARGETS_BINARY, "--help"});
    ASSERT_EQ(help.status, 0) << help.errors;
    int options = 0;
    std::regex option_name(R"(--[a-z-]+)");
    for (auto at = std::sregex_iterator(help.output.begin(), help.output.end(), option_name);
         at != std::sregex_iterator(); ++at, ++options)
        EXPECT_NE(page.find(at->str()), std::string::npos) << "the page lacks " << at->str();
    EXPECT_GT(options, 6) << help.output;
    for (const char *section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH FILES", ".SH \"SEE ALSO\""})
        EXPECT_NE(page.find(section), std::string::npos) << section;
}

TEST(touchpanel_man_pages, the_touchpanel_page_has_every_command_and_option)
{
    std::string page = plain_text(read_whole_file(source + "/man/touchpanel.1"));
    // The commands, from the list in touchpanel --help.
    command_result overview = run_command({TOUCHPANEL_BINARY, "--help"});
    std::string list = overview.output.substr(overview.output.find("Commands:\n") + 10);
    list = list.substr(0, list.find("\n\n"));
    std::vector<std::string> commands;
    for (size_t at = 0; at < list.size(); at = list.find('\n', at) + 1) {
        commands.push_back(list.substr(at + 2, list.find(' ', at + 2) - at - 2));
        if (list.find('\n', at) == std::string::npos)
            break;
    }
    ASSERT_GE(commands.size(), 6u) << overview.output;
    for (const std::string &command : commands) {
        command_result help = run_command({TOUCHPANEL_BINARY, command, "--help"});
        ASSERT_EQ(help.status, 0) << help.errors;
        std::string text = help.output;
        int options = 0;
        std::regex option_name(R"(--[a-z-]+)");
        for (auto at = std::sregex_iterator(text.begin(), text.end(), option_name);
             at != std::sregex_iterator(); ++at, ++options)
            EXPECT_NE(page.find(at->str()), std::string::npos)
                << "the page lacks " << at->str() << " of " << command;
        EXPECT_GT(options, 2) << command;
        std::string title = "TOUCHPANEL " + command;
        for (char &c : title)
            c = (char)toupper((unsigned char)c);
        EXPECT_NE(page.find(".SH \"" + title + "\""), std::string::npos) << title;
    }
}

TEST(touchpanel_man_pages, the_touchtest_page_names_every_fixed_text_of_the_utility)
{
    std::string page = plain_text(read_whole_file(source + "/man/touchtest.1"));
    for (const utility_text &fixed : utility_texts) {
        // The text word for word; the status line's numbers may stand as
        // names (x, y, ...).
        std::string pattern =
            std::regex_replace(fixed.text, std::regex(R"([.^$|()\[\]{}*+?\\/])"), "\\$&");
        pattern = std::regex_replace(pattern, std::regex("%d"), "\\w+");
        EXPECT_TRUE(std::regex_search(page, std::regex(pattern)))
            << "man/touchtest.1 does not name \"" << fixed.text << "\" (on " << fixed.where << ")";
    }
}

TEST(touchpanel_man_pages, both_pages_format_without_a_warning)
{
    for (const char *page : {"touchtest.1", "touchpanel.1", "touchtargets.1", "touchtest-desk.1"}) {
        command_result formatted =
            run_command({"groff", "-man", "-ww", "-z", source + "/man/" + page});
        EXPECT_EQ(formatted.status, 0) << page << ": " << formatted.errors;
        EXPECT_EQ(formatted.errors, "") << page;
    }
}

} // namespace
