/*
 * Swaps the descriptor under stdout for a temporary file and back; a null file_ marks the capture
 * closed, so a second Finish() just returns the stored text.
 */
#include "tests/capture_stdout.h"

#if defined(_WIN32)
#include <io.h>
#define JQ_DUP _dup
#define JQ_DUP2 _dup2
#define JQ_CLOSE _close
#define JQ_FILENO _fileno
#else
#include <unistd.h>
#define JQ_DUP dup
#define JQ_DUP2 dup2
#define JQ_CLOSE close
#define JQ_FILENO fileno
#endif

namespace jqtest {

CapturedStdout::CapturedStdout() {
  // Text buffered earlier must leave now, or it would land in the capture.
  std::fflush(stdout);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  saved_ = JQ_DUP(JQ_FILENO(stdout));
  started_ = saved_ >= 0 && JQ_DUP2(JQ_FILENO(file_), JQ_FILENO(stdout)) >= 0;
}

CapturedStdout::~CapturedStdout() { Finish(); }

std::string CapturedStdout::Finish() {
  if (file_ == nullptr) return text_;
  std::fflush(stdout);
  if (saved_ >= 0) {
    JQ_DUP2(saved_, JQ_FILENO(stdout));
    JQ_CLOSE(saved_);
  }
  // The duplicated descriptor shares its file offset, which the writes moved.
  std::rewind(file_);
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) text_.append(chunk, got);
  std::fclose(file_);
  file_ = nullptr;
  return text_;
}

}  // namespace jqtest
