/* An audit library of the dynamic loader (LD_AUDIT) for the tests of the
 * program's signals: as the loader opens the program's libraries, before
 * any code of the program runs, it sends the process the signal
 * QUARNEL_TEST_SIGNAL (a number) when it opens the object that
 * QUARNEL_TEST_SIGNAL_AT names: "#n" the n-th object opened (the program
 * itself first), else the first whose name holds that text. The object's
 * name is then written to the file QUARNEL_TEST_SIGNAL_MARK, so that the
 * test knows the signal was sent. Once per process. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static unsigned opened;
static int sent;

unsigned int la_version(unsigned int version)
{
    return version;
}

unsigned int la_objopen(struct link_map* map, Lmid_t lmid, uintptr_t* cookie)
{
    (void)lmid;
    (void)cookie;
    ++opened;
    const char* at = getenv("QUARNEL_TEST_SIGNAL_AT");
    const char* signal = getenv("QUARNEL_TEST_SIGNAL");
    const char* mark = getenv("QUARNEL_TEST_SIGNAL_MARK");
    if (sent || !at || !signal || !mark)
        return 0;
    const char* name = map->l_name ? map->l_name : "";
    if (at[0] == '#' ? (unsigned)atoi(at + 1) != opened : !strstr(name, at))
        return 0;
    sent = 1;
    const int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const char* shown = *name ? name : "(the program)";
        if (write(fd, shown, strlen(shown)) < 0) {
            /* the test finds no mark */
        }
        close(fd);
    }
    kill(getpid(), atoi(signal));
    return 0;
}
