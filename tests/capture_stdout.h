// Captures what the process writes to its standard output, at the file-descriptor level, so that
// text written through stdio and text written to descriptor 1 directly are both seen, in order.
#ifndef JQPROC_TESTS_CAPTURE_STDOUT_H_
#define JQPROC_TESTS_CAPTURE_STDOUT_H_

#include <cstdio>
#include <string>

namespace jqtest {

// Redirects descriptor 1 to a temporary file from construction until Finish() (or destruction),
// then restores it. Not reentrant: one capture at a time.
class CapturedStdout {
 public:
  CapturedStdout();
  ~CapturedStdout();
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  // False when the redirection could not be set up (then nothing is captured).
  bool Started() const { return started_; }
  // Restores standard output and returns everything written to it since construction.
  std::string Finish();

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
  bool started_ = false;
  std::string text_;
};

}  // namespace jqtest

#endif  // JQPROC_TESTS_CAPTURE_STDOUT_H_
