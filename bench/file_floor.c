/* The file floor of one puzzle cycle: only the file work a cycle must do,
 * done the cheapest sound way, so the batch's cost per easy puzzle can be
 * shown as a multiple of it.
 *
 * One cycle: the control file checked by its stamp (one stat) and replaced
 * once (write a temporary file, rename it over the old one, so that it is
 * always whole); one collection line read from a descriptor kept open; the
 * work file's final version written in place on a descriptor kept open; the
 * result record appended to a descriptor kept open; the report, paint
 * layout included, created and written in one write.
 *
 *   file_floor <folder> [cycles] [fresh|truncate]
 *
 * "fresh" (the default) removes a report that is written anew and creates it
 * afresh; "truncate" opens it with O_TRUNC. Prints microseconds per cycle. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int folderFd;

static void fail(const char* what, const char* name) {
  fprintf(stderr, "file_floor: %s %s: ", what, name);
  perror(NULL);
  exit(2);
}

static void writeAll(int fd, const char* data, size_t size, const char* name) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0) fail("write", name);
    data += done;
    size -= (size_t)done;
  }
}

static void closeOrFail(int fd, const char* name) {
  if (close(fd) != 0) fail("close", name);
}

/* Writes `name` anew with `text`. */
static void writeAnew(const char* name, const char* text, size_t size, int fresh) {
  if (fresh && unlinkat(folderFd, name, 0) != 0 && errno != ENOENT) fail("unlink", name);
  int fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("open", name);
  writeAll(fd, text, size, name);
  closeOrFail(fd, name);
}

static size_t readFile(const char* name, char* buffer, size_t size) {
  int fd = openat(folderFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open", name);
  ssize_t got = read(fd, buffer, size);
  if (got < 0) fail("read", name);
  closeOrFail(fd, name);
  return (size_t)got;
}

/* Text of `size` bytes in lines of 81 characters ended by CR LF. */
static char* filler(size_t size, char c) {
  char* text = malloc(size);
  for (size_t k = 0; k < size; ++k) text[k] = k % 83 == 81 ? '\r' : k % 83 == 82 ? '\n' : c;
  return text;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: file_floor <folder> [cycles] [fresh|truncate]\n");
    return 2;
  }
  long cycles = argc > 2 ? atol(argv[2]) : 5000;
  int fresh = !(argc > 3 && strcmp(argv[3], "truncate") == 0);
  folderFd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) fail("open", argv[1]);

  /* Sizes as the batch writes them for an easy puzzle. */
  const char control[] = "floor\r\n-\r\nrun1\r\n-\r\n 12\r\n-\r\n 12\r\n-\r\n 5001\r\n-\r\n";
  char* workFile = filler(400, '0');
  char* record = filler(166, '1');
  char* report = filler(1330 + 520, ' ');
  char* collection = filler(83 * (size_t)(cycles + 1), '0');
  writeAnew("floor.txt", collection, 83 * (size_t)(cycles + 1), 1);
  writeAnew("contsusc.txt", control, sizeof control - 1, 1);
  writeAnew("solrun1.txt", "header\r\n", 8, 1);

  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  char buffer[4096];
  char name[64];
  struct stat info;
  int collectionFd = openat(folderFd, "floor.txt", O_RDONLY | O_CLOEXEC);
  if (collectionFd < 0) fail("open", "floor.txt");
  int workFd = openat(folderFd, "test.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (workFd < 0) fail("open", "test.txt");
  int resultFd = openat(folderFd, "solrun1.txt", O_WRONLY | O_APPEND | O_CLOEXEC);
  if (resultFd < 0) fail("open", "solrun1.txt");
  size_t size = readFile("contsusc.txt", buffer, sizeof buffer);
  for (long cycle = 1; cycle <= cycles; ++cycle) {
    if (fstatat(folderFd, "contsusc.txt", &info, 0) != 0) fail("stat", "contsusc.txt");
    writeAnew("contsusc.txt.tmp", buffer, size, 0);
    if (renameat(folderFd, "contsusc.txt.tmp", folderFd, "contsusc.txt") != 0)
      fail("rename", "contsusc.txt");
    if (pread(collectionFd, buffer + 1024, 83, (off_t)(83 * (cycle - 1))) != 83)
      fail("read", "floor.txt");
    if (pwrite(workFd, workFile, 400, 0) != 400) fail("write", "test.txt");
    writeAll(resultFd, record, 166, "solrun1.txt");
    snprintf(name, sizeof name, "run1%ld.txt", cycle);
    writeAnew(name, report, 1330 + 520, fresh);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("%.1f\n", seconds * 1e6 / (double)cycles);
  return 0;
}
