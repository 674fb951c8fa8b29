/* Preloaded into the compiler (cmake/KelvraCompiler.cmake): asks the kernel for transparent huge
 * pages for every anonymous mapping of 1 MiB or more. The compiler takes its heap in such mappings
 * and touches all of it; with 4 KiB pages each first touch is a page fault, which costs dearly on a
 * virtual machine. Nothing else changes: the mapping is the one asked for, and a kernel that
 * refuses the advice leaves it as it was. */
#define _GNU_SOURCE
#include <stddef.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset) {
    /* The system call itself, not the C library's next mmap: looking that up could allocate, and
     * allocating can map memory, which would come back here. syscall() sets errno on failure. */
    void *mapped = (void *)syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS) && length >= ((size_t)1 << 20)) {
        madvise(mapped, length, MADV_HUGEPAGE);
    }
    return mapped;
}

void *mmap64(void *address, size_t length, int protection, int flags, int fd, off_t offset)
    __attribute__((alias("mmap")));
