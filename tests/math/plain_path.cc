// Linked into a second build of JqProc: sets math/'s functions on the plain path (no fused
// multiply-add) as the library is loaded, before any procedure runs, so that the realistic calls
// of results.RecordResultBits can be recorded on that path as well.
#include "math/dispatch.h"

namespace {

[[maybe_unused]] const bool kPlainPath =
    jq::math::detail::ForcePath(jq::math::detail::Path::kPlain);

}  // namespace
