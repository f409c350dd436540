/* The floor for one dated rename: a process that makes that one system call
   and nothing else, linked like stempix. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>

int main(int argc, char** argv) {
  return argc == 3 && renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2],
                                RENAME_NOREPLACE) == 0
             ? 0
             : 1;
}
