/* The program file Quarnel, as a person or a service manager starts it:
 * it holds SIGTERM, SIGINT and SIGHUP from its first instructions and
 * becomes the host program, Quarnel-host beside its own file, whose
 * handlers hear them once they are in place. Until then the system loads
 * the host's libraries, which takes up to a second on a loaded machine;
 * a signal that came meanwhile would otherwise end the program by its
 * default, where the title's end is owed. Linked statically, so that no
 * loader runs before it. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, NULL);

    static const char host[] = "Quarnel-host";
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    char* slash = n > 0 && (size_t)n < sizeof path ? memrchr(path, '/', (size_t)n) : NULL;
    if (!slash || (size_t)(slash + 1 - path) + sizeof host > sizeof path) {
        fprintf(stderr, "Quarnel: the folder of the program file cannot be found (/proc/self/exe: %s)\n",
                n < 0 ? strerror(errno) : "too long");
        return 1;
    }
    memcpy(slash + 1, host, sizeof host);
    (void)argc;
    execv(path, argv);
    fprintf(stderr, "Quarnel: the host program \"%s\" cannot be started: %s\n", path, strerror(errno));
    return 1;
}
