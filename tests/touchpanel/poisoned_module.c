/* A stand-in for code someone left in a folder of recordings under the
 * display module's name: loaded, its constructor creates the file named by
 * TOUCHPANEL_TEST_POISON_MARKER, which the tests look for. It needs nothing
 * from the program that loads it, so that any dlopen of it runs it. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void mark_loaded(void)
{
    const char *marker = getenv("TOUCHPANEL_TEST_POISON_MARKER");
    if (marker == NULL)
        return;
    int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
}
