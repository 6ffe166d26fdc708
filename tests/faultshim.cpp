// Preloaded into a test's child process (Linux only), this makes the disk fail
// for the files of one folder, as a failing USB stick or a network share does:
//   HKFAULT_DIR   the folder (canonical path)
//   HKFAULT       write, fsync or close: that call fails with EIO;
//                 full: write fails with ENOSPC, as on a full disk;
//                 slow: fsync and fdatasync take HKFAULT_DELAY_MS longer, as on
//                 a USB stick or a network share;
//                 grow: the first fstat of a file appends HKFAULT_GROW bytes to it
//                 after reporting its size; denied: creating a file fails with EACCES
//   HKFAULT_SYNCLOG  a file outside the folder; each fsync or fdatasync of a
//                 file in the folder, or of the folder itself, adds a line
//                 "<call> <path>" once it has returned
//   HKFAULT_LOG   a file outside the folder; each file created in the folder
//                 adds a line "<permission bits in octal> <path>" as they were
//                 when it was created
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

template<typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool faultIs(const char *fault)
{
    const char *set = getenv("HKFAULT");
    return set && strcmp(set, fault) == 0;
}

bool inFolder(const char *path, bool orItself = false)
{
    const char *folder = getenv("HKFAULT_DIR");
    const size_t length = folder ? strlen(folder) : 0;
    return length > 0 && strncmp(path, folder, length) == 0
           && (path[length] == '/' || (orItself && path[length] == '\0'));
}

bool creates(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// The path the file descriptor fd was opened by, in path (4096 bytes).
bool pathOf(int fd, char *path)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, 4095);
    path[length > 0 ? length : 0] = '\0';
    return length > 0;
}

bool fdInFolder(int fd)
{
    char path[4096];
    return pathOf(fd, path) && inFolder(path);
}

// An unnamed temporary file (O_TMPFILE) is opened by its folder's name.
bool createsInFolder(int dirfd, const char *path, int flags)
{
    if (!creates(flags))
        return false;
    if (path[0] == '/')
        return inFolder(path, (flags & O_TMPFILE) == O_TMPFILE);
    char full[4096];
    if (dirfd == AT_FDCWD || !pathOf(dirfd, full))
        return false;
    const size_t length = strlen(full);
    snprintf(full + length, sizeof full - length, "/%s", path);
    return inFolder(full, (flags & O_TMPFILE) == O_TMPFILE);
}

void logCreation(int fd)
{
    const char *log = getenv("HKFAULT_LOG");
    struct stat info;
    char path[4096];
    if (!log || fd < 0 || fstat(fd, &info) != 0 || !pathOf(fd, path))
        return;
    if (FILE *out = fopen(log, "a")) {
        fprintf(out, "%o %s\n", unsigned(info.st_mode & 07777), path);
        fclose(out);
    }
}

int opened(int dirfd, const char *path, int flags, mode_t mode, int (*open)(int, const char *, int, ...))
{
    const bool watched = createsInFolder(dirfd, path, flags);
    if (watched && faultIs("denied")) {
        errno = EACCES;
        return -1;
    }
    const int fd = open(dirfd, path, flags, mode);
    if (watched)
        logCreation(fd);
    return fd;
}

mode_t modeArgument(int flags, va_list arguments)
{
    return creates(flags) ? mode_t(va_arg(arguments, int)) : 0;
}

bool failsWith(int fd, const char *fault, int error = EIO)
{
    if (!faultIs(fault) || !fdInFolder(fd))
        return false;
    errno = error;
    return true;
}

void logSync(const char *call, int fd)
{
    const char *log = getenv("HKFAULT_SYNCLOG");
    char path[4096];
    if (!log || !pathOf(fd, path) || !inFolder(path, true))
        return;
    if (FILE *out = fopen(log, "a")) {
        fprintf(out, "%s %s\n", call, path);
        fclose(out);
    }
}

// The folder's own sync, after a rename, is slowed too.
void slowSync(int fd)
{
    char path[4096];
    if (!faultIs("slow") || !pathOf(fd, path) || !inFolder(path, true))
        return;
    const long milliseconds = atol(getenv("HKFAULT_DELAY_MS") ? getenv("HKFAULT_DELAY_MS") : "0");
    timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

template<typename Stat> int grown(int fd, Stat *info, int result)
{
    static bool done = false;
    if (result != 0 || done || !faultIs("grow") || !S_ISREG(info->st_mode) || !fdInFolder(fd))
        return result;
    done = true;
    char path[4096];
    pathOf(fd, path);
    const long more = atol(getenv("HKFAULT_GROW") ? getenv("HKFAULT_GROW") : "0");
    if (FILE *out = fopen(path, "a")) {
        for (long i = 0; i < more; ++i)
            fputc('x', out);
        fclose(out);
    }
    return result;
}

} // namespace

extern "C" {

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(dirfd, path, flags, mode, real<int (*)(int, const char *, int, ...)>("openat"));
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(dirfd, path, flags, mode, real<int (*)(int, const char *, int, ...)>("openat64"));
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(AT_FDCWD, path, flags, mode, real<int (*)(int, const char *, int, ...)>("openat"));
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(AT_FDCWD, path, flags, mode, real<int (*)(int, const char *, int, ...)>("openat64"));
}

ssize_t write(int fd, const void *data, size_t size)
{
    if (failsWith(fd, "write") || failsWith(fd, "full", ENOSPC))
        return -1;
    return real<ssize_t (*)(int, const void *, size_t)>("write")(fd, data, size);
}

int fsync(int fd)
{
    if (failsWith(fd, "fsync"))
        return -1;
    slowSync(fd);
    const int result = real<int (*)(int)>("fsync")(fd);
    logSync("fsync", fd);
    return result;
}

int fdatasync(int fd)
{
    if (failsWith(fd, "fsync"))
        return -1;
    slowSync(fd);
    const int result = real<int (*)(int)>("fdatasync")(fd);
    logSync("fdatasync", fd);
    return result;
}

int close(int fd)
{
    const bool fails = faultIs("close") && fdInFolder(fd);
    const int result = real<int (*)(int)>("close")(fd);
    if (!fails)
        return result;
    errno = EIO;
    return -1;
}

int fstat(int fd, struct stat *info)
{
    return grown(fd, info, real<int (*)(int, struct stat *)>("fstat")(fd, info));
}

int fstat64(int fd, struct stat64 *info)
{
    return grown(fd, info, real<int (*)(int, struct stat64 *)>("fstat64")(fd, info));
}
}
