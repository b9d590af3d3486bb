#include "panel_fifo.h"

#include "device_events.h"
#include "test_files.h"
#include "waits.h"

// The kit's stand-in panel under the name the tests give its FIFO.
static const stand_in_kind panel_fifo_kind = {touch_panel_stand_in.name, "panel",
                                              touch_panel_stand_in.sandbox_option,
                                              touch_panel_stand_in.seen_as, touch_record_size};

void panel_fifo_test::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(scratch_folder_test::SetUp());
    std::string error;
    ASSERT_TRUE(make_stand_in(panel_fifo_kind, folder, panel, error)) << error;
    fifo = panel.path;
}

void panel_fifo_test::TearDown()
{
    let_go();
    scratch_folder_test::TearDown();
}

void panel_fifo_test::let_go()
{
    hang_up(panel);
}

void panel_fifo_test::feed(int records, touch_sample (*record)(int i))
{
    for (int i = 0; i < records; ++i) {
        uint8_t bytes[touch_record_size];
        encode_touch_sample(record(i), bytes);
        std::string error;
        ASSERT_TRUE(write_stand_in(panel, bytes, sizeof bytes, error)) << error;
    }
}

testing::AssertionResult panel_fifo_test::all_read()
{
    std::string why;
    if (wait_until([this] { return queued_bytes(panel) == 0; }, default_wait_ms, why))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "waited " << default_wait_ms / 1000 << " s for the records to be read"
           << (why.empty() ? "" : ": " + why);
}

// Each search starts again from the beginning until no mark is left; 5 and 6 are the lengths of
// {dir} and {fifo}.
std::string panel_fifo_test::filled_in(std::string text) const
{
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, folder);
    for (size_t at; (at = text.find("{fifo}")) != std::string::npos;)
        text.replace(at, 6, fifo);
    return text;
}

touch_sample counted(int i)
{
    // counted(0) is a pen-up with y 300, counted(1) a press of 400 with y 301.
    return sample_of((uint16_t)(i % 3 ? 400 : 0), 2075, (uint16_t)(300 + i));
}
