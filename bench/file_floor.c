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
 *   file_floor <folder> [cycles] [fresh|truncate|keep]
 *
 * "fresh" (the default) removes a report that is written anew and creates it
 * afresh; "truncate" opens it with O_TRUNC. "keep" is "fresh" with the
 * control file's new version kept open across its rename and the version it
 * replaced closed by a helper thread, in groups: on a disk that discards
 * freed blocks at once the rename then does not wait for the discard. Prints
 * microseconds per cycle. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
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

/* Writes `name` anew with `text`; returns the descriptor when `keep`, else
 * closes it and returns -1. */
static int writeAnewKeeping(const char* name, const char* text, size_t size, int fresh, int keep) {
  if (fresh && unlinkat(folderFd, name, 0) != 0 && errno != ENOENT) fail("unlink", name);
  int fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("open", name);
  writeAll(fd, text, size, name);
  if (keep) return fd;
  closeOrFail(fd, name);
  return -1;
}

static void writeAnew(const char* name, const char* text, size_t size, int fresh) {
  writeAnewKeeping(name, text, size, fresh, 0);
}

/* The helper that closes replaced versions: groups of descriptors handed
 * over under a mutex, at most kMostPending waiting. */
enum { kGroup = 32, kMostPending = 512 };
static int pending[kMostPending];
static int pendingCount;
static int stopping;
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
static pthread_cond_t room = PTHREAD_COND_INITIALIZER;

static void* closer(void* unused) {
  (void)unused;
  int closing[kMostPending];
  pthread_mutex_lock(&mutex);
  for (;;) {
    while (pendingCount == 0 && !stopping) pthread_cond_wait(&wake, &mutex);
    if (pendingCount == 0) break;
    int count = pendingCount;
    memcpy(closing, pending, sizeof(int) * (size_t)count);
    pendingCount = 0;
    pthread_cond_signal(&room);
    pthread_mutex_unlock(&mutex);
    for (int k = 0; k < count; ++k) close(closing[k]);
    pthread_mutex_lock(&mutex);
  }
  pthread_mutex_unlock(&mutex);
  return NULL;
}

static void handOver(const int* fds, int count) {
  pthread_mutex_lock(&mutex);
  while (pendingCount + count > kMostPending) pthread_cond_wait(&room, &mutex);
  memcpy(pending + pendingCount, fds, sizeof(int) * (size_t)count);
  pendingCount += count;
  pthread_cond_signal(&wake);
  pthread_mutex_unlock(&mutex);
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
    fprintf(stderr, "usage: file_floor <folder> [cycles] [fresh|truncate|keep]\n");
    return 2;
  }
  long cycles = argc > 2 ? atol(argv[2]) : 5000;
  int fresh = !(argc > 3 && strcmp(argv[3], "truncate") == 0);
  int keep = argc > 3 && strcmp(argv[3], "keep") == 0;
  pthread_t helper;
  if (keep && pthread_create(&helper, NULL, closer, NULL) != 0) fail("start", "helper");
  int kept = -1, group[kGroup], grouped = 0;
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
    int written = writeAnewKeeping("contsusc.txt.tmp", buffer, size, 0, keep);
    if (renameat(folderFd, "contsusc.txt.tmp", folderFd, "contsusc.txt") != 0)
      fail("rename", "contsusc.txt");
    if (keep) {
      if (kept >= 0) group[grouped++] = kept;
      kept = written;
      if (grouped == kGroup) handOver(group, grouped), grouped = 0;
    }
    if (pread(collectionFd, buffer + 1024, 83, (off_t)(83 * (cycle - 1))) != 83)
      fail("read", "floor.txt");
    if (pwrite(workFd, workFile, 400, 0) != 400) fail("write", "test.txt");
    writeAll(resultFd, record, 166, "solrun1.txt");
    snprintf(name, sizeof name, "run1%ld.txt", cycle);
    writeAnew(name, report, 1330 + 520, fresh);
  }
  if (keep) {
    /* The end of the batch waits for the helper. */
    if (kept >= 0) group[grouped++] = kept;
    handOver(group, grouped);
    pthread_mutex_lock(&mutex);
    stopping = 1;
    pthread_cond_signal(&wake);
    pthread_mutex_unlock(&mutex);
    pthread_join(helper, NULL);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("%.1f\n", seconds * 1e6 / (double)cycles);
  return 0;
}
