// Names for the cases of parameterised suites, as the test runner and CTest show them: the
// letters and digits of a description, every other run of characters as one underscore, a minus
// sign before a digit as "minus".
#ifndef JQPROC_TESTS_CASE_NAME_H_
#define JQPROC_TESTS_CASE_NAME_H_

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace jqtest {

inline std::string CaseName(std::string_view description) {
  std::string name;
  for (std::size_t i = 0; i < description.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(description[i]);
    const bool digitFollows = i + 1 < description.size() &&
                              std::isdigit(static_cast<unsigned char>(description[i + 1])) != 0;
    if (c < 0x80 && std::isalnum(c) != 0) {
      name += static_cast<char>(c);
    } else if (c == '-' && digitFollows) {
      name += "minus";
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// The name a parameterised case carries itself, its `name` member.
struct OwnName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return std::string(info.param.name);
  }
};

// A value as ten significant digits: 99.99999995 becomes 99_99999995, -0.0 minus0.
inline std::string NumberName(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return CaseName(text);
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_CASE_NAME_H_
