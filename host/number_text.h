// Numbers for people to read: a few significant digits, as the readable reports and the diagram
// print them (the JSON report and the case outputs keep every digit).
#ifndef JQPROC_HOST_NUMBER_TEXT_H_
#define JQPROC_HOST_NUMBER_TEXT_H_

#include <string>

namespace jq::host {

// `digits` significant digits, printf's %g: "5.54809", "1e+06", "nan".
std::string ShortNumber(double value, int digits = 6);

}  // namespace jq::host

#endif  // JQPROC_HOST_NUMBER_TEXT_H_
